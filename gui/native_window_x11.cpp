/*
 * Puts an editor window inside a parent window given by id, shows a cairo back buffer in it and
 * turns X events into calls on a CWindowEvents object. create() opens the connection, and from
 * then until destroy() a non-null mDisplay marks a live editor. idle() drains the event queue
 * through dispatch(), which offers an event to the file chooser, then the popup menu, then the
 * edit box, before the editor itself; afterwards it runs a tick if one is due. A callback may
 * close the editor or delete the window object, so dispatch() tells idle() whether it may go on.
 */
#include "gui/native_window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "gui/file_chooser_x11.h"
#include "gui/geometry.h"
#include "gui/menu_x11.h"
#include "gui/x11_support.h"

namespace gui {

int x11Modifiers(unsigned state) {
  int modifiers = 0;
  if (state & ShiftMask) modifiers |= kShift;
  if (state & ControlMask) modifiers |= kControl;
  if (state & Mod1Mask) modifiers |= kAlt;
  return modifiers;
}

double monotonicMs() {
  timespec now{};
  // Whole seconds and nanoseconds are joined into fractional milliseconds: 12 s and 500000000 ns
  // give 12500.0.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Wraps the surface's pixels in a temporary XImage without copying them and sends that to the
// drawable. An empty surface or size draws nothing.
void putSurface(Display* display, unsigned long drawable, void* gc, void* visual, int depth,
                CCairoSurface& surface, std::int32_t width, std::int32_t height) {
  if (!surface.data() || width <= 0 || height <= 0) return;
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<std::uint8_t*>(surface.data())),
                   static_cast<unsigned>(surface.width()), static_cast<unsigned>(surface.height()),
                   32, surface.stride());
  if (!image) return;
  // The copy is clipped to the smaller of the two sizes: for a drawable 300 wide and a surface 200
  // wide, 200 columns are sent, so no pixel past the surface's end is read.
  XPutImage(display, drawable, static_cast<GC>(gc), image, 0, 0, 0, 0,
            static_cast<unsigned>(std::min(width, surface.width())),
            static_cast<unsigned>(std::min(height, surface.height())));
  // XDestroyImage frees the data pointer together with the image, so it must be cleared first.
  image->data = nullptr;  // the surface's pixels stay the surface's
  XDestroyImage(image);
}

// ---- the window

namespace {

// StructureNotifyMask is what brings the DestroyNotify by which dispatch() learns that the window
// has gone.
constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | StructureNotifyMask | FocusChangeMask |
                               KeyPressMask | KeyReleaseMask;

// A result of 0 makes dispatch() drop both the press and the release of that button.
int toolkitButton(unsigned button) {
  switch (button) {
    case Button1: return kButtonLeft;
    case Button2: return kButtonMiddle;
    case Button3: return kButtonRight;
    default: return 0;  // the wheel and extra buttons
  }
}

// A 32-bit true-colour visual with the cairo image's channel layout.
bool findVisual(Display* display, int screen, Visual** visual, int* depth) {
  Visual* standard = DefaultVisual(display, screen);
  const int standardDepth = DefaultDepth(display, screen);
  // The masks must match because putSurface() sends cairo's pixels unconverted; with another
  // layout the colours would come out swapped.
  if ((standardDepth == 24 || standardDepth == 32) && standard->red_mask == 0xff0000 &&
      standard->green_mask == 0xff00 && standard->blue_mask == 0xff) {
    *visual = standard;
    *depth = standardDepth;
    return true;
  }
  // The default visual does not fit, so any 24-bit TrueColor visual with the same masks will do.
  // When this fails too, create() fails.
  XVisualInfo info{};
  if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) || info.red_mask != 0xff0000 ||
      info.green_mask != 0xff00 || info.blue_mask != 0xff)
    return false;
  *visual = info.visual;
  *depth = info.depth;
  return true;
}

}  // namespace

CX11Window::CX11Window() = default;

// mAlive turns false after destroy(); a dispatch() or idle() still on the stack holds its own
// reference to the flag and reads it there instead of touching the dead object.
CX11Window::~CX11Window() {
  destroy();
  *mAlive = false;
}

void* CX11Window::handle() const {
  return mWindow ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)) : nullptr;
}

unsigned long CX11Window::popupWindow() const {
  return mPopup ? mPopup->topWindow() : 0;
}

unsigned long CX11Window::editBoxWindow() const {
  return mEditBox ? mEditBox->window() : 0;
}

unsigned long CX11Window::chooserWindow() const {
  return mChooser ? mChooser->window() : 0;
}

bool CX11Window::create(void* parent, std::int32_t width, std::int32_t height,
                        CWindowEvents* events) {
  // X11 ids have 29 bits; anything larger is no window.
  const auto id = reinterpret_cast<std::uintptr_t>(parent);
  // A second create() without a destroy() in between is refused, as mDisplay is still set.
  if (mDisplay || id == 0 || id > 0x1FFFFFFFu || width <= 0 || height <= 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool made = false;
  {
    // The trap lives in an inner block so that it ends before a failed attempt closes the
    // connection.
    CX11ErrorTrap trap(display);
    const Window parentWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    XWindowAttributes parentAttributes{};
    const int screen = DefaultScreen(display);
    Visual* visual = nullptr;
    int depth = 0;
    if (XGetWindowAttributes(display, parentWindow, &parentAttributes) && !trap.failed() &&
        findVisual(display, screen, &visual, &depth) && mSurface.resize(width, height)) {
      XSetWindowAttributes attributes{};
      // With no background the server does not clear exposed areas, which avoids a flash before
      // the back buffer is copied in.
      attributes.background_pixmap = None;
      // A window whose depth differs from its parent's needs its own border pixel; the inherited
      // border would make XCreateWindow fail with BadMatch.
      attributes.border_pixel = 0;
      attributes.event_mask = kEditorEvents;
      // A visual other than the default needs a colour map of its own (it goes with the
      // connection); every window names it, as a parent's visual may differ from ours.
      attributes.colormap =
          visual != DefaultVisual(display, screen)
              ? XCreateColormap(display, RootWindow(display, screen), visual, AllocNone)
              : DefaultColormap(display, screen);
      const unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWColormap;
      const Window window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), 0, depth, InputOutput,
                                          visual, mask, &attributes);
      GC gc = window ? XCreateGC(display, window, 0, nullptr) : nullptr;
      if (window && gc) {
        XMapWindow(display, window);
        // Members are set only once the server has reported no error, so a failed attempt leaves
        // mDisplay null and create() can be called again.
        if (!trap.failed()) {
          mDisplay = display;
          mWindow = window;
          mParent = parentWindow;
          mGc = gc;
          mScreen = screen;
          mVisual = visual;
          mColormap = attributes.colormap;
          mDepth = depth;
          made = true;
        }
      }
    }
  }
  if (!made) {
    // The connection takes every resource made on it along.
    XCloseDisplay(display);
    return false;
  }
  mEvents = events;
  mWidth = width;
  mHeight = height;
  mWindowGone = false;
  mNextTickMs = nowMs();
  return true;
}

// Takes things down in order of dependence: chooser, popup and edit box, then grab, GC and window,
// and last the connection. A repeated call returns at once.
void CX11Window::destroy() {
  if (!mDisplay) return;
  {
    CX11ErrorTrap trap(mDisplay);
    mChooser.reset();
    mChooserEvents.reset();
    mPopup.reset();
    // The box belongs to the caller of openEditBox(), so it is detached here, not deleted.
    if (mEditBox) mEditBox->detach();
    mEditBox = nullptr;
    if (mGrabbed) XUngrabPointer(mDisplay, CurrentTime);
    if (mGc) XFreeGC(mDisplay, static_cast<GC>(mGc));
    // After a DestroyNotify the id no longer names a window of ours.
    if (!mWindowGone) XDestroyWindow(mDisplay, mWindow);
  }
  // Traps further up the stack (the core closed the editor from inside an event) stop waiting
  // for a connection that is gone.
  CX11ErrorTrap::closing(mDisplay);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
  mWindow = 0;
  mParent = 0;
  mGc = nullptr;
  mEvents = nullptr;
  mTimerRunning = false;
  mGrabbed = false;
}

void CX11Window::startTimer(unsigned periodMs) {
  // A period of 0 is raised to 1 ms. The first tick comes a full period from now, and calling this
  // on a running timer restarts the wait.
  mTimerPeriod = periodMs > 0 ? periodMs : 1;
  mTimerRunning = true;
  mNextTickMs = nowMs() + mTimerPeriod;
}

void CX11Window::present() {
  if (!mDisplay || mWindowGone) return;
  CX11ErrorTrap trap(mDisplay);
  putSurface(mDisplay, mWindow, mGc, mVisual, mDepth, mSurface, mWidth, mHeight);
}

void CX11Window::setSize(std::int32_t width, std::int32_t height) {
  if (!mDisplay || width <= 0 || height <= 0) return;
  // The surface is resized first: if that fails, the old width, height and window size all stay in
  // step.
  if (!mSurface.resize(width, height)) return;
  mWidth = width;
  mHeight = height;
  if (mWindowGone) return;
  CX11ErrorTrap trap(mDisplay);
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void CX11Window::captureMouse() {
  if (!mDisplay || mWindowGone || mGrabbed) return;
  CX11ErrorTrap trap(mDisplay);
  // While the grab holds, pointer events keep arriving with coordinates relative to mWindow, even
  // outside it, so a drag can go on. If the server refuses the grab, mGrabbed stays false and a
  // later press tries again.
  mGrabbed = XGrabPointer(mDisplay, mWindow, False,
                          ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                          GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
}

void CX11Window::releaseMouse() {
  if (!mDisplay || !mGrabbed) return;
  CX11ErrorTrap trap(mDisplay);
  XUngrabPointer(mDisplay, CurrentTime);
  mGrabbed = false;
}

void CX11Window::setFocus() {
  if (!mDisplay || mWindowGone) return;
  CX11ErrorTrap trap(mDisplay);
  XWindowAttributes attributes{};
  // XSetInputFocus on a window that is not viewable is a BadMatch error, hence the check of the
  // map state.
  if (XGetWindowAttributes(mDisplay, mWindow, &attributes) && attributes.map_state == IsViewable)
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
}

void CX11Window::clientToScreen(std::int32_t* x, std::int32_t* y) const {
  if (!mDisplay || mWindowGone) return;
  CX11ErrorTrap trap(mDisplay);
  int screenX = 0, screenY = 0;
  Window child = 0;
  // A null pointer counts as coordinate 0 and is not written back. If the translation fails, the
  // caller's values stay as they were.
  if (XTranslateCoordinates(mDisplay, mWindow, RootWindow(mDisplay, mScreen), x ? *x : 0,
                            y ? *y : 0, &screenX, &screenY, &child)) {
    if (x) *x = screenX;
    if (y) *y = screenY;
  }
}

double CX11Window::nowMs() const {
  return mClock ? mClock(mClockContext) : monotonicMs();
}

int CX11Window::modifiers() const {
  if (!mDisplay || mWindowGone) return 0;
  CX11ErrorTrap trap(mDisplay);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned state = 0;
  // XQueryPointer returns False when the pointer is on another screen; no modifiers are reported
  // then.
  if (!XQueryPointer(mDisplay, mWindow, &root, &child, &rootX, &rootY, &x, &y, &state)) return 0;
  return x11Modifiers(state);
}

void CX11Window::popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) {
  if (!mDisplay || mWindowGone) return;
  CX11ErrorTrap trap(mDisplay);
  mPopup.reset();
  // A menu opened from onMouseDown() finds the grab that dispatch() took just before; it must end,
  // or the pointer would stay bound to mWindow.
  if (mGrabbed) {
    XUngrabPointer(mDisplay, CurrentTime);
    mGrabbed = false;
  }
  std::unique_ptr<CX11Popup> popup(new CX11Popup(this));
  // mPopup is set only when the menu did open, as dispatch() diverts input for as long as it is
  // non-null.
  if (popup->open(menu, screenX, screenY)) mPopup = std::move(popup);
}

void CX11Window::closePopup() {
  mPopup.reset();
}

bool CX11Window::startFileDialog(const CFileDialogRequest& request,
                                 std::weak_ptr<CFileDialogEvents> events) {
  // One chooser at a time: a second request is refused while the first is open.
  if (!mDisplay || mWindowGone || mChooser) return false;
  if (mGrabbed) releaseMouse();
  mPopup.reset();
  std::unique_ptr<CX11FileChooser> chooser(new CX11FileChooser(this, request));
  if (!chooser->open()) return false;
  mChooser = std::move(chooser);
  mChooserEvents = std::move(events);
  return true;
}

// Drops the chooser without telling its opener, unlike endChooser().
void CX11Window::endFileDialog() {
  if (!mChooser) return;
  CX11ErrorTrap trap(mDisplay);
  mChooser.reset();
  mChooserEvents.reset();
}

// Needs an open chooser. The answer is copied out and the chooser deleted before the opener is
// told, so the opener may start another dialog or close the editor from its callback. If the
// opener no longer exists, the answer is dropped.
void CX11Window::endChooser(bool answer) {
  const bool chosen = answer && mChooser->chosen();
  const std::string path = chosen ? mChooser->path() : std::string();
  const std::weak_ptr<CFileDialogEvents> events = std::move(mChooserEvents);
  mChooserEvents.reset();
  {
    CX11ErrorTrap trap(mDisplay);
    mChooser.reset();
  }
  if (const std::shared_ptr<CFileDialogEvents> opener = events.lock())
    opener->fileDialogEnded(chosen, path);
}

std::unique_ptr<CNativeEditBox> CX11Window::openEditBox(const CEditBoxRequest& request,
                                                        CEditBoxEvents* events) {
  if (!mDisplay || mWindowGone || mEditBox) return nullptr;
  CX11ErrorTrap trap(mDisplay);
  std::unique_ptr<CX11EditBox> box(new CX11EditBox(this, events, mAlive));
  if (!box->open(request)) return nullptr;
  // The caller owns the box; this pointer only routes events to it until editBoxClosed() or
  // destroy() clears it.
  mEditBox = box.get();
  return box;
}

void CX11Window::editBoxClosed(CX11EditBox* box) {
  // The comparison keeps a box that was detached earlier from unhooking a newer one.
  if (mEditBox == box) mEditBox = nullptr;
}

bool CX11Window::dispatch(XEvent& event) {
  // Handlers below may delete this object. The local copy keeps the flag readable, and the returns
  // test it before mDisplay, which is then not read.
  std::shared_ptr<bool> alive = mAlive;
  if (mChooser) {
    if (event.xany.window == mChooser->window()) {
      mChooser->handle(event);
      if (mChooser->done()) endChooser(true);
      return *alive && mDisplay;
    }
    // Input for the other windows is swallowed; Expose, DestroyNotify and the like go on to the
    // code below.
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case KeyPress:
      case KeyRelease: return true;  // the editor waits for the chooser
      default: break;
    }
  }
  // While a popup shows it has the pointer and the keyboard; the editor still paints.
  if (mPopup && !(event.type == Expose && event.xexpose.window == mWindow)) {
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case KeyPress:
      case Expose: {
        int position = -1;
        CNativeMenu* chosen = nullptr;
        const CX11Popup::Outcome outcome = mPopup->handle(event, &chosen, &position);
        // The popup goes before the command is reported, since onMenuCommand() may open another
        // menu or close the editor.
        if (outcome == CX11Popup::kClosed || outcome == CX11Popup::kChosen) mPopup.reset();
        if (outcome == CX11Popup::kChosen && mEvents) mEvents->onMenuCommand(chosen, position);
        return *alive && mDisplay;
      }
      default: break;
    }
  }
  // Key presses go to the box whichever window they were sent to; other events must be its own.
  if (mEditBox && (event.type == KeyPress || event.xany.window == mEditBox->window())) {
    mEditBox->handle(event);  // may close the editor through Enter or Escape
    return *alive && mDisplay;
  }
  if (event.xany.window != mWindow || !mEvents) return true;
  switch (event.type) {
    case Expose:
      // count tells how many Expose events of the same series still follow, so a run of 2, 1, 0 is
      // presented once, at its end.
      if (event.xexpose.count == 0) {
        // The back buffer holds the last frame; the next tick paints what changed.
        present();
        mEvents->onPaintRequest();
      }
      break;
    case ButtonPress: {
      const int button = toolkitButton(event.xbutton.button);
      if (!button) break;
      // The grab comes before the callback, which may open a menu or close the editor.
      captureMouse();
      mEvents->onMouseDown(button, x11Modifiers(event.xbutton.state), event.xbutton.x,
                           event.xbutton.y);
      break;
    }
    case ButtonRelease: {
      const int button = toolkitButton(event.xbutton.button);
      if (!button) break;
      // The state in a release event still includes the button being released, so it is masked
      // out. Releasing the right button with the left held gives 256 | 1024; self is 256 << 2 =
      // 1024, 256 remains and the grab stays until the left one is released.
      const unsigned held = event.xbutton.state & (Button1Mask | Button2Mask | Button3Mask);
      const unsigned self = Button1Mask << (event.xbutton.button - Button1);
      if ((held & ~self) == 0) releaseMouse();
      mEvents->onMouseUp(button, event.xbutton.x, event.xbutton.y);
      break;
    }
    case MotionNotify:
      mEvents->onMouseMove(event.xmotion.x, event.xmotion.y, x11Modifiers(event.xmotion.state));
      break;
    case FocusOut:
      // Focus changes caused merely by a keyboard grab starting or ending carry other modes and do
      // not count as lost focus.
      if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
        mEvents->onFocusLost();
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window != mWindow) break;
      // Set before the chooser's opener is called, so that whatever it calls here skips requests
      // on the dead window.
      mWindowGone = true;
      // The chooser belongs to the window: it goes with it, cancelled.
      if (mChooser) endChooser(false);
      break;
    default: break;
  }
  return *alive && mDisplay;
}

void CX11Window::idle() {
  // mInIdle stops a nested call, made from inside a callback, from draining the queue a second
  // time.
  if (!mDisplay || mInIdle) return;
  std::shared_ptr<bool> alive = mAlive;
  mInIdle = true;
  {
    CX11ErrorTrap trap(mDisplay);
    while (mDisplay && XPending(mDisplay) > 0) {
      XEvent event{};
      XNextEvent(mDisplay, &event);
      if (!dispatch(event)) break;
    }
  }
  // If the object was deleted by a handler, not even mInIdle may be written.
  if (!*alive) return;
  mInIdle = false;
  runDueTick();
}

void CX11Window::runDueTick() {
  if (!mDisplay || !mTimerRunning || !mEvents) return;
  const double now = nowMs();
  // Half a millisecond early counts as due: with a tick due at 1000, a call at 999.6 runs it and
  // one at 999.4 waits.
  if (now + 0.5 < mNextTickMs) return;
  // Due one period after the last was due; a host late by more than a period starts afresh.
  mNextTickMs += mTimerPeriod;
  if (mNextTickMs <= now) mNextTickMs = now + mTimerPeriod;
  CX11ErrorTrap trap(mDisplay);
  // Called last, with the next due time already stored, so that onTimer() can restart or stop the
  // timer, or close the editor, without its change being overwritten.
  mEvents->onTimer();
}

}  // namespace gui
