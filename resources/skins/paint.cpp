/*
 * Draws shapes, lines and text into a cairo image in memory and writes it out as a PNG. Rectangles
 * arrive with y up and are flipped through top(), while hline and vline take pixel positions
 * counted from the top. Each drawing call builds its path, sets its own colour and uses the path
 * up, so no call relies on the colour of the one before, and later calls paint over earlier ones.
 * writePng converts the finished pixels and leaves the image itself unchanged.
 */
#include "paint.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace skins {

Painter::Painter(int width, int height) : mWidth(width), mHeight(height) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  mCr = cairo_create(mSurface);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing keeps colour fringes out of the text, and hinted metrics round the advances
  // to whole pixels.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(mCr, options);
  // The context has its own copy of the options by now.
  cairo_font_options_destroy(options);
}

Painter::~Painter() {
  cairo_destroy(mCr);
  cairo_surface_destroy(mSurface);
}

void Painter::rectPath(double x, double y, double w, double h, double radius) {
  if (radius <= 0) {
    cairo_rectangle(mCr, x, y, w, h);
    return;
  }
  const double k = M_PI / 2;
  // Starts afresh, so that no line runs in from an earlier point. The arcs go clockwise from the
  // top-right corner and cairo joins them with the straight edges; the radius should be at most
  // half the shorter side, or the arcs cross.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, x + w - radius, y + radius, radius, -k, 0);
  cairo_arc(mCr, x + w - radius, y + h - radius, radius, 0, k);
  cairo_arc(mCr, x + radius, y + h - radius, radius, k, 2 * k);
  cairo_arc(mCr, x + radius, y + radius, radius, 2 * k, 3 * k);
  cairo_close_path(mCr);
}

void Painter::fill(const Rect& r, const Colour& c) {
  fillRounded(r, 0, c);
}

void Painter::fillRounded(const Rect& r, double radius, const Colour& c) {
  rectPath(r.x, top(r), r.w, r.h, radius);
  colour(c);
  cairo_fill(mCr);
}

void Painter::frameOutside(const Rect& r, double radius, const Colour& c) {
  // The half pixel puts the stroke on whole pixels: for x 10 and w 20 the path runs from 9.5 to
  // 30.5 and colours columns 9 and 30, while r covers 10 to 29.
  rectPath(r.x - 0.5, top(r) - 0.5, r.w + 1, r.h + 1, radius);
  colour(c);
  cairo_set_line_width(mCr, 1);
  cairo_stroke(mCr);
}

void Painter::hline(double x0, double x1, int rowFromTop, const Colour& c) {
  // A filled rectangle one pixel high covers exactly this row; a stroke along a whole coordinate
  // would blur over two.
  cairo_rectangle(mCr, x0, rowFromTop, x1 - x0, 1);
  colour(c);
  cairo_fill(mCr);
}

void Painter::vline(int columnX, double top0, double top1, const Colour& c) {
  cairo_rectangle(mCr, columnX, top0, 1, top1 - top0);
  colour(c);
  cairo_fill(mCr);
}

void Painter::font(double size, bool bold) {
  cairo_select_font_face(mCr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(mCr, size);
}

double Painter::textWidth(const std::string& s, double size, bool bold) {
  font(size, bold);
  cairo_text_extents_t extents;
  cairo_text_extents(mCr, s.c_str(), &extents);
  // The advance, not the inked width, so that spaces at the end count too.
  return extents.x_advance;
}

void Painter::text(const std::string& s, const Rect& r, double size, bool bold, const Colour& c,
                   Align align) {
  font(size, bold);
  cairo_text_extents_t capital;
  // Measured on a fixed letter, so that words with and without descenders get the same baseline in
  // equal boxes.
  cairo_text_extents(mCr, "H", &capital);
  cairo_text_extents_t extents;
  cairo_text_extents(mCr, s.c_str(), &extents);
  double x = r.x;
  if (align == Align::kCentre) x = r.x + (r.w - extents.x_advance) / 2;
  if (align == Align::kRight) x = r.right() - extents.x_advance;
  // With top 10, height 20 and capitals 9 high this is 24.5, rounded to 25 below: the capitals
  // fill rows 16 to 24 of a box from 10 to 29.
  const double baseline = top(r) + (r.h + capital.height) / 2;
  cairo_move_to(mCr, std::round(x), std::round(baseline));
  colour(c);
  cairo_show_text(mCr, s.c_str());
  // Showing text leaves a current point behind, which must not lead into the next path.
  cairo_new_path(mCr);
}

namespace {

// Nothing with a destructor lives in here: a libpng error jumps back to the setjmp.
bool encode(png_structp png, png_infop info, std::FILE* file, const png_byte* rgba, int width,
            int height) {
  // On a libpng error control comes back here with a nonzero value; the caller still frees the
  // structs and closes the file.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Widened before the product, so a large picture does not overflow int.
    png_write_row(png, rgba + static_cast<std::size_t>(y) * width * 4);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// Always 8-bit RGBA, opaque pictures too (cairo's own writer drops the alpha channel of an
// opaque picture). Cairo's pixels are premultiplied native-endian ARGB words.
bool Painter::writePng(const std::string& path) {
  // Cairo may hold back drawing; the flush completes it before the pixels are read directly.
  cairo_surface_flush(mSurface);
  const unsigned char* pixels = cairo_image_surface_get_data(mSurface);
  // Rows may be padded beyond width * 4 bytes, so the source steps by stride while the output is
  // packed.
  const int stride = cairo_image_surface_get_stride(mSurface);
  std::vector<png_byte> rgba(static_cast<std::size_t>(mWidth) * mHeight * 4);
  for (int y = 0; y < mHeight; ++y) {
    for (int x = 0; x < mWidth; ++x) {
      std::uint32_t word;
      // Read as a native word, the shifts below find the channels in either byte order.
      std::memcpy(&word, pixels + y * stride + x * 4, 4);
      const unsigned a = word >> 24;
      const unsigned premultiplied[3] = {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff};
      png_byte* out = &rgba[(static_cast<std::size_t>(y) * mWidth + x) * 4];
      for (int i = 0; i < 3; ++i) {
        // Undoes the premultiplication with rounding: alpha 128 and stored 64 give (64 * 255 + 64)
        // / 128 = 128. Alpha 0 has no colour to recover and would divide by zero.
        out[i] = static_cast<png_byte>(a == 0 ? 0 : (premultiplied[i] * 255 + a / 2) / a);
      }
      out[3] = static_cast<png_byte>(a);
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A null info covers a failure of either create call.
  const bool ok = info != nullptr && encode(png, info, file, rgba.data(), mWidth, mHeight);
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that it runs even after a failed encode; its own failure counts as well,
  // since the last buffered bytes are written there.
  return std::fclose(file) == 0 && ok;
}

}  // namespace skins
