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
  if (mode != 0 || force) {
    // Everything from the bottom up: nothing is left to restore. A forced pass also consumes
    // the marks.
    for (const auto& w : mWidgets) {
      if (mode == 0) w->testAndClearDirty();
      if (w->isVisible()) w->draw(mode, mode == 0 && force, region, tick);
    }
  } else {
    mMarked.clear();
    for (std::size_t i = 0; i < mWidgets.size(); ++i)
      if (mWidgets[i]->testAndClearDirty()) mMarked.push_back(i);
    if (mMarked.size() * 2 > mWidgets.size()) {
      // Most of the panel changed (a restored set-up): one pass from the bottom up costs less
      // than the places one by one, and paints the same.
      for (const auto& w : mWidgets)
        if (w->isVisible()) w->draw(mode, false, region, tick);
    } else {
      // A hidden widget that was marked is erased: its place is repainted without it.
      for (std::size_t i : mMarked) repaint(i, mode, region, tick);
    }
  }
  if (canvas) canvas->popClip();
}

void CPanel::repaint(std::size_t index, int mode, void* region, bool tick) {
  CWidget* changed = mWidgets[index].get();
  // Text lies one row above its rectangle; that row is repainted too.
  CRect area = changed->getRect();
  area.height += 1;
  CCanvas* canvas = mOwner ? mOwner->getCanvas() : nullptr;
  if (canvas) {
    const CRect origin = getRect(1);
    CRect clip = area.movedBy(origin.x, origin.y);
    if (mScrolling) {
      if (!overlaps(clip, mRect)) return;
      clip = intersection(clip, mRect);
    }
    canvas->pushClip(clip.x, clip.y, clip.width, clip.height);
  }
  // Every widget that reaches into the place, in z-order and cut to it: what lies under the
  // changed widget is restored, the widget is drawn once over it, and what lies over it stays
  // on top. Nothing is drawn over an earlier picture of itself.
  for (std::size_t j = 0; j < mWidgets.size(); ++j) {
    CWidget* w = mWidgets[j].get();
    if (!w->isVisible()) continue;
    if (j == index) {
      w->draw(mode, false, region, tick);
      continue;
    }
    const CRect rect = w->getRect();
    if (overlaps(rect, area)) w->drawArea(intersection(rect, area), mode, false, region, tick);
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
