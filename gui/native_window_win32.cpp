// The editor's window on Windows: a child of the host's window with a class of its own, its own
// DC (CS_OWNDC) kept for its life, the back buffer, timer 111, and the window procedure that
// turns messages into CWindowEvents calls. Also the system's popup menus, the edit box in its
// topmost frame and the file-open dialog, which run on the UI thread like the window.
//
// Sections: the window procedure; the edit box; the file dialog; the window object.
//
// Closing while a modal loop runs: the popup menu and the file dialog run their own message
// loops, in which ticks go on and the host may close the editor. The window object can then be
// gone when the modal call returns, so nothing of it is touched afterwards unless a record on
// the caller's stack says it still exists. The window procedure likewise touches nothing of the
// object after handing a message to the core, and destroy() unhooks the object from the HWND
// before the window goes, so that the messages DestroyWindow sends reach nobody.
#include <windows.h>
// The common dialogs need the declarations above.
#include <commdlg.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gui/geometry.h"
#include "gui/native_menu_win32.h"
#include "gui/surface_win32.h"
#include "platform/message_box.h"

namespace gui {
namespace {

constexpr UINT_PTR kRepaintTimer = 111;

// Windows 98 and Me put the position of a WM_MENUCOMMAND in the high word of wParam.
bool positionInHighWord() {
  static const bool highWord = [] {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4 &&
           (version.dwMinorVersion == 10 || version.dwMinorVersion == 90);
  }();
  return highWord;
}

int heldModifiers() {
  int modifiers = 0;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) modifiers |= kShift;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) modifiers |= kControl;
  if (GetAsyncKeyState(VK_MENU) & 0x8000) modifiers |= kAlt;
  return modifiers;
}

// A mouse message carries Shift and Ctrl as they were when it was made; posted input has them
// only there.
int messageModifiers(WPARAM wParam) {
  int modifiers = heldModifiers();
  if (wParam & MK_SHIFT) modifiers |= kShift;
  if (wParam & MK_CONTROL) modifiers |= kControl;
  return modifiers;
}

int signedLow(LPARAM value) {
  return static_cast<short>(LOWORD(value));
}
int signedHigh(LPARAM value) {
  return static_cast<short>(HIWORD(value));
}

CWindowEvents* eventsOf(HWND window) {
  return reinterpret_cast<CWindowEvents*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The object behind the window is in GWLP_USERDATA once created. Every call into the core
// comes last: the core may destroy this window from inside it.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWindowEvents* events = eventsOf(window);
  if (!events) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_KILLFOCUS: events->onFocusLost(); return 0;
    case WM_PAINT:
      // Nothing is drawn here: the next tick copies the back buffer.
      ValidateRect(window, nullptr);
      events->onPaintRequest();
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wParam == kRepaintTimer) events->onTimer();
      return 0;
    case WM_SETFOCUS: return 0;
    case WM_MENUCOMMAND: {
      const int position =
          positionInHighWord() ? static_cast<int>(HIWORD(wParam)) : static_cast<int>(wParam);
      CNativeMenu* menu = findNativeMenu(reinterpret_cast<void*>(lParam));
      if (menu || !lParam) events->onMenuCommand(menu, position);
      return 0;
    }
    case WM_MOUSEMOVE:
      events->onMouseMove(signedLow(lParam), signedHigh(lParam), messageModifiers(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = message == WM_LBUTTONDOWN   ? kButtonLeft
                         : message == WM_RBUTTONDOWN ? kButtonRight
                                                     : kButtonMiddle;
      SetCapture(window);
      SetFocus(window);
      events->onMouseDown(button, messageModifiers(wParam), signedLow(lParam), signedHigh(lParam));
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const int button = message == WM_LBUTTONUP   ? kButtonLeft
                         : message == WM_RBUTTONUP ? kButtonRight
                                                   : kButtonMiddle;
      if (GetCapture() == window) ReleaseCapture();
      events->onMouseUp(button, signedLow(lParam), signedHigh(lParam));
      return 0;
    }
    case WM_MOUSEWHEEL: return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---- The edit box: an EDIT control in a topmost frame over the label, closed by deleting it.

class CWin32EditBox : public CNativeEditBox {
 public:
  CWin32EditBox(CEditBoxEvents* events, int maxLength) : mEvents(events), mMaxLength(maxLength) {}

  ~CWin32EditBox() override {
    if (mEdit && IsWindow(mEdit)) {
      SetWindowLongPtrA(mEdit, GWLP_USERDATA, 0);
      SetWindowLongPtrA(mEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mPreviousProc));
      DestroyWindow(mEdit);
    }
    if (mFrame && IsWindow(mFrame)) DestroyWindow(mFrame);
    if (mFont) DeleteObject(mFont);
  }

  bool open(const CEditBoxRequest& request, HWND owner, HINSTANCE instance) {
    const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    const DWORD style =
        WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The MDI client class reads its creation record: an empty one, no window menu.
    CLIENTCREATESTRUCT client{};
    mFrame = CreateWindowExA(exStyle, "MDIClient", "", style, 10, 10, 50, 20, owner, nullptr,
                             instance, &client);
    if (!mFrame) return false;
    RECT outer{0, 0, request.width, request.height};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int frameWidth = outer.right - outer.left;
    const int frameHeight = outer.bottom - outer.top;
    // The frame's outer bottom edge lies 5 pixels below the label's bottom row.
    SetWindowPos(mFrame, nullptr, request.screenX, request.screenY - frameHeight + 5, frameWidth,
                 frameHeight, 0);
    ShowWindow(mFrame, SW_SHOW);

    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    editStyle |= request.align == kAlignLeft    ? ES_LEFT
                 : request.align == kAlignRight ? ES_RIGHT
                                                : ES_CENTER;
    mEdit = CreateWindowExA(0, "EDIT", request.text.c_str(), editStyle, 0, 0, request.width + 1,
                            request.height + 1, mFrame, nullptr, instance, nullptr);
    if (!mEdit) return false;  // the destructor closes the frame
    mFont = static_cast<HFONT>(createGdiFont(request.font));
    SetWindowLongPtrA(mEdit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (mFont) SendMessageA(mEdit, WM_SETFONT, reinterpret_cast<WPARAM>(mFont), TRUE);
    SendMessageA(mEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SendMessageA(mEdit, EM_SETSEL, 0, -1);
    SendMessageA(mEdit, EM_LIMITTEXT, static_cast<WPARAM>(mMaxLength), 0);
    SetFocus(mEdit);
    mPreviousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(mEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editProc)));
    return true;
  }

  std::string text() const override {
    if (!mEdit || !IsWindow(mEdit)) return {};
    std::string text(static_cast<std::size_t>(mMaxLength) + 1, '\0');
    const int length = GetWindowTextA(mEdit, text.data(), mMaxLength + 1);
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
  }

 private:
  // Enter commits, Escape cancels. Either may delete this box and its windows: the procedure
  // returns at once afterwards.
  static LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<CWin32EditBox*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!box) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      CEditBoxEvents* events = box->mEvents;
      if (events) {
        if (wParam == VK_RETURN)
          events->editReturn();
        else
          events->editEscape();
      }
      return 0;
    }
    WNDPROC previous = box->mPreviousProc;
    if (message == WM_NCDESTROY) {
      // Closed from outside (its frame went): the box forgets the window.
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      box->mEdit = nullptr;
    }
    return CallWindowProcA(previous, window, message, wParam, lParam);
  }

  CEditBoxEvents* mEvents;
  int mMaxLength;
  HWND mFrame = nullptr;
  HWND mEdit = nullptr;
  HFONT mFont = nullptr;
  WNDPROC mPreviousProc = nullptr;
};

// ---- The file dialog. The record lives on the stack of the call that runs the dialog, so the
// hook and the window can reach it for as long as the dialog runs, and the call can tell after
// the dialog whether the window still exists.

struct CDialogRun {
  HWND dialog = nullptr;
  bool windowGone = false;
  char path[kFileDialogPathBytes] = {};
};

UINT_PTR CALLBACK dialogHook(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    auto* run = reinterpret_cast<CDialogRun*>(record->lCustData);
    HWND parent = GetParent(window);
    run->dialog = parent ? parent : window;
  }
  return 0;
}

// ---- The window object.

class CWin32Window : public CNativeWindow {
 public:
  explicit CWin32Window(void* moduleInstance)
      : mInstance(moduleInstance ? static_cast<HINSTANCE>(moduleInstance)
                                 : GetModuleHandleA(nullptr)) {
    std::snprintf(mClassName, sizeof(mClassName), "GUIWindow%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  }
  ~CWin32Window() override { destroy(); }

  bool create(void* parent, std::int32_t width, std::int32_t height,
              CWindowEvents* events) override {
    if (mWindow || width <= 0 || height <= 0) return false;
    mBlendLibrary = std::make_unique<CAlphaBlendLibrary>();
    if (!mBlendLibrary->function())
      platform::showMessageBox("Korvane Plugin Loader", "Missing msimg32.dll.");
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = mInstance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = mClassName;
    if (!RegisterClassA(&windowClass)) {
      mBlendLibrary.reset();
      return false;
    }
    mClassRegistered = true;
    mWindow = CreateWindowExA(
        0, mClassName, "GUIWindow", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        width, height, static_cast<HWND>(parent), nullptr, mInstance, nullptr);
    if (mWindow) mDc = GetDC(mWindow);
    if (mDc) mSurface = createGdiSurface(mDc, width, height, mBlendLibrary->function());
    if (!mSurface) {
      destroy();
      return false;
    }
    SetWindowLongPtrA(mWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(events));
    UpdateWindow(mWindow);
    return true;
  }

  void destroy() override {
    if (mDialogRun) {
      mDialogRun->windowGone = true;
      if (mDialogRun->dialog) EndDialog(mDialogRun->dialog, 0);
      mDialogRun = nullptr;
    }
    if (mWindow) {
      SetWindowLongPtrA(mWindow, GWLP_USERDATA, 0);
      KillTimer(mWindow, kRepaintTimer);
      if (GetCapture() == mWindow) ReleaseCapture();
    }
    if (mPopupGone) {
      *mPopupGone = true;
      mPopupGone = nullptr;
      EndMenu();
    }
    mSurface.reset();
    if (mDc) ReleaseDC(mWindow, mDc);
    mDc = nullptr;
    if (mWindow) DestroyWindow(mWindow);
    mWindow = nullptr;
    if (mClassRegistered) UnregisterClassA(mClassName, mInstance);
    mClassRegistered = false;
    mBlendLibrary.reset();
  }

  void* handle() const override { return mWindow; }
  CSurface* surface() override { return mSurface.get(); }

  void startTimer(unsigned periodMs) override {
    if (mWindow) SetTimer(mWindow, kRepaintTimer, periodMs, nullptr);
  }
  void stopTimer() override {
    if (mWindow) KillTimer(mWindow, kRepaintTimer);
  }

  void present() override {
    if (!mSurface || !mDc) return;
    BitBlt(mDc, 0, 0, mSurface->width(), mSurface->height(),
           static_cast<HDC>(gdiSurfaceDc(*mSurface)), 0, 0, SRCCOPY);
  }

  void setSize(std::int32_t width, std::int32_t height) override {
    if (!mWindow || width <= 0 || height <= 0) return;
    SetWindowPos(mWindow, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    // The buffer follows the window; when it cannot grow, the old one stays and the copy is
    // clipped to it.
    if (mSurface) mSurface->resize(width, height);
  }

  void captureMouse() override {
    if (mWindow) SetCapture(mWindow);
  }
  void releaseMouse() override {
    if (mWindow && GetCapture() == mWindow) ReleaseCapture();
  }
  void setFocus() override {
    if (mWindow) SetFocus(mWindow);
  }
  void clientToScreen(std::int32_t* x, std::int32_t* y) const override {
    POINT point{*x, *y};
    if (mWindow) ClientToScreen(mWindow, &point);
    *x = point.x;
    *y = point.y;
  }
  double nowMs() const override { return static_cast<double>(GetTickCount64()); }
  int modifiers() const override { return heldModifiers(); }
  bool canBlend() const override { return mSurface && mSurface->canBlend(); }

  void popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) override {
    HMENU handle = static_cast<HMENU>(nativeMenuHandle(menu));
    if (!mWindow || !handle) return;
    if (mPopupGone) return;  // one popup at a time
    // The press that opens the popup holds the capture; the menu's loop must not run under it
    // (in an embedding host every later click would go astray).
    releaseMouse();
    bool gone = false;
    mPopupGone = &gone;
    beginMenuTracking();
    TrackPopupMenu(handle, TPM_RIGHTBUTTON, screenX, screenY, 0, mWindow, nullptr);
    endMenuTracking();
    if (gone) return;  // the window was destroyed inside the popup's loop: touch nothing
    mPopupGone = nullptr;
  }

  std::unique_ptr<CNativeEditBox> openEditBox(const CEditBoxRequest& request,
                                              CEditBoxEvents* events) override {
    if (!mWindow) return nullptr;
    releaseMouse();
    auto box = std::make_unique<CWin32EditBox>(events, request.maxLength);
    HWND owner = GetParent(mWindow);
    if (!box->open(request, owner ? owner : mWindow, mInstance)) return nullptr;
    return box;
  }

  bool openFileDialog(CFileDialogRequest* request) override {
    if (!mWindow || !request || mDialogRun) return false;
    releaseMouse();
    CDialogRun run;
    std::vector<char> filter = request->filter;
    filter.resize(filter.size() + 2, '\0');  // a list that ends in two zero bytes in any case
    OPENFILENAMEA record{};
    record.lStructSize = sizeof(record);
    record.hwndOwner = mWindow;
    record.hInstance = mInstance;
    record.lpstrFilter = filter.data();
    record.nFilterIndex = 1;
    record.lpstrFile = run.path;
    record.nMaxFile = sizeof(run.path);
    record.nMaxFileTitle = sizeof(run.path);
    record.lpstrInitialDir =
        request->initialFolder.empty() ? nullptr : request->initialFolder.c_str();
    record.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK;
    record.lCustData = reinterpret_cast<LPARAM>(&run);
    record.lpfnHook = dialogHook;
    mDialogRun = &run;
    const BOOL chosen = GetOpenFileNameA(&record);
    if (run.windowGone) return false;  // this object may be gone: touch nothing
    mDialogRun = nullptr;
    if (!chosen) return false;
    request->path = run.path;
    return true;
  }

  void endFileDialog() override {
    if (mDialogRun && mDialogRun->dialog) EndDialog(mDialogRun->dialog, 0);
  }

 private:
  HINSTANCE mInstance;
  char mClassName[64] = {};
  bool mClassRegistered = false;
  HWND mWindow = nullptr;
  HDC mDc = nullptr;
  std::unique_ptr<CAlphaBlendLibrary> mBlendLibrary;
  std::unique_ptr<CSurface> mSurface;
  CDialogRun* mDialogRun = nullptr;
  bool* mPopupGone = nullptr;  // set while a popup runs: told when the window goes
};

}  // namespace

std::unique_ptr<CNativeWindow> createNativeWindow(void* moduleInstance) {
  return std::make_unique<CWin32Window>(moduleInstance);
}

}  // namespace gui
