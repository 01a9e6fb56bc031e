// The hosted plug-in's editor in a window of its own: a small tool window with a caption and a
// close box that stays above all others, sized from the plug-in's editor rectangle, and whose
// 20 ms timer gives the plug-in's editor its idle time. The window is a system MDI client used
// as a plain container; its procedure is taken over so that closing it and the timer reach the
// plug-in. Everything here runs on the UI thread, the timer included.
#include <windows.h>

#include <algorithm>

#include "framework/plugin_base.h"
#include "hosting/editor_placement.h"
#include "hosting/hosted_plugin.h"

namespace {

constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdlePeriodMs = 20;
// Until the plug-in names its size, the window is this small and stays hidden.
constexpr int kInitialX = 10;
constexpr int kInitialY = 10;
constexpr int kInitialWidth = 50;
constexpr int kInitialHeight = 20;
// Where a lost position reads.
constexpr int kUnknownPosition = 200;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// The outer size of the window for a client area of width by height, with its own styles.
SIZE outerSize(HWND window, int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// The window procedure and what it needs of the object; a plain function that finds the
// object in the window's user data.
struct HostedEditorWindow {
  static CHostedPlugin* objectOf(HWND window) {
    return reinterpret_cast<CHostedPlugin*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  }

  static LRESULT forward(CHostedPlugin* object, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
    auto previous = object ? reinterpret_cast<WNDPROC>(object->mPreviousWindowProc) : nullptr;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam) : 0;
  }

  // The window is going: remember where it was, stop the idle time, and close the plug-in's
  // editor while its own window (a child of ours) still exists.
  static void release(CHostedPlugin* object, HWND window) {
    RECT rect{};
    if (GetWindowRect(window, &rect)) {
      object->SetEditorPosition(rect.left, rect.top);
    } else {
      object->SetEditorPosition(kUnknownPosition, kUnknownPosition);
    }
    KillTimer(window, kIdleTimer);
    object->mEditorWindow = nullptr;
    if (object->mEffect) object->Dispatch(vst::effEditClose);
    object->EditorClosed();
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CHostedPlugin* object = objectOf(window);
    switch (message) {
      case WM_CLOSE:
        // The close box, or CloseEditor. The message ends here: DestroyWindow is ours to call.
        if (object) release(object, window);
        DestroyWindow(window);
        return 0;
      case WM_TIMER:
        if (object && object->mEffect) object->Dispatch(vst::effEditIdle);
        break;
      case WM_DESTROY:
        // Destroyed without being closed: its owner window went first.
        if (object && object->mEditorWindow == window) release(object, window);
        break;
      case WM_NCDESTROY: {
        LRESULT result = forward(object, window, message, wParam, lParam);
        if (object) {
          SetWindowLongPtrA(window, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(object->mPreviousWindowProc));
          SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        }
        return result;
      }
      default: break;
    }
    return forward(object, window, message, wParam, lParam);
  }
};

int CHostedPlugin::OpenEditor(bool recentre) {
  if (mEditorWindow) {
    if (recentre) {
      // Shift at the click on an open window: centred for its size now.
      HWND window = static_cast<HWND>(mEditorWindow);
      RECT rect{};
      if (GetWindowRect(window, &rect)) {
        const hosting::EditorPosition at = hosting::PlaceEditorWindow(
            rect.right - rect.left, rect.bottom - rect.top, GetSystemMetrics(SM_CXFULLSCREEN),
            GetSystemMetrics(SM_CYFULLSCREEN), false, true, {0, 0});
        SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    return kHostedOk;
  }
  if (!mLibrary || !mEffect) {
    mEditorOpen = false;
    if (mOwner) mOwner->editorStateChanged(mRow, 0);
    return kHostedNotLoaded;
  }
  if ((mEffect->flags & vst::kFlagHasEditor) == 0) {
    if (mOwner) mOwner->editorStateChanged(mRow, 0);
    return kHostedNoEditor;
  }

  CLIENTCREATESTRUCT client{};
  client.hWindowMenu = nullptr;
  client.idFirstChild = 0;
  HWND window = CreateWindowExA(kExStyle, "MDIClient", "", kStyle, kInitialX, kInitialY,
                                kInitialWidth, kInitialHeight, static_cast<HWND>(mParentWindow),
                                nullptr, static_cast<HINSTANCE>(mModuleInstance), &client);
  mEditorOpen = window != nullptr;
  if (mOwner) mOwner->editorStateChanged(mRow, mEditorOpen ? 1 : 0);
  // Without a window there is nothing to show the editor in: as good as no editor at all.
  if (!window) return kHostedNoEditor;
  mEditorWindow = window;

  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  mPreviousWindowProc = reinterpret_cast<void*>(SetWindowLongPtrA(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostedEditorWindow::procedure)));
  SetWindowTextA(window, GetEditorTitle().c_str());
  SetTimer(window, kIdleTimer, kIdlePeriodMs, nullptr);

  // Asked again once open: many plug-ins know their size only then.
  vst::ERect* rect = nullptr;
  Dispatch(vst::effEditGetRect, 0, 0, &rect);
  Dispatch(vst::effEditOpen, 0, 0, window);
  Dispatch(vst::effEditGetRect, 0, 0, &rect);
  // A plug-in that had its window closed while it opened leaves nothing to place.
  if (mEditorWindow != window) return kHostedOk;

  if (rect) {
    const vst::ERect bounds = *rect;
    const int width = hosting::EditorSide(bounds.right - bounds.left);
    const int height = hosting::EditorSide(bounds.bottom - bounds.top);
    const SIZE outer = outerSize(window, width, height);
    // GetWindowRect remembered the outer corner: the window is placed by its outer corner.
    const hosting::EditorPosition at = hosting::PlaceEditorWindow(
        static_cast<int>(outer.cx), static_cast<int>(outer.cy), GetSystemMetrics(SM_CXFULLSCREEN),
        GetSystemMetrics(SM_CYFULLSCREEN), mPositionKnown, recentre, {mEditorX, mEditorY});
    SetWindowPos(window, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOW);
  }
  mPositionKnown = true;
  return kHostedOk;
}

void CHostedPlugin::SizeEditor(int width, int height) {
  if (!mEditorWindow || !mEditorOpen || width < 0 || height < 0) return;
  HWND window = static_cast<HWND>(mEditorWindow);
  const SIZE outer = outerSize(window, width, height);
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CHostedPlugin::CloseEditor() {
  if (mEditorWindow) {
    HWND window = static_cast<HWND>(mEditorWindow);
    mEditorOpen = false;
    SendMessageA(window, WM_CLOSE, 0, 0);
    mEditorWindow = nullptr;
  }
  if (mOwner) mOwner->editorStateChanged(mRow, 0);
}
