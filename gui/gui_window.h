// CGUIWindow: the editor's window while it is open. It owns the back buffer (through its
// native window), the canvas, the images and the pages; paints only on its timer's ticks,
// into the back buffer, then copies the whole buffer to the screen; routes the mouse to the
// shown page's panels, with capture by the widget that was pressed, and popup-menu choices to
// the menu that opened them; shows an optional modal overlay on top.
//
// The portable logic lives here; what touches the system is the CNativeWindow below it.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/backend.h"
#include "gui/geometry.h"

namespace gui {

class CCanvas;
class CGUIEditor;
class CPage;
class CPanel;
class CSkinImage;
class CWidget;

class CGUIWindow : public CWindowEvents {
 public:
  static constexpr double kDoublePressMs = 55.0;  // presses this close are ignored

  CGUIWindow(CGUIEditor* editor, int kind, std::int32_t width, std::int32_t height, void* parent,
             void* moduleInstance, std::unique_ptr<CNativeWindow> native);
  ~CGUIWindow() override;  // destroys when still created
  CGUIWindow(const CGUIWindow&) = delete;
  CGUIWindow& operator=(const CGUIWindow&) = delete;

  // True on error: the native window or its buffer could not be made; nothing is left open.
  virtual bool create(std::int32_t width, std::int32_t height);
  virtual void destroy();
  int getKind() const { return mKind; }
  bool isOpen() const { return mOpen; }
  bool isCreated() const { return mCreated; }

  // mode 0: a timer tick; mode 1: a system paint request (nothing is drawn).
  virtual void draw(int mode, bool force, void* region, bool tick);
  virtual void setRepaintPeriod(float ms) { mRepaintPeriod = ms; }
  virtual float getRepaintPeriod() const { return mRepaintPeriod; }

  // Client coordinates (rows from the top), as the system gives them.
  virtual void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y);
  virtual void mouseUp(int button, std::int32_t x, std::int32_t y);
  virtual void mouseMove(std::int32_t x, std::int32_t y, int modifiers);
  virtual void mouseWheel(int /*delta*/, int /*modifiers*/, std::int32_t /*x*/,
                          std::int32_t /*y*/) {}
  virtual void keyDown(int /*key*/) {}
  virtual void keyUp(int /*key*/) {}

  virtual void setMouseTarget(CWidget* widget) { mMouseTarget = widget; }
  // Tells the target captureLost and forgets it.
  virtual void releaseMouseTarget();
  virtual bool hasMouseTarget() const { return mMouseTarget != nullptr; }
  // A popup menu, edit box or file dialog is about to take the mouse: the press that opens it
  // ends here (its release goes to what opens), the target hears captureLost, and the
  // system's capture is let go, so that every click after it closes reaches its window.
  void yieldMouse();
  CWidget* getMouseTarget() const { return mMouseTarget; }
  void setRawPointer(std::int32_t x, std::int32_t y) { mRawPointer = {x, y}; }
  CPoint getRawPointer() const { return mRawPointer; }

  // The overlay is drawn on top on every tick and, while active, takes every press: presses
  // outside it are swallowed. Its rectangle is in window coordinates.
  virtual void setOverlay(CWidget* widget) { mOverlay = widget; }
  virtual void setOverlayActive(bool active) { mOverlayActive = active; }
  bool isOverlayActive() const { return mOverlayActive && mOverlay; }

  // The window owns what is added.
  virtual void addImage(CSkinImage* image);
  virtual void addPage(CPage* page);
  virtual void broadcastClosing();
  CPage* getShownPage() const { return mShownPage; }
  int pageCount() const { return static_cast<int>(mPages.size()); }
  CPage* pageAt(int index) const;  // an index outside the list gives the first page

  CCanvas* getCanvas() const { return mCanvas.get(); }
  CNativeWindow* getNative() const { return mNative.get(); }

  // Takes effect on the next tick, with a full redraw.
  virtual void showPage(int index);
  // Stores the size; the back buffer grows before the next tick draws.
  virtual void setSize(std::int32_t width, std::int32_t height);
  std::int32_t getWidth() const { return mWidth; }
  std::int32_t getHeight() const { return mHeight; }
  virtual void handleResize();
  virtual void requestResize() { mResizePending = true; }
  virtual void requestFullRedraw() { mForceCounter = 1; }
  // Ticks still to redraw everything, and the scheduled full redraws (count, period in ticks).
  int forceCounter() const { return mForceCounter; }
  int scheduledCount() const { return mScheduledCount; }
  int scheduledPeriod() const { return mScheduledPeriod; }
  // A full redraw every period ticks until count of them happened (period 0: each tick).
  virtual void scheduleRedrawTicks(int ticks, int count);
  virtual void scheduleRedraws(double intervalMs, int count);
  // (0, 0, width, height) of the editor.
  virtual CRect getRect() const;
  // Rows from the top <-> toolkit y: y becomes height - y - 1.
  virtual CPoint flipPoint(CPoint point) const;
  virtual CPoint toClient(CPoint point) const;

  // The popup menu now showing, and the last command that came back (index -1: none).
  virtual void setMenuOwner(CWidget* widget) { mMenuOwner = widget; }
  virtual void setMenuCommandMenu(CNativeMenu* menu) { mMenuCommandMenu = menu; }
  virtual void setMenuCommandIndex(int index) { mMenuCommandIndex = index; }
  virtual CWidget* getMenuOwner() const { return mMenuOwner; }
  virtual CNativeMenu* getMenuCommandMenu() const { return mMenuCommandMenu; }
  virtual int getMenuCommandIndex() const { return mMenuCommandIndex; }

  // ---- CWindowEvents: the native window reports here.
  void onTimer() override { draw(0, false, nullptr, true); }
  void onPaintRequest() override { draw(1, false, nullptr, false); }
  void onMouseDown(int button, int modifiers, int x, int y) override;
  void onMouseUp(int button, int x, int y) override;
  void onMouseMove(int x, int y, int modifiers) override;
  void onFocusLost() override { releaseMouseTarget(); }
  void onMenuCommand(CNativeMenu* menu, int position) override;

 private:
  CGUIEditor* mEditor;
  int mKind;
  std::int32_t mWidth;
  std::int32_t mHeight;
  void* mParent;
  void* mModuleInstance;
  std::unique_ptr<CNativeWindow> mNative;
  std::unique_ptr<CCanvas> mCanvas;
  std::vector<std::unique_ptr<CSkinImage>> mImages;
  std::vector<std::unique_ptr<CPage>> mPages;
  CPage* mShownPage = nullptr;
  int mRequestedPage = 0;
  bool mPageChangePending = false;
  int mForceCounter = 0;
  int mScheduledCount = 0;
  int mScheduledPeriod = 0;
  int mScheduledCountdown = 0;
  float mRepaintPeriod = 300.0f;
  double mLastPressMs = 0.0;
  bool mOpen = false;
  bool mCreated = false;
  bool mBusy = false;
  bool mResizePending = false;
  CWidget* mMouseTarget = nullptr;
  CPoint mLastMouse;
  CPoint mRawPointer;
  CWidget* mMenuOwner = nullptr;
  CNativeMenu* mMenuCommandMenu = nullptr;
  int mMenuCommandIndex = -1;
  CWidget* mOverlay = nullptr;
  bool mOverlayActive = false;
};

}  // namespace gui
