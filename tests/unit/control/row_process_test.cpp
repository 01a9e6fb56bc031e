// Rows whose plug-in runs in a process of its own: the option moves a loaded plug-in with its
// state and slots, is saved and restored, and a plug-in that crashes there leaves the Control
// playing and says so.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "hosting/remote_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::Block;

constexpr int kFrames = 128;

class RowProcess : public ::testing::Test {
 protected:
  void SetUp() override { control = std::make_unique<CPlugin>(-1, -1); }
  void set(CPlugin& c, int index, float value) { c.setParameter(index, value, 0, false); }
  // The Control's own track, one block of the test signal starting at frame `offset`.
  Block own(CPlugin& c, int offset) {
    Block in = ctltest::signalBlock(2, kFrames, offset);
    // Filled with a value the signal is not expected to hold, so samples that processAudio leaves
    // unwritten show up in the comparison.
    Block out(2, kFrames, -7.0f);
    c.processAudio(in.raw(), out.raw(), 2, 2, kFrames, kFormatFloat32, 0);
    return out;
  }
  std::unique_ptr<CPlugin> control;
};

TEST_F(RowProcess, LoadedRowMovedOutAndBackKeepsItsSoundStateAndSlots) {
  // Gets the same set-up and the same input but is never moved, so its output is what the moved
  // row must match.
  CPlugin reference(-1, -1);
  for (CPlugin* c : {control.get(), &reference}) {
    // Loading comes before the slots are set, because loading a row lets its slots go.
    ASSERT_EQ(c->loadRow(1, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
    set(*c, RowOnControl(1), 1.0f);
    set(*c, SlotTarget(SlotOf(1, 0)), 1.0f);  // slot 0 drives the gain
    set(*c, SlotParam(SlotOf(1, 0)), 0.3f);
  }
  int offset = 0;
  for (int step = 0; step < 3; ++step) {
    // Step 0 plays inside this process, step 1 in the row's own process and step 2 inside again.
    if (step > 0) set(*control, RowOwnProcess(1), step == 1 ? 1.0f : 0.0f);
    EXPECT_EQ(control->isRowOwnProcess(1), step == 1);
    ASSERT_TRUE(control->isRowLoaded(1));
    // The plug-in is asked for again at each step, because the move puts another object in the
    // row: a CRemoteHostedPlugin while it runs apart, another kind when it does not.
    EXPECT_EQ(control->rowPlugin(1)->GetParameter(0), 0.3f) << "step " << step;
    EXPECT_EQ(control->getParameter(SlotParam(SlotOf(1, 0)), false), 0.3f);
    // The offset runs on over the steps, so both Controls hear one unbroken signal of 12 blocks,
    // 1536 frames, with the moves falling between blocks.
    for (int b = 0; b < 4; ++b, offset += kFrames) {
      const Block got = own(*control, offset);
      const Block expected = own(reference, offset);
      // Compared without a tolerance, so even a block of delay added by the other process would
      // fail.
      ASSERT_EQ(got.data, expected.data) << "step " << step << " block " << b;
    }
  }
  // The slot still drives the plug-in wherever it runs.
  set(*control, RowOwnProcess(1), 1.0f);
  set(*control, SlotParam(SlotOf(1, 0)), 0.7f);
  EXPECT_EQ(control->rowPlugin(1)->GetParameter(0), 0.7f);
}

TEST_F(RowProcess, PluginChunkGoesWithTheMove) {
  ASSERT_EQ(control->loadRow(4, ctltest::fixturePath("fx_chunks").c_str(), false), kHostedOk);
  // Chosen before the first chunk is taken, so that both chunks are read with this program set.
  control->rowPlugin(4)->SetProgram(2);
  const std::vector<std::uint8_t> before = [&] {
    void* data = nullptr;
    const std::int32_t size = control->rowPlugin(4)->GetChunk(&data, true);
    // Copied at once: the chunk's memory belongs to the plug-in, and the move is about to replace
    // that plug-in.
    return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data),
                                     static_cast<std::uint8_t*>(data) + size);
  }();
  set(*control, RowOwnProcess(4), 1.0f);
  void* data = nullptr;
  const std::int32_t size = control->rowPlugin(4)->GetChunk(&data, true);
  // The sizes must agree before memcmp, which reads before.size() bytes from the new chunk.
  ASSERT_EQ(static_cast<std::size_t>(size), before.size());
  EXPECT_EQ(std::memcmp(data, before.data(), before.size()), 0);
}

TEST_F(RowProcess, OptionIsSavedInTheReservedAreaAndRestored) {
  ASSERT_EQ(control->loadRow(3, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  set(*control, RowOwnProcess(3), 1.0f);
  set(*control, RowOwnProcess(6), 1.0f);  // an empty row keeps the option too
  set(*control, RowOnControl(3), 1.0f);
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  // Guards the reads below, which go to fixed offsets in the chunk.
  ASSERT_GE(chunk.size(), kControlStateSize);
  for (int r = 0; r < kRows; ++r) {
    std::int32_t word = 0;
    // One 32-bit word for each row: row 3 is found 12 bytes into the area and row 6 at 24.
    std::memcpy(&word, chunk.data() + state_offset::kRowOwnProcess + 4 * r, 4);
    EXPECT_EQ(word, r == 3 || r == 6 ? 1 : 0) << "row " << r;
  }

  CPlugin fresh(-1, -1);
  ASSERT_EQ(fresh.setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  EXPECT_TRUE(fresh.isRowOwnProcess(3));
  EXPECT_TRUE(fresh.isRowOwnProcess(6));
  EXPECT_FALSE(fresh.isRowOwnProcess(0));
  ASSERT_TRUE(fresh.isRowLoaded(3));
  // The option alone could be restored without effect; the object's type shows that the row really
  // runs apart.
  EXPECT_NE(dynamic_cast<CRemoteHostedPlugin*>(fresh.rowPlugin(3)), nullptr);
  const Block out = own(fresh, 0);
  // fx_gain starts at 0.5, which is a gain of 1, so the block comes out as it went in.
  EXPECT_EQ(out.data, ctltest::signalBlock(2, kFrames, 0).data);

  // A chunk of an earlier version (zero there) brings every row back into the process.
  std::vector<std::uint8_t> earlier = chunk;
  std::memset(earlier.data() + state_offset::kRowOwnProcess, 0, 4 * kRows);
  // Goes into the Control whose row 3 is still running apart, so this also checks the way back.
  ASSERT_EQ(fresh.setChunk(earlier.data(), static_cast<int>(earlier.size()), false), 1);
  EXPECT_FALSE(fresh.isRowOwnProcess(3));
  ASSERT_TRUE(fresh.isRowLoaded(3));
  EXPECT_EQ(dynamic_cast<CRemoteHostedPlugin*>(fresh.rowPlugin(3)), nullptr);
}

TEST_F(RowProcess, CrashingPluginLeavesTheControlPlayingAndSaysWhichAndHow) {
  set(*control, RowOwnProcess(2), 1.0f);
  // The option is already on at this point, so the plug-in starts in its own process and its crash
  // cannot end the test.
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_crash").c_str(), false), kHostedOk);
  set(*control, RowOnControl(2), 1.0f);
  // Goes on past kFailBlock, so the output is compared before the plug-in stops and after it. In
  // either state the track must pass unchanged.
  for (int b = 0; b < fixtures::kFailBlock + 2; ++b) {
    const Block out = own(*control, b * kFrames);
    ASSERT_EQ(out.data, ctltest::signalBlock(2, kFrames, b * kFrames).data) << "block " << b;
  }
  int row = -1;
  char text[256] = {};
  bool told = false;
  // The end of the process may be noticed late, so this asks up to 500 times with 10 ms between,
  // about five seconds. IdleRemoteRows runs before each question, and the loop ends at the first
  // notice.
  for (int i = 0; i < 500 && !told; ++i) {
    CRemoteHostedPlugin::IdleRemoteRows();
    told = control->takeStoppedRow(&row, text, sizeof(text));
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(told);
  EXPECT_EQ(row, 2);
  EXPECT_STREQ(text, "fx_crash crashed.");
  EXPECT_FALSE(control->takeStoppedRow(&row, text, sizeof(text))) << "said once";

  // The row keeps its plug-in in the saved set-up; loading it again starts a new process.
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  // The records lie one after another, so row 2 starts two record sizes after the first.
  const std::size_t record = state_offset::kRowRecords + kRowRecordSize * 2;
  std::int32_t loaded = 0;
  std::memcpy(&loaded, chunk.data() + record + state_offset::kLoaded, 4);
  EXPECT_EQ(loaded, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(chunk.data() + record + state_offset::kPath),
               ctltest::fixturePath("fx_crash").c_str());
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_crash").c_str(), false), kHostedOk);
  EXPECT_EQ(own(*control, 0).data, ctltest::signalBlock(2, kFrames, 0).data);
}

#ifdef LUMO_TEST_BRIDGE
TEST_F(RowProcess, ThirtyTwoBitPluginLoadsIntoARowThroughTheThirtyTwoBitRowHost) {
  // The option was not set beforehand: loading this plug-in turns it on by itself.
  ASSERT_EQ(control->loadRow(0, ctltest::fixturePath("fx_gain32").c_str(), false), kHostedOk);
  EXPECT_TRUE(control->isRowOwnProcess(0)) << "the row runs apart, and shows it";
  set(*control, RowOnControl(0), 1.0f);
  EXPECT_EQ(own(*control, 0).data, ctltest::signalBlock(2, kFrames, 0).data);
  // It cannot come into this process: the row stays apart.
  set(*control, RowOwnProcess(0), 0.0f);
  // The request to turn the option off is not taken: it still reads as on and the plug-in stays
  // loaded.
  EXPECT_TRUE(control->isRowOwnProcess(0));
  EXPECT_TRUE(control->isRowLoaded(0));
}
#endif

}  // namespace
