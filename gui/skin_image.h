// CSkinImage: one PNG skin from the deliverable's resources, decoded once when the editor
// opens into premultiplied pixels, drawn whole or in part with per-pixel alpha. Multi-state
// pictures are stacked vertically; the widget picks the part. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gui/geometry.h"
#include "gui/gui_object.h"

namespace gui {

class CCanvas;
class CSurfaceImage;

class CSkinImage : public CGuiObject {
 public:
  // Loads the resource of type "PNG" with this id from the canvas's module. A missing
  // resource or a failing decode leaves an image that draws nothing (its size as far as the
  // PNG header was read). The bundle identifier names the deliverable and is not used here.
  CSkinImage(CCanvas* canvas, int resourceId, const char* bundleIdentifier);
  // The same from PNG bytes in memory (tests, tools).
  CSkinImage(CCanvas* canvas, const std::uint8_t* png, std::size_t size);
  ~CSkinImage() override;

  // Bottom-left corner at point (toolkit coordinates).
  virtual void draw(CCanvas* canvas, CPoint point);
  // The source rectangle, measured from the picture's bottom-left corner, at point.
  virtual void drawPart(CCanvas* canvas, CPoint point, const CRect& source);
  virtual std::int32_t getWidth() const { return mWidth; }
  virtual std::int32_t getHeight() const { return mHeight; }
  virtual void setOpacity(float opacity) { mOpacity = opacity; }
  virtual void setUseAlpha(bool useAlpha) { mUseAlpha = useAlpha; }
  bool hasPixels() const { return mPixels != nullptr; }

 private:
  void load(CCanvas* canvas, const std::uint8_t* png, std::size_t size);

  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  float mOpacity = 1.0f;
  bool mUseAlpha = true;
  std::unique_ptr<CSurfaceImage> mPixels;
};

}  // namespace gui
