/*
 * Swaps words in place and moves text between fixed fields and C strings; both text functions test
 * the field with fits before copying and set mOk to false when it lies outside the block.
 */
#include "framework/byte_layout.h"

namespace framework {

std::uint32_t byteSwap32(std::uint32_t v) {
  // 0x00010102 becomes 0x02010100; a second swap restores the input.
  return (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
}

void reverseWords(void* data, std::size_t bytes) {
  if (!data) return;
  auto* p = static_cast<std::uint8_t*>(data);
  for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
    std::uint32_t w;
    // Going through memcpy lets data start at an unaligned address.
    std::memcpy(&w, p + i, 4);
    w = byteSwap32(w);
    std::memcpy(p + i, &w, 4);
  }
}

bool CLayoutReader::text(std::size_t offset, std::size_t fieldSize, char* out,
                         std::size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  if (!fits(offset, fieldSize)) {
    mOk = false;
    return false;
  }
  std::size_t n = 0;
  while (n < fieldSize && n + 1 < outSize && mData[offset + n] != 0) {
    out[n] = static_cast<char>(mData[offset + n]);
    ++n;
  }
  out[n] = 0;
  return true;
}

bool CLayoutWriter::text(std::size_t offset, std::size_t fieldSize, const char* value) {
  if (!fits(offset, fieldSize) || fieldSize == 0) {
    mOk = false;
    return false;
  }
  std::size_t n = 0;
  if (value) {
    while (n + 1 < fieldSize && value[n] != 0) ++n;
    std::memcpy(mData + offset, value, n);
  }
  // n is at most fieldSize - 1, so at least one zero is written; a null value clears the whole
  // field.
  std::memset(mData + offset + n, 0, fieldSize - n);
  return true;
}

}  // namespace framework
