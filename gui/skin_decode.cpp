#include "gui/skin_decode.h"

#include <png.h>

#include <cstring>
#include <new>

namespace gui {

namespace {

// Larger pictures are refused before any allocation; the largest skin is 868 x 596.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{64} << 20;

struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// libpng's read callback: exactly the requested bytes, or a libpng error that copies nothing
// and leaves the position where it was.
void readFromMemory(png_structp png, png_bytep destination, png_size_t length) {
  MemoryStream* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
  if (length > stream->size - stream->position) {
    png_error(png, "read past the end of the PNG data");
  }
  std::memcpy(destination, stream->data + stream->position, length);
  stream->position += length;
}

// The header, the conversions and the rows, under libpng's error jump. Nothing with a
// destructor is created between the setjmp and the returns; out lives in the caller's frame.
// The size is stored as soon as the header is read. Throws std::bad_alloc only from the
// buffer allocation.
bool readPicture(png_structp png, png_infop info, SkinPixels* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;

  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (std::uint64_t{width} * height * 4 > kMaxPixelBytes) png_error(png, "picture too large");
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  const std::size_t stride = std::size_t{width} * 4;
  out->bgra.assign(stride * height, 0);

  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
  } else {
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  if (bitDepth == 16) png_set_strip_16(png);
  // Every picture is RGB or RGBA by now (palette and grey ones were expanded), so every one
  // is read in blue-green-red order.
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row layout");

  // The first PNG row is the top row of the picture: the last row of a bottom-up buffer.
  std::uint8_t* const pixels = out->bgra.data();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 row = 0; row < height; ++row) {
      png_read_row(png, pixels + stride * (height - 1 - row), nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

void premultiplySkinPixels(std::uint8_t* bgra, std::size_t pixelCount) {
  for (std::size_t i = 0; i < pixelCount; ++i, bgra += 4) {
    const unsigned alpha = bgra[3];
    if (alpha == 0) {
      std::memset(bgra, 0, 4);
      continue;
    }
    for (int c = 0; c < 3; ++c) bgra[c] = static_cast<std::uint8_t>((bgra[c] * alpha) >> 8);
  }
}

bool decodeSkinPng(const std::uint8_t* data, std::size_t size, SkinPixels* out) {
  out->width = 0;
  out->height = 0;
  out->bgra.clear();
  if (data == nullptr) size = 0;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryStream stream{data, size, 0};
  png_set_read_fn(png, &stream, readFromMemory);

  bool complete = false;
  try {
    complete = readPicture(png, info, out);
  } catch (const std::bad_alloc&) {
    out->width = 0;
    out->height = 0;
    out->bgra.clear();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  premultiplySkinPixels(out->bgra.data(), out->bgra.size() / 4);
  return complete;
}

}  // namespace gui
