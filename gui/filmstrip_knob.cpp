/*
 * Turns mouse drags into a value from 0 to 1 and draws the matching frame of an image strip. A
 * press opens an edit gesture, moves shift a drag position kept in pixels, and release, lost
 * capture or a new press closes the gesture through endGesture(). That keeps beginEdit and endEdit
 * in pairs.
 */
#include "gui/filmstrip_knob.h"

#include "gui/canvas.h"
#include "gui/skin_image.h"

namespace gui {

namespace {
constexpr float kSmallestDivisor = 1e-14f;
}

CFilmstripKnob::CFilmstripKnob(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y,
                               int frames, CSkinImage* image)
    : CWidget(listener, tag), mImage(image), mFrames(frames > 0 ? frames : 0) {
  setInteractive(true);
  setCapturesMouse(true);
  setWantsDeltas(true);
  // Without an image or frames the height is 0, which also avoids dividing by zero.
  const std::int32_t frameHeight = image && mFrames > 0 ? image->getHeight() / mFrames : 0;
  setRect({x, y, image ? image->getWidth() : 0, frameHeight});
}

CFilmstripKnob::CFilmstripKnob(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height)
    : CWidget(listener, tag) {
  setInteractive(true);
  setCapturesMouse(true);
  setWantsDeltas(true);
  setRect({x, y, width, height});
}

void CFilmstripKnob::mouseDown(int button, int modifiers, std::int32_t, std::int32_t) {
  if (button != kButtonLeft) return;
  endGesture();  // a press without a release in between ends the gesture still open
  beginEdit();
  mInGesture = true;
  // A Ctrl press sets the value at once and leaves mDragging false, so later moves do not drag;
  // the gesture stays open until the release.
  if (modifiers & kControl) {
    if ((modifiers & kShift) && hasDefault())
      resetToDefault();
    else
      applyAltValue();
    setDirty();
    notify(true);
    return;
  }
  mDragPosition = mDragRange * getValue();
  mDragging = true;
  mLastMovement = 0;
}

void CFilmstripKnob::mouseMove(std::int32_t dx, std::int32_t dy, int modifiers) {
  if (isTrigger()) {
    notify(false);
    return;
  }
  if (!mDragging) return;
  if (mCoarseDivisor < kSmallestDivisor || mFineDivisor < kSmallestDivisor) return;
  // Written as a negation so that a NaN range is refused too.
  if (!(mDragRange > 0.0f)) return;
  const float movement = static_cast<float>(dx + dy);
  // With range 270 and value 0.5 the position is 135; 27 pixels make it 162, so 0.6, or with Shift
  // 137.7, so 0.51.
  float p = movement / ((modifiers & kShift) ? mFineDivisor : mCoarseDivisor) + mDragPosition;
  if (p < 0.0f) p = 0.0f;
  if (p > mDragRange) p = mDragRange;
  setValueRaw(p / mDragRange);
  clampValue();
  // Storing the limited position makes the knob respond at once when the mouse turns back after
  // overshooting an end.
  mDragPosition = p;
  mLastMovement = dx + dy;
  setDirty();
  notify(false);
}

void CFilmstripKnob::mouseUp(int button, std::int32_t, std::int32_t) {
  if (button == kButtonLeft) endGesture();
}

void CFilmstripKnob::captureLost() {
  endGesture();
}

void CFilmstripKnob::endGesture() {
  mDragging = false;
  if (!mInGesture) return;
  // Cleared before endEdit, so a nested call cannot end the edit twice.
  mInGesture = false;
  endEdit();
}

int CFilmstripKnob::frameIndex() const {
  if (mFrames <= 0) return 0;
  const float value = getValue();
  // Truncates: 64 frames at 0.5 give 31.5, so frame 31, and the last frame needs the full 1.0.
  int index = value > 0.0f ? static_cast<int>(static_cast<float>(mFrames - 1) * value) : 0;
  if (index > mFrames - 1) index = mFrames - 1;
  return index;
}

void CFilmstripKnob::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (mFrames == 0 || !canvas || !mImage) return;
  const int index = frameIndex();
  const std::int32_t frameHeight = mImage->getHeight() / mFrames;
  // With 10 frames of 40 pixels, index 3 starts at 120, or at 240 when the strip runs top-down.
  const std::int32_t sourceY = frameHeight * (mFramesTopDown ? mFrames - 1 - index : index);
  mImage->drawPart(canvas, drawOrigin(), {0, sourceY, mImage->getWidth(), frameHeight});
}

}  // namespace gui
