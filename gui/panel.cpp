#include "gui/panel.h"

#include "gui/canvas.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "gui/widget.h"

namespace gui {

// ---- CPanel

CPanel::CPanel(CGUIEditor* owner, const CRect& rect, const CRect& content)
    : mOwner(owner), mRect(rect), mContent(content) {
  mScrolling = content.width != 0 && content.height != 0 && content.width >= rect.width &&
               content.height >= rect.height;
}

CPanel::~CPanel() = default;

void CPanel::setPosition(std::int32_t x, std::int32_t y) {
  mRect.x = x;
  mRect.y = y;
}

void CPanel::add(CWidget* widget) {
  if (!widget) return;
  widget->setParent(this);
  mWidgets.emplace_back(widget);
}

CWidget* CPanel::at(int index) const {
  if (mWidgets.empty()) return nullptr;
  if (index < 0 || index >= count()) return mWidgets.front().get();
  return mWidgets[static_cast<std::size_t>(index)].get();
}

CRect CPanel::getRect(int scrolled) const {
  if (scrolled == 1 && mScrolling) return mRect.movedBy(-mScrollX, -mScrollY);
  return mRect;
}

void CPanel::draw(int mode, bool force, void* region, bool tick) {
  if (!mVisible) return;
  CCanvas* canvas = mScrolling && mOwner ? mOwner->getCanvas() : nullptr;
  if (canvas) canvas->pushClip(mRect.x, mRect.y, mRect.width, mRect.height);
  for (std::size_t i = 0; i < mWidgets.size(); ++i) {
    CWidget* w = mWidgets[i].get();
    bool drawIt = false;
    if (w->isVisible()) {
      if (mode == 0) {
        // Taken for every widget, so that a forced pass also consumes the marks.
        const bool marked = w->testAndClearDirty();
        drawIt = force || marked;
        if (!drawIt) continue;
      } else {
        force = false;
        drawIt = true;
      }
    }
    // What lies under a transparent widget is restored first, over the shared part only.
    if (w->isTransparent() && !(force && w->isVisible() && mode == 0)) {
      const CRect wr = w->getRect();
      for (std::size_t j = 0; j < i; ++j) {
        CWidget* u = mWidgets[j].get();
        const CRect ur = u->getRect();
        if (overlaps(ur, wr)) u->drawArea(intersection(ur, wr), mode, force, region, tick);
      }
    }
    if (drawIt) w->draw(mode, force, region, tick);
  }
  if (canvas) canvas->popClip();
}

bool CPanel::mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) {
  if (!mVisible) return true;
  std::int32_t px = x - mRect.x, py = y - mRect.y;
  if (mScrolling) {
    px += mScrollX;
    py += mScrollY;
  }
  CGUIWindow* window = mPage ? mPage->getOwner() : nullptr;
  for (std::size_t i = mWidgets.size(); i-- > 0;) {
    CWidget* w = mWidgets[i].get();
    // Visibility is not asked: a hidden interactive widget still takes presses.
    if (!w->isInteractive() || !w->getRect().contains(px, py)) continue;
    if (window && w->capturesMouse()) window->setMouseTarget(w);
    w->mouseDown(button, modifiers, px, py);
    return false;
  }
  // An empty spot of a visible panel takes the press and ends any capture.
  if (window) window->releaseMouseTarget();
  return false;
}

void CPanel::closing() {
  for (const auto& w : mWidgets) w->closing();
}

void CPanel::setScrollY(float fraction) {
  mScrollY = static_cast<std::int32_t>((static_cast<float>(mContent.height - mRect.height) + 0.5f) *
                                       fraction);
  invalidateVisible();
}

void CPanel::setScrollX(float fraction) {
  mScrollX = static_cast<std::int32_t>((static_cast<float>(mContent.width - mRect.width) + 0.5f) *
                                       fraction);
  invalidateVisible();
}

void CPanel::invalidateVisible() {
  const CRect area{0, 0, mRect.width, mRect.height};
  for (const auto& w : mWidgets) {
    if (!w->isVisible()) continue;
    if (overlaps(w->getRect().movedBy(-mScrollX, -mScrollY), area)) w->setDirty();
  }
}

// ---- CPage

CPage::~CPage() = default;

void CPage::add(CPanel* panel) {
  if (!panel) return;
  panel->setPage(this);
  mPanels.emplace_back(panel);
}

void CPage::closing() {
  for (const auto& panel : mPanels) panel->closing();
}

CPanel* CPage::at(int index) const {
  if (mPanels.empty()) return nullptr;
  if (index < 0 || index >= count()) return mPanels.front().get();
  return mPanels[static_cast<std::size_t>(index)].get();
}

}  // namespace gui
