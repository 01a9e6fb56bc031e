// Decoding a skin PNG held in memory into the pixel layout the skins are drawn from: 32-bit
// pixels in the order blue, green, red, alpha, colours premultiplied by alpha, rows bottom-up
// (row 0 is the picture's bottom row), as a bottom-up device-independent bitmap holds them.
// Portable: no OS type; the Windows and cairo back ends copy these pixels into their surfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gui {

struct SkinPixels {
  int width = 0;
  int height = 0;
  // width * height * 4 bytes, rows bottom-up; empty until the PNG header was read.
  std::vector<std::uint8_t> bgra;
};

// UI thread (any thread: no shared state). Reads at most size bytes from data; a request past
// the end is a decoding error, never a read beyond the data. True when the whole picture was
// decoded. On an error out keeps what was read: 0 x 0 and no pixels when the header was not
// complete, otherwise the size with a zero-initialised buffer filled as far as rows were
// decoded (the rows that were read are premultiplied like a complete picture).
bool decodeSkinPng(const std::uint8_t* data, std::size_t size, SkinPixels* out);

// The premultiply of every loaded picture, exposed for its callers' tests: where alpha a is not
// 0 each colour c becomes (c * a) >> 8 (so 255 at full alpha becomes 254); a pixel with alpha 0
// becomes all zeros.
void premultiplySkinPixels(std::uint8_t* bgra, std::size_t pixelCount);

}  // namespace gui
