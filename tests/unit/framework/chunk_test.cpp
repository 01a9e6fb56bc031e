// Chunk framing and the offset reader/writer for byte layouts.
#include "framework/chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/byte_layout.h"
#include "vst/aeffect.h"

namespace {

constexpr std::size_t kSize = 4116;
const std::int32_t kMagic = vst::fourCC('L', 'u', 'm', 'o');

// The header is written first and its version replaced afterwards, because writeChunkHeader would
// otherwise overwrite the version under test. Known values in the first word after the header and
// in the last word of the chunk show whether the whole length was carried over.
std::vector<std::uint8_t> chunkWith(std::int32_t version, std::int32_t magic, std::int32_t word4) {
  std::vector<std::uint8_t> c(kSize, 0);
  framework::writeChunkHeader(c.data(), c.size(), kSize, magic);
  framework::CLayoutWriter w(c.data(), c.size());
  w.i32(framework::kChunkVersionOffset, version);
  w.i32(16, word4);
  w.i32(kSize - 4, 0x11223344);
  return c;
}

std::vector<std::uint8_t> reversed(std::vector<std::uint8_t> c) {
  framework::reverseWords(c.data(), c.size());
  return c;
}

// The size is given apart from the vector and is signed, so a case can claim one byte less than it
// has, or a negative length.
struct FramingCase {
  const char* what;
  std::vector<std::uint8_t> chunk;
  std::int64_t size;
  framework::ChunkVerdict verdict;
};

TEST(ChunkFraming, AcceptsBothByteOrdersAndTheKnownVersionsOnly) {
  const FramingCase cases[] = {
      {"current version", chunkWith(0x10102, kMagic, 4), kSize, framework::ChunkVerdict::kAccepted},
      {"byte-reversed", reversed(chunkWith(0x10102, kMagic, 4)), kSize,
       framework::ChunkVerdict::kAccepted},
      {"version 0x10000", chunkWith(0x10000, kMagic, 4), kSize, framework::ChunkVerdict::kAccepted},
      {"version 0x10100", chunkWith(0x10100, kMagic, 4), kSize, framework::ChunkVerdict::kAccepted},
      {"version 0x10101 reversed", reversed(chunkWith(0x10101, kMagic, 4)), kSize,
       framework::ChunkVerdict::kAccepted},
      {"version 0x10103", chunkWith(0x10103, kMagic, 4), kSize,
       framework::ChunkVerdict::kWrongVersion},
      {"version 0x10103 reversed", reversed(chunkWith(0x10103, kMagic, 4)), kSize,
       framework::ChunkVerdict::kWrongVersion},
      {"version 0x10001", chunkWith(0x10001, kMagic, 4), kSize,
       framework::ChunkVerdict::kWrongVersion},
      {"version 0", chunkWith(0, kMagic, 4), kSize, framework::ChunkVerdict::kWrongVersion},
      {"other magic", chunkWith(0x10102, vst::fourCC('L', 'm', 'C', 't'), 4), kSize,
       framework::ChunkVerdict::kWrongMagic},
      {"one byte short", chunkWith(0x10102, kMagic, 4), kSize - 1,
       framework::ChunkVerdict::kWrongSize},
      {"negative size", chunkWith(0x10102, kMagic, 4), -4116, framework::ChunkVerdict::kWrongSize},
  };
  for (const FramingCase& c : cases) {
    // The destination starts with a pattern the chunks do not produce, so a refused chunk that
    // wrote even one byte is caught by the comparison below.
    std::vector<std::uint8_t> stored(kSize, 0xAB);
    const auto verdict = framework::readChunk(c.chunk.data(), c.size, kSize, kMagic, stored.data());
    EXPECT_EQ(verdict, c.verdict) << c.what;
    framework::CLayoutReader r(stored.data(), stored.size());
    if (verdict == framework::ChunkVerdict::kAccepted) {
      // In this machine's order, with the header normalised.
      EXPECT_EQ(r.u32(0), 1u) << c.what;
      EXPECT_EQ(r.u32(4), kSize) << c.what;
      EXPECT_EQ(r.i32(8), kMagic) << c.what;
      // Holds for the older versions too: a chunk that came in as 0x10000 is stored with 0x10102.
      EXPECT_EQ(r.i32(12), 0x10102) << c.what;
      EXPECT_EQ(r.i32(16), 4) << c.what;
      EXPECT_EQ(r.i32(kSize - 4), 0x11223344) << c.what;
    } else {
      EXPECT_EQ(stored, std::vector<std::uint8_t>(kSize, 0xAB)) << c.what << ": stored changed";
    }
  }
  // Null data has a verdict of its own, even though the size given with it is right.
  std::vector<std::uint8_t> stored(kSize);
  EXPECT_EQ(framework::readChunk(nullptr, kSize, kSize, kMagic, stored.data()),
            framework::ChunkVerdict::kNoData);
}

TEST(ChunkFraming, ReversedChunkReadsByteOrderWordOneMillionthAsWritten) {
  // The byte order word is 1 as written, and reversing its four bytes gives 0x01000000. A reader
  // that meets this value knows the other words are turned as well.
  const auto c = reversed(chunkWith(0x10102, kMagic, 0));
  std::uint32_t first;
  std::memcpy(&first, c.data(), 4);
  EXPECT_EQ(first, 0x01000000u);
}

TEST(ByteLayout, AccessesOutsideTheBlockDoNothingAndAreRemembered) {
  std::uint8_t block[12] = {};
  framework::CLayoutWriter w(block, sizeof(block));
  // Offset 8 is the last at which four bytes still fit into twelve.
  EXPECT_TRUE(w.i32(8, -2));
  EXPECT_TRUE(w.f32(0, 1.5f));
  EXPECT_TRUE(w.ok());
  // 9 + 4 is 13, one past the end. The offset below is the largest size_t, where adding 4 wraps
  // round to 3 and a plain sum would pass the bounds check.
  EXPECT_FALSE(w.u32(9, 7));                             // straddles the end
  EXPECT_FALSE(w.u32(static_cast<std::size_t>(-1), 7));  // an offset that would wrap
  // One failed access is enough: the earlier good writes do not bring ok() back.
  EXPECT_FALSE(w.ok());
  framework::CLayoutReader r(block, sizeof(block));
  EXPECT_EQ(r.i32(8), -2);
  EXPECT_EQ(r.f32(0), 1.5f);
  // An outside read gives 0, which could also be a real value, so ok() is what tells the two
  // apart.
  EXPECT_EQ(r.u32(12), 0u);
  EXPECT_FALSE(r.ok());
  // A null block counts as empty whatever size is claimed for it, so reads from it give 0.
  framework::CLayoutReader none(nullptr, 100);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.i32(0), 0);
}

TEST(ByteLayout, TextFieldsAreTerminatedAndCut) {
  std::uint8_t block[16];
  // Filled with a visible character, so bytes the writer leaves alone can be told from the zeros
  // it must write.
  std::memset(block, 'x', sizeof(block));
  framework::CLayoutWriter w(block, sizeof(block));
  EXPECT_TRUE(w.text(0, 8, "LumoControl"));
  // An eight-byte field keeps seven characters and the terminator.
  EXPECT_EQ(std::memcmp(block, "LumoCon\0", 8), 0);
  EXPECT_TRUE(w.text(8, 8, "ab"));
  // The rest of the field is cleared too, not just the byte after the text.
  EXPECT_EQ(std::memcmp(block + 8, "ab\0\0\0\0\0\0", 8), 0);
  // 12 + 8 is 20, beyond the 16 bytes of the block.
  EXPECT_FALSE(w.text(12, 8, "too far"));
  framework::CLayoutReader r(block, sizeof(block));
  char out[32];
  EXPECT_TRUE(r.text(0, 8, out, sizeof(out)));
  EXPECT_STREQ(out, "LumoCon");
  std::memset(block, 'y', 8);  // a field without terminator
  // All eight bytes are text here, so the reader has to stop at the field's width and add the
  // terminator in the output itself.
  EXPECT_TRUE(r.text(0, 8, out, sizeof(out)));
  EXPECT_STREQ(out, "yyyyyyyy");
  char tiny[4];
  // The output's size limits the text as well: four bytes hold three characters and the
  // terminator.
  EXPECT_TRUE(r.text(0, 8, tiny, sizeof(tiny)));
  EXPECT_STREQ(tiny, "yyy");
}

}  // namespace
