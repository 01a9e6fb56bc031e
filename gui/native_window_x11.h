// The editor's window on Linux: an X11 child of the window id that the host hands to
// effEditOpen, on a display connection of its own (opened with the window, closed with it, so
// that everything the server holds for the editor goes with the connection). The back buffer is
// a cairo image (CCairoSurface) copied to the window with XPutImage. Popup menus, the edit box
// and the file chooser are windows of the same connection drawn by the toolkit itself: no
// second GUI toolkit enters the host's process. None of them runs a loop of its own: they live
// on the same idle calls, and while the chooser shows the editor drops its own input. The
// chooser ends with the editor's window, also when the host destroys that window first.
//
// Ticks and events: the host's effEditIdle, on its UI thread, drives everything. Each idle call
// handles the X events queued on the editor's connection, in order, and runs one tick of the
// repaint timer when its period has passed (the next tick is due one period after the last one
// was due, so idle calls that come more often than the period keep the period on average; a
// late tick is never run twice). No thread of our own touches the window or the widgets: in a
// host that calls idle rarely, painting and the answer to input follow its idle rate, and the
// input queued in between is handled in order on the next call, nothing lost.
//
// Server errors (a host that destroys its window before closing the editor) are caught for the
// editor's connection only, around every call that talks to the server; other connections'
// errors go to the handler that was installed before. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/surface_cairo.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace gui {

class CX11Popup;
class CX11EditBox;
class CX11FileChooser;

class CX11Window : public CNativeWindow {
 public:
  CX11Window();
  ~CX11Window() override;

  // parent: an X11 window id.
  bool create(void* parent, std::int32_t width, std::int32_t height,
              CWindowEvents* events) override;
  void destroy() override;
  void* handle() const override;
  CSurface* surface() override { return mDisplay ? &mSurface : nullptr; }
  void startTimer(unsigned periodMs) override;
  void stopTimer() override { mTimerRunning = false; }
  void present() override;
  void setSize(std::int32_t width, std::int32_t height) override;
  void captureMouse() override;
  void releaseMouse() override;
  void setFocus() override;
  void clientToScreen(std::int32_t* x, std::int32_t* y) const override;
  double nowMs() const override;
  int modifiers() const override;
  bool canBlend() const override { return true; }
  void popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) override;
  std::unique_ptr<CNativeEditBox> openEditBox(const CEditBoxRequest& request,
                                              CEditBoxEvents* events) override;
  // The chooser has no modal form: startFileDialog opens it.
  bool openFileDialog(CFileDialogRequest*) override { return false; }
  bool startFileDialog(const CFileDialogRequest& request,
                       std::weak_ptr<CFileDialogEvents> events) override;
  void endFileDialog() override;
  void idle() override;

  // The clock the timer and nowMs read (a monotonic millisecond count unless a test scripts it).
  using Clock = double (*)(void* context);
  void setClock(Clock clock, void* context) { mClock = clock, mClockContext = context; }

  // The connection and the window (for tests that look at the server's side).
  Display* display() const { return mDisplay; }
  unsigned long window() const { return mWindow; }
  // The open popup menu's top window, 0 when none shows.
  unsigned long popupWindow() const;
  unsigned long editBoxWindow() const;
  // The open file chooser's window, 0 when none shows.
  unsigned long chooserWindow() const;

 private:
  friend class CX11Popup;
  friend class CX11EditBox;
  friend class CX11FileChooser;
  // Handles one event; false when the window went away while the core had it.
  bool dispatch(XEvent& event);
  void closePopup();
  void editBoxClosed(CX11EditBox* box);
  // Ends the chooser and tells its opener the answer (which may close the editor).
  void endChooser(bool answer);
  void runDueTick();

  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  unsigned long mParent = 0;
  void* mGc = nullptr;
  int mScreen = 0;
  int mDepth = 0;
  void* mVisual = nullptr;
  // One colour map for every window of the editor: the default one for the default visual.
  unsigned long mColormap = 0;
  CCairoSurface mSurface;
  CWindowEvents* mEvents = nullptr;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  Clock mClock = nullptr;
  void* mClockContext = nullptr;
  unsigned mTimerPeriod = 40;
  bool mTimerRunning = false;
  double mNextTickMs = 0.0;
  bool mGrabbed = false;
  bool mWindowGone = false;
  bool mInIdle = false;
  std::unique_ptr<CX11Popup> mPopup;
  std::unique_ptr<CX11FileChooser> mChooser;
  std::weak_ptr<CFileDialogEvents> mChooserEvents;
  CX11EditBox* mEditBox = nullptr;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// Present a CCairoSurface in an X11 drawable (the editor, its popups, the chooser).
void putSurface(Display* display, unsigned long drawable, void* gc, void* visual, int depth,
                CCairoSurface& surface, std::int32_t width, std::int32_t height);

}  // namespace gui
