// Chunk framing shared by both plug-ins' state chunks. Every chunk opens with four 32-bit words
// in the writer's byte order:
//
//   offset  0  byte-order word: 1 (reads 0x01000000 on a machine of the other byte order)
//           4  size of the plug-in's fixed chunk block, header included
//           8  magic: four-character code, first character in the most significant byte
//          12  format version: 0x10102 (0x10000, 0x10100 and 0x10101 are read as well)
//
// The body that follows belongs to each plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework {

constexpr std::uint32_t kChunkByteOrderWord = 1;
constexpr std::int32_t kChunkVersion = 0x10102;
constexpr std::size_t kChunkHeaderSize = 16;
constexpr std::size_t kChunkOrderOffset = 0;
constexpr std::size_t kChunkSizeOffset = 4;
constexpr std::size_t kChunkMagicOffset = 8;
constexpr std::size_t kChunkVersionOffset = 12;

bool isAcceptedChunkVersion(std::int32_t version);

// Writes the header (1, fixedSize, magic, current version) at the start of chunk, which holds
// bytes bytes; false when the header does not fit.
bool writeChunkHeader(void* chunk, std::size_t bytes, std::uint32_t fixedSize, std::int32_t magic);

enum class ChunkVerdict { kAccepted, kNoData, kWrongSize, kWrongMagic, kWrongVersion };

// Takes over a chunk from the host. It must be exactly expectedSize bytes, carry magic and an
// accepted version, in either byte order. Only an accepted chunk is copied into stored
// (expectedSize bytes), in this machine's byte order, with its header normalised to
// (1, expectedSize, magic, current version); anything refused leaves stored untouched.
ChunkVerdict readChunk(const void* data, std::int64_t size, std::size_t expectedSize,
                       std::int32_t magic, void* stored);

}  // namespace framework
