/*
 * Ties the handle's pixel position to a value from 0 to 1 in both directions: setValue places the
 * handle from the value, and mouseMove works out the value from the pointer. A press opens an
 * edit, moves change the value inside it, and the release or a lost capture closes it through
 * endGesture. Linked panels are scrolled along with the value, and changes made with the mouse are
 * also reported with notify.
 */
#include "gui/fader.h"

#include "gui/canvas.h"
#include "gui/panel.h"
#include "gui/skin_image.h"

namespace gui {

CFader::CFader(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, CSkinImage* handle, CSkinImage* background,
               std::int32_t handleX, std::int32_t handleY, std::int32_t backgroundX,
               std::int32_t backgroundY, bool horizontal)
    : CWidget(listener, tag),
      mX(x),
      mY(y),
      mHandleX(handleX),
      mHandleY(handleY),
      mBackgroundX(backgroundX),
      mBackgroundY(backgroundY),
      mHorizontal(horizontal),
      mBackground(background),
      mHandle(handle) {
  setInteractive(true);
  setCapturesMouse(true);
  setWantsDeltas(false);
  setTransparent(background == nullptr);
  setRect({x, y, width, height});
  // Needs mHandle and mHorizontal set already. A width of 200 with a handle 20 wide leaves 180;
  // without a handle the whole length is travel.
  mTravel = (horizontal ? width : height) - handleLength();
}

std::int32_t CFader::handleLength() const {
  if (!mHandle) return 0;
  return mHorizontal ? mHandle->getWidth() : mHandle->getHeight();
}

std::int32_t CFader::limitToTravel(std::int32_t position) const {
  // The upper limit comes first so that a negative travel, from a handle longer than the fader,
  // still ends at 0.
  if (position > mTravel) position = mTravel;
  if (position < 0) position = 0;
  return position;
}

void CFader::linkedPanelsFollow(float value) {
  if (mHorizontalPanel) mHorizontalPanel->setScrollX(value);
  if (mVerticalPanel) mVerticalPanel->setScrollY(value);
}

void CFader::linkPanel(CPanel* panel, int axis) {
  if (axis == kLinkHorizontal)
    mHorizontalPanel = panel;
  else if (axis == kLinkVertical)
    mVerticalPanel = panel;
}

void CFader::setValue(float value) {
  if (value != getValue() && mTravel > 0) {
    // A value the handle already stands for leaves it where it is: travel * value can come out
    // just under the whole number in float, and the cast would then move the handle by a pixel.
    const bool handleMatches =
        value == static_cast<float>(mHandlePosition) / static_cast<float>(mTravel);
    if (!handleMatches)
      mHandlePosition =
          limitToTravel(static_cast<std::int32_t>(static_cast<float>(mTravel) * value));
  }
  CWidget::setValue(value);
  // The panels follow the stored value, which is kept within 0 to 1.
  linkedPanelsFollow(getValue());
}

CRect CFader::handleRect() const {
  CRect r{mX + mHandleX, mY + mHandleY, mHandle ? mHandle->getWidth() : 0,
          mHandle ? mHandle->getHeight() : 0};
  if (mHorizontal)
    r.x += mHandlePosition;
  else
    r.y += mHandlePosition;
  return r;
}

void CFader::mouseDown(int button, int modifiers, std::int32_t px, std::int32_t py) {
  if (button != kButtonLeft) return;
  endGesture();  // a press without a release in between ends the gesture still open
  beginEdit();
  mInGesture = true;
  // A Control press sets no drag, so later moves leave the value alone, but the edit stays open
  // until the release.
  if (modifiers & kControl) {
    applyAltValue();
    setDirty();
    linkedPanelsFollow(getValue());
    notify(true);
    return;
  }
  mDragging = true;
  mGrabOffset = 0;
  const CRect handle = handleRect();
  if (handle.contains(px, py)) {
    mGrabOffset = mHorizontal ? px - handle.x : py - handle.y;
    if (modifiers == kShift) {
      // This is the position mouseMove is about to compute, so the first fine step has a
      // difference of 0 and the value does not jump.
      mFineBase = (mHorizontal ? px - mX - mHandleX : py - mY - mHandleY) - mGrabOffset;
      mStartValue = getValue();
    }
    mouseMove(px, py, modifiers);
  } else {
    // With a handle 20 long the offset is 11, so a press at position 100 along the axis starts the
    // handle at 89. Modifiers go on as 0, so the jump is made in full even with Shift held.
    mGrabOffset = handleLength() / 2 + 1;
    mouseMove(px, py, 0);
  }
}

void CFader::mouseMove(std::int32_t px, std::int32_t py, int modifiers) {
  if (isTrigger()) {
    linkedPanelsFollow(getValue());
    notify(false);
    return;
  }
  if (!mDragging) return;
  mPointerPosition =
      mHorizontal ? px - mGrabOffset - mHandleX - mX : py - mGrabOffset - mHandleY - mY;
  if (mTravel <= 0) return;  // nothing to move along: the value stays
  const float travel = static_cast<float>(mTravel);
  if (modifiers & kShift) {
    // With travel 180 and divisor 10, a move of 18 pixels changes the value by 18 / 1800 = 0.01,
    // against 0.1 without Shift.
    setValueRaw(static_cast<float>(mPointerPosition - mFineBase) / (travel * mFineDivisor) +
                mStartValue);
    clampValue();
    mHandlePosition = limitToTravel(static_cast<std::int32_t>(travel * getValue()));
  } else {
    setValueRaw(static_cast<float>(mPointerPosition) / travel);
    clampValue();
    mHandlePosition = limitToTravel(mPointerPosition);
    // Kept current on each normal move, so that pressing Shift in mid-drag goes on from this value
    // and position.
    mStartValue = getValue();
    mFineBase = mPointerPosition;
  }
  setDirty();
  linkedPanelsFollow(getValue());
  notify(false);
}

void CFader::mouseUp(int button, std::int32_t, std::int32_t) {
  if (button != kButtonLeft) return;
  mStartValue = getValue();
  mFineBase = mPointerPosition;
  endGesture();
}

void CFader::captureLost() {
  // A Control press has a gesture but no drag, so endGesture is also called by itself; after
  // mouseUp it finds nothing left to end.
  if (mDragging) mouseUp(kButtonLeft, 0, 0);
  endGesture();
}

void CFader::endGesture() {
  mDragging = false;
  if (!mInGesture) return;
  // Cleared so that repeated calls still give one endEdit for each beginEdit.
  mInGesture = false;
  endEdit();
}

void CFader::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!canvas) return;
  const CPoint origin = drawOrigin();
  if (mBackground) mBackground->draw(canvas, {origin.x + mBackgroundX, origin.y + mBackgroundY});
  if (!mHandle) return;
  CPoint at{origin.x + mHandleX, origin.y + mHandleY};
  if (mHorizontal)
    at.x += mHandlePosition;
  else
    at.y += mHandlePosition;
  mHandle->draw(canvas, at);
}

}  // namespace gui
