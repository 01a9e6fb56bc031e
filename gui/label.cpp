/*
 * Keeps a line of text with its font, colour and alignment and paints it through the canvas;
 * changing the text or colour marks the label dirty.
 */
#include "gui/label.h"

#include "gui/canvas.h"

namespace gui {

CLabel::CLabel(CGUIEditor* listener, const CRect& rect, int, int tag) : CWidget(listener, tag) {
  setTransparent(true);
  setRect(rect);
}

void CLabel::showText(const char* text) {
  // A std::string cannot be assigned from a null pointer, so null becomes empty text.
  mText = text ? text : "";
  setDirty();
}

void CLabel::setText(const char* text) {
  showText(text);
}

void CLabel::setColor(float red, float green, float blue, float alpha) {
  mRed = red;
  mGreen = green;
  mBlue = blue;
  mAlpha = alpha;
  setDirty();
}

void CLabel::setFont(int index, int style, int size) {
  mFontIndex = index;
  mFontStyle = style;
  mFontSize = size;
}

void CLabel::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!canvas) return;
  const CPoint origin = drawOrigin();
  const CRect rect = getRect();
  // The font is set before each text, because other widgets may have left a different one in the
  // canvas.
  canvas->setFont(mFontIndex, mFontStyle, mFontSize);
  canvas->drawTextRGBA(mText.c_str(), {origin.x, origin.y, rect.width, rect.height}, mRed, mGreen,
                       mBlue, mAlpha, mAlign);
}

}  // namespace gui
