// Bounds-checked access to fixed byte layouts (chunks, message blocks, state records): every
// field is read and written at its offset through these helpers, never by casting a struct over
// the bytes. Words are in this machine's byte order, which is the writer's byte order of every
// layout we save; a block from a machine of the other order is turned round with reverseWords
// first.
//
// An access that does not fit inside the block does nothing (a read answers 0) and clears ok(),
// so a caller can run a whole sequence of accesses and check once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/realtime.h"

namespace framework {

// Reverses the bytes of each whole 32-bit word in place; trailing bytes of a size that is not a
// multiple of four stay as they are.
void reverseWords(void* data, std::size_t bytes) LUMO_REALTIME;

std::uint32_t byteSwap32(std::uint32_t value) LUMO_REALTIME;

class CLayoutReader {
 public:
  CLayoutReader(const void* data, std::size_t size) LUMO_REALTIME
      : mData(static_cast<const std::uint8_t*>(data)),
        mSize(data ? size : 0) {}

  std::size_t size() const LUMO_REALTIME { return mSize; }
  bool ok() const LUMO_REALTIME { return mOk; }
  bool fits(std::size_t offset, std::size_t bytes) const LUMO_REALTIME {
    return offset <= mSize && bytes <= mSize - offset;
  }

  std::uint32_t u32(std::size_t offset) LUMO_REALTIME {
    std::uint32_t v = 0;
    bytes(offset, &v, sizeof(v));
    return v;
  }
  std::int32_t i32(std::size_t offset) LUMO_REALTIME {
    std::int32_t v = 0;
    bytes(offset, &v, sizeof(v));
    return v;
  }
  float f32(std::size_t offset) LUMO_REALTIME {
    float v = 0.0f;
    bytes(offset, &v, sizeof(v));
    return v;
  }
  // Copies n bytes out; zero-fills the destination when they do not fit.
  bool bytes(std::size_t offset, void* out, std::size_t n) LUMO_REALTIME {
    if (!fits(offset, n)) {
      mOk = false;
      if (out && n) std::memset(out, 0, n);
      return false;
    }
    if (n) std::memcpy(out, mData + offset, n);
    return true;
  }
  // Copies a zero-terminated text of a field of fieldSize bytes into out (outSize bytes); the
  // copy is always terminated, and cut when the field holds no terminator or out is smaller.
  bool text(std::size_t offset, std::size_t fieldSize, char* out,
            std::size_t outSize) LUMO_REALTIME;

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
  bool mOk = true;
};

class CLayoutWriter {
 public:
  CLayoutWriter(void* data, std::size_t size) LUMO_REALTIME
      : mData(static_cast<std::uint8_t*>(data)),
        mSize(data ? size : 0) {}

  std::size_t size() const LUMO_REALTIME { return mSize; }
  bool ok() const LUMO_REALTIME { return mOk; }
  bool fits(std::size_t offset, std::size_t bytes) const LUMO_REALTIME {
    return offset <= mSize && bytes <= mSize - offset;
  }
  CLayoutReader reader() const LUMO_REALTIME { return CLayoutReader(mData, mSize); }

  bool u32(std::size_t offset, std::uint32_t v) LUMO_REALTIME {
    return bytes(offset, &v, sizeof(v));
  }
  bool i32(std::size_t offset, std::int32_t v) LUMO_REALTIME {
    return bytes(offset, &v, sizeof(v));
  }
  bool f32(std::size_t offset, float v) LUMO_REALTIME { return bytes(offset, &v, sizeof(v)); }
  bool bytes(std::size_t offset, const void* in, std::size_t n) LUMO_REALTIME {
    if (!fits(offset, n)) {
      mOk = false;
      return false;
    }
    if (n) std::memcpy(mData + offset, in, n);
    return true;
  }
  bool fill(std::size_t offset, std::uint8_t value, std::size_t n) LUMO_REALTIME {
    if (!fits(offset, n)) {
      mOk = false;
      return false;
    }
    if (n) std::memset(mData + offset, value, n);
    return true;
  }
  // Writes text into a field of fieldSize bytes, zero-padded and always terminated; a longer
  // text is cut to fieldSize - 1 characters.
  bool text(std::size_t offset, std::size_t fieldSize, const char* value) LUMO_REALTIME;

 private:
  std::uint8_t* mData;
  std::size_t mSize;
  bool mOk = true;
};

}  // namespace framework
