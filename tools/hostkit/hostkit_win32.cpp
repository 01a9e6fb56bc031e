// The parts of the kit that depend on the system, for Windows: the executable's folder, the
// editor capture into a host window of our own, and the editor host that drives an open editor.
#include <windows.h>
// The file dialog's control ids.
#include <dlgs.h>

#include <png.h>

#include <cstdio>
#include <vector>

#include "tools/hostkit/hostkit.h"

namespace hostkit {
namespace {

// The class of the window captureEditor makes. CEditorHost registers a second class further down,
// because its window procedure has to count markers as well.
const char kWindowClass[] = "LumoHostkitEditorHost";
// A frameless window: a captioned one cannot be narrower than its caption buttons, and the
// capture must be exactly the editor's size.
constexpr DWORD kWindowStyle = WS_POPUP;
// The shortest gap between two effEditIdle calls, in pumpMessages and in runTicks alike: at most
// about 50 a second.
constexpr int kIdleMs = 20;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProcA would answer WM_CLOSE with DestroyWindow and leave mEditorWindow holding a dead
  // handle while the capture still runs.
  if (message == WM_CLOSE) return 0;  // the kit closes the window itself
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass() {
  // The static runs the registration once per process and keeps its result, a failure included.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // A class that already exists under this name counts as registered, since windows can be made
    // from it all the same.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Outer size of a host window whose client area is width by height.
SIZE outerSize(int width, int height) {
  RECT rect{0, 0, width, height};
  // A bare WS_POPUP has no border or caption, so 320 x 240 stays 320 x 240. The call keeps the
  // client area right if the style ever gains a frame.
  AdjustWindowRectEx(&rect, kWindowStyle, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Dispatches window messages and gives the editor its idle time for about ms milliseconds.
void pumpMessages(CPlugin& plugin, int ms) {
  // Times are compared as unsigned differences from here on, which stay correct when GetTickCount
  // wraps to zero.
  DWORD start = GetTickCount();
  DWORD lastIdle = start;
  for (;;) {
    MSG message;
    // The null window takes every message of this thread, so the editor's child windows and the
    // thread timers are served too, not just the host window.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    DWORD now = GetTickCount();
    // lastIdle begins at the start of the call, so a pump shorter than kIdleMs usually gives no
    // idle call, unless handling a message takes that long.
    if (now - lastIdle >= static_cast<DWORD>(kIdleMs)) {
      plugin.dispatch(vst::effEditIdle);
      lastIdle = now;
    }
    // Tested after the queue was drained: with ms 0 the loop still dispatches what is waiting,
    // once, and then leaves. The calls after DestroyWindow rely on this.
    if (now - start >= static_cast<DWORD>(ms)) break;
    Sleep(5);
  }
}

// Writes pixels of the form 0x00RRGGBB as 8-bit RGB rows, dropping the top byte: 0x00FF8040
// becomes the bytes FF 80 40. The pixels must hold width * height words, top row first.
bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Made before setjmp, so that a jump out of libpng skips no destructor and the row is still
  // freed on return.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // libpng reports an error by jumping back here with a non-zero value. The block is then passed
  // over with ok still false, and the clean-up below runs as usual.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        std::uint32_t bgra = line[x];
        row[3 * x + 0] = static_cast<png_byte>((bgra >> 16) & 0xFF);
        row[3 * x + 1] = static_cast<png_byte>((bgra >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<png_byte>(bgra & 0xFF);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  std::fclose(file);
  return ok;
}

// Copies the client area of window, child windows included, as top-down 0x00RRGGBB pixels.
bool captureClient(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  RECT client;
  // Fails for a null window too, which is how a host without an editor child ends up with no
  // capture.
  if (!GetClientRect(window, &client)) return false;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
  if (*width <= 0 || *height <= 0) return false;
  // The host style has no WS_CLIPCHILDREN, so this device context also covers the child windows.
  // With that style the editor would be cut out of what captureEditor copies from the host window.
  HDC source = GetDC(window);
  if (!source) return false;
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO bitmap{};
  bitmap.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.bmiHeader.biWidth = *width;
  bitmap.bmiHeader.biHeight = -*height;  // top-down
  bitmap.bmiHeader.biPlanes = 1;
  bitmap.bmiHeader.biBitCount = 32;
  bitmap.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(source, &bitmap, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (memory && dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    ok = BitBlt(memory, 0, 0, *width, *height, source, 0, 0, SRCCOPY) != 0;
    // GDI may still hold the copy in its batch. It must be carried out before the bitmap's memory
    // is read directly.
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    // Rows of 32-bit pixels need no padding, so the bitmap is one run of width * height words.
    pixels->assign(first, first + static_cast<std::size_t>(*width) * *height);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, source);
  return ok;
}

}  // namespace

std::string binDir() {
  char path[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path) - 1);
  // A result that fills the buffer may be a cut-off path, so it is treated like a failure and the
  // current folder is answered.
  if (n == 0 || n >= sizeof(path) - 1) return ".\\";
  std::string text(path, n);
  // Either separator may end the folder. Taking slash + 1 characters keeps it, so a file name can
  // be appended directly.
  std::size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? ".\\" : text.substr(0, slash + 1);
}

// Does nothing unless captureEditor or CEditorHost::open has put a window into mEditorWindow.
// Sizes are client sizes; the position stays, so the two zeros passed below are ignored.
void CPlugin::resizeEditorWindow(int width, int height) {
  HWND window = static_cast<HWND>(mEditorWindow);
  if (!window || width <= 0 || height <= 0) return;
  SIZE outer = outerSize(width, height);
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool CPlugin::captureEditor(const std::string& pngPath, int settleMs) {
  if (!mEffect || !(mEffect->flags & vst::kFlagHasEditor) || !registerWindowClass()) return false;

  vst::ERect* rect = nullptr;
  // The plug-in stores the address of its own rectangle in rect. The pointer stays null when it
  // does not answer, and the default size is used.
  dispatch(vst::effEditGetRect, 0, 0, &rect);
  int width = 320, height = 240;  // for editors that know their size only once open
  if (rect && rect->right > rect->left && rect->bottom > rect->top) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  SIZE outer = outerSize(width, height);
  HWND window = CreateWindowExA(0, kWindowClass, "hostkit", kWindowStyle, 0, 0, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return false;
  // Set before effEditOpen, so that a size request made while the editor opens already finds the
  // window.
  mEditorWindow = window;
  // Shown before the editor opens, because the capture copies from the window's device context and
  // a hidden window has no pixels there.
  ShowWindow(window, SW_SHOWNOACTIVATE);

  dispatch(vst::effEditOpen, 0, 0, window);
  // Cleared so that a plug-in that leaves the second question unanswered is not judged by the
  // pointer from the first.
  rect = nullptr;
  dispatch(vst::effEditGetRect, 0, 0, &rect);
  if (rect && rect->right > rect->left && rect->bottom > rect->top)
    resizeEditorWindow(rect->right - rect->left, rect->bottom - rect->top);
  UpdateWindow(window);
  pumpMessages(*this, settleMs);

  std::vector<std::uint32_t> pixels;
  int capturedWidth = 0, capturedHeight = 0;
  // The copy must come before effEditClose takes the editor's window away. When it fails, no file
  // is created.
  bool ok = captureClient(window, &pixels, &capturedWidth, &capturedHeight) &&
            writePng(pngPath, pixels.data(), capturedWidth, capturedHeight);

  // The editor closes while its parent still exists; DestroyWindow first would destroy the
  // editor's window under it. mEditorWindow is cleared in between, so a late size request meets
  // null and not a dead handle.
  dispatch(vst::effEditClose);
  mEditorWindow = nullptr;
  DestroyWindow(window);
  pumpMessages(*this, 0);
  return ok;
}

}  // namespace hostkit

// ---------------------------------------------------------------- CEditorHost (Windows)
//
// Everything runs on the thread that opened the editor. Input is posted to the editor's window
// and followed by a marker posted to the host window: the input has been handled once the
// marker comes through. A popup menu or file dialog that the input opens runs its own modal
// loop inside that handling; a thread timer, which those loops dispatch too, finds it and
// answers it as the test asked (or closes it), so that the call returns.

namespace hostkit {
namespace {

constexpr UINT kMarkerMessage = WM_APP + 0x4C;
// runTicks counts a WM_TIMER of the editor window as a tick only when it has this id. With another
// id it would count nothing and run until its time limit.
constexpr UINT_PTR kEditorRepaintTimer = 111;
// The limit for one settle(). Calls that settle twice can wait twice as long.
constexpr int kInputTimeoutMs = 10000;
constexpr UINT kAnswerPeriodMs = 15;

// Raised by editorHostProc and read by settle(), both on the UI thread, so it needs no lock. It is
// shared by all hosts and only grows.
int sMarkersSeen = 0;

// The editor is the host window's first child, or null when there is none. It is looked up at each
// use, since the plug-in owns that window.
HWND editorWindowOf(HWND host) {
  return GetWindow(host, GW_CHILD);
}

// Keys that walk a popup to the item at path (indexes per menu level) and choose it: the first
// Down selects the first item, Right opens a submenu on its first item; separators are skipped.
std::vector<WPARAM> keysFor(HMENU menu, const std::vector<int>& path) {
  // For path {1, 2} without separators the keys are Down, Down, Right, Down, Down, Return: two
  // Downs reach item 1, Right lands on the submenu's item 0, and two more Downs reach its item 2.
  std::vector<WPARAM> keys;
  for (std::size_t level = 0; level < path.size(); ++level) {
    if (level > 0) keys.push_back(VK_RIGHT);
    int downs = level == 0 ? 1 : 0;
    for (int i = 1; i <= path[level]; ++i) {
      // For a submenu item the high byte holds the submenu's item count, not flags.
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      // A submenu of 8 items has 0x0800 in its state, the same bit as MF_SEPARATOR. Without the
      // MF_POPUP test it would be skipped and the selection would stop one item short.
      if ((state & MF_POPUP) || !(state & MF_SEPARATOR)) ++downs;
    }
    keys.insert(keys.end(), static_cast<std::size_t>(downs), VK_DOWN);
    // Null after the last level, where the item has no submenu; the loop ends before it is used.
    menu = GetSubMenu(menu, path[level]);
  }
  keys.push_back(VK_RETURN);
  return keys;
}

// The path to the first item with text, depth first; empty when none has it.
bool findItem(HMENU menu, const std::string& text, std::vector<int>* path, int depth = 0) {
  // A null menu counts as empty, and so does a failed count of -1. The depth limit bounds the
  // recursion.
  const int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count && depth < 8; ++i) {
    char label[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), label, sizeof(label), MF_BYPOSITION);
    path->push_back(i);
    // A submenu's own caption is never compared: only items that can be chosen match. The
    // comparison is exact, so case and any & in the label matter.
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (findItem(sub, text, path, depth + 1)) return true;
    } else if (text == label) {
      return true;
    }
    // Undoes the push, so that path is back to what it was on entry when nothing matches at this
    // level.
    path->pop_back();
  }
  return false;
}

void postKeys(HWND target, const std::vector<WPARAM>& keys) {
  for (WPARAM key : keys) {
    PostMessageA(target, WM_KEYDOWN, key, 0);
    // Bits 30 and 31 mark the key as previously down and now released, as in a real WM_KEYUP.
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000000u));
  }
}

// The thread check keeps menus and dialogs of other programs, and of other threads in this one,
// from being answered.
HWND visibleThreadWindow(const char* className) {
  const DWORD thread = GetCurrentThreadId();
  for (HWND w = FindWindowExA(nullptr, nullptr, className, nullptr); w;
       w = FindWindowExA(nullptr, w, className, nullptr))
    if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == thread) return w;
  return nullptr;
}

}  // namespace

class CEditorHostDriver;
// A timer procedure gets no pointer of its own, so onTimer reaches the driver through this. It
// holds one driver, so two must not live at once; click() keeps to that by ending the press before
// the release begins.
static CEditorHostDriver* sDriver = nullptr;  // the host whose input is being handled

// Lives for one call of the host, such as a press. While it exists its timer looks for popups and
// dialogs, so it has to be made before messages are dispatched.
class CEditorHostDriver {
 public:
  explicit CEditorHostDriver(CEditorHost& host) : mHost(host) {
    sDriver = this;
    // Without a window the id argument is ignored and the system returns a new id, which KillTimer
    // needs later.
    mTimer = SetTimer(nullptr, 0, kAnswerPeriodMs, &CEditorHostDriver::onTimer);
  }
  ~CEditorHostDriver() {
    if (mTimer) KillTimer(nullptr, mTimer);
    sDriver = nullptr;
  }

  // Posts the marker and dispatches until it came through (or the time is up).
  void settle() {
    // Posted messages arrive in order, so the marker comes after the input posted before it. The
    // target is fixed before posting.
    const int wanted = sMarkersSeen + 1;
    PostMessageA(static_cast<HWND>(mHost.mWindow), kMarkerMessage, 0, 0);
    const DWORD start = GetTickCount();
    while (sMarkersSeen < wanted && GetTickCount() - start < static_cast<DWORD>(kInputTimeoutMs))
      pumpMessages(mHost.mPlugin, 1);
  }

 private:
  static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    // KillTimer leaves a WM_TIMER that is already queued, so a tick can still arrive after the
    // driver is gone.
    if (sDriver) sDriver->answer();
  }

  void answer() {
    // #32768 is the system's window class for popup menus, #32770 the one for dialogs.
    if (HWND popup = visibleThreadWindow("#32768")) {
      // Each later tick on the same popup only counts. At 15 ms a tick, Escape follows on the
      // 21st, after about 315 ms, and again on each tick until the popup closes.
      if (popup == mHandledPopup) {
        // Still open some time after its keys (a greyed item): close it.
        if (++mPopupWaits > 20) postKeys(popup, {VK_ESCAPE});
        return;
      }
      mHandledPopup = popup;
      mPopupWaits = 0;
      ++mHost.mMenusOpened;
      std::vector<int> path;
      HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
      if (mHost.mHasMenuAnswer && findItem(menu, mHost.mMenuAnswer, &path))
        postKeys(popup, keysFor(menu, path));
      else
        postKeys(popup, {VK_ESCAPE});
      // One menu uses up the answer, whether or not the item was found.
      mHost.mHasMenuAnswer = false;
      return;
    }
    // Forgotten once no popup shows, so that a later one that happens to get the same handle value
    // is answered as new.
    mHandledPopup = nullptr;
    if (HWND dialog = visibleThreadWindow("#32770")) {
      if (dialog == mHandledDialog) return;
      mHandledDialog = dialog;
      // Either of the two file name controls marks a file dialog; a dialog with neither is
      // confirmed as a message box and not counted.
      const bool fileDialog = GetDlgItem(dialog, cmb13) || GetDlgItem(dialog, edt1);
      if (!fileDialog) {  // a message box: OK
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return;
      }
      ++mHost.mDialogsOpened;
      if (mHost.mHasDialogAnswer) {
        const char* path = mHost.mDialogAnswer.c_str();
        // SetDlgItemTextA fails when the dialog has no such control, and the path then goes into
        // the other one.
        if (!SetDlgItemTextA(dialog, cmb13, path)) SetDlgItemTextA(dialog, edt1, path);
        // Posted, so that this timer call returns before the dialog acts on the text set above.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      } else {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      mHost.mHasDialogAnswer = false;
      return;
    }
    mHandledDialog = nullptr;
  }

  CEditorHost& mHost;
  UINT_PTR mTimer = 0;
  HWND mHandledPopup = nullptr;
  int mPopupWaits = 0;
  HWND mHandledDialog = nullptr;
};

namespace {

LRESULT CALLBACK editorHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMarkerMessage) {
    // A popup's modal loop may dispatch the marker while the input is still being handled.
    // settle() cannot return early for that, as it waits further down the stack for the same
    // handler.
    ++sMarkersSeen;
    return 0;
  }
  if (message == WM_CLOSE) return 0;  // the kit closes the window itself
  return DefWindowProcA(window, message, wParam, lParam);
}

const char kEditorHostClass[] = "LumoHostkitEditorDriver";

bool registerEditorHostClass() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = editorHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kEditorHostClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

BOOL CALLBACK findEditBox(HWND frame, LPARAM found) {
  // Only the frame's first child is looked at. Returning FALSE on a match ends the enumeration, so
  // the first visible frame wins.
  HWND child = GetWindow(frame, GW_CHILD);
  char name[16] = {};
  if (IsWindowVisible(frame) && child && GetClassNameA(child, name, sizeof(name)) &&
      lstrcmpiA(name, "Edit") == 0) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// The open edit box of this thread: an Edit control in a top-level frame.
HWND openEditBox() {
  HWND edit = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findEditBox, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

}  // namespace

std::unique_ptr<CEditorHost> CEditorHost::open(CPlugin& plugin, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  vst::AEffect* effect = plugin.effect();
  if (!effect || !(effect->flags & vst::kFlagHasEditor)) return fail("the plug-in has no editor");
  if (!registerEditorHostClass()) return fail("cannot register the host window class");
  vst::ERect* rect = nullptr;
  plugin.dispatch(vst::effEditGetRect, 0, 0, &rect);
  int width = 320, height = 240;
  if (rect && rect->right > rect->left && rect->bottom > rect->top) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  SIZE outer = outerSize(width, height);
  HWND window = CreateWindowExA(0, kEditorHostClass, "hostkit", kWindowStyle, 0, 0, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return fail("cannot create the host window");
  ShowWindow(window, SW_SHOWNOACTIVATE);
  std::unique_ptr<CEditorHost> host(new CEditorHost(plugin));
  host->mWindow = window;
  plugin.mEditorWindow = window;  // size requests resize the host window
  // Success takes both a non-zero answer and a child window, because input and captures go to that
  // child.
  if (!plugin.dispatch(vst::effEditOpen, 0, 0, window) || !editorWindowOf(window)) {
    plugin.mEditorWindow = nullptr;
    DestroyWindow(window);
    // Keeps the destructor of host, which runs on this return, from sending effEditClose and
    // destroying the window a second time.
    host->mWindow = nullptr;
    return fail("the editor did not open");
  }
  rect = nullptr;
  plugin.dispatch(vst::effEditGetRect, 0, 0, &rect);
  if (rect && rect->right > rect->left && rect->bottom > rect->top)
    plugin.resizeEditorWindow(rect->right - rect->left, rect->bottom - rect->top);
  UpdateWindow(window);
  return host;
}

// Uses mPlugin, so the plug-in object must outlive its editor host. If its effect was closed
// before, the dispatch just answers 0.
CEditorHost::~CEditorHost() {
  if (!mWindow) return;
  mPlugin.dispatch(vst::effEditClose);
  mPlugin.mEditorWindow = nullptr;
  DestroyWindow(static_cast<HWND>(mWindow));
  pumpMessages(mPlugin, 0);
}

int CEditorHost::width() const {
  RECT r{};
  // Measures the editor's child window, not the host. A client rectangle starts at 0, so right is
  // the width; without a child r stays zero.
  GetClientRect(editorWindowOf(static_cast<HWND>(mWindow)), &r);
  return r.right;
}

int CEditorHost::height() const {
  RECT r{};
  GetClientRect(editorWindowOf(static_cast<HWND>(mWindow)), &r);
  return r.bottom;
}

void CEditorHost::runTicks(int count) {
  HWND editor = editorWindowOf(static_cast<HWND>(mWindow));
  // Menus and dialogs that open during a tick are answered as well.
  CEditorHostDriver driver(*this);
  int ticks = 0;
  DWORD lastIdle = GetTickCount();
  const DWORD start = lastIdle;
  // One second per tick plus one: 2 ticks may take 3000 ms. It ends the wait when the editor's
  // timer does not run.
  const DWORD limit = static_cast<DWORD>(count) * 1000u + 1000u;
  while (ticks < count && GetTickCount() - start < limit) {
    MSG message;
    // Stops right at the last wanted tick and leaves later messages queued for the next call.
    while (ticks < count && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      const bool tick = message.message == WM_TIMER && message.hwnd == editor &&
                        message.wParam == kEditorRepaintTimer;
      TranslateMessage(&message);
      DispatchMessageA(&message);
      // Counted after the dispatch, so the editor has finished the repaint work of each counted
      // tick.
      if (tick) ++ticks;
    }
    if (GetTickCount() - lastIdle >= static_cast<DWORD>(kIdleMs)) {
      mPlugin.dispatch(vst::effEditIdle);
      lastIdle = GetTickCount();
    }
    // Sleeps up to 5 ms but wakes at once for a new message, a timer included.
    if (ticks < count) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

namespace {

// Value 3 gives both flags. They travel in the message only; posting does not change what
// GetKeyState reports.
WPARAM keyFlags(int modifiers) {
  WPARAM flags = 0;
  if (modifiers & 1) flags |= MK_SHIFT;
  if (modifiers & 2) flags |= MK_CONTROL;
  return flags;
}

WPARAM buttonFlag(int button) {
  return button == 2 ? MK_RBUTTON : button == 3 ? MK_MBUTTON : MK_LBUTTON;
}

}  // namespace

void CEditorHost::mouseDown(int x, int y, int button, int modifiers) {
  const UINT message = button == 2 ? WM_RBUTTONDOWN : button == 3 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  CEditorHostDriver driver(*this);
  PostMessageA(editorWindowOf(static_cast<HWND>(mWindow)), message,
               buttonFlag(button) | keyFlags(modifiers), MAKELPARAM(x, y));
  driver.settle();
  // The first marker may already have passed inside a popup's modal loop, ahead of the command its
  // choice posts. The second is queued behind that command.
  driver.settle();  // what the input posted (a menu's choice) comes through too
}

void CEditorHost::mouseMove(int x, int y, int modifiers) {
  CEditorHostDriver driver(*this);
  // Each coordinate keeps its low 16 bits, so a position left of or above the window survives: -5
  // becomes 0xFFFB and reads back as -5 when taken as signed.
  PostMessageA(editorWindowOf(static_cast<HWND>(mWindow)), WM_MOUSEMOVE, keyFlags(modifiers),
               MAKELPARAM(x, y));
  driver.settle();
}

void CEditorHost::mouseUp(int x, int y, int button) {
  const UINT message = button == 2 ? WM_RBUTTONUP : button == 3 ? WM_MBUTTONUP : WM_LBUTTONUP;
  CEditorHostDriver driver(*this);
  PostMessageA(editorWindowOf(static_cast<HWND>(mWindow)), message, 0, MAKELPARAM(x, y));
  driver.settle();
  driver.settle();
}

void CEditorHost::click(int x, int y, int button, int modifiers) {
  mouseDown(x, y, button, modifiers);
  mouseUp(x, y, button);
}

// Only stores a copy of the text; the driver's answer() uses it when a popup shows up during a
// later call.
void CEditorHost::answerMenu(const char* text) {
  mHasMenuAnswer = text != nullptr;
  mMenuAnswer = text ? text : "";
}

void CEditorHost::answerFileDialog(const char* path) {
  mHasDialogAnswer = path != nullptr;
  mDialogAnswer = path ? path : "";
}

bool CEditorHost::typeText(const char* text, bool enter) {
  HWND edit = openEditBox();
  if (!edit) return false;
  CEditorHostDriver driver(*this);
  // Sent, not posted, so the whole text is selected before the first character arrives and
  // replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  // Going through unsigned char keeps bytes above 127 positive: 0xE9 stays 0xE9 instead of being
  // sign-extended.
  for (const char* c = text ? text : ""; *c; ++c)
    PostMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 1);
  // Queued behind the characters, so the box commits or cancels only after it has taken all of
  // them.
  postKeys(edit, {static_cast<WPARAM>(enter ? VK_RETURN : VK_ESCAPE)});
  driver.settle();
  driver.settle();
  return true;
}

// All three pointers must be valid here; captureClient writes through width and height.
bool CEditorHost::capture(std::vector<std::uint8_t>* rgba, int* width, int* height) {
  std::vector<std::uint32_t> pixels;
  if (!captureClient(editorWindowOf(static_cast<HWND>(mWindow)), &pixels, width, height))
    return false;
  rgba->resize(pixels.size() * 4);
  // 0x00FF8040 becomes FF 80 40 FF. Alpha is set to 255 because the copied pixels carry no usable
  // alpha.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    (*rgba)[4 * i + 0] = static_cast<std::uint8_t>((pixels[i] >> 16) & 0xFF);
    (*rgba)[4 * i + 1] = static_cast<std::uint8_t>((pixels[i] >> 8) & 0xFF);
    (*rgba)[4 * i + 2] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
    (*rgba)[4 * i + 3] = 255;
  }
  return true;
}

bool CEditorHost::capturePng(const std::string& path) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  return captureClient(editorWindowOf(static_cast<HWND>(mWindow)), &pixels, &width, &height) &&
         writePng(path, pixels.data(), width, height);
}

}  // namespace hostkit
