/*
 * Encodes a picture given as a pixel function into PNG bytes in memory. makePng drives libpng's
 * writer row by row, and libpng hands its output to appendBytes, which reaches the result vector
 * through the I/O pointer.
 */
#include "tests/unit/gui/widget_support.h"

#include <png.h>

namespace gui_test {

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// A vector needs no flushing, but a null flush function would make libpng use its stdio default.
void noFlush(png_structp) {}
}  // namespace

std::vector<std::uint8_t> makePng(int width, int height,
                                  const std::function<std::uint32_t(int x, int row)>& pixel) {
  std::vector<std::uint8_t> out;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here; the result is then an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, r);
      // Red sits in the top byte: 0x00ff00ff is stored as 0, 255, 0, 255.
      for (int c = 0; c < 4; ++c)
        row[static_cast<std::size_t>(x * 4 + c)] = static_cast<png_byte>(p >> (24 - 8 * c));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace gui_test
