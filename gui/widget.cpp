/*
 * Keeps a widget's value in step with its listener and finds its place on the canvas. Derived
 * widgets store a value with setValueRaw and then call notify, which compares it with the last
 * reported one. Without a listener, reports and edits do nothing.
 */
#include "gui/widget.h"

#include "gui/canvas.h"
#include "gui/gui_editor.h"
#include "gui/panel.h"

namespace gui {

void CWidget::setActive(bool on) {
  mInteractive = on;
  mVisible = on;
  setDirty();
}

void CWidget::drawArea(const CRect&, int mode, bool force, void* region, bool tick) {
  if (mVisible) draw(mode, force, region, tick);
}

void CWidget::setValue(float value) {
  mValue = value;
  clampValue();
  if (mValue != mLastReported) setDirty();
  // Counting the value as reported keeps a later notify(false) silent, except for a trigger.
  mLastReported = mValue;
}

void CWidget::notify(bool force) {
  if (mListener && (mValue != mLastReported || force || mTrigger))
    mListener->valueChanged(mTag, mValue);
  if (!mTrigger) mLastReported = mValue;
}

void CWidget::clampValue() {
  if (mValue > 1.0f) mValue = 1.0f;
  if (mValue < 0.0f) mValue = 0.0f;
}

void CWidget::beginEdit() {
  if (mListener) mListener->beginEdit(mTag);
}

void CWidget::endEdit() {
  if (mListener) mListener->endEdit(mTag);
}

CCanvas* CWidget::getCanvas() const {
  return mListener ? mListener->getCanvas() : nullptr;
}

CGUIWindow* CWidget::getWindow() const {
  // A widget without a parent, page or owner falls back to its canvas's window.
  if (mParent && mParent->getPage() && mParent->getPage()->getOwner())
    return mParent->getPage()->getOwner();
  CCanvas* canvas = getCanvas();
  return canvas ? canvas->getWindow() : nullptr;
}

CPoint CWidget::drawOrigin() const {
  CPoint origin{mRect.x, mRect.y};
  if (mParent) {
    const CRect panel = mParent->getRect(1);
    origin.x += panel.x;
    origin.y += panel.y;
  }
  return origin;
}

}  // namespace gui
