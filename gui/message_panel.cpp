/*
 * Shows a filled panel with a title, a message and an optional detail line as the window's
 * overlay. show() stores the texts and registers the panel with the window, draw() paints while
 * mShown is set, and hide() turns the overlay off but leaves it registered. closing() undoes the
 * registration, so mIsOverlay outlives a hide().
 */
#include "gui/message_panel.h"

#include "gui/canvas.h"
#include "gui/gui_window.h"

namespace gui {

CMessagePanel::CMessagePanel(CGUIEditor* listener, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height)
    : CWidget(listener, 0) {
  setInteractive(true);
  setRect({x, y, width, height});
}

// Only stores the colour, as the other setters do with their values; no redraw is asked for, so it
// shows at the next draw.
void CMessagePanel::setFillColor(float red, float green, float blue, float alpha) {
  mFill = {red, green, blue, alpha};
}

void CMessagePanel::setTextColor(float red, float green, float blue, float alpha) {
  mText = {red, green, blue, alpha};
}

void CMessagePanel::setTitleFont(int index, int style, int size) {
  mTitleFont = {index, style, size};
}

void CMessagePanel::setMessageFont(int index, int style, int size) {
  mMessageFont = {index, style, size};
}

void CMessagePanel::show(const char* title, const char* message, const char* detail) {
  mTitle = title ? title : "";
  mMessage = message ? message : "";
  // A null detail leaves its line out of draw(); null titles and messages become empty texts.
  mHasDetail = detail != nullptr;
  mDetail = detail ? detail : "";
  mShown = true;
  // Without a window the panel is marked shown but not registered, and closing() then has nothing
  // to undo.
  if (CGUIWindow* window = getWindow()) {
    window->setOverlay(this);
    window->setOverlayActive(true);
    mIsOverlay = true;
  }
  setDirty();
}

void CMessagePanel::hide() {
  mShown = false;
  if (CGUIWindow* window = getWindow()) {
    window->setOverlayActive(false);
    // The area the panel covered must be painted again by what lies beneath it.
    window->requestFullRedraw();
  }
}

void CMessagePanel::closing() {
  if (!mIsOverlay) return;
  if (CGUIWindow* window = getWindow()) {
    window->setOverlayActive(false);
    window->setOverlay(nullptr);
  }
  mIsOverlay = false;
}

void CMessagePanel::mouseDown(int, int, std::int32_t, std::int32_t) {
  if (mDismissOnClick) hide();
}

void CMessagePanel::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!mShown || !canvas) return;
  const CRect r = getRect();
  const CPaint fill(canvas, mFill.red, mFill.green, mFill.blue, mFill.alpha, CPaint::kFill);
  const CPaint text(canvas, mText.red, mText.green, mText.blue, mText.alpha, CPaint::kOutline);
  canvas->fillRect(r, fill);

  canvas->setFont(mTitleFont.index, mTitleFont.style, mTitleFont.size);
  canvas->drawText(
      mTitle.c_str(),
      {r.x + 10, r.y + r.height - mTitleFont.size - 10, r.width - 20, mTitleFont.size + 4}, text,
      kAlignCentre);

  // Leaves room for the title at the high-y end and the continue line at the low end. For height
  // 200 with sizes 16 and 12 it is 200 - 12 - 16 - 60 = 112 high, and the detail's box sits 22
  // lower in y.
  const CRect message{r.x + 10, r.y + 35, r.width - 20,
                      r.height - mMessageFont.size - mTitleFont.size - 60};
  canvas->setFont(mMessageFont.index, mMessageFont.style, mMessageFont.size);
  canvas->drawText(mMessage.c_str(), message, text, kAlignCentre);
  if (mHasDetail)
    canvas->drawText(mDetail.c_str(), message.movedBy(0, -(mMessageFont.size + 10)), text,
                     kAlignCentre);
  if (mDismissOnClick)
    canvas->drawText(kContinueText, {r.x + 10, r.y + 10, r.width - 20, 23}, text, kAlignCentre);
}

}  // namespace gui
