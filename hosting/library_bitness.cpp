/*
 * Reads the first 64 bytes of the file and tells ELF from PE by how they begin, with each failure
 * or unknown value leaving the result at 0.
 */
#include "hosting/library_bitness.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace hosting {

namespace {

// Joins four bytes lowest first, whatever the byte order or alignment of this machine: 80 01 00 00
// gives 0x180.
std::uint32_t word(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

int libraryBitness(const char* path) {
  if (!path || !*path) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  unsigned char head[64] = {};
  int bits = 0;
  if (std::fread(head, 1, sizeof(head), file) == sizeof(head)) {
    if (std::memcmp(head,
                    "\x7f"
                    "ELF",
                    4) == 0) {
      // The fifth byte of an ELF file is its class.
      bits = head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
    } else if (head[0] == 'M' && head[1] == 'Z') {
      // The PE signature and machine field lie where the DOS header's last word points.
      const std::uint32_t at = word(head + 0x3C);
      unsigned char pe[6] = {};
      // The bound keeps the offset positive in a long of 32 bits, since a damaged header can hold
      // any value.
      if (at < (1u << 24) && std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
          std::fread(pe, 1, sizeof(pe), file) == sizeof(pe) && std::memcmp(pe, "PE\0\0", 4) == 0) {
        const unsigned machine = pe[4] | static_cast<unsigned>(pe[5]) << 8;
        bits = machine == 0x014C ? 32 : machine == 0x8664 ? 64 : 0;
      }
    }
  }
  std::fclose(file);
  return bits;
}

}  // namespace hosting
