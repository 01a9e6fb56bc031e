// The hosted plug-in's editor in a window of its own on Linux: a top-level X11 window on a
// connection of its own, transient for the host's window, named after the plug-in and sized
// from its editor rectangle; the plug-in's editor opens inside it with the window id (the Linux
// VST convention). The close box (WM_DELETE_WINDOW) closes the editor as CloseEditor does.
//
// No timer of our own: IdleEditors, called from the Control editor's idle calls on the host's
// UI thread, handles the windows' events and gives each plug-in's editor its idle call once
// 20 ms have passed since the last. Server errors of these connections (a plug-in or a window
// manager that destroyed a window first) are caught and dropped by the process's one X error
// trap; other connections' errors go to the handler installed before. Everything here runs on
// the UI thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "framework/plugin_base.h"
#include "hosting/editor_placement.h"
#include "hosting/hosted_owner.h"
#include "hosting/hosted_plugin.h"
#include "platform/x11_error_trap.h"

namespace {

using platform::CX11ErrorTrap;

constexpr double kIdlePeriodMs = 20.0;
// Until the plug-in names its size, the window is this small and stays unmapped.
constexpr int kInitialX = 10;
constexpr int kInitialY = 10;
constexpr int kInitialWidth = 50;
constexpr int kInitialHeight = 20;
// Where a lost position reads.
constexpr int kUnknownPosition = 200;

struct COpenWindow {
  CHostedPlugin* plugin;
  Display* display;
  Window window;
  Atom deleteAtom;
  double lastIdleMs;
};

std::vector<COpenWindow>& openWindows() {
  static std::vector<COpenWindow> windows;
  return windows;
}

COpenWindow* find(const CHostedPlugin* plugin) {
  for (COpenWindow& open : openWindows())
    if (open.plugin == plugin) return &open;
  return nullptr;
}

double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The top-level window that holds window (itself when it is one), 0 when there is none.
Window topLevelOf(Display* display, Window window) {
  Window root = 0, parent = window, child = 0, *children = nullptr;
  unsigned count = 0;
  for (int depth = 0; depth < 64; ++depth) {
    child = parent;
    if (!XQueryTree(display, child, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    children = nullptr;
    if (parent == root || parent == 0) return child;
  }
  return 0;
}

// The window's client area on the screen.
bool screenPosition(Display* display, Window window, int* x, int* y) {
  Window child = 0;
  return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

// Places the window's client area at (x, y) with a client size of width by height. The
// position is remembered as the client area's, so it is asked for as the client area's too
// (static gravity): a window manager that put its frame's corner there instead would move the
// window down by the title bar at every reopen.
void placeWindow(Display* display, Window window, int x, int y, int width, int height) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PWinGravity;
  hints.x = x, hints.y = y, hints.width = width, hints.height = height;
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, &hints);
  XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
}

// Centred on the screen for the window's size now (Shift at the click on an open window).
void recentreWindow(Display* display, Window window) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return;
  const int screen = DefaultScreen(display);
  const hosting::EditorPosition at = hosting::PlaceEditorWindow(
      static_cast<int>(width), static_cast<int>(height), DisplayWidth(display, screen),
      DisplayHeight(display, screen), false, true, {0, 0});
  placeWindow(display, window, at.x, at.y, static_cast<int>(width), static_cast<int>(height));
  XRaiseWindow(display, window);
}

}  // namespace

int CHostedPlugin::OpenEditor(bool recentre) {
  if (mEditorWindow) {
    COpenWindow* open = recentre ? find(this) : nullptr;
    if (open) {
      CX11ErrorTrap trap(open->display);
      recentreWindow(open->display, open->window);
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

  Display* display = XOpenDisplay(nullptr);
  Window window = 0;
  Atom deleteAtom = 0;
  if (display) {
    CX11ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), kInitialX, kInitialY,
                                 kInitialWidth, kInitialHeight, 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    if (window) {
      XSelectInput(display, window, StructureNotifyMask);
      XStoreName(display, window, GetEditorTitle().c_str());
      deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
      XSetWMProtocols(display, window, &deleteAtom, 1);
      const auto parent = static_cast<Window>(reinterpret_cast<std::uintptr_t>(mParentWindow));
      if (parent) {
        const Window owner = topLevelOf(display, parent);
        if (owner) XSetTransientForHint(display, window, owner);
      }
    }
    XSync(display, False);
  }
  mEditorOpen = window != 0;
  if (mOwner) mOwner->editorStateChanged(mRow, mEditorOpen ? 1 : 0);
  // Without a window there is nothing to show the editor in: as good as no editor at all.
  if (!window) {
    if (display) XCloseDisplay(display);
    return kHostedNoEditor;
  }
  void* const handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
  mEditorWindow = handle;
  openWindows().push_back({this, display, window, deleteAtom, nowMs()});

  // Asked again once open: many plug-ins know their size only then.
  vst::ERect* rect = nullptr;
  Dispatch(vst::effEditGetRect, 0, 0, &rect);
  Dispatch(vst::effEditOpen, 0, 0, handle);
  Dispatch(vst::effEditGetRect, 0, 0, &rect);
  // A plug-in that had its window closed while it opened leaves nothing to place.
  if (mEditorWindow != handle) return kHostedOk;

  if (rect) {
    const vst::ERect bounds = *rect;
    const int width = hosting::EditorSide(bounds.right - bounds.left);
    const int height = hosting::EditorSide(bounds.bottom - bounds.top);
    CX11ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    const hosting::EditorPosition at = hosting::PlaceEditorWindow(
        width, height, DisplayWidth(display, screen), DisplayHeight(display, screen),
        mPositionKnown, recentre, {mEditorX, mEditorY});
    placeWindow(display, window, at.x, at.y, width, height);
    XMapRaised(display, window);
  }
  mPositionKnown = true;
  return kHostedOk;
}

void CHostedPlugin::SizeEditor(int width, int height) {
  if (!mEditorWindow || !mEditorOpen || width <= 0 || height <= 0) return;
  COpenWindow* open = find(this);
  if (!open) return;
  CX11ErrorTrap trap(open->display);
  XResizeWindow(open->display, open->window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
}

void CHostedPlugin::CloseEditor() {
  COpenWindow* open = mEditorWindow ? find(this) : nullptr;
  if (open) {
    const COpenWindow closing = *open;
    mEditorOpen = false;
    {
      CX11ErrorTrap trap(closing.display);
      int x = kUnknownPosition, y = kUnknownPosition;
      if (!screenPosition(closing.display, closing.window, &x, &y))
        x = kUnknownPosition, y = kUnknownPosition;
      SetEditorPosition(x, y);
      mEditorWindow = nullptr;
      // The plug-in's editor goes while its window (a child of ours) still exists.
      if (mEffect) Dispatch(vst::effEditClose);
      XDestroyWindow(closing.display, closing.window);
    }
    auto& windows = openWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [this](const COpenWindow& w) { return w.plugin == this; }),
                  windows.end());
    CX11ErrorTrap::closing(closing.display);
    XCloseDisplay(closing.display);
  }
  mEditorWindow = nullptr;
  mEditorOpen = false;
  if (mOwner) mOwner->editorStateChanged(mRow, 0);
}

void CHostedPlugin::IdleEditors() {
  // A copy: a close box or a plug-in's call may close windows on the way.
  const std::vector<COpenWindow> windows = openWindows();
  for (const COpenWindow& entry : windows) {
    COpenWindow* open = find(entry.plugin);
    if (!open || open->display != entry.display) continue;
    bool close = false;
    {
      CX11ErrorTrap trap(open->display);
      while (XPending(open->display) > 0) {
        XEvent event{};
        XNextEvent(open->display, &event);
        if (event.type == ClientMessage && event.xclient.window == open->window &&
            static_cast<Atom>(event.xclient.data.l[0]) == open->deleteAtom)
          close = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == open->window)
          close = true;
      }
    }
    if (close) {
      entry.plugin->CloseEditor();
      continue;
    }
    const double now = nowMs();
    if (now - open->lastIdleMs + 0.5 < kIdlePeriodMs) continue;
    open->lastIdleMs = now;
    CHostedPlugin* plugin = open->plugin;
    if (plugin->mEffect) plugin->Dispatch(vst::effEditIdle);
  }
}
