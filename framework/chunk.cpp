/*
 * Stamps and checks the header that frames a state chunk. readChunk tests size, magic and version
 * while stored is still untouched, then copies the block, turns its words round if needed and has
 * writeChunkHeader stamp the copy.
 */
#include "framework/chunk.h"

#include <cstring>

#include "framework/byte_layout.h"

namespace framework {

bool isAcceptedChunkVersion(std::int32_t version) {
  return version == kChunkVersion || version == 0x10000 || version == 0x10100 || version == 0x10101;
}

bool writeChunkHeader(void* chunk, std::size_t bytes, std::uint32_t fixedSize, std::int32_t magic) {
  CLayoutWriter w(chunk, bytes);
  w.u32(kChunkOrderOffset, kChunkByteOrderWord);
  w.u32(kChunkSizeOffset, fixedSize);
  w.i32(kChunkMagicOffset, magic);
  w.i32(kChunkVersionOffset, kChunkVersion);
  return w.ok();
}

ChunkVerdict readChunk(const void* data, std::int64_t size, std::size_t expectedSize,
                       std::int32_t magic, void* stored) {
  if (!data || !stored) return ChunkVerdict::kNoData;
  if (size < 0 || static_cast<std::uint64_t>(size) != expectedSize ||
      expectedSize < kChunkHeaderSize)
    return ChunkVerdict::kWrongSize;
  CLayoutReader r(data, expectedSize);
  // Any byte-order word other than 1 means the writer had the other byte order.
  const bool reversed = r.u32(kChunkOrderOffset) != kChunkByteOrderWord;
  // Swaps header words one at a time as they are read, because the block itself is reversed only
  // after it has been accepted.
  auto word = [&](std::size_t offset) {
    std::uint32_t w = r.u32(offset);
    return static_cast<std::int32_t>(reversed ? byteSwap32(w) : w);
  };
  if (word(kChunkMagicOffset) != magic) return ChunkVerdict::kWrongMagic;
  if (!isAcceptedChunkVersion(word(kChunkVersionOffset))) return ChunkVerdict::kWrongVersion;
  // memmove permits data and stored to overlap.
  std::memmove(stored, data, expectedSize);
  if (reversed) reverseWords(stored, expectedSize);
  // Must follow the reversal, since it writes in native order; an accepted 0x10000 chunk leaves
  // here marked 0x10102.
  writeChunkHeader(stored, expectedSize, static_cast<std::uint32_t>(expectedSize), magic);
  return ChunkVerdict::kAccepted;
}

}  // namespace framework
