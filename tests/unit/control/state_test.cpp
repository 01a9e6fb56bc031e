// The Control's state chunk in-process: what getChunk writes, and setChunk bringing it back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "framework/byte_layout.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::CShowingControl;
using Bytes = std::vector<std::uint8_t>;
namespace off = state_offset;

// Reads in this machine's byte order and copies the bytes, so the offset needs no alignment. A
// word that would run past the end reads as 0, so a check that expects 0 should follow a check of
// the chunk's size.
std::int32_t wordAt(const Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

float floatAt(const Bytes& b, std::size_t at) {
  float v = 0.0f;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Row records follow each other without gaps, so rowAt(r) to rowAt(r + 1) spans exactly row r's
// record.
std::size_t rowAt(int r) {
  return off::kRowRecords + kRowRecordSize * static_cast<std::size_t>(r);
}

void set(CPlugin& c, int index, float value) {
  c.setParameter(index, value, 0, false);
}

// The size is separate from the vector's own, so a test can offer a shortened chunk without
// copying it. The result is 1 when the chunk was taken and 0 when it was refused.
int restore(CPlugin& c, const Bytes& chunk, std::size_t size) {
  return c.setChunk(chunk.data(), static_cast<int>(size), false);
}

// A Control with something in every part of its state.
void buildBusySetUp(CPlugin& c) {
  // A failed ASSERT leaves just this helper, not the test that called it, so callers still have to
  // check that the set-up was built.
  ASSERT_EQ(c.loadRow(0, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  ASSERT_EQ(c.loadRow(2, ctltest::fixturePath("fx_chunks").c_str(), false), kHostedOk);
  ASSERT_EQ(c.loadRow(5, ctltest::fixturePath("fx_params12").c_str(), false), kHostedOk);
  // These values go straight to the hosted plug-ins. The slot targets set below count parameters
  // from 1, so 12 means parameter 11, and two slots of row 5 share it.
  c.rowPlugin(0)->SetParameter(0, 0.3f);
  c.rowPlugin(2)->SetParameter(0, 0.8f);
  c.rowPlugin(5)->SetParameter(11, 0.125f);
  set(c, SlotTarget(SlotOf(0, 1)), 1.0f);
  set(c, SlotTarget(SlotOf(5, 7)), 12.0f);
  set(c, SlotTarget(SlotOf(5, 6)), 12.0f);
  set(c, Bypass(5), 1.0f);
  set(c, RowOnControl(0), 1.0f);
  set(c, RowOnControl(2), 1.0f);
  set(c, ParallelMode, 1.0f);
  set(c, Page, 1.0f);
  set(c, RowClient(1), 9.0f);
  set(c, RowClient(6), 100.0f);
  set(c, RowMidiSource(2), 2.0f);
  set(c, RowMidiChannel(2), 4.0f);
  set(c, SlotMidiCC(SlotOf(0, 1)), 7.0f);
  set(c, SlotMidiChannel(SlotOf(0, 1)), 2.0f);
  set(c, SlotCurve(SlotOf(0, 1)), 3.0f);
  set(c, SlotMax(SlotOf(0, 1)), 0.9f);
  set(c, SlotMin(SlotOf(0, 1)), 0.1f);
  set(c, SlotMidiOn(SlotOf(0, 1)), 1.0f);
  set(c, SlotLearn(40), 1.0f);
  set(c, BypassMidiOn(3), 1.0f);
  set(c, BypassMidiCC(3), 64.0f);
  set(c, BypassMidiChannel(3), 16.0f);
  // Has to come after the slot was given its target. The direct SetParameter above did not pass
  // through this report, which carries the same 0.3.
  c.rowPlugin(0)->ParameterAutomated(0, 0.3f);  // slotValue of the assigned slot
}

TEST(ControlChunk, ControlWithNothingLoadedWritesTheFixedBlockAlone) {
  CShowingControl c;
  const Bytes chunk = ctltest::chunkOf(c);
  ASSERT_EQ(chunk.size(), kControlStateSize);
  // The fixed size and the total size agree here because no row adds a block.
  EXPECT_EQ(wordAt(chunk, 4), 50104);
  EXPECT_EQ(wordAt(chunk, off::kTotalSize), 50104);
  EXPECT_EQ(wordAt(chunk, off::kControlNumber), c.getControlNumber());
  // Untouched slots are not all zero: the curve starts at 6 and the maximum at 1.0.
  for (int k = 0; k < kSlots; ++k) {
    EXPECT_EQ(wordAt(chunk, off::kSlotCurve + 4 * k), 6);
    EXPECT_EQ(floatAt(chunk, off::kSlotMax + 4 * k), 1.0f);
  }
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(wordAt(chunk, off::kRowBlockSize + 4 * r), 0);
}

TEST(ControlChunk, PlugInWithItsOwnChunkFollowsTheFixedBlock) {
  CShowingControl c;
  ASSERT_EQ(c.loadRow(2, ctltest::fixturePath("fx_chunks").c_str(), false), kHostedOk);
  const Bytes chunk = ctltest::chunkOf(c);
  // 50104 bytes of fixed block plus the plug-in's 1000.
  ASSERT_EQ(chunk.size(), 51104u);
  EXPECT_EQ(wordAt(chunk, off::kTotalSize), 51104);
  // These two offsets are written as numbers, so moving the words in the layout fails the test
  // even when the named constants move with them.
  EXPECT_EQ(wordAt(chunk, 50080), 1000);
  EXPECT_EQ(wordAt(chunk, 50048), 1);
  void* own = nullptr;
  ASSERT_EQ(c.rowPlugin(2)->GetChunk(&own, true), 1000);
  EXPECT_EQ(std::memcmp(chunk.data() + kControlStateSize, own, 1000), 0);
}

TEST(ControlChunk, PlugInWithoutAChunkContributesItsParameterValues) {
  CShowingControl c;
  ASSERT_EQ(c.loadRow(4, ctltest::fixturePath("fx_params12").c_str(), false), kHostedOk);
  const Bytes chunk = ctltest::chunkOf(c);
  // Twelve parameters of four bytes each give 48. The per-row words below are found at 4 * row,
  // which is 16 for row 4.
  ASSERT_EQ(chunk.size(), kControlStateSize + 48);
  EXPECT_EQ(wordAt(chunk, off::kRowBlockSize + 16), 48);
  EXPECT_EQ(wordAt(chunk, off::kRowHasChunk + 16), 0);
  // Parameter i starts at (i + 1) / 16, from 0.0625 to 0.75. Sixteenths are exact in a float, so
  // comparing for equality is sound.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(floatAt(chunk, kControlStateSize + 4 * i), static_cast<float>(i + 1) / 16.0f) << i;
}

TEST(ControlChunk, RestoredIntoAFreshControlItSavesTheSameBytes) {
  Bytes saved;
  {
    // The chunk carries the Control's number, so equal bytes need the second Control to end up
    // with the number of the first. The inner scope ends the first one before the second is made.
    CShowingControl first;
    buildBusySetUp(first);
    saved = ctltest::chunkOf(first);
  }
  // The blocks are 4 bytes for row 0, 1000 for row 2 and 48 for row 5, 51156 in all. Had row 0 or
  // row 2 failed to load, the helper would have returned early and the size would stop the test
  // here.
  ASSERT_GT(saved.size(), kControlStateSize + 1000);
  CShowingControl fresh;
  ASSERT_EQ(restore(fresh, saved, saved.size()), 1);
  EXPECT_EQ(ctltest::chunkOf(fresh), saved);
  // Restored through the engine's own paths: plug-ins with their state, slots, links.
  EXPECT_TRUE(fresh.isRowLoaded(0));
  // Each row is read through its plug-in first and through its slot afterwards, which shows that
  // the slot's assignment came back as well as the value.
  EXPECT_FLOAT_EQ(fresh.rowPlugin(0)->GetParameter(0), 0.3f);
  EXPECT_FLOAT_EQ(fresh.rowPlugin(5)->GetParameter(11), 0.125f);
  EXPECT_FLOAT_EQ(fresh.getParameter(SlotParam(SlotOf(0, 1)), false), 0.3f);
  EXPECT_FLOAT_EQ(fresh.getParameter(SlotParam(SlotOf(5, 7)), false), 0.125f);
  EXPECT_EQ(fresh.getParameter(Bypass(5), false), 1.0f);
  // A row's link holds the Client's number plus one, with 0 for no link: 9 stands for Client 8 and
  // 100 for Client 99.
  EXPECT_TRUE(ctltest::hub().clientLinked(8));
  EXPECT_EQ(ctltest::hub().clientOwner(99), fresh.getControlNumber());
  float shown = -1.0f;
  // Restoring also has to show the values, not just store them.
  EXPECT_GE(fresh.timesShown(RowClient(1), &shown), 1);
  EXPECT_EQ(shown, 9.0f);
  // Its MIDI mapping works again: controller 7 on channel 2 drives the slot over 0.1..0.9.
  const MidiEventRecord top{1, 0xB0, 7, 127, 0};
  // 127 is the highest controller value, so it lands on the slot's maximum of 0.9. Without the
  // restored range it would not stop there.
  fresh.handleMidiBlock(&top, 1);
  EXPECT_FLOAT_EQ(fresh.rowPlugin(0)->GetParameter(0), 0.9f);
}

TEST(ControlChunk, ChunkOfTheOtherByteOrderRestoresTheSameSetUp) {
  Bytes saved;
  {
    CShowingControl first;
    buildBusySetUp(first);
    saved = ctltest::chunkOf(first);
  }
  Bytes turned = saved;
  // The whole fixed block is turned word by word, the text of the paths included.
  framework::reverseWords(turned.data(), kControlStateSize);
  // Row 5's block is parameter values (words); row 2's is the plug-in's own and stays as it is.
  std::size_t at = kControlStateSize;
  for (int r = 0; r < kRows; ++r) {
    // Sizes and flags are read from the untouched copy, as those in the turned one are already
    // reversed. The offset moves on past each block, turned or not: row 0 starts at 50104, row 2
    // at 50108 and row 5 at 51108.
    const auto size = static_cast<std::size_t>(wordAt(saved, off::kRowBlockSize + 4 * r));
    if (size && !wordAt(saved, off::kRowHasChunk + 4 * r))
      framework::reverseWords(turned.data() + at, size);
    at += size;
  }
  CShowingControl fresh;
  ASSERT_EQ(restore(fresh, turned, turned.size()), 1);
  // Saving again gives this machine's order, whatever order the chunk came in.
  EXPECT_EQ(ctltest::chunkOf(fresh), saved);
}

TEST(ControlChunk, EveryTruncationIsRefusedAndChangesNothing) {
  Bytes saved;
  {
    CShowingControl first;
    buildBusySetUp(first);
    saved = ctltest::chunkOf(first);
  }
  CShowingControl other;
  // The Control gets a state of its own that differs from the saved one, so even a partly applied
  // chunk would be noticed.
  ASSERT_EQ(other.loadRow(3, ctltest::fixturePath("fx_delay").c_str(), false), kHostedOk);
  set(other, Page, 3.0f);
  set(other, SlotMin(3), 0.5f);
  const Bytes before = ctltest::chunkOf(other);
  // Drops what the set-up above showed, so anything recorded from here on comes from a refused
  // restore.
  other.shown.clear();
  // Runs through each length from 0 to one byte short, including cuts in the middle of a word and
  // inside a row's block. The full length is left out because it is valid.
  for (std::size_t n = 0; n < saved.size(); ++n) {
    ASSERT_EQ(restore(other, saved, n), 0) << n;
  }
  EXPECT_EQ(other.setChunk(nullptr, static_cast<int>(saved.size()), false), 0);
  EXPECT_EQ(other.setChunk(saved.data(), -1, false), 0);
  EXPECT_TRUE(other.shown.empty());
  EXPECT_EQ(ctltest::chunkOf(other), before);
  EXPECT_TRUE(other.isRowLoaded(3));
}

TEST(ControlChunk, DamagedFramingIsRefusedWhole) {
  CShowingControl first;
  ASSERT_EQ(first.loadRow(1, ctltest::fixturePath("fx_params12").c_str(), false), kHostedOk);
  const Bytes saved = ctltest::chunkOf(first);
  CShowingControl other;
  const Bytes before = ctltest::chunkOf(other);
  // Each case overwrites one word of a chunk of 50152 bytes: 50104 fixed and 48 for row 1. A total
  // of 50104 leaves those 48 bytes over, and a row size of 44 adds up to 50148. The byte order
  // word may be 1 in either order, which 7 is not.
  const struct {
    const char* what;
    std::size_t at;
    std::int32_t value;
  } cases[] = {{"magic", 8, 0x4c756d6f},
               {"version", 12, 0x20000},
               {"fixed size", 4, 50100},
               {"total", off::kTotalSize, 50104},
               {"row size", off::kRowBlockSize + 4, 44},
               {"byte order", 0, 7}};
  for (const auto& c : cases) {
    // A new copy for each case, so that one damaged word alone has to cause the refusal.
    Bytes bad = saved;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_EQ(restore(other, bad, bad.size()), 0) << c.what;
  }
  EXPECT_EQ(ctltest::chunkOf(other), before);
  EXPECT_FALSE(other.isRowLoaded(1));
}

TEST(ControlChunk, RowWhosePlugInIsMissingKeepsItsPathAndBlock) {
  // The snapshot is filled in by hand and encoded, since a row cannot be loaded from a plug-in
  // that does not exist.
  ControlSnapshot s = ControlSnapshot::initial();
  RowRecord& row = s.rows[3];
  row.loaded = 1;
  const std::string missing = ctltest::fixturePath("ctl_not_built_anywhere");
  std::strcpy(row.path, missing.c_str());
  row.bypassed = 1;
  row.slotAssigned[2] = 1;
  row.slotParam[2] = 5;
  row.slotValue[2] = 0.75f;
  s.rowHasChunk[3] = 1;
  s.rowBlockSize[3] = 12;
  // The total has to count the row's 12 bytes, 50116 in all, or the chunk would be refused for its
  // framing before the missing plug-in mattered.
  s.totalSize = static_cast<std::int32_t>(kControlStateSize) + 12;
  Bytes chunk(kControlStateSize);
  encodeControlState(s, chunk.data());
  for (int b = 1; b <= 12; ++b) chunk.push_back(static_cast<std::uint8_t>(b));

  CShowingControl c;
  // A missing plug-in does not make the restore fail: the chunk is taken and the row just stays
  // unloaded.
  ASSERT_EQ(restore(c, chunk, chunk.size()), 1);
  EXPECT_FALSE(c.isRowLoaded(3));
  const Bytes again = ctltest::chunkOf(c);
  ASSERT_EQ(again.size(), chunk.size());
  // Compares the row's whole record, so path, bypass and slot assignment must all survive,
  // although no plug-in is there to hold them.
  EXPECT_EQ(Bytes(again.begin() + rowAt(3), again.begin() + rowAt(4)),
            Bytes(chunk.begin() + rowAt(3), chunk.begin() + rowAt(4)));
  EXPECT_EQ(wordAt(again, off::kRowHasChunk + 12), 1);
  EXPECT_EQ(Bytes(again.begin() + kControlStateSize, again.end()),
            Bytes(chunk.begin() + kControlStateSize, chunk.end()));
  // A plug-in loaded into the row afterwards replaces what was kept.
  ASSERT_EQ(c.loadRow(3, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  const Bytes replaced = ctltest::chunkOf(c);
  // The 12 kept bytes gave way to the single four-byte parameter value of the new plug-in.
  EXPECT_EQ(wordAt(replaced, off::kRowBlockSize + 12), 4);
  // The slot offset counts from the start of the row's record, and + 8 is slot 2, the one assigned
  // in the snapshot.
  EXPECT_EQ(wordAt(replaced, rowAt(3) + off::kSlotAssigned + 8), 0);
}

TEST(ControlChunk, RestoreReplacesWhatTheControlHadBefore) {
  Bytes saved;
  {
    CShowingControl first;
    ASSERT_EQ(first.loadRow(1, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
    set(first, SlotMax(0), 0.9f);
    set(first, SlotMin(0), 0.8f);
    set(first, RowClient(1), 60.0f);
    saved = ctltest::chunkOf(first);
  }
  CShowingControl c;
  // Row 4 is empty in the saved state, so restoring has to unload it as well as load row 1.
  ASSERT_EQ(c.loadRow(4, ctltest::fixturePath("fx_delay").c_str(), false), kHostedOk);
  set(c, SlotMax(0), 0.5f);
  set(c, SlotMin(0), 0.4f);
  set(c, RowClient(0), 60.0f);  // the saved link lives in row 1
  set(c, RowClient(3), 61.0f);
  ASSERT_EQ(restore(c, saved, saved.size()), 1);
  // The saved minimum of 0.8 lies above the old maximum of 0.5. If the old range limited the new
  // one during the restore, the bytes would differ here.
  EXPECT_EQ(ctltest::chunkOf(c), saved);
  EXPECT_FALSE(c.isRowLoaded(4));
  EXPECT_EQ(c.getParameter(RowClient(1), false), 60.0f);
  EXPECT_EQ(c.getParameter(RowClient(0), false), 0.0f);
  // The old link value 61 of row 3 meant Client 60. The saved state does not link it, so it must
  // be free again, with -1 as its owner.
  EXPECT_FALSE(ctltest::hub().clientLinked(60));
  EXPECT_EQ(ctltest::hub().clientOwner(60), -1);
}

}  // namespace
