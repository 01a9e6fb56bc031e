/*
 * Turns rectangles, points, fonts and colours into calls on the surface, and keeps the state those
 * calls lean on: the pen, the font last made and the clip depth. A canvas without a surface or
 * window draws nothing, yet its clip pushes and pops are still counted. A pen has to be selected
 * before drawLine shows anything. CPaint supplies its colour in two forms, plain for direct fills
 * and premultiplied for blended ones.
 */
#include "gui/canvas.h"

#include "gui/gui_window.h"

namespace gui {

namespace {

constexpr int kDefaultFontSizes[8] = {12, 18, 14, 12, 11, 10, 9, 13};

}  // namespace

std::uint8_t CCanvas::toByte(float component) {
  // Written as a negated test so that NaN, which fails the comparison, gives 0 instead of reaching
  // the cast. Fractions are cut off, not rounded: 0.5 * 255 = 127.5 gives 127.
  if (!(component > 0.0f)) return 0;
  if (component >= 1.0f) return 255;
  return static_cast<std::uint8_t>(component * 255.0f);
}

std::int32_t CCanvas::windowHeight() const {
  return mWindow ? mWindow->getRect().height : 0;
}

// Flips the rectangle top to bottom: with a window height of 100, x 10, y 20, width 30 and height
// 40 give left 10, top 40, right 40 and bottom 80.
CDeviceRect CCanvas::toDevice(const CRect& rect) const {
  const std::int32_t h = windowHeight();
  return {rect.x, h - rect.y - rect.height, rect.x + rect.width, h - rect.y};
}

CDeviceRect CCanvas::toDeviceText(const CRect& rect) const {
  const std::int32_t h = windowHeight();
  return {rect.x, h - rect.y - rect.height - 1, rect.x + rect.width, h - rect.y - 1};
}

std::int32_t CCanvas::toDeviceRow(std::int32_t y) const {
  return windowHeight() - y - 1;
}

// ---- clipping

void CCanvas::pushClipAt(CPoint offset, const CRect& rect) {
  pushClip(rect.x + offset.x, rect.y + offset.y, rect.width, rect.height);
}

void CCanvas::pushClipAt2(const CRect& rect, CPoint a, CPoint b) {
  pushClip(rect.x + a.x + b.x, rect.y + a.y + b.y, rect.width, rect.height);
}

void CCanvas::pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (mClipOverflow) return;
  // Counted before the null test, so pushes and pops stay matched while there is no surface. The
  // outer rectangle is kept in toolkit coordinates and converted again in popClip, with the window
  // height of that moment.
  ++mClipDepth;
  // A third level still takes effect; from then on pushes are ignored.
  if (mClipDepth > 2) mClipOverflow = true;
  const CRect rect{x, y, width, height};
  if (mClipDepth == 1) mOuterClip = rect;
  if (isNull()) return;
  const CDeviceRect device = toDevice(rect);
  mSurface->setClip(&device);
}

void CCanvas::popClip() {
  if (!isNull()) {
    // The depth is read before it is lowered: 2 means the inner clip is ending and the outer one
    // must return.
    if (mClipDepth == 2) {
      // The outer clip comes back one row shorter at its top.
      CDeviceRect device = toDevice(mOuterClip);
      device.top += 1;
      mSurface->setClip(&device);
    } else {
      mSurface->setClip(nullptr);
    }
  }
  if (mClipDepth > 0) --mClipDepth;
}

// ---- fills and lines

void CCanvas::fillRect(const CRect& rect, const CPaint& paint) {
  if (isNull() || !paint.fills()) return;
  const CDeviceRect device = toDevice(rect);
  // Without alpha fills the opacity plays no part. With them it scales the paint's alpha: alpha
  // 0.5 and opacity 0.5 give 0.25 * 255 = 63.75, passed as 63.
  if (!mAlphaFills) {
    mSurface->fillRect(device, paint.colour());
    return;
  }
  mSurface->blendRect(device, paint.blendPixel(), toByte(paint.alpha() * mOpacity));
}

// A fill-only paint leaves the earlier pen in place. The colour is copied, so changing the paint
// later does not alter the pen.
void CCanvas::selectPen(const CPaint& paint) {
  if (!paint.outlines()) return;
  mPen = paint.colour();
  mHasPen = true;
}

void CCanvas::drawLine(CPoint p1, CPoint p2) {
  if (isNull() || !mHasPen) return;
  const std::int32_t r1 = toDeviceRow(p1.y), r2 = toDeviceRow(p2.y);
  // There and back, so that both end points are drawn.
  mSurface->line(p1.x, r1, p2.x, r2, mPen);
  mSurface->line(p2.x, r2, p1.x, r1, mPen);
}

void CCanvas::drawLineWith(CPoint p1, CPoint p2, const CPaint& paint) {
  // Tested here as well as in selectPen: otherwise a fill-only paint would draw the line with the
  // pen left from before.
  if (!paint.outlines()) return;
  selectPen(paint);
  drawLine(p1, p2);
}

// ---- fonts and text

int CCanvas::defaultFontSize(int index) {
  return index >= 0 && index < 8 ? kDefaultFontSizes[index] : kDefaultFontSizes[0];
}

CFontSpec CCanvas::fontSpec(int index, int style, int size) {
  if (index < 0 || index > 7) index = 0;
  CFontSpec chosen;
  chosen.face = index == 7 ? "Symbol" : "Arial";
  chosen.pixelHeight = size;
  // Index 0 is bold whatever the style. The style is a set of bits, so 5 (1 + 4) is bold and
  // underlined.
  chosen.bold = index == 0 || (style & 1) != 0;
  chosen.italic = (style & 2) != 0;
  chosen.underline = (style & 4) != 0;
  return chosen;
}

void CCanvas::setFont(int index, int style, int size) {
  if (index < 0 || index > 7) index = 0;
  // Compared with the size as given: a size-0 call after a size-0 call makes the font again,
  // because the stored size is the default.
  if (index == mFontIndex && style == mFontStyle && size == mFontSize) return;
  if (size < 1) size = defaultFontSize(index);
  // Leaves the stored index, style and size alone, so the same call made once a surface exists
  // still makes the font.
  if (isNull()) return;
  mSurface->setFont(fontSpec(index, style, size));
  ++mFontsCreated;
  mFontIndex = index;
  mFontStyle = style;
  mFontSize = size;
}

void CCanvas::drawText(const char* text, const CRect& rect, const CPaint& paint, int align) {
  drawTextRGBA(text, rect, paint.red(), paint.green(), paint.blue(), paint.alpha(), align);
}

void CCanvas::drawTextRGBA(const char* text, const CRect& rect, float red, float green, float blue,
                           float, int align) {
  if (isNull() || !text) return;
  if (align != kAlignRight && align != kAlignCentre) align = kAlignLeft;
  // The alpha argument is ignored: text always gets alpha 255.
  const CColour colour{toByte(red), toByte(green), toByte(blue), 255};
  mSurface->text(text, toDeviceText(rect), colour, align);
}

// ---- CPaint

namespace {

CColour blendPixelOf(float red, float green, float blue, float alpha) {
  // Multiplies as int, where 255 * 255 fits, and divides afterwards: red 0.5 at alpha 0.5 gives
  // 127 * 127 / 255 = 63. No colour byte can exceed a, as a premultiplied pixel requires.
  const int a = CCanvas::toByte(alpha);
  return {static_cast<std::uint8_t>(CCanvas::toByte(red) * a / 255),
          static_cast<std::uint8_t>(CCanvas::toByte(green) * a / 255),
          static_cast<std::uint8_t>(CCanvas::toByte(blue) * a / 255), static_cast<std::uint8_t>(a)};
}

}  // namespace

CPaint::CPaint(CCanvas* canvas, float red, float green, float blue, float alpha, int mode)
    : mCanvas(canvas), mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha), mMode(mode) {
  mBlendPixel = blendPixelOf(red, green, blue, alpha);
}

void CPaint::set(float red, float green, float blue, float alpha, int mode) {
  mRed = red;
  mGreen = green;
  mBlue = blue;
  mAlpha = alpha;
  mMode = mode;
  mBlendPixel = blendPixelOf(red, green, blue, alpha);
}

CColour CPaint::colour() const {
  return {CCanvas::toByte(mRed), CCanvas::toByte(mGreen), CCanvas::toByte(mBlue),
          CCanvas::toByte(mAlpha)};
}

}  // namespace gui
