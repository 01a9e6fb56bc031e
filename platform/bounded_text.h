// The one copy of a terminated text into a fixed field (the VST interface's name and label
// fields, our rows' names and paths, error texts).
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// Copies text into a field of size bytes: cut to size - 1 bytes and always terminated. A null
// text copies as empty; a null field or a size of 0 is left alone. Reads no more of text than
// fits. Returns the bytes copied. Any thread; never allocates.
inline std::size_t copyBounded(char* field, std::size_t size, const char* text) {
  if (!field || size == 0) return 0;
  std::size_t n = 0;
  if (text)
    while (n < size - 1 && text[n] != 0) ++n;
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
  return n;
}

}  // namespace platform
