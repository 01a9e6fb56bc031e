/*
 * Turns presses into value flips wrapped in an edit: a left press begins the edit, flips and
 * reports, and the release ends it. A trigger skips both flip and edit. Without an image the
 * button has an empty rectangle and draws nothing.
 */
#include "gui/toggle_button.h"

#include "gui/canvas.h"
#include "gui/skin_image.h"

namespace gui {

CToggleButton::CToggleButton(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y,
                             CSkinImage* image)
    : CWidget(listener, tag), mImage(image) {
  setInteractive(true);
  setCapturesMouse(true);
  setRect({x, y, image ? image->getWidth() : 0, image ? image->getHeight() / 2 : 0});
}

void CToggleButton::mouseDown(int button, int modifiers, std::int32_t, std::int32_t) {
  mLastModifiers = modifiers;
  if (isTrigger()) {
    notify(false);
    return;
  }
  if (button != kButtonLeft) return;
  beginEdit();
  mInGesture = true;
  setValueRaw(getValue() < 0.5f ? 1.0f : 0.0f);
  setDirty();
  notify(false);
}

// The flag keeps endEdit paired with beginEdit. A lost capture also arrives here, as a left
// release.
void CToggleButton::mouseUp(int button, std::int32_t, std::int32_t) {
  if (button != kButtonLeft || !mInGesture) return;
  mInGesture = false;
  endEdit();
}

void CToggleButton::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!canvas || !mImage) return;
  const std::int32_t half = mImage->getHeight() / 2;
  // For a picture 40 high, value 0 shows rows 20 to 39 and value 1 rows 0 to 19.
  const std::int32_t sourceY = getValue() < 0.5f ? half : 0;
  mImage->drawPart(canvas, drawOrigin(), {0, sourceY, mImage->getWidth(), half});
}

}  // namespace gui
