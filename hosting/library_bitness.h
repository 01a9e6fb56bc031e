// Which processor word size a library file was built for, read from its header (a Windows PE
// image or an ELF object), so that a row can run a library of the other size in the row host
// of that size.
#pragma once

namespace hosting {

// 32 or 64 for a library this reader recognises; 0 for anything else (no file, another kind
// of file, a header cut short).
int libraryBitness(const char* path);

// The word size of this build: 32 or 64.
constexpr int ownBitness() {
  return static_cast<int>(sizeof(void*) * 8);
}

}  // namespace hosting
