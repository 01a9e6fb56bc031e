/*
 * Runs one editor window from creation to teardown on top of a native window that calls back for
 * timer, paint and mouse events. create prepares the canvas before the editor builds its pages,
 * and destroy takes both apart again while the pointers between them are still valid. Setters such
 * as showPage and setSize only record a request, which the next tick applies in draw before the
 * panels paint. A press goes through the shown page's panels; the widget that is then stored as
 * mouse target receives the moves and the release.
 */
#include "gui/gui_window.h"

#include "gui/canvas.h"
#include "gui/gui_editor.h"
#include "gui/panel.h"
#include "gui/skin_image.h"
#include "gui/widget.h"

namespace gui {

CGUIWindow::CGUIWindow(CGUIEditor* editor, int kind, std::int32_t width, std::int32_t height,
                       void* parent, void* moduleInstance, std::unique_ptr<CNativeWindow> native)
    : mEditor(editor),
      mKind(kind),
      mWidth(width),
      mHeight(height),
      mParent(parent),
      mModuleInstance(moduleInstance),
      mNative(std::move(native)) {
  // A press right after the window appears counts as following one.
  mLastPressMs = mNative ? mNative->nowMs() : 0.0;
}

CGUIWindow::~CGUIWindow() {
  if (mCreated) destroy();
}

bool CGUIWindow::create(std::int32_t width, std::int32_t height) {
  // Calling create on a window already created reports an error and leaves the running window as
  // it was.
  if (mCreated || !mNative) return true;
  if (width > 0 && height > 0) {
    mWidth = width;
    mHeight = height;
    mResizePending = true;
  }
  mCanvas.reset(new CCanvas());
  mScheduledCount = mScheduledPeriod = mScheduledCountdown = 0;
  mBusy = false;
  mRawPointer = {};
  // A window that cannot be made leaves nothing open: the editor reports the open as failed.
  if (!mNative->create(mParent, mWidth, mHeight, this)) {
    mCanvas.reset();
    return true;
  }
  // The canvas is complete before buildGui runs, so code that builds images and widgets can
  // already use it.
  mCanvas->setWindow(this);
  mCanvas->setModuleInstance(mModuleInstance);
  mCanvas->setSurface(mNative->surface());

  // mOpen is still false here, so a tick or paint request that arrives during the build draws
  // nothing.
  if (mEditor) mEditor->buildGui();

  // The first page is shown directly. Clearing the pending flag below drops a showPage call made
  // during buildGui.
  mShownPage = mPages.empty() ? nullptr : mPages.front().get();
  mForceCounter = 1;
  mRequestedPage = 0;
  mPageChangePending = false;
  mMouseTarget = nullptr;
  mResizePending = true;
  mOpen = true;
  // The fraction is cut: a period of 33.3 starts the timer with 33.
  mNative->startTimer(static_cast<unsigned>(mRepaintPeriod));
  mCreated = true;
  return false;
}

void CGUIWindow::destroy() {
  if (!mCreated) return;
  // Cleared first, so that a draw call arriving during teardown returns at once.
  mOpen = false;
  mNative->stopTimer();
  // Pages and widgets are all still alive here and can let go of what they hold in the window, as
  // a menu button does with the menu owner.
  broadcastClosing();
  // Widgets refer to images: pages (and with them panels and widgets) go first.
  mMouseTarget = nullptr;
  mMenuOwner = nullptr;
  mOverlay = nullptr;
  mOverlayActive = false;
  mShownPage = nullptr;
  mPages.clear();
  mImages.clear();
  mCanvas.reset();
  // The native window goes after the canvas, which was given its surface.
  mNative->destroy();
  mCreated = false;
}

void CGUIWindow::draw(int mode, bool force, void* region, bool tick) {
  // mBusy drops a tick that arrives while another is still drawing, instead of nesting it.
  if (!mOpen || mBusy) return;
  // The editor applies what other threads changed since the last tick.
  if (mode == 0 && tick && mEditor) {
    mEditor->onTick();
    if (!mOpen) return;
  }
  mBusy = true;
  // Done before the mode is looked at, so a system paint request also carries out a waiting
  // resize.
  if (mResizePending) handleResize();
  if (mode == 1) {
    // Nothing is drawn for the system: the next tick repaints.
    mBusy = false;
    return;
  }
  if (mForceCounter > 0) {
    --mForceCounter;
    force = true;
  }
  // With a period of 3 and a count of 2 the countdown runs 3, 2, 1, 0, and full redraws fall on
  // ticks 3 and 6.
  if (mScheduledCount != 0 && tick) {
    if (mScheduledCountdown != 0) --mScheduledCountdown;
    if (mScheduledCountdown == 0) {
      handleResize();
      mScheduledCountdown = mScheduledPeriod;
      --mScheduledCount;
      force = true;
    }
  }
  // The page changes only here, ahead of the panel loop, so a widget that calls showPage from its
  // handler does not swap the page under a running loop.
  if (mPageChangePending) {
    mPageChangePending = false;
    mShownPage = pageAt(mRequestedPage);
    force = true;
  }
  if (mShownPage) {
    for (const auto& panel : mShownPage->panels()) panel->draw(mode, force, region, tick);
  }
  if (isOverlayActive()) mOverlay->draw(mode, force, region, tick);
  if (mOpen) mNative->present();
  mBusy = false;
}

// ---- mouse

void CGUIWindow::mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) {
  const CPoint p = flipPoint({x, y});
  // A new press ends a press still in progress.
  if (mMouseTarget) {
    // The target is forgotten before its handler runs, so the handler finds no capture and may set
    // a new one.
    CWidget* target = mMouseTarget;
    mMouseTarget = nullptr;
    target->mouseUp(button, p.x, p.y);
  }
  const double now = mNative ? mNative->nowMs() : 0.0;
  // Ignored presses do not move mLastPressMs: after an accepted press at 1000 ms, one at 1040 is
  // dropped and one at 1080 accepted.
  if (now - mLastPressMs <= kDoublePressMs) return;
  mLastPressMs = now;
  if (isOverlayActive()) {
    if (mOverlay->getRect().contains(p)) mOverlay->mouseDown(button, modifiers, p.x, p.y);
  } else if (mShownPage) {
    for (const auto& panel : mShownPage->panels()) {
      if (!panel->getRect(0).contains(p)) continue;
      // A panel that returns true lets the press go on to the next panel under the point; false
      // ends the search.
      if (!panel->mouseDown(button, modifiers, p.x, p.y)) break;
    }
  }
  mLastMouse = {x, y};
}

void CGUIWindow::mouseUp(int button, std::int32_t x, std::int32_t y) {
  CWidget* target = mMouseTarget;
  mMouseTarget = nullptr;
  mLastMouse = {x, y};
  if (target) {
    const CPoint p = flipPoint({x, y});
    target->mouseUp(button, p.x, p.y);
  }
}

void CGUIWindow::mouseMove(std::int32_t x, std::int32_t y, int modifiers) {
  const CPoint p = flipPoint({x, y});
  const CPoint q = flipPoint(mLastMouse);
  mLastMouse = {x, y};
  CWidget* target = mMouseTarget;
  if (!target) return;
  // Differences are taken after the flip, so upward is positive: at height 200, moving from row
  // 100 to row 90 turns 99 into 109 and gives +10. Other widgets get the position relative to
  // their panel's corner.
  if (target->wantsDeltas()) {
    target->mouseMove(p.x - q.x, p.y - q.y, modifiers);
  } else if (CPanel* panel = target->getParent()) {
    const CRect o = panel->getRect(1);
    target->mouseMove(p.x - o.x, p.y - o.y, modifiers);
  }
}

void CGUIWindow::releaseMouseTarget() {
  CWidget* target = mMouseTarget;
  mMouseTarget = nullptr;
  if (target) target->captureLost();
}

void CGUIWindow::yieldMouse() {
  releaseMouseTarget();
  if (mNative) mNative->releaseMouse();
}

void CGUIWindow::onMouseDown(int button, int modifiers, int x, int y) {
  setRawPointer(x, y);
  mouseDown(button, modifiers, x, y);
}

void CGUIWindow::onMouseUp(int button, int x, int y) {
  setRawPointer(x, y);
  mouseUp(button, x, y);
}

void CGUIWindow::onMouseMove(int x, int y, int modifiers) {
  setRawPointer(x, y);
  mouseMove(x, y, modifiers);
}

// The choice is stored first and then delivered as a press: a menu button that finds an index of 0
// or more takes the command instead of opening its popup.
void CGUIWindow::onMenuCommand(CNativeMenu* menu, int position) {
  setMenuCommandMenu(menu);
  setMenuCommandIndex(position);
  if (CWidget* owner = getMenuOwner()) owner->mouseDown(1, 0, 0, 0);
}

// ---- pages, images, size

void CGUIWindow::addImage(CSkinImage* image) {
  // The list deletes what it holds, so the same image must not be added twice.
  if (image) mImages.emplace_back(image);
}

void CGUIWindow::addPage(CPage* page) {
  if (!page) return;
  page->setOwner(this);
  mPages.emplace_back(page);
}

void CGUIWindow::broadcastClosing() {
  for (const auto& page : mPages) page->closing();
}

CPage* CGUIWindow::pageAt(int index) const {
  if (mPages.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(mPages.size())) return mPages.front().get();
  return mPages[static_cast<std::size_t>(index)].get();
}

void CGUIWindow::showPage(int index) {
  mRequestedPage = index;
  mPageChangePending = true;
}

void CGUIWindow::setSize(std::int32_t width, std::int32_t height) {
  mWidth = width;
  mHeight = height;
  mResizePending = true;
}

void CGUIWindow::handleResize() {
  mResizePending = false;
  // The back buffer is kept at least as large as the window before anything draws into it.
  if (mCreated && mNative) mNative->setSize(mWidth, mHeight);
}

void CGUIWindow::scheduleRedrawTicks(int ticks, int count) {
  mScheduledPeriod = mScheduledCountdown = ticks;
  mScheduledCount = count;
}

void CGUIWindow::scheduleRedraws(double intervalMs, int count) {
  // The quotient is cut to whole ticks: 1000 ms at a period of 300 gives 3. An interval below one
  // period gives 0, a redraw on every tick.
  const int ticks = mRepaintPeriod > 0.0f ? static_cast<int>(intervalMs / mRepaintPeriod) : 0;
  scheduleRedrawTicks(ticks, count);
}

CRect CGUIWindow::getRect() const {
  return {0, 0, mWidth, mHeight};
}

// At height 200, row 0 becomes 199 and 199 becomes 0, so the same formula converts in both
// directions.
CPoint CGUIWindow::flipPoint(CPoint point) const {
  return {point.x, mHeight - point.y - 1};
}

CPoint CGUIWindow::toClient(CPoint point) const {
  return {point.x, mHeight - point.y - 1};
}

}  // namespace gui
