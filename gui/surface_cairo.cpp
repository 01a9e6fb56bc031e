/*
 * Draws into a cairo image surface held in memory: rectangles, lines and pictures are written
 * straight into its 32-bit words, and text goes through cairo's own context. Direct writes sit
 * between a flush and a mark-dirty call, so that cairo and the raw memory agree. Nothing can be
 * drawn until resize has succeeded once; before that the drawing calls return without effect.
 * Coordinates count from the top-left corner, right and bottom edges are exclusive, and the one
 * clip rectangle set by setClip limits all drawing. data, stride and readPixels hand the result
 * out.
 */
#include "gui/surface_cairo.h"

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

// cairo and the libraries under it (pixman, fontconfig, freetype) set up tables in their
// constructors that they give back only when the process ends. Unloaded together with this
// module, as a host unloads a plug-in it closed or only scanned, they would leave those tables
// behind on every load; so they stay loaded for the life of the process.
[[maybe_unused]] const bool kCairoKept = [] {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&cairo_image_surface_create), &info) || !info.dli_fname)
    return false;
  // RTLD_NOLOAD finds the copy already in memory instead of loading another, and RTLD_NODELETE
  // marks that copy as not to be unloaded. The handle is kept open on purpose.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}();

class CCairoImage : public CSurfaceImage {
 public:
  CCairoImage(std::int32_t w, std::int32_t h) : width(w), height(h) {
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint32_t> pixels;  // premultiplied words, rows from the top
};

// The colour's own alpha is ignored and the word is opaque: red 255, green 128, blue 0 gives
// 0xFFFF8000.
std::uint32_t opaqueWord(CColour c) {
  return 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
std::uint32_t channel(std::uint32_t word, int shift) {
  return (word >> shift) & 0xFFu;
}

// src over dst, src premultiplied, scaled by constant alpha first.
std::uint32_t blendWord(std::uint32_t src, std::uint32_t dst, std::uint32_t constantAlpha) {
  std::uint32_t out = 0;
  const std::uint32_t srcAlpha = channel(src, 24) * constantAlpha / 255;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = channel(src, shift) * constantAlpha / 255;
    const std::uint32_t d = channel(dst, shift);
    // With source colour and alpha 128, constant alpha 255 and destination 200, this is 128 + 200
    // * 127 / 255 = 128 + 99 = 227. An opaque destination stays opaque, since alpha passes through
    // the same sum. The limit of 255 keeps a colour larger than its alpha from spilling into the
    // next channel.
    const std::uint32_t v = std::min<std::uint32_t>(255, s + d * (255 - srcAlpha) / 255);
    out |= v << shift;
  }
  return out;
}

}  // namespace

CCairoSurface::~CCairoSurface() {
  if (mCairo) cairo_destroy(mCairo);
  if (mSurface) cairo_surface_destroy(mSurface);
}

// The buffer only grows, each side on its own: 800 x 600 asked for 600 x 700 becomes 800 x 700.
// The members are replaced last, so a failure leaves the old surface and its picture in use.
bool CCairoSurface::resize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (mSurface && width <= mWidth && height <= mHeight) return true;
  const std::int32_t newWidth = std::max(width, mWidth), newHeight = std::max(height, mHeight);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, newWidth, newHeight);
  // cairo reports failure through the status of an object it still returns, so the failed object
  // has to be destroyed as well.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  auto* to = cairo_image_surface_get_data(surface);
  const int toStride = cairo_image_surface_get_stride(surface);
  // A new buffer starts black, as a fresh bitmap does, with what was drawn kept.
  for (std::int32_t y = 0; y < newHeight; ++y) {
    auto* words = reinterpret_cast<std::uint32_t*>(to + y * toStride);
    std::fill(words, words + newWidth, 0xFF000000u);
  }
  if (mSurface) {
    // Drawing that cairo still holds back must reach memory before the old rows are read. They are
    // copied one by one because the two strides differ once the width has grown.
    cairo_surface_flush(mSurface);
    const auto* from = cairo_image_surface_get_data(mSurface);
    const int fromStride = cairo_image_surface_get_stride(mSurface);
    for (std::int32_t y = 0; y < mHeight; ++y)
      std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(mWidth) * 4);
    cairo_destroy(mCairo);
    cairo_surface_destroy(mSurface);
  }
  cairo_surface_mark_dirty(surface);
  mSurface = surface;
  mCairo = cr;
  mWidth = newWidth;
  mHeight = newHeight;
  // The font belongs to the context, and the new context starts with cairo's defaults, so the
  // remembered font is applied again.
  setFont(mFont);
  return true;
}

// Null before the first successful resize. The pointer goes stale when a later resize replaces the
// surface.
const std::uint8_t* CCairoSurface::data() const {
  if (!mSurface) return nullptr;
  cairo_surface_flush(mSurface);
  return cairo_image_surface_get_data(mSurface);
}

int CCairoSurface::stride() const {
  return mSurface ? cairo_image_surface_get_stride(mSurface) : 0;
}

// Needs an existing surface and a y inside it; callers clip first.
std::uint32_t* CCairoSurface::row(std::int32_t y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mSurface) +
                                          y * cairo_image_surface_get_stride(mSurface));
}

// The rectangle is copied and replaces the earlier one without being intersected with it; null
// lifts the clip.
void CCairoSurface::setClip(const CDeviceRect* clip) {
  mHasClip = clip != nullptr;
  if (clip) mClip = *clip;
}

// Cuts the rectangle to the surface, then to the clip, and returns false when nothing is left. On
// a surface 100 wide, 90 to 120 becomes 90 to 100. The rectangle is changed even when the result
// is false, so callers pass a copy.
bool CCairoSurface::clipped(CDeviceRect* rect) const {
  if (!mSurface) return false;
  rect->left = std::max(rect->left, 0);
  rect->top = std::max(rect->top, 0);
  rect->right = std::min(rect->right, mWidth);
  rect->bottom = std::min(rect->bottom, mHeight);
  if (mHasClip) {
    rect->left = std::max(rect->left, mClip.left);
    rect->top = std::max(rect->top, mClip.top);
    rect->right = std::min(rect->right, mClip.right);
    rect->bottom = std::min(rect->bottom, mClip.bottom);
  }
  return rect->left < rect->right && rect->top < rect->bottom;
}

void CCairoSurface::fillRect(const CDeviceRect& rect, CColour colour) {
  CDeviceRect r = rect;
  if (!clipped(&r)) return;
  cairo_surface_flush(mSurface);
  const std::uint32_t word = opaqueWord(colour);
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    std::fill(row(y) + r.left, row(y) + r.right, word);
  cairo_surface_mark_dirty(mSurface);
}

// The colour must already be multiplied by its alpha, because blendWord scales the source only by
// constantAlpha before adding it.
void CCairoSurface::blendRect(const CDeviceRect& rect, CColour premultiplied,
                              std::uint8_t constantAlpha) {
  CDeviceRect r = rect;
  if (!clipped(&r)) return;
  cairo_surface_flush(mSurface);
  const std::uint32_t src = (std::uint32_t{premultiplied.alpha} << 24) |
                            (std::uint32_t{premultiplied.red} << 16) |
                            (std::uint32_t{premultiplied.green} << 8) | premultiplied.blue;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    std::uint32_t* words = row(y);
    for (std::int32_t x = r.left; x < r.right; ++x)
      words[x] = blendWord(src, words[x], constantAlpha);
  }
  cairo_surface_mark_dirty(mSurface);
}

// Each point is tested by itself because line does not shorten its path: it walks from the true
// start, so a clipped line covers the same pixels as an unclipped one. The caller does the flush
// and the mark-dirty call.
void CCairoSurface::plot(std::int32_t x, std::int32_t y, std::uint32_t pixel) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  if (mHasClip && (x < mClip.left || x >= mClip.right || y < mClip.top || y >= mClip.bottom))
    return;
  row(y)[x] = pixel;
}

void CCairoSurface::line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         CColour colour) {
  if (!mSurface) return;
  cairo_surface_flush(mSurface);
  const std::uint32_t word = opaqueWord(colour);
  // Bresenham, the end point itself left out.
  const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const std::int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is kept negative, so err weighs both directions in one number. From (0,0) to (4,2) it
  // starts at 4 - 2 = 2 and the points drawn are (0,0), (1,1), (2,1) and (3,2). A line whose ends
  // coincide draws nothing.
  std::int32_t err = dx + dy;
  std::int32_t x = x0, y = y0;
  while (x != x1 || y != y1) {
    plot(x, y, word);
    // Taken once per step, because both tests must see the error as it was before either of them
    // changes it.
    const std::int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  cairo_surface_mark_dirty(mSurface);
}

// Any face other than "Symbol" is drawn in Liberation Sans. Without a context the font is only
// remembered, and resize applies it later.
void CCairoSurface::setFont(const CFontSpec& font) {
  mFont = font;
  mFace = std::strcmp(font.face ? font.face : "", "Symbol") == 0 ? "Symbol" : "Liberation Sans";
  if (!mCairo) return;
  cairo_select_font_face(mCairo, mFace.c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(mCairo, font.pixelHeight > 0 ? font.pixelHeight : 12);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(mCairo, options);
  cairo_font_options_destroy(options);
}

// The full rectangle decides alignment and shortening, while its clipped copy only limits what is
// painted, so text does not shift when it is partly covered by the clip.
void CCairoSurface::text(const char* text, const CDeviceRect& rect, CColour colour, int align) {
  if (!mCairo || !text) return;
  CDeviceRect area = rect;
  if (!clipped(&area)) return;
  const double boxWidth = rect.right - rect.left;
  cairo_text_extents_t extents;
  std::string shown = text;
  cairo_text_extents(mCairo, shown.c_str(), &extents);
  if (extents.x_advance > boxWidth) {
    // Cut at the end with an ellipsis, keeping as much of the text as fits.
    std::string cut = shown;
    // If not even one character fits beside the dots, the loop ends with an empty string and the
    // dots stand alone, cut by the clip if they are too wide.
    while (!cut.empty()) {
      cut.pop_back();
      const std::string candidate = cut + "...";
      cairo_text_extents(mCairo, candidate.c_str(), &extents);
      if (extents.x_advance <= boxWidth) break;
    }
    shown = cut + "...";
    cairo_text_extents(mCairo, shown.c_str(), &extents);
  }
  cairo_font_extents_t font;
  cairo_font_extents(mCairo, &font);
  double left = rect.left;
  if (align == kAlignRight) left = rect.right - extents.x_advance;
  if (align == kAlignCentre) left = rect.left + (boxWidth - extents.x_advance) / 2.0;
  const double lineHeight = font.ascent + font.descent;
  const double top = rect.top + ((rect.bottom - rect.top) - lineHeight) / 2.0;
  // Centres the line vertically and rounds the baseline to a whole pixel. For a rectangle from 10
  // to 30 with ascent 11 and descent 3, top is 13 and the baseline 24.
  const double baseline = static_cast<double>(static_cast<int>(top + font.ascent + 0.5));
  left = static_cast<double>(static_cast<int>(left));

  // cairo_clip can only narrow the current clip, so without the save and restore each text would
  // be confined to the areas of those before it.
  cairo_save(mCairo);
  cairo_rectangle(mCairo, area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_clip(mCairo);
  cairo_set_source_rgb(mCairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
  cairo_move_to(mCairo, left, baseline);
  cairo_show_text(mCairo, shown.c_str());
  if (mFont.underline) {
    cairo_set_line_width(mCairo, 1.0);
    // A line of width 1 centred half a pixel down fills exactly one pixel row, the second below
    // the baseline, instead of smearing over two.
    cairo_move_to(mCairo, left, baseline + 1.5);
    cairo_line_to(mCairo, left + extents.x_advance, baseline + 1.5);
    cairo_stroke(mCairo);
  }
  cairo_restore(mCairo);
  // Keeps the text as shown, after any shortening, with its place and width. Calls that returned
  // early leave the previous record.
  mLastText = {shown, left, extents.x_advance};
}

// Expects width * height * 4 readable bytes in the order blue, green, red, alpha, already
// premultiplied. The words are put together by shifts, so the result does not depend on the
// machine's byte order.
std::unique_ptr<CSurfaceImage> CCairoSurface::createImage(std::int32_t width, std::int32_t height,
                                                          const std::uint8_t* bgra) {
  if (width <= 0 || height <= 0 || !bgra) return nullptr;
  std::unique_ptr<CCairoImage> image(new CCairoImage(width, height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    // Row 0 of the input is the picture's bottom row.
    const std::uint8_t* from = bgra + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    std::uint32_t* to = image->pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x, from += 4)
      to[x] = (std::uint32_t{from[3]} << 24) | (std::uint32_t{from[2]} << 16) |
              (std::uint32_t{from[1]} << 8) | from[0];
  }
  return image;
}

void CCairoSurface::drawImage(const CSurfaceImage& image, std::int32_t dstLeft, std::int32_t dstTop,
                              std::int32_t srcLeft, std::int32_t srcTop, std::int32_t width,
                              std::int32_t height, std::uint8_t constantAlpha, bool blend) {
  // An image made by another kind of surface fails this cast and is not drawn.
  const auto* picture = dynamic_cast<const CCairoImage*>(&image);
  if (!picture || !mSurface || width <= 0 || height <= 0) return;
  // The source part that lies inside the picture, moved with the destination.
  std::int32_t sx0 = std::max(srcLeft, 0), sy0 = std::max(srcTop, 0);
  const std::int32_t sx1 = std::min(srcLeft + width, picture->width);
  const std::int32_t sy1 = std::min(srcTop + height, picture->height);
  // With srcLeft -2, width 8, a picture 5 wide and dstLeft 10, source columns 0 to 5 remain and
  // land on 12 to 17.
  CDeviceRect dst{dstLeft + (sx0 - srcLeft), dstTop + (sy0 - srcTop), dstLeft + (sx1 - srcLeft),
                  dstTop + (sy1 - srcTop)};
  if (sx1 <= sx0 || sy1 <= sy0 || !clipped(&dst)) return;
  // Clipping may have moved the destination's corner, so the source start is derived from it
  // again: if the left edge above became 14, the source starts at column -2 + (14 - 10) = 2.
  sx0 = srcLeft + (dst.left - dstLeft);
  sy0 = srcTop + (dst.top - dstTop);
  cairo_surface_flush(mSurface);
  for (std::int32_t y = dst.top; y < dst.bottom; ++y) {
    const std::uint32_t* from = picture->pixels.data() +
                                static_cast<std::size_t>(sy0 + (y - dst.top)) * picture->width +
                                sx0;
    std::uint32_t* to = row(y) + dst.left;
    const std::int32_t n = dst.right - dst.left;
    if (blend) {
      for (std::int32_t x = 0; x < n; ++x) to[x] = blendWord(from[x], to[x], constantAlpha);
    } else {
      // A plain copy ignores constantAlpha and replaces the destination's alpha too.
      std::memcpy(to, from, static_cast<std::size_t>(n) * 4);
    }
  }
  cairo_surface_mark_dirty(mSurface);
}

// Delivers the whole buffer from the top row down, which can be larger than the size last asked of
// resize. Bytes come out as red, green, blue and a fixed 255.
bool CCairoSurface::readPixels(std::vector<std::uint8_t>* rgba) const {
  if (!mSurface || !rgba) return false;
  const std::uint8_t* bytes = data();
  const int step = stride();
  rgba->resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4);
  std::uint8_t* out = rgba->data();
  for (std::int32_t y = 0; y < mHeight; ++y) {
    const auto* words = reinterpret_cast<const std::uint32_t*>(bytes + y * step);
    for (std::int32_t x = 0; x < mWidth; ++x, out += 4) {
      // The window is opaque: what shows is the colour as it stands in the buffer.
      out[0] = static_cast<std::uint8_t>(channel(words[x], 16));
      out[1] = static_cast<std::uint8_t>(channel(words[x], 8));
      out[2] = static_cast<std::uint8_t>(channel(words[x], 0));
      out[3] = 255;
    }
  }
  return true;
}

}  // namespace gui
