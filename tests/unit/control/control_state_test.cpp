/*
 * Builds saved-state chunks in memory and checks both directions of their coding: what the encoder
 * puts at which offset, and what the decoder gives back or refuses. A chunk is a fixed block of
 * kControlStateSize bytes followed by the rows' blocks in row order. The tests take a snapshot,
 * turn it into a chunk with sizes that agree, change bytes where a case needs it, and then decode.
 * The sizes have to be filled in before encoding, because the decoder compares them with the
 * length it is given.
 */
#include "control/control_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/byte_layout.h"

namespace {

using control::ControlChunkVerdict;
using control::ControlSnapshot;
using control::DecodedControlChunk;
using control::kControlStateSize;
namespace off = control::state_offset;

// Copies four bytes out instead of casting the pointer, so alignment does not matter. The value is
// read in this machine's byte order, and at + 4 must not pass the end of b.
std::int32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
float floatAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A whole chunk: the fixed block of `state`, then the given row blocks.
std::vector<std::uint8_t> chunkOf(ControlSnapshot state,
                                  const std::vector<std::vector<std::uint8_t>>& blocks) {
  // The total starts with the fixed block and grows by each row's size. With blocks {{}, 1000
  // bytes}, row 0 gets 0, row 1 gets 1000, the later rows get 0, and the total is 50104 + 1000 =
  // 51104.
  std::int32_t total = static_cast<std::int32_t>(kControlStateSize);
  for (int r = 0; r < control::kRows; ++r) {
    // Overwrites whatever sizes the snapshot had. The snapshot is taken by value, so the caller's
    // copy keeps its own.
    state.rowBlockSize[r] =
        r < static_cast<int>(blocks.size()) ? static_cast<std::int32_t>(blocks[r].size()) : 0;
    total += state.rowBlockSize[r];
  }
  state.totalSize = total;
  std::vector<std::uint8_t> chunk(kControlStateSize);
  control::encodeControlState(state, chunk.data());
  // Blocks follow one another without padding, so a row's block is found by adding up the sizes of
  // the rows before it.
  for (const auto& b : blocks) chunk.insert(chunk.end(), b.begin(), b.end());
  return chunk;
}

// Sets fields at scattered indices, mostly away from index 0, so that a wrong offset or a wrong
// stride reads a zero or a neighbour's value instead of the expected one.
ControlSnapshot busySnapshot() {
  ControlSnapshot s = ControlSnapshot::initial();
  s.controlNumber = 3;
  s.links[1] = 5;
  s.rows[1].loaded = 1;
  s.rows[1].bypassed = 1;
  std::strcpy(s.rows[1].path, "C:\\fx\\gain.dll");
  s.rows[1].slotAssigned[2] = 1;
  s.rows[1].slotParam[2] = 7;
  s.rows[1].slotValue[2] = 0.25f;
  s.page = 2;
  s.rowOnControl[4] = 1;
  s.rowMidiSource[1] = 2;
  s.rowMidiChannel[1] = 16;
  s.slotMidiOn[10] = 1;
  s.slotLearn[11] = 1;
  s.slotMidiChannel[10] = 3;
  s.slotMidiCC[10] = 128;
  s.slotCurve[10] = 3;
  s.slotMin[10] = 0.2f;
  s.slotMax[10] = 0.6f;
  s.bypassMidiOn[7] = 1;
  s.bypassLearn[6] = 1;
  s.bypassMidiChannel[7] = 9;
  s.bypassMidiCC[7] = 64;
  s.parallelMode = 1;
  s.rowOwnProcess[5] = 1;
  // Says that row 1's block is the plug-in's own bytes and not a list of parameter values. The
  // byte-order test depends on this difference.
  s.rowHasChunk[1] = 1;
  return s;
}

TEST(ControlState, NewControlWritesTheFixedBlockAlone) {
  std::vector<std::uint8_t> chunk = chunkOf(ControlSnapshot::initial(), {});
  ASSERT_EQ(chunk.size(), 50104u);
  EXPECT_EQ(wordAt(chunk, 0), 1);
  EXPECT_EQ(wordAt(chunk, 4), 50104);
  EXPECT_EQ(wordAt(chunk, 8), 0x4c6d4374);  // 'LmCt'
  EXPECT_EQ(wordAt(chunk, 12), 0x10102);
  EXPECT_EQ(wordAt(chunk, off::kTotalSize), 50104);
  for (int k = 0; k < control::kSlots; ++k) {
    EXPECT_EQ(wordAt(chunk, off::kSlotCurve + 4 * k), 6);
    EXPECT_EQ(floatAt(chunk, off::kSlotMax + 4 * k), 1.0f);
    EXPECT_EQ(floatAt(chunk, off::kSlotMin + 4 * k), 0.0f);
  }
  // Walks the reserved range word by word. The assertion stops at the first word that is not zero,
  // so a wrong offset gives one message and not one per word.
  for (std::size_t at = off::kReserved; at < off::kRowHasChunk; at += 4)
    ASSERT_EQ(wordAt(chunk, at), 0) << at;
}

TEST(ControlState, FieldsLandAtTheirOffsets) {
  std::vector<std::uint8_t> block(1000, 0x5a);
  std::vector<std::uint8_t> chunk = chunkOf(busySnapshot(), {{}, block});
  ASSERT_EQ(chunk.size(), 51104u);
  // Row records lie one after another, so row 1 starts one record size after the table's start.
  const std::size_t row1 = off::kRowRecords + control::kRowRecordSize;
  // Elements are four bytes wide, so index i lies at 4 * i: kSlotMidiOn + 40 is slot 10,
  // kBypassMidiOn + 28 is row 7, and kLinks + 4 is links[1].
  const struct {
    std::size_t at;
    std::int32_t value;
  } words[] = {{off::kControlNumber, 3},
               {off::kTotalSize, 51104},
               {off::kLinks + 4, 5},
               {row1 + off::kLoaded, 1},
               {row1 + off::kBypassed, 1},
               {row1 + off::kSlotAssigned + 8, 1},
               {row1 + off::kSlotParam + 8, 7},
               {off::kPage, 2},
               {off::kRowOnControl + 16, 1},
               {off::kRowMidiSource + 4, 2},
               {off::kRowMidiChannel + 4, 16},
               {off::kRowOwnProcess + 20, 1},
               {off::kSlotMidiOn + 40, 1},
               {off::kSlotLearn + 44, 1},
               {off::kSlotMidiChannel + 40, 3},
               {off::kSlotMidiCC + 40, 128},
               {off::kSlotCurve + 40, 3},
               {off::kBypassMidiOn + 28, 1},
               {off::kBypassLearn + 24, 1},
               {off::kBypassMidiChannel + 28, 9},
               {off::kBypassMidiCC + 28, 64},
               {off::kParallelMode, 1},
               {off::kRowHasChunk + 4, 1},
               {off::kRowBlockSize + 4, 1000}};
  for (const auto& w : words) EXPECT_EQ(wordAt(chunk, w.at), w.value) << "offset " << w.at;
  EXPECT_EQ(floatAt(chunk, row1 + off::kSlotValue + 8), 0.25f);
  EXPECT_EQ(floatAt(chunk, off::kSlotMin + 40), 0.2f);
  EXPECT_EQ(floatAt(chunk, off::kSlotMax + 40), 0.6f);
  EXPECT_STREQ(reinterpret_cast<const char*>(chunk.data() + row1 + off::kPath), "C:\\fx\\gain.dll");
  // Row 0's block is empty, so row 1's first byte follows the fixed block directly.
  EXPECT_EQ(chunk[kControlStateSize], 0x5a);
}

TEST(ControlState, DecodingGivesBackWhatWasWritten) {
  std::vector<std::uint8_t> params(48);
  for (std::size_t i = 0; i < params.size(); ++i) params[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> own(1000, 0x11);
  std::vector<std::uint8_t> chunk = chunkOf(busySnapshot(), {params, own});
  DecodedControlChunk d;
  ASSERT_EQ(control::decodeControlChunk(chunk.data(), static_cast<std::int64_t>(chunk.size()), &d),
            ControlChunkVerdict::kAccepted);
  // Encoding the decoded state again and comparing the whole fixed block also covers fields that
  // no test names one by one.
  std::vector<std::uint8_t> again(kControlStateSize);
  control::encodeControlState(d.state, again.data());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), chunk.begin()));
  EXPECT_EQ(d.rowBlock[0], params);
  EXPECT_EQ(d.rowBlock[1], own);
  for (int r = 2; r < control::kRows; ++r) EXPECT_TRUE(d.rowBlock[r].empty());
}

TEST(ControlState, ChunkFromTheOtherByteOrderIsTurnedRound) {
  ControlSnapshot s = busySnapshot();
  s.rowHasChunk[0] = 0;  // row 0: parameter values; row 1: the plug-in's own bytes
  std::vector<std::uint8_t> params(8);
  const float values[2] = {0.5f, 0.75f};
  std::memcpy(params.data(), values, 8);
  std::vector<std::uint8_t> own = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::uint8_t> chunk = chunkOf(s, {params, own});
  // Each word of the fixed block is reversed, the path text included, so the decoder has to turn
  // the text back as well for the path below to match.
  framework::reverseWords(chunk.data(), kControlStateSize);
  // Just row 0's eight bytes of floats are reversed. Row 1's bytes stay as they are, because the
  // decoder must hand a plug-in's own bytes on without turning them.
  framework::reverseWords(chunk.data() + kControlStateSize, 8);
  DecodedControlChunk d;
  ASSERT_EQ(control::decodeControlChunk(chunk.data(), static_cast<std::int64_t>(chunk.size()), &d),
            ControlChunkVerdict::kAccepted);
  EXPECT_EQ(d.state.controlNumber, 3);
  EXPECT_EQ(d.state.slotMin[10], 0.2f);
  EXPECT_STREQ(d.state.rows[1].path, "C:\\fx\\gain.dll");
  EXPECT_EQ(d.rowBlock[0], params);
  EXPECT_EQ(d.rowBlock[1], own);
}

TEST(ControlState, DamagedChunksAreRefusedAndLeaveTheOutputAlone) {
  // The good chunk is 51104 bytes long with 1000 of them in row 1. Each case replaces one word: a
  // row size of 996, for example, makes the parts add up to 51100, which no longer matches the
  // total.
  const std::vector<std::uint8_t> good =
      chunkOf(busySnapshot(), {{}, std::vector<std::uint8_t>(1000, 7)});
  const struct {
    const char* what;
    std::size_t at;
    std::int32_t value;
    ControlChunkVerdict verdict;
  } cases[] = {
      {"byte order", 0, 2, ControlChunkVerdict::kBadFraming},
      {"fixed size", 4, 50108, ControlChunkVerdict::kBadFraming},
      {"magic", 8, 0x4c756d6f, ControlChunkVerdict::kBadFraming},
      {"version", 12, 0x10103, ControlChunkVerdict::kBadFraming},
      {"total", off::kTotalSize, 51108, ControlChunkVerdict::kBadTotal},
      {"row size", off::kRowBlockSize + 4, 996, ControlChunkVerdict::kBadTotal},
      {"negative row size", off::kRowBlockSize, -4, ControlChunkVerdict::kBadTotal},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    DecodedControlChunk d;
    // A marker value: if it is still 77 after the refusal, the decoder did not write the page of a
    // half-read state into the output.
    d.state.page = 77;
    EXPECT_EQ(control::decodeControlChunk(bad.data(), static_cast<std::int64_t>(bad.size()), &d),
              c.verdict)
        << c.what;
    EXPECT_EQ(d.state.page, 77) << c.what;
  }
  DecodedControlChunk d;
  EXPECT_EQ(control::decodeControlChunk(nullptr, 0, &d), ControlChunkVerdict::kNoData);
  EXPECT_EQ(control::decodeControlChunk(good.data(), 0, &d), ControlChunkVerdict::kNoData);
}

TEST(ControlState, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> good =
      chunkOf(busySnapshot(), {{}, std::vector<std::uint8_t>(1000, 7)});
  // Starts at 1 because length 0 has its own verdict, checked above. The last round lacks a single
  // byte of row 1's block.
  for (std::size_t n = 1; n < good.size(); ++n) {
    DecodedControlChunk d;
    ASSERT_NE(control::decodeControlChunk(good.data(), static_cast<std::int64_t>(n), &d),
              ControlChunkVerdict::kAccepted)
        << n;
  }
}

TEST(ControlState, UnterminatedPathIsCutInsideItsField) {
  std::vector<std::uint8_t> chunk = chunkOf(ControlSnapshot::initial(), {});
  // Fills the path field to its last byte with no terminating zero. The decoder has to give up the
  // last character for a terminator, or strlen would run on into what follows the field.
  std::memset(chunk.data() + off::kRowRecords + off::kPath, 'x', control::kRowPathSize);
  DecodedControlChunk d;
  ASSERT_EQ(control::decodeControlChunk(chunk.data(), static_cast<std::int64_t>(chunk.size()), &d),
            ControlChunkVerdict::kAccepted);
  EXPECT_EQ(std::strlen(d.state.rows[0].path), control::kRowPathSize - 1);
}

}  // namespace
