// CSurface over a cairo image surface: the native back buffer. Pixels are premultiplied 32-bit
// words (blue, green, red, alpha in memory on little-endian machines, as in a Windows DIB).
// Fills, blends, lines and images are written pixel by pixel with the same arithmetic as the
// Windows drawing calls; text is drawn by cairo with Liberation Sans (Arial's metrics) for
// "Arial". UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace gui {

class CCairoSurface : public CSurface {
 public:
  CCairoSurface() = default;
  ~CCairoSurface() override;
  CCairoSurface(const CCairoSurface&) = delete;
  CCairoSurface& operator=(const CCairoSurface&) = delete;

  std::int32_t width() const override { return mWidth; }
  std::int32_t height() const override { return mHeight; }
  // Grows to at least width x height, keeping what was drawn; never shrinks.
  bool resize(std::int32_t width, std::int32_t height) override;

  void setClip(const CDeviceRect* clip) override;
  void fillRect(const CDeviceRect& rect, CColour colour) override;
  void blendRect(const CDeviceRect& rect, CColour premultiplied,
                 std::uint8_t constantAlpha) override;
  void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
            CColour colour) override;
  void setFont(const CFontSpec& font) override;
  void text(const char* text, const CDeviceRect& rect, CColour colour, int align) override;
  std::unique_ptr<CSurfaceImage> createImage(std::int32_t width, std::int32_t height,
                                             const std::uint8_t* bgra) override;
  void drawImage(const CSurfaceImage& image, std::int32_t dstLeft, std::int32_t dstTop,
                 std::int32_t srcLeft, std::int32_t srcTop, std::int32_t width, std::int32_t height,
                 std::uint8_t constantAlpha, bool blend) override;
  bool canBlend() const override { return true; }
  bool readPixels(std::vector<std::uint8_t>* rgba) const override;

  // The pixel words, rows from the top, stride() bytes apart; null before the first resize.
  const std::uint8_t* data() const;
  int stride() const;
  // The selected font as the canvas asked for it.
  const CFontSpec& font() const { return mFont; }
  const std::string& fontFace() const { return mFace; }
  // The text last drawn, its left edge and the width cairo measured for it (tests read where
  // alignment put it).
  struct CTextRun {
    std::string shown;  // after the ellipsis cut
    double left = 0.0;
    double width = 0.0;
  };
  const CTextRun& lastText() const { return mLastText; }

 private:
  // rect cut to the buffer and the clip; false when nothing is left.
  bool clipped(CDeviceRect* rect) const;
  std::uint32_t* row(std::int32_t y);
  void plot(std::int32_t x, std::int32_t y, std::uint32_t pixel);

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mCairo = nullptr;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  bool mHasClip = false;
  CDeviceRect mClip;
  CFontSpec mFont;
  std::string mFace = "Liberation Sans";
  CTextRun mLastText;
};

}  // namespace gui
