// LumoControl as a host meets it: set-ups restored from chunks, slots and their automation, MIDI
// control, links, and the saved state. The row plug-ins are the real fixture libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control/engine_index.h"
#include "tests/integration/control/host_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using namespace control;
using namespace ctlhost;
namespace off = state_offset;

// Copies four bytes rather than casting, as an offset need not be aligned. A word that does not
// fit wholly inside the chunk reads as 0, so an expected 0 says something only when the chunk is
// known to be long enough.
std::int32_t wordAt(const Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Searches the whole record, not just its last entry, so a test that cares who caused a report
// clears the record first. Values match within 1e-6.
bool automated(hostkit::CPlugin& host, int index, float value) {
  for (const auto& a : host.record().automationSnapshot())
    if (a.index == index && std::fabs(a.value - value) < 1e-6f) return true;
  return false;
}

class ControlHost : public ::testing::Test {
 protected:
  void SetUp() override {
    c = loadControl();
    ASSERT_TRUE(c.host);
    ASSERT_NE(c.object, nullptr);
  }
  // fx_gain in row 0 with its Gain at `gain`.
  void gainInRowZero(float gain) {
    // The row is loaded through a chunk so that the gain arrives with it. The instance is looked
    // up after the restore because that is what creates it, and the record is cleared last so that
    // only the test's own actions are in it.
    ControlSnapshot s = ControlSnapshot::initial();
    hostFixture(s, 0, "fx_gain");
    ASSERT_EQ(c.restore(chunkOf(s, {floats({gain})})), 1);
    effect = fixtureInstance("fx_gain");
    ASSERT_NE(effect, nullptr);
    c.host->record().clear();
  }
  void midi(std::vector<vst::VstMidiEvent> events) {
    // Events go in ahead of the block they belong to. The 64 frames processed afterwards give the
    // Control the block in which it acts on them.
    c.host->processEvents(events);
    Audio in(2, 64), out(2, 64);
    c.host->process(in.ptrs(), out.ptrs(), 64);
  }
  // The high half of the status byte is the kind of message and the low half the channel from 0,
  // so 0xB3 is a controller message on MIDI channel 4. The casts keep the bit pattern where char
  // is signed.
  static vst::VstMidiEvent event(int status, int data1, int data2) {
    vst::VstMidiEvent e{};
    e.type = vst::kVstMidiType;
    e.byteSize = sizeof(vst::VstMidiEvent);
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
  }
  Control c;
  vst::AEffect* effect = nullptr;
};

// ---- the saved state

// Row 0 hosts a plug-in that rounds its parameters, with slots 0..3 on its parameters 0..3 and
// slots 4..7 free; row 2 is empty; row 5 names a plug-in that does not exist here.
void stepsSetUp(Control& c) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 0, "fx_params12_steps");
  for (int slot = 0; slot < 4; ++slot) {
    s.rows[0].slotAssigned[slot] = 1;
    s.rows[0].slotParam[slot] = slot;
  }
  // Marked as loaded with a path that leads nowhere, so the row keeps a plug-in's name and an
  // assigned slot without an instance behind them.
  s.rows[5].loaded = 1;
  std::strcpy(s.rows[5].path, "/nowhere/fx_not_here.so");
  s.rows[5].slotAssigned[1] = 1;
  ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
}

struct ComesBackCase {
  const char* what;
  int index;
  float saved;
  // Set between the save and the restore. It has to differ from the saved value, or a restore that
  // did nothing would pass.
  float other;
};

// A slot that followed nothing saved the same chunk whatever its value, and an assigned slot
// read its rounded parameter after a restore instead of the value saved.
TEST_F(ControlHost, EveryHostParameterReadsAfterARestoreWhatItReadWhenSaved) {
  stepsSetUp(c);
  const ComesBackCase cases[] = {
      {"bypass switch on", Bypass(0), 1.0f, 0.0f},
      {"bypass switch, a value between", Bypass(7), 0.7f, 0.2f},
      {"assigned slot of a rounding plug-in", SlotParam(SlotOf(0, 0)), 0.3f, 0.7f},
      {"assigned slot, another value", SlotParam(SlotOf(0, 3)), 0.123456f, 0.9f},
      {"free slot of a loaded row", SlotParam(SlotOf(0, 5)), 0.7f, 0.3f},
      {"slot of an empty row", SlotParam(SlotOf(2, 3)), 0.7f, 0.3f},
      {"slot of a row whose plug-in is missing", SlotParam(SlotOf(5, 1)), 0.55f, 0.05f},
  };
  for (const ComesBackCase& k : cases) {
    SCOPED_TRACE(k.what);
    c.set(k.index, k.saved);
    // The reading is kept instead of the value set, since the two may differ. What counts is that
    // the same reading returns exactly, hence EXPECT_EQ on floats.
    const float expected = c.get(k.index);
    const Bytes saved = c.chunk();
    c.set(k.index, k.other);
    ASSERT_EQ(c.restore(saved), 1);
    EXPECT_EQ(c.get(k.index), expected);
    // Saving again right after the restore must give the same bytes, which also covers state that
    // no parameter shows.
    EXPECT_EQ(c.chunk(), saved);
  }
  // The rounding plug-in kept the state its own block gave it.
  vst::AEffect* steps = fixtureInstance("fx_params12_steps");
  ASSERT_NE(steps, nullptr);
  // Slot 0 was saved at 0.3 and the fixture rounds to steps of 1/127: 0.3 * 127 = 38.1, so it
  // holds 38/127, about 0.2992. The slot reads 0.3 while its plug-in holds the rounded value.
  EXPECT_FLOAT_EQ(steps->getParameter(steps, 0), 38.0f / 127.0f);
}

TEST_F(ControlHost, RandomValuesSavedScrambledAndRestoredInAnyOrderAllComeBack) {
  stepsSetUp(c);
  // A fixed seed, so a failing sequence comes up again on the next run with the same standard
  // library.
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  std::vector<int> order(kHostParams);
  for (int i = 0; i < kHostParams; ++i) order[static_cast<std::size_t>(i)] = i;
  auto setAll = [&] {
    // The order is shuffled anew on each call, so a result that depended on which parameter was
    // set first would show up.
    std::shuffle(order.begin(), order.end(), random);
    for (int i : order) c.set(i, value(random));
  };
  std::vector<std::pair<Bytes, std::vector<float>>> saves;
  for (int round = 0; round < 6; ++round) {
    setAll();
    std::vector<float> reads(kHostParams);
    // Read only after every parameter is set, so the readings describe the same state as the chunk
    // taken on the next line.
    for (int i = 0; i < kHostParams; ++i) reads[static_cast<std::size_t>(i)] = c.get(i);
    saves.emplace_back(c.chunk(), reads);
  }
  // Twice as many rounds as saves, each picking one at random: restores go back, forward and to
  // the same save again, and each starts from freshly scrambled values.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    setAll();
    const auto& [chunk, reads] =
        saves[std::uniform_int_distribution<std::size_t>(0, saves.size() - 1)(random)];
    ASSERT_EQ(c.restore(chunk), 1);
    for (int i = 0; i < kHostParams; ++i)
      EXPECT_EQ(c.get(i), reads[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(c.chunk(), chunk);
  }
}

TEST_F(ControlHost, ChunkSizesFollowTheRowsPlugIns) {
  const Bytes empty = c.chunk();
  // The size with no plug-in loaded is that of the fixed block alone. The words at 4 and 20 both
  // hold it here.
  ASSERT_EQ(empty.size(), 50104u);
  EXPECT_EQ(wordAt(empty, 4), 50104);
  EXPECT_EQ(wordAt(empty, 20), 50104);

  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 2, "fx_chunks");
  ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
  const Bytes withChunk = c.chunk();
  // The fixed 50104 bytes plus the 1000 of the chunk fx_chunks gives. The word at 20 grows with
  // the total, and row 2's own entries hold the length 1000 and the flag 1 for a chunk.
  ASSERT_EQ(withChunk.size(), 51104u);
  EXPECT_EQ(wordAt(withChunk, 20), 51104);
  EXPECT_EQ(wordAt(withChunk, 50080), 1000);
  EXPECT_EQ(wordAt(withChunk, 50048), 1);
  EXPECT_EQ(wordAt(withChunk, 50104), static_cast<std::int32_t>(fixtures::kChunksId))
      << "the plug-in's bytes follow the fixed block directly";

  s = ControlSnapshot::initial();
  hostFixture(s, 6, "fx_params12");
  ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
  const Bytes values = c.chunk();
  // A plug-in without a chunk of its own is saved as its parameter values: twelve floats of 4
  // bytes make 48. The tables hold one 4-byte word a row, so row 6 is at 6 * 4 = 24, and its chunk
  // flag stays 0.
  ASSERT_EQ(values.size(), 50104u + 48u);
  EXPECT_EQ(wordAt(values, off::kRowBlockSize + 24), 48);
  EXPECT_EQ(wordAt(values, off::kRowHasChunk + 24), 0);
}

// A session: rows with their own state, slots, switches, MIDI settings, places and links.
Bytes buildSession(Control& c) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 0, "fx_gain");
  hostFixture(s, 2, "fx_chunks");
  hostFixture(s, 3, "fx_params12");
  s.rowOnControl[0] = 1;
  s.rowOnControl[2] = 1;
  s.rowMidiSource[3] = 2;
  s.page = 3;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
  // chunk.
  EXPECT_EQ(c.restore(chunkOf(s, {floats({0.3f}), {}, {}})), 1);
  c.host->setParameter(Bypass(3), 1.0f);
  c.set(SlotTarget(SlotOf(0, 0)), 1.0f);
  // Targets count from 1, with 0 for none, so 7 is the plug-in's parameter 6. The slot is assigned
  // before its value is set, since assigning makes it take over the hosted value and would replace
  // the 0.8.
  c.set(SlotTarget(SlotOf(3, 4)), 7.0f);
  c.host->setParameter(SlotParam(SlotOf(3, 4)), 0.8f);
  c.set(SlotMidiCC(SlotOf(0, 0)), 7.0f);
  c.set(SlotCurve(SlotOf(0, 0)), 2.0f);
  c.set(SlotMax(SlotOf(0, 0)), 0.7f);
  c.set(SlotMidiOn(SlotOf(0, 0)), 1.0f);
  c.set(BypassMidiCC(5), 64.0f);
  // Client numbers are shifted by one as well, because 0 means no link: 17 links the Client whose
  // number in the hub is 16.
  c.set(RowClient(4), 17.0f);
  c.set(ParallelMode, 1.0f);
  return c.chunk();
}

TEST(ControlSession, SavedRestoredInAFreshControlAndSavedAgainGivesTheSameBytes) {
  Bytes saved;
  {
    // The inner scope closes this Control before the next one loads. A Client number belongs to
    // one Control at a time, so while open it would still hold the link that the restore has to
    // make.
    Control first = loadControl();
    ASSERT_NE(first.object, nullptr);
    saved = buildSession(first);
  }
  ASSERT_GT(saved.size(), 50104u + 1000u);
  Control fresh = loadControl();
  ASSERT_NE(fresh.object, nullptr);
  ASSERT_EQ(fresh.restore(saved), 1);
  EXPECT_EQ(fresh.chunk(), saved);
  EXPECT_FLOAT_EQ(fresh.host->getParameter(SlotParam(SlotOf(3, 4))), 0.8f);
  EXPECT_EQ(fresh.host->getParameter(Bypass(3)), 1.0f);
  EXPECT_EQ(fresh.get(RowClient(4)), 17.0f);
  EXPECT_TRUE(clientLinked(16));
}

TEST_F(ControlHost, EveryTruncationIsRefusedAndChangesNothing) {
  Bytes saved;
  {
    Control first = loadControl();
    saved = buildSession(first);
  }
  // Moves the state away from a new Control's, so a refused chunk that reset anything would change
  // the bytes compared at the end.
  c.host->setParameter(Bypass(1), 1.0f);
  const Bytes before = c.chunk();
  for (std::size_t n = 0; n < saved.size(); ++n) {
    // Only the stated length shrinks while the buffer stays whole, so the refusal has to come from
    // comparing that length with what the chunk needs. It runs from 0 to one byte short.
    ASSERT_EQ(c.host->dispatch(vst::effSetChunk, 1, static_cast<vst::intptr>(n),
                               const_cast<std::uint8_t*>(saved.data())),
              0)
        << n;
  }
  EXPECT_EQ(c.host->dispatch(vst::effSetChunk, 1, 0, nullptr), 0);
  EXPECT_EQ(c.chunk(), before);
}

TEST_F(ControlHost, RowWhosePlugInFileIsMissingKeepsItsPathAndBlock) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 1, "ctl_missing_plugin");
  s.rows[1].slotAssigned[0] = 1;
  s.rowHasChunk[1] = 0;
  // The list goes by row: the empty first entry is row 0's and the three floats are row 1's. With
  // no plug-in to ask for its state, the Control must hand back the block it was given, byte for
  // byte.
  const Bytes chunk = chunkOf(s, {{}, floats({0.1f, 0.2f, 0.3f})});
  ASSERT_EQ(c.restore(chunk), 1);
  EXPECT_EQ(c.chunk(), chunk);
}

// ---- what the host does to the Control reaches every row

void setJournal(const char* path) {
#if defined(_WIN32)
  _putenv_s(fixtures::kJournalVariable, path ? path : "");
#else
  if (path) {
    setenv(fixtures::kJournalVariable, path, 1);
  } else {
    unsetenv(fixtures::kJournalVariable);
  }
#endif
}

// Counts lines equal to the whole text, with either kind of line end cut off. A file that cannot
// be opened counts as 0.
int journalCount(const std::string& path, const std::string& line) {
  int count = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char text[1024];
    while (std::fgets(text, sizeof text, f)) {
      std::string l(text);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l == line) ++count;
    }
    std::fclose(f);
  }
  return count;
}

TEST_F(ControlHost, SampleRateBlockSizeAndSwitchingReachEveryRow) {
  const std::string journal = hostkit::binDir() + "control_rows_journal.txt";
  // A journal left by an earlier run would add to the counts below, two of which are taken without
  // a baseline.
  std::remove(journal.c_str());
  setJournal(journal.c_str());
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 1, "fx_midirec");
  hostFixture(s, 5, "fx_midirec");
  ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
  // Loading may itself switch a row on or off, so these counts are baselines. After the sequence
  // each must have grown by 2, one for each of the two rows.
  const int suspends = journalCount(journal, "fx_midirec suspend");
  const int resumes = journalCount(journal, "fx_midirec resume");
  // The usual VST order: switched off, given the new rate and block size, then switched on again.
  c.host->dispatch(vst::effMainsChanged, 0, 0);
  c.host->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 96000.0f);
  c.host->dispatch(vst::effSetBlockSize, 0, 64);
  c.host->dispatch(vst::effMainsChanged, 0, 1);
  setJournal(nullptr);
  EXPECT_EQ(journalCount(journal, "fx_midirec suspend") - suspends, 2);
  EXPECT_EQ(journalCount(journal, "fx_midirec resume") - resumes, 2);
  EXPECT_EQ(journalCount(journal, "fx_midirec rate 96000"), 2);
  EXPECT_EQ(journalCount(journal, "fx_midirec block 64"), 2);
  std::remove(journal.c_str());
}

// Restoring a Control switched each freshly loaded plug-in off before it was ever switched on.
TEST_F(ControlHost, RowPluginsHearTheHostsOrderAndTerminatedChunksThroughRestores) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 3, "fx_strict_chunks");
  ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
  const Bytes saved = c.chunk();  // holds the plug-in's own chunk
  ASSERT_GT(saved.size(), kControlStateSize);
  ASSERT_EQ(c.restore(saved), 1);  // a fresh instance, given its chunk
  c.host->dispatch(vst::effMainsChanged, 0, 0);
  c.host->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  c.host->dispatch(vst::effSetBlockSize, 0, 128);
  c.host->dispatch(vst::effMainsChanged, 0, 1);
  // Called while the Control is switched on, so here it is up to the Control to keep the order its
  // rows expect around the change.
  c.object->setSampleRate(96000.0);  // a host that changes the rate while running
  c.object->setBlockSize(256);
  vst::AEffect* strict = fixtureInstance("fx_strict_chunks");
  ASSERT_NE(strict, nullptr);
  // One instance is left after two restores: the second must have closed the plug-in the first one
  // loaded.
  EXPECT_EQ(fixtureInstance("fx_strict_chunks", 1), nullptr);
  EXPECT_EQ(command(strict, fixtures::kCmdOrderFaults), 0);
  EXPECT_EQ(command(strict, fixtures::kCmdUnterminatedChunks), 0);
  EXPECT_EQ(c.chunk(), saved);
}

// ---- slots and their automation

TEST_F(ControlHost, AssigningASlotReportsTheHostedValueToTheHost) {
  gainInRowZero(0.15f);
  c.set(SlotTarget(0), 1.0f);
  EXPECT_FLOAT_EQ(c.host->getParameter(SlotParam(0)), 0.15f);
  EXPECT_TRUE(automated(*c.host, SlotParam(0), 0.15f));
}

// The host is told of the slot that follows, never of the slot it moved itself, inside its own
// setParameter call.
TEST_F(ControlHost, TwoSlotsOnOneParameterFollowEachOtherAndTheHostHearsOnlyTheOther) {
  gainInRowZero(0.5f);
  c.set(SlotTarget(0), 1.0f);
  c.set(SlotTarget(3), 1.0f);
  // Assigning the slots reports automation too. Without clearing, those reports would mix with the
  // ones caused by the move to 0.6.
  c.host->record().clear();
  c.host->setParameter(SlotParam(3), 0.6f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.6f);
  EXPECT_FLOAT_EQ(c.host->getParameter(SlotParam(0)), 0.6f);
  EXPECT_TRUE(automated(*c.host, SlotParam(0), 0.6f));
  EXPECT_FALSE(automated(*c.host, SlotParam(3), 0.6f));
}

TEST_F(ControlHost, ChangeInTheHostedEditorMovesTheSlotsAndTheHostRecordsIt) {
  gainInRowZero(0.5f);
  c.set(SlotTarget(1), 1.0f);
  c.set(SlotTarget(2), 1.0f);
  c.host->record().clear();
  // The fixture reports a move of its parameter 0 as its own editor would. The change therefore
  // starts in the plug-in and travels to both slots and from there to the host, the reverse of a
  // slot being moved.
  ASSERT_EQ(command(effect, fixtures::kCmdAutomate, 0, nullptr, 0.35f), 1);
  EXPECT_FLOAT_EQ(c.host->getParameter(SlotParam(1)), 0.35f);
  EXPECT_FLOAT_EQ(c.host->getParameter(SlotParam(2)), 0.35f);
  EXPECT_TRUE(automated(*c.host, SlotParam(1), 0.35f));
  EXPECT_TRUE(automated(*c.host, SlotParam(2), 0.35f));
}

// A host's generic panel read "0.70" for a slot that drives a gain of 1.4: the slot shows what
// its hosted parameter shows, with its label, as the editor does; its name stays its own.
TEST_F(ControlHost, SlotShowsItsHostedParametersDisplayAndLabelUnderItsOwnName) {
  gainInRowZero(0.7f);
  const int slot = SlotParam(SlotOf(0, 2));
  EXPECT_EQ(c.host->paramDisplay(slot), "-");
  EXPECT_EQ(c.host->paramLabel(slot), "");
  c.set(SlotTarget(SlotOf(0, 2)), 1.0f);
  // The fixture displays twice its parameter: 0.7 reads "1.400", and 0.25 below reads "0.500".
  EXPECT_EQ(c.host->paramDisplay(slot), "1.400");
  EXPECT_EQ(c.host->paramLabel(slot), "x");
  EXPECT_EQ(c.host->paramName(slot), "P01_S03");
  c.host->setParameter(slot, 0.25f);
  EXPECT_EQ(c.host->paramDisplay(slot), "0.500");
  char text[64];
  // Row 0, slot 2, asked of the Control directly. Both ways must give the same text.
  c.object->getParamDisplay(0, 2, text, sizeof(text));
  EXPECT_EQ(c.host->paramDisplay(slot), text);
}

// Some hosts ask for parameter texts off their user-interface thread, where the host turn
// re-read the rows, sized their delay lines and waited for them. It runs on that thread only.
TEST_F(ControlHost, TheHostTurnRunsOnlyOnTheUserInterfaceThread) {
  gainInRowZero(0.5f);
  c.set(RowOnControl(0), 1.0f);
  ASSERT_EQ(command(effect, fixtures::kCmdSetLatency, 300), 1);  // audioMasterIOChanged taken
  // Counted after the plug-in reported its latency, which is only noted so far: the host hears of
  // it in the next host turn.
  const int told = c.host->record().ioChanged.load();
  std::thread([&] {
    for (int i = 0; i < 72; ++i) c.host->paramDisplay(i);
    c.host->paramLabel(0);
    c.host->paramName(0);
  }).join();
  // The join above ends the other thread before anything is read. Its calls must have left the
  // noted latency pending, so the delay is still 0.
  EXPECT_EQ(c.host->effect()->initialDelay, 0);
  EXPECT_EQ(c.host->record().ioChanged.load(), told);
  // The same kind of call from the test's own thread does take the turn: the 300 frames appear and
  // the host is told exactly once.
  c.host->paramDisplay(0);
  EXPECT_EQ(c.host->effect()->initialDelay, 300);
  EXPECT_EQ(c.host->record().ioChanged.load(), told + 1);
}

// ---- MIDI control

TEST_F(ControlHost, ControllerSevenDrivesASlotOverItsRangeAndCurve) {
  gainInRowZero(0.5f);
  c.set(SlotTarget(0), 1.0f);
  c.set(SlotMidiCC(0), 7.0f);
  c.set(SlotMin(0), 0.2f);
  c.set(SlotMax(0), 0.6f);
  c.set(SlotMidiOn(0), 1.0f);
  const struct {
    int curvePosition;
    int value;
    float expected;
  } cases[] = {
      {6, 127, 0.6f}, {6, 0, 0.2f}, {3, 64, 0.2f + 0.4f * (64.0f / 127.0f) * (64.0f / 127.0f)}};
  for (const auto& k : cases) {
    c.set(SlotCurve(0), static_cast<float>(k.curvePosition));
    midi({event(0xB3, 7, k.value)});
    EXPECT_NEAR(c.host->getParameter(SlotParam(0)), k.expected, 1e-6) << k.value;
    EXPECT_NEAR(effect->getParameter(effect, 0), k.expected, 1e-6) << k.value;
    // The host is given the value after range and curve, the same one the slot reads, not the raw
    // controller value.
    EXPECT_TRUE(automated(*c.host, SlotParam(0), c.host->getParameter(SlotParam(0))));
  }
}

TEST_F(ControlHost, MappedBypassSwitchFollowsTheUpperHalfOfItsController) {
  c.set(BypassMidiCC(4), 64.0f);
  c.set(BypassMidiChannel(4), 1.0f);
  c.set(BypassMidiOn(4), 1.0f);
  const struct {
    int value;
    float on;
  } cases[] = {{127, 1.0f}, {63, 0.0f}, {64, 1.0f}, {0, 0.0f}};
  // The values alternate between on and off, with 63 and 64 on either side of the threshold.
  // Ending on 0 leaves the switch off, so the message on the other channel would show if it were
  // taken.
  for (const auto& k : cases) {
    midi({event(0xB0, 64, k.value)});
    EXPECT_EQ(c.host->getParameter(Bypass(4)), k.on) << k.value;
  }
  midi({event(0xB1, 64, 127)});  // MIDI channel 2: not this mapping's
  EXPECT_EQ(c.host->getParameter(Bypass(4)), 0.0f);
}

TEST_F(ControlHost, LearningTakesTheChannelAndControllerOfTheNextMessage) {
  c.set(SlotLearn(5), 1.0f);
  midi({event(0xE2, 0, 64)});  // pitch bend on MIDI channel 3
  const Bytes chunk = c.chunk();
  // Slot 5's word is at 5 * 4 = 20. Channels are stored from 1, so the status 0xE2 gives 3, and
  // pitch bend is stored as 128, just past the controllers 0 to 127.
  EXPECT_EQ(wordAt(chunk, off::kSlotMidiChannel + 20), 3);
  EXPECT_EQ(wordAt(chunk, off::kSlotMidiCC + 20), 128);
}

// ---- what the host is told of changes only the chunk remembers

TEST_F(ControlHost, LoadingLinkingAndLearningEachTellTheHostOnceThatTheProjectChanged) {
  // Changes wait until the host's next idle call, so the count is read after making one. The first
  // use also flushes whatever loading the Control left waiting.
  auto told = [&] {
    c.host->dispatch(vst::effEditIdle);  // the host's user-interface call
    return c.host->record().callCount(vst::audioMasterUpdateDisplay);
  };
  const int start = told();
  struct Step {
    const char* what;
    std::function<void()> change;
    // How many notices the next idle call must add. The steps build on each other: the learned
    // message needs learning switched on before it, and the row removed is the one the burst
    // loaded.
    int more;
  };
  const std::string gain = hostkit::libraryPath("fx_gain");
  const Step steps[] = {
      {"loading a row", [&] { c.object->loadRow(0, gain.c_str(), false); }, 1},
      {"nothing", [] {}, 0},
      {"a burst: a load, the own track and the page",
       [&] {
         c.object->loadRow(1, gain.c_str(), false);
         c.set(RowOnControl(1), 1.0f);
         c.set(Page, 1.0f);
       },
       1},
      {"a link", [&] { c.set(RowClient(0), 3.0f); }, 1},
      {"learning switched on", [&] { c.set(SlotLearn(2), 1.0f); }, 1},
      {"a mapping learned on the audio thread", [&] { midi({event(0xB1, 7, 64)}); }, 1},
      {"removing a row", [&] { c.object->unloadRow(1); }, 1},
      {"a restore, which leaves the project as saved", [&] { c.restore(c.chunk()); }, 0},
  };
  int expected = start;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Never told from the audio thread or before the host's next call.
    EXPECT_EQ(c.host->record().callCount(vst::audioMasterUpdateDisplay), expected);
    expected += step.more;
    EXPECT_EQ(told(), expected);
  }
  // One more idle call with nothing changed must add no notice.
  EXPECT_EQ(told(), expected);
}

// ---- links

TEST_F(ControlHost, LinkingThroughTheRowParameterSetsTheHubFlags) {
  // The parameter and the chunk hold 5 while the hub's tables count from 0, so Client 4 is the one
  // linked. Row 2's word in the links is at 2 * 4 = 8.
  c.set(RowClient(2), 5.0f);
  EXPECT_EQ(c.get(RowClient(2)), 5.0f);
  EXPECT_TRUE(clientLinked(4));
  EXPECT_EQ(clientOwner(4), wordAt(c.chunk(), off::kControlNumber));
  EXPECT_EQ(wordAt(c.chunk(), off::kLinks + 8), 5);
  c.set(RowClient(2), 0.0f);
  EXPECT_FALSE(clientLinked(4));
  // An owner of -1 means that no Control holds the number.
  EXPECT_EQ(clientOwner(4), -1);
  EXPECT_EQ(wordAt(c.chunk(), off::kLinks + 8), 0);
}

TEST_F(ControlHost, NumberLinkedByAnotherControlIsRefused) {
  Control other = loadControl();
  ASSERT_NE(other.object, nullptr);
  other.set(RowClient(1), 9.0f);
  const int owner = clientOwner(8);
  // The other Control already holds Client 8, so the row stays at 0, the owner does not change and
  // nothing enters this Control's saved links.
  c.set(RowClient(3), 9.0f);
  EXPECT_EQ(c.get(RowClient(3)), 0.0f);
  EXPECT_EQ(clientOwner(8), owner);
  EXPECT_EQ(wordAt(c.chunk(), off::kLinks + 12), 0);
  // The other Control's link reached this Control's table.
  EXPECT_EQ(wordAt(other.chunk(), off::kControlNumber), owner);
  other.host.reset();  // closing it lets the number go
  EXPECT_FALSE(clientLinked(8));
  c.set(RowClient(3), 9.0f);
  EXPECT_EQ(c.get(RowClient(3)), 9.0f);
  EXPECT_TRUE(clientLinked(8));
}

}  // namespace
