/*
 * Paints a picture whole, or just a requested rectangle of it; the view takes its size from the
 * image once, at construction.
 */
#include "gui/image_view.h"

#include "gui/canvas.h"
#include "gui/skin_image.h"

namespace gui {

CImageView::CImageView(CGUIEditor* listener, CPoint point, CSkinImage* image)
    : CWidget(listener, 0), mImage(image), mPoint(point) {
  setRect({point.x, point.y, image ? image->getWidth() : 0, image ? image->getHeight() : 0});
}

void CImageView::draw(int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!canvas || !mImage) return;
  mImage->draw(canvas, drawOrigin());
}

void CImageView::drawArea(const CRect& area, int, bool, void*, bool) {
  CCanvas* canvas = getCanvas();
  if (!canvas || !mImage || !isVisible()) return;
  const CRect rect = getRect();
  const CPoint origin = drawOrigin();
  // The same offset serves source and target: for a view at x 10 and an area at x 25, drawing
  // starts 15 pixels into the image and 15 right of the origin.
  const CRect source{area.x - rect.x, area.y - rect.y, area.width, area.height};
  mImage->drawPart(canvas, {origin.x + source.x, origin.y + source.y}, source);
}

}  // namespace gui
