/*
 * Turns a PNG into a surface image once, at construction, and afterwards only draws it. Both
 * constructors end in load, which decodes the bytes and has the canvas's surface make its own
 * image from them; draw is drawPart over the whole picture. Callers measure from the bottom-left
 * corner, while the surface counts rows from the top, so drawPart flips both rectangles.
 */
#include "gui/skin_image.h"

#include "gui/backend.h"
#include "gui/canvas.h"
#include "gui/skin_decode.h"
#include "platform/resource.h"

namespace gui {

CSkinImage::CSkinImage(CCanvas* canvas, int resourceId, const char*) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  void* module = canvas ? canvas->getModuleInstance() : nullptr;
  if (!platform::findResource(module, resourceId, "PNG", &data, &size) || !data) return;
  load(canvas, data, size);
}

CSkinImage::CSkinImage(CCanvas* canvas, const std::uint8_t* png, std::size_t size) {
  if (png) load(canvas, png, size);
}

CSkinImage::~CSkinImage() = default;

void CSkinImage::load(CCanvas* canvas, const std::uint8_t* png, std::size_t size) {
  SkinPixels pixels;
  const bool decoded = decodeSkinPng(png, size, &pixels);
  // A failed decode keeps the size as far as the header was read and draws nothing.
  mWidth = pixels.width;
  mHeight = pixels.height;
  if (!decoded || !canvas || !canvas->getSurface() || mWidth <= 0 || mHeight <= 0) return;
  const std::size_t needed =
      static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4;
  if (pixels.bgra.size() < needed) return;
  mPixels = canvas->getSurface()->createImage(mWidth, mHeight, pixels.bgra.data());
}

void CSkinImage::draw(CCanvas* canvas, CPoint point) {
  drawPart(canvas, point, {0, 0, mWidth, mHeight});
}

void CSkinImage::drawPart(CCanvas* canvas, CPoint point, const CRect& source) {
  if (!mPixels || !canvas || canvas->isNull()) return;
  CSurface* surface = canvas->getSurface();
  const std::int32_t h = canvas->windowHeight();
  // In a window 300 high, a part 20 high at y 10 gets top 300 - 20 - 10 = 270. In a picture 60
  // high, the part at y 40 gets source row 60 - 40 - 20 = 0.
  const std::int32_t top = h - source.height - point.y;
  const std::int32_t srcTop = mHeight - source.y - source.height;
  const bool blend = mUseAlpha && surface->canBlend();
  surface->drawImage(*mPixels, point.x, top, source.x, srcTop, source.width, source.height,
                     CCanvas::toByte(mOpacity), blend);
}

}  // namespace gui
