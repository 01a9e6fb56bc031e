// The Control engine in-process: the index space, links over the real hub, rows, the
// instance limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::CShowingControl;
namespace off = state_offset;

// Reads four bytes in the machine's own byte order; memcpy is used because the offset into the
// byte vector need not be aligned. An offset whose four bytes would run past the end gives 0
// instead of reading outside, so a check that expects 0 also passes on a chunk that is too short.
std::int32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Gives each test a fresh Control, destroyed together with the fixture. The hub outlives it, so
// tests that compare owners or counts read the hub first instead of assuming a starting value.
class EngineTest : public ::testing::Test {
 protected:
  // A Control created beyond the hub's limit is disabled. The fatal assertion here keeps the test
  // body from running on one, where the failures would say nothing about the setting under test.
  void SetUp() override {
    control = std::make_unique<CShowingControl>();
    ASSERT_FALSE(control->isDisabled());
  }
  void set(int index, float value) { control->setParameter(index, value, 0, false); }
  std::unique_ptr<CShowingControl> control;
};

// ---- stored settings

TEST_F(EngineTest, StoredSettingsLandInTheStateAndAreShownAsGiven) {
  // Each setting is an array of 4-byte words, so element n lies at its base plus 4 * n: row 3 at
  // +12, slot 63 at +252. The stored word can differ from the value shown: page 2.7 is shown as
  // 2.7 but stored as 2, and MIDI channel 17 is shown as 17 but stored as 0.
  const struct {
    const char* what;
    int index;
    float value;
    std::size_t offset;
    std::int32_t stored;
  } cases[] = {
      {"page", Page, 2.7f, off::kPage, 2},
      {"parallel", ParallelMode, 1.0f, off::kParallelMode, 1},
      {"on track", RowOnControl(3), 1.0f, off::kRowOnControl + 12, 1},
      {"MIDI source", RowMidiSource(7), 2.0f, off::kRowMidiSource + 28, 2},
      {"MIDI channel", RowMidiChannel(1), 16.0f, off::kRowMidiChannel + 4, 16},
      {"MIDI channel above 16", RowMidiChannel(2), 17.0f, off::kRowMidiChannel + 8, 0},
      {"slot MIDI on", SlotMidiOn(9), 1.0f, off::kSlotMidiOn + 36, 1},
      {"slot learn", SlotLearn(63), 1.0f, off::kSlotLearn + 252, 1},
      {"slot channel", SlotMidiChannel(4), 5.0f, off::kSlotMidiChannel + 16, 5},
      {"slot controller", SlotMidiCC(4), 129.0f, off::kSlotMidiCC + 16, 129},
      {"slot curve", SlotCurve(0), 3.0f, off::kSlotCurve, 3},
      {"bypass MIDI on", BypassMidiOn(6), 1.0f, off::kBypassMidiOn + 24, 1},
      {"bypass learn", BypassLearn(0), 1.0f, off::kBypassLearn, 1},
      {"bypass channel", BypassMidiChannel(5), 9.0f, off::kBypassMidiChannel + 20, 9},
      {"bypass controller", BypassMidiCC(5), 64.0f, off::kBypassMidiCC + 20, 64},
  };
  for (const auto& c : cases) {
    // Without this the entries of earlier cases, or those from construction, would count towards
    // the one showing expected below.
    control->shown.clear();
    set(c.index, c.value);
    // No case uses -1, so a value that was never filled in cannot pass for the one that was set.
    float shown = -1.0f;
    EXPECT_EQ(control->timesShown(c.index, &shown), 1) << c.what;
    EXPECT_EQ(shown, c.value) << c.what;
    EXPECT_EQ(wordAt(ctltest::chunkOf(*control), c.offset), c.stored) << c.what;
  }
}

TEST_F(EngineTest, EditorTagsNoticesAndUnknownIndicesChangeNothing) {
  // The whole chunk is compared at the end, so a stray write to any stored setting is caught, not
  // just one to a field the test thought of.
  const std::vector<std::uint8_t> before = ctltest::chunkOf(*control);
  for (int index : {73, 74, 75, 76, 77, 78, 120, 223, ClientAvailable(2, 5), RowPluginMenu(0),
                    RowEditor(3), RowCleared(1), RowRefresh, 1846, 1850, 1861, 1871, -1}) {
    control->shown.clear();
    set(index, 1.0f);
    EXPECT_TRUE(control->shown.empty()) << index;
    EXPECT_EQ(control->getParameter(index, false), 0.0f) << index;
  }
  EXPECT_EQ(ctltest::chunkOf(*control), before);
}

// The value passed in is ignored: setting 9 shows the Control's own number, converted to float.
TEST_F(EngineTest, ControlNumberShowsTheNumberWhateverTheValue) {
  set(ControlNumber, 9.0f);
  float shown = -1.0f;
  EXPECT_EQ(control->timesShown(ControlNumber, &shown), 1);
  EXPECT_EQ(shown, static_cast<float>(control->getControlNumber()));
}

TEST_F(EngineTest, KnobsPageAsksForTheSmallWindow) {
  // Page 3 after page 2 checks that the hint follows the current page and goes back to 868 by 596
  // once the small page is left.
  const struct {
    float page;
    int width, height;
  } cases[] = {{0, 868, 596}, {1, 868, 596}, {2, 409, 340}, {3, 868, 596}};
  for (const auto& c : cases) {
    set(Page, c.page);
    int w = 0, h = 0;
    control->getWindowSizeHint(&w, &h);
    EXPECT_EQ(w, c.width) << c.page;
    EXPECT_EQ(h, c.height) << c.page;
  }
}

TEST_F(EngineTest, RefreshAllShowsEverySettingWithThePageLast) {
  ASSERT_EQ(control->loadRow(1, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  // Set on the hosted plug-in itself, not through the slot, so the 0.3 expected later has to come
  // from the plug-in. Slot targets count from one: target 1 of the slot is hosted parameter 0.
  control->rowPlugin(1)->SetParameter(0, 0.3f);
  set(SlotTarget(SlotOf(1, 2)), 1.0f);
  set(SlotMin(5), 0.25f);
  set(RowMidiSource(4), 1.0f);
  // The settings made above were shown as they were set; clearing here leaves just what the
  // refresh shows.
  control->shown.clear();
  set(RefreshAll, 0.0f);
  float value = -1.0f;
  EXPECT_EQ(control->timesShown(SlotTarget(SlotOf(1, 2)), &value), 1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(control->timesShown(SlotParam(SlotOf(1, 2)), &value), 1);
  EXPECT_FLOAT_EQ(value, 0.3f);
  EXPECT_EQ(control->timesShown(SlotTarget(0)), 0) << "unassigned slots show no target";
  EXPECT_EQ(control->timesShown(SlotMin(5), &value), 1);
  EXPECT_EQ(value, 0.25f);
  EXPECT_EQ(control->timesShown(RowMidiSource(4), &value), 1);
  EXPECT_EQ(value, 1.0f);
  // A sample of slots stands in for the whole range; each of their settings must be shown exactly
  // once, including those still at their defaults.
  for (int k : {0, 33, 63}) {
    for (int index : {SlotMidiOn(k), SlotLearn(k), SlotMidiChannel(k), SlotMidiCC(k), SlotCurve(k),
                      SlotMin(k), SlotMax(k)})
      EXPECT_EQ(control->timesShown(index), 1) << index;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int index : {RowReceivesMidi(r), RowMidiChannel(r), RowOnControl(r), BypassMidiOn(r),
                      BypassLearn(r), BypassMidiChannel(r), BypassMidiCC(r)})
      EXPECT_EQ(control->timesShown(index), 1) << index;
    EXPECT_EQ(control->timesShown(ClientAvailable(r, 1)), 1);
  }
  // back() on an empty vector is undefined, hence the fatal check first. The last entry must be
  // Page, so a refresh that shows anything after it fails here.
  ASSERT_FALSE(control->shown.empty());
  EXPECT_EQ(control->shown.back().index, Page);
}

// ---- links over the hub

TEST_F(EngineTest, LinkingTellsTheHubAndShowsTheLinkInEveryRow) {
  // Client numbers count from one in the parameter and from zero in the hub: RowClient set to 5 is
  // the hub's client 4. The link tests below use the same shift.
  CHubBinding& hub = ctltest::hub();
  set(RowClient(2), 5.0f);
  EXPECT_EQ(control->getParameter(RowClient(2), false), 5.0f);
  EXPECT_TRUE(hub.clientLinked(4));
  EXPECT_EQ(hub.clientOwner(4), control->getControlNumber());
  float value = -1.0f;
  EXPECT_GE(control->timesShown(RowClient(2), &value), 1);
  EXPECT_EQ(value, 5.0f);
  for (int r = 0; r < kRows; ++r) {
    // Once row 2 links number 5, that number is available (1) in row 2 and taken (0) in the
    // others, while the unlinked number 6 stays available in all of them.
    ASSERT_GE(control->timesShown(ClientAvailable(r, 5), &value), 1);
    EXPECT_EQ(value, r == 2 ? 1.0f : 0.0f) << "row " << r;
    control->timesShown(ClientAvailable(r, 6), &value);
    EXPECT_EQ(value, 1.0f);
  }
  // The links are 4-byte words per row, so row 2 is at +8. The word holds the one-based number 5,
  // not the hub's index 4.
  EXPECT_EQ(wordAt(ctltest::chunkOf(*control), off::kLinks + 8), 5);
}

// Setting 0 means no Client. The hub must drop both the linked flag and the owner, which goes back
// to -1.
TEST_F(EngineTest, UnlinkingClearsLinkedAndOwner) {
  CHubBinding& hub = ctltest::hub();
  set(RowClient(0), 12.0f);
  ASSERT_TRUE(hub.clientLinked(11));
  set(RowClient(0), 0.0f);
  EXPECT_FALSE(hub.clientLinked(11));
  EXPECT_EQ(hub.clientOwner(11), -1);
  EXPECT_EQ(control->getParameter(RowClient(0), false), 0.0f);
}

// Number 20 is hub client 19 and number 21 is hub client 20. Setting the second number without a 0
// in between must still free the first, or it would stay taken with no row using it.
TEST_F(EngineTest, MovingARowToAnotherClientReleasesTheFirst) {
  CHubBinding& hub = ctltest::hub();
  set(RowClient(3), 20.0f);
  set(RowClient(3), 21.0f);
  EXPECT_FALSE(hub.clientLinked(19));
  EXPECT_EQ(hub.clientOwner(19), -1);
  EXPECT_TRUE(hub.clientLinked(20));
  EXPECT_EQ(control->getParameter(RowClient(3), false), 21.0f);
}

TEST_F(EngineTest, NumberLinkedElsewhereIsRefusedSilently) {
  CHubBinding& hub = ctltest::hub();
  // This second Control takes number 5 first, so the request from the fixture's Control further
  // down meets a number that already has an owner.
  CShowingControl other;
  ASSERT_FALSE(other.isDisabled());
  other.setParameter(RowClient(1), 5.0f, 0, false);
  ASSERT_TRUE(hub.clientLinked(4));
  const int owner = hub.clientOwner(4);
  // The other Control's table reached this one: number 5 is shown taken in every row.
  float value = -1.0f;
  // The count is not checked because the value covers it: if no notice had arrived, value would
  // still be -1 and the next check would fail.
  control->timesShown(ClientAvailable(3, 5), &value);
  EXPECT_EQ(value, 0.0f);

  control->shown.clear();
  set(RowClient(3), 5.0f);
  EXPECT_TRUE(control->shown.empty());
  EXPECT_EQ(control->getParameter(RowClient(3), false), 0.0f);
  EXPECT_EQ(hub.clientOwner(4), owner);
  EXPECT_TRUE(hub.clientLinked(4));
  // The same number again in the row that holds it is refused the same way.
  other.shown.clear();
  other.setParameter(RowClient(1), 5.0f, 0, false);
  EXPECT_TRUE(other.shown.empty());
}

TEST_F(EngineTest, ClientThatStaysBusyLeavesTheLinkUnmade) {
  CHubBinding& hub = ctltest::hub();
  set(RowClient(4), 30.0f);
  // Shortens the wait for a busy Client, so the refused request below returns after a bounded
  // time.
  control->setLinkWaitMs(100);
  // Read beforehand and compared afterwards, so the test proves the refused request left the owner
  // alone, whatever it was.
  const int owner = hub.clientOwner(6);
  hub.setClientBusy(6, true);
  control->shown.clear();
  // Taken while the row still links number 30, so the comparison after the refusal also proves
  // that the stored link did not move to 7.
  const std::vector<std::uint8_t> before = ctltest::chunkOf(*control);
  set(RowClient(4), 7.0f);
  hub.setClientBusy(6, false);
  EXPECT_TRUE(control->shown.empty());
  EXPECT_EQ(control->getParameter(RowClient(4), false), 30.0f) << "the old link stays";
  EXPECT_TRUE(hub.clientLinked(29));
  EXPECT_FALSE(hub.clientLinked(6));
  EXPECT_EQ(hub.clientOwner(6), owner);
  EXPECT_EQ(ctltest::chunkOf(*control), before);
  // Once the Client is free the same request goes through.
  set(RowClient(4), 7.0f);
  EXPECT_TRUE(hub.clientLinked(6));
  EXPECT_FALSE(hub.clientLinked(29));
}

TEST_F(EngineTest, ValuesOutsideTheClientNumbersAreRefused) {
  // The two huge values do not fit an int and NaN has no integer value, so converting any of them
  // unchecked would be undefined behaviour. 129 is just above the highest number accepted, 128,
  // which is set afterwards.
  for (float v : {129.0f, -2.0f, 1e30f, -1e30f, std::nanf("")}) {
    control->shown.clear();
    set(RowClient(0), v);
    EXPECT_TRUE(control->shown.empty()) << v;
    EXPECT_EQ(control->getParameter(RowClient(0), false), 0.0f) << v;
  }
  set(RowClient(0), 128.0f);
  EXPECT_EQ(control->getParameter(RowClient(0), false), 128.0f);
  set(RowClient(0), 0.0f);
}

TEST_F(EngineTest, DestructionUnlinksEveryRowAndLeavesTheHub) {
  CHubBinding& hub = ctltest::hub();
  // Counted relative to this, since the fixture's own Control is on the hub too.
  const int controls = hub.controlCount();
  {
    CShowingControl other;
    other.setParameter(RowClient(0), 40.0f, 0, false);
    other.setParameter(RowClient(7), 41.0f, 0, false);
    EXPECT_EQ(hub.controlCount(), controls + 1);
  }
  EXPECT_EQ(hub.controlCount(), controls);
  for (int n : {39, 40}) {
    EXPECT_FALSE(hub.clientLinked(n));
    EXPECT_EQ(hub.clientOwner(n), -1);
  }
}

// A Client still in its call when the unlink's bounded wait runs out would run rows that the
// destructor frees: destruction waits until it has left.
TEST_F(EngineTest, DestructionWaitsForAClientStillInsideItsCall) {
  CHubBinding& hub = ctltest::hub();
  auto other = std::make_unique<CShowingControl>();
  other->setLinkWaitMs(20);
  other->setParameter(RowClient(0), 43.0f, 0, false);
  hub.setClientBusy(42, true);
  // Written by the destroying thread and read by the test's thread, hence atomic. It turns true
  // only after reset() has returned, that is, after the destructor has finished.
  std::atomic<bool> destroyed{false};
  // The destructor blocks while the Client is busy, so it runs on its own thread and leaves this
  // one free to look at the flag and then release the Client.
  std::thread ui([&] {
    other.reset();
    destroyed = true;
  });
  // Well past the bounded wait, the destructor is still waiting for the Client.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Must not be a fatal assertion: returning here would leave the Client busy and destroy a thread
  // that has not been joined, which ends the process.
  EXPECT_FALSE(destroyed);
  // Has to come before the join, since the thread cannot finish while the Client counts as busy
  // and join() would never return.
  hub.setClientBusy(42, false);
  ui.join();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(hub.clientLinked(42));
}

// Uses no fixture, so the loop itself fills the hub up to kMaxControls, counting any Control
// already there. The extra one must then answer calls harmlessly: no chunk out or in, no page
// change, no link, and audio passed through unchanged.
TEST(EngineLimits, SeventeenthControlIsDisabled) {
  std::vector<std::unique_ptr<CShowingControl>> controls;
  while (ctltest::hub().controlCount() < kMaxControls) {
    controls.push_back(std::make_unique<CShowingControl>());
    ASSERT_FALSE(controls.back()->isDisabled());
  }
  CShowingControl extra;
  EXPECT_TRUE(extra.isDisabled());
  // Starts as a non-null pointer so that the check below proves getChunk sets it to null.
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(extra.getChunk(&data, false), 0);
  EXPECT_EQ(data, nullptr);
  // A valid chunk from a working Control, so that the 0 from setChunk is down to the disabled
  // Control and not to bad data.
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*controls[0]);
  EXPECT_EQ(extra.setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 0);
  extra.setParameter(Page, 2.0f, 0, false);
  int w = 0, h = 0;
  extra.getWindowSizeHint(&w, &h);
  // Page 2 would ask for 409 by 340 on a working Control; the full size shows that the page
  // setting was ignored.
  EXPECT_EQ(w, 868);
  EXPECT_EQ(h, 596);
  // A disabled Control has no number to link with.
  extra.setParameter(RowClient(0), 50.0f, 0, false);
  EXPECT_EQ(extra.getParameter(RowClient(0), false), 0.0f);
  EXPECT_FALSE(ctltest::hub().clientLinked(49));
  ctltest::Block in = ctltest::signalBlock(2, 64);
  ctltest::Block out(2, 64);
  extra.processAudio(in.raw(), out.raw(), 2, 2, 64, kFormatFloat32, 0);
  EXPECT_EQ(out.data, in.data);
}

// ---- rows

TEST_F(EngineTest, LoadingNamesTheRowAndReportsWhetherItTakesMidi) {
  const struct {
    const char* fixture;
    float receivesMidi;
  } cases[] = {{"fx_gain", 0.0f}, {"fx_midirec", 1.0f}};
  // Both fixtures go into row 5, so the second load also replaces a plug-in that is already there,
  // and its name, MIDI answer and path must take over from the first.
  for (const auto& c : cases) {
    control->shown.clear();
    ASSERT_EQ(control->loadRow(5, ctltest::fixturePath(c.fixture).c_str(), false), kHostedOk);
    EXPECT_TRUE(control->isRowLoaded(5));
    char name[CPlugin::kRowNameSize];
    control->getRowName(5, name);
    EXPECT_STREQ(name, c.fixture);
    EXPECT_EQ(control->rowPlugin(5)->GetName(), c.fixture);
    float value = -1.0f;
    EXPECT_EQ(control->timesShown(RowReceivesMidi(5), &value), 1);
    EXPECT_EQ(value, c.receivesMidi);
    const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
    // Row records have a fixed size, so row 5 starts five records in and the field offsets count
    // from there.
    const std::size_t row5 = off::kRowRecords + 5 * kRowRecordSize;
    EXPECT_EQ(wordAt(chunk, row5 + off::kLoaded), 1);
    // The path is stored with a terminating zero, which is where the string built from the pointer
    // ends.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + row5 + off::kPath)),
              ctltest::fixturePath(c.fixture));
  }
}

// A failed load on an occupied row does not bring the old plug-in back: the loaded word becomes 0
// and the stored path empty, while the name stays fx_gain. A file that cannot be opened gives a
// different code from a library without an entry point.
TEST_F(EngineTest, FailedLoadEmptiesTheRowAndKeepsItsName) {
  ASSERT_EQ(control->loadRow(0, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  EXPECT_EQ(control->loadRow(0, ctltest::fixturePath("fx_noentry").c_str(), false),
            kHostedNoEntryPoint);
  EXPECT_FALSE(control->isRowLoaded(0));
  char name[CPlugin::kRowNameSize];
  control->getRowName(0, name);
  EXPECT_STREQ(name, "fx_gain");
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  EXPECT_EQ(wordAt(chunk, off::kRowRecords + off::kLoaded), 0);
  EXPECT_EQ(chunk[off::kRowRecords + off::kPath], 0);
  EXPECT_EQ(control->loadRow(0, "/no/such/plugin.so", false), kHostedLibraryFailed);
}

// What a Client's window shows of the row that links it comes through the published table.
TEST_F(EngineTest, PublishedTableNamesTheLoadedPluginOfARow) {
  const LumoInstanceTable& table = control->registry().table();
  ASSERT_NE(table.rowPluginName, nullptr);
  // Joins the answer and the buffer into one string. The buffer starts as "untouched", which tells
  // a refused call that wrote nothing (0:untouched) from an empty row that wrote an empty name
  // (1:).
  auto name = [&](int row, int size = 64) {
    char text[64] = "untouched";
    const int answer = table.rowPluginName(table.instance, row, text, size);
    return std::to_string(answer) + ":" + text;
  };
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  EXPECT_EQ(name(2), "1:fx_gain");
  // The size includes the terminating zero, so 4 leaves room for three characters, "fx_".
  EXPECT_EQ(name(2, 4), "1:fx_");
  EXPECT_EQ(name(3), "1:");
  EXPECT_EQ(name(8), "0:untouched");
  EXPECT_EQ(name(-1), "0:untouched");
  EXPECT_EQ(name(2, 0), "0:untouched");
  // A row whose load failed keeps its name for the editor but hosts nothing.
  EXPECT_NE(control->loadRow(2, ctltest::fixturePath("fx_noentry").c_str(), false), kHostedOk);
  EXPECT_EQ(name(2), "1:");
}

// Valid rows are 0 to 7. Calls with a result report a bad index, null or false, and those that
// fill a buffer leave it as it was.
TEST_F(EngineTest, RowOperationsRefuseRowsBeyondTheEighth) {
  EXPECT_EQ(control->loadRow(8, ctltest::fixturePath("fx_gain").c_str(), false), kHostedBadIndex);
  EXPECT_EQ(control->loadRow(-1, ctltest::fixturePath("fx_gain").c_str(), false), kHostedBadIndex);
  EXPECT_EQ(control->openRowEditor(8, false), kHostedBadIndex);
  EXPECT_FALSE(control->isRowLoaded(8));
  EXPECT_EQ(control->getParamNames(8), nullptr);
  EXPECT_EQ(control->getProgramNames(-1), nullptr);
  EXPECT_EQ(control->rowPlugin(8), nullptr);
  char text[64] = "untouched";
  control->getRowName(8, text, sizeof text);
  control->getErrorText(8, 1, text);
  EXPECT_STREQ(text, "untouched");
  // These two return nothing to check; the test is that they come back without harm for a row that
  // does not exist.
  control->unloadRow(8);
  control->closeRowEditor(8);
}

// Unlike a failed load, which empties the stored path, unloading keeps it along with the bypass
// state. What goes is the loaded word, the slot assignments and the MIDI answer.
TEST_F(EngineTest, UnloadingClearsTheSlotsAndKeepsPathAndBypass) {
  const std::string path = ctltest::fixturePath("fx_gain");
  ASSERT_EQ(control->loadRow(3, path.c_str(), false), kHostedOk);
  set(Bypass(3), 1.0f);
  set(SlotTarget(SlotOf(3, 1)), 1.0f);
  control->shown.clear();
  control->unloadRow(3);
  EXPECT_FALSE(control->isRowLoaded(3));
  float value = -1.0f;
  EXPECT_EQ(control->timesShown(RowCleared(3), &value), 1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(control->timesShown(RowReceivesMidi(3), &value), 1);
  EXPECT_EQ(value, 0.0f);
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  const std::size_t row3 = off::kRowRecords + 3 * kRowRecordSize;
  EXPECT_EQ(wordAt(chunk, row3 + off::kLoaded), 0);
  EXPECT_EQ(wordAt(chunk, row3 + off::kBypassed), 1);
  // Slot 1 of the row is the second 4-byte word, hence +4; it was assigned above and must be 0
  // again.
  EXPECT_EQ(wordAt(chunk, row3 + off::kSlotAssigned + 4), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + row3 + off::kPath)), path);
  EXPECT_EQ(control->getParameter(Bypass(3), false), 1.0f);
  char text[16];
  control->getParamDisplay(3, 1, text, sizeof text);
  EXPECT_STREQ(text, "-");
}

// Programs count from zero here, unlike slot targets and Client numbers: setting 2 selects the
// hosted program 2, and name[1] is "Chunk B".
TEST_F(EngineTest, RowProgramSelectsTheHostedProgramAndIsAlwaysShown) {
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_chunks").c_str(), false), kHostedOk);
  set(RowProgram(2), 2.0f);
  vst::AEffect* effect = control->rowPlugin(2)->GetEffect();
  // Asks the hosted effect directly, so the check does not rest on what the Control believes it
  // selected.
  EXPECT_EQ(effect->dispatcher(effect, vst::effGetProgram, 0, 0, nullptr, 0.0f), 2);
  const HostedProgramNameList* names = control->getProgramNames(2);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->count, static_cast<std::uint32_t>(fixtures::kChunkPrograms));
  EXPECT_STREQ(names->name[1], "Chunk B");
  control->shown.clear();
  set(RowProgram(6), 1.0f);  // an empty row: nothing to select, still shown
  EXPECT_EQ(control->timesShown(RowProgram(6)), 1);
  const HostedParamNameList* params = control->getParamNames(2);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->count, static_cast<std::uint32_t>(fixtures::kChunkParams));
}

TEST_F(EngineTest, HostedEditorStateIsShown) {
  control->editorStateChanged(4, 1);
  control->editorStateChanged(4, 0);
  // Fatal because back() below needs at least one entry. Opening and closing are shown separately,
  // with the close (0) last; row 8 does not exist and shows nothing.
  ASSERT_EQ(control->timesShown(RowEditor(4)), 2);
  EXPECT_EQ(control->shown.back().value, 0.0f);
  control->shown.clear();
  control->editorStateChanged(8, 1);
  EXPECT_TRUE(control->shown.empty());
}

}  // namespace
