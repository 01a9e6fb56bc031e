// The MIDI queue: events from the host's processEvents reach processing in the block they fall
// into, carried across blocks, in time order (stable), and within fixed capacities.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "framework/midi_sort.h"
#include "framework/plugin_vst.h"
#include "support.h"

namespace {

// Each event carries its arrival number in its data bytes (14 bits).
MidiEventRecord event(int number, int delta) {
  // The low 7 bits of the number go into data1 and the next 7 into data2: 300 becomes 44 and 2.
  // Numbers above 16383 would wrap and no longer be unique.
  return MidiEventRecord{0, 0x90, static_cast<std::uint8_t>(number & 0x7f),
                         static_cast<std::uint8_t>((number >> 7) & 0x7f), delta};
}
int numberOf(const MidiEventRecord& r) {
  // Reverses event(): 44 and 2 give 44 + 2 * 128 = 300. The result is an arrival number only for
  // records that event() or HostEvents filled in.
  return r.data1 | (r.data2 << 7);
}

// Drives the plug-in object directly, without the adapter. The pointer starts out null, so a test
// has to call make() before it queues or processes anything.
class MidiQueue : public ::testing::Test {
 protected:
  // Replacing the object also starts over with an empty queue, so a test may call this again for a
  // second round.
  void make(bool blockMode, bool rawMode = false, bool receivesMidi = true) {
    fwtest::CTestPlugin::Options o;
    o.blockMode = blockMode;
    o.rawMode = rawMode;
    o.config.receivesMidi = receivesMidi;
    plugin = std::make_unique<fwtest::CTestPlugin>(o);
  }
  void block(int frames) {
    // Clearing first means that the records and call counters read after a block describe that
    // block alone, not the ones before it.
    plugin->clearReceived();
    std::vector<float> in(static_cast<std::size_t>(frames)), out(in.size());
    void* ins[2] = {in.data(), in.data()};
    void* outs[2] = {out.data(), out.data()};
    plugin->process(ins, outs, 2, 2, frames, kFormatFloat32, 0);
  }
  std::vector<MidiEventRecord> received() const {
    // Returns a copy, so a result taken here stays valid when the next block clears the plug-in's
    // own records.
    return {plugin->received, plugin->received + plugin->receivedCount};
  }
  std::unique_ptr<fwtest::CTestPlugin> plugin;
};

TEST_F(MidiQueue, EventBeyondTheBlockArrivesInTheNextBlockWithTheRestOfItsDelta) {
  make(true);
  // The later event is queued first. In blocks of 512 frames, delta 100 falls into the first one,
  // while 700 is carried over and arrives in the second at 700 - 512 = 188.
  const MidiEventRecord events[] = {event(0, 700), event(1, 100)};
  plugin->queueMidiEvents(events, 2);
  block(512);
  ASSERT_EQ(plugin->receivedCount, 1);
  EXPECT_EQ(numberOf(plugin->received[0]), 1);
  EXPECT_EQ(plugin->received[0].deltaFrames, 100);
  block(512);
  ASSERT_EQ(plugin->receivedCount, 1);
  EXPECT_EQ(numberOf(plugin->received[0]), 0);
  EXPECT_EQ(plugin->received[0].deltaFrames, 188);
  block(512);
  EXPECT_EQ(plugin->receivedCount, 0);
  EXPECT_EQ(plugin->blockCalls, 0);  // no block call without events
}

TEST_F(MidiQueue, CarriedEventsAndNewOnesAreDeliveredTogetherInTimeOrder) {
  make(true);
  const MidiEventRecord first[] = {event(0, 600)};
  plugin->queueMidiEvents(first, 1);
  block(512);  // event 0 carried to delta 88
  // With event 0 waiting at 600 - 512 = 88, the second block holds deltas 88, 200, 10 and -5.
  // Sorted, with -5 raised to 0, the order of arrival numbers is 3, 2, 0, 1.
  const MidiEventRecord second[] = {event(1, 200), event(2, 10), event(3, -5)};
  plugin->queueMidiEvents(second, 3);
  block(512);
  const auto got = received();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(numberOf(got[0]), 3);
  EXPECT_EQ(got[0].deltaFrames, 0);  // negative deltas become 0
  EXPECT_EQ(numberOf(got[1]), 2);
  EXPECT_EQ(numberOf(got[2]), 0);
  EXPECT_EQ(got[2].deltaFrames, 88);
  EXPECT_EQ(numberOf(got[3]), 1);
}

TEST_F(MidiQueue, EventModeHandsEachEventOnItsOwn) {
  make(false);
  // The deltas fall while the arrival numbers rise, so this also shows that event mode sorts
  // before it hands events over: event 2 at delta 10 comes first and event 0 at 30 last.
  const MidiEventRecord events[] = {event(0, 30), event(1, 20), event(2, 10)};
  plugin->queueMidiEvents(events, 3);
  block(64);
  EXPECT_EQ(plugin->eventCalls, 3);
  EXPECT_EQ(plugin->blockCalls, 0);
  const auto got = received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(numberOf(got[0]), 2);
  EXPECT_EQ(numberOf(got[2]), 0);
}

TEST_F(MidiQueue, RawModeHandsOverWhatCameAsItCameWithoutCarrying) {
  make(true, true);
  // Each delta here would be altered or moved by the normal mode: 700 lies beyond the block, -4 is
  // negative, and 5 comes after larger ones. Raw mode must leave all of that alone.
  const MidiEventRecord events[] = {event(0, 300), event(1, 700), event(2, 5), event(3, -4)};
  plugin->queueMidiEvents(events, 4);
  block(512);
  const auto got = received();
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(numberOf(got[i]), i);
    EXPECT_EQ(got[i].deltaFrames, events[i].deltaFrames);
  }
  // The event at delta 700 was already handed over in the first block, so a second block must not
  // deliver it again.
  block(512);
  EXPECT_EQ(plugin->receivedCount, 0);
}

TEST_F(MidiQueue, PluginThatTakesNoMidiQueuesNothing) {
  make(true, false, false);
  const MidiEventRecord events[] = {event(0, 0)};
  plugin->queueMidiEvents(events, 1);
  block(512);
  EXPECT_EQ(plugin->receivedCount, 0);
  // Both outputs start with values that are wrong for an empty queue, so the checks fail if
  // takeMidiEvents returns without writing them.
  const MidiEventRecord* records = events;
  int count = 5;
  plugin->takeMidiEvents(&records, &count, 512);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(count, 0);
}

// 8193 events between two blocks, in one call or in two: the first 8192 are delivered or
// carried, the last is dropped.
TEST_F(MidiQueue, QueueHoldsEightThousandOneHundredNinetyTwoAndDropsTheRest) {
  for (bool oneCall : {true, false}) {
    SCOPED_TRACE(oneCall ? "one call" : "two calls");
    make(true);
    std::vector<MidiEventRecord> events;
    // Deltas run from 0 to 1023, so half the events fall into the first block of 512 and half are
    // carried into the second. Event 8192 has delta 0 and would show up in the first block if it
    // had been queued.
    for (int i = 0; i < 8193; ++i) events.push_back(event(i, i % 1024));
    if (oneCall) {
      plugin->queueMidiEvents(events.data(), 8193);
    } else {
      // The first call fills the queue exactly; the second must then find no room for its single
      // event.
      plugin->queueMidiEvents(events.data(), 8192);
      plugin->queueMidiEvents(events.data() + 8192, 1);
    }
    std::vector<bool> seen(8193, false);
    int total = 0;
    // Two blocks cover every delta up to 1023. The third would reveal events that are delivered
    // late or a second time.
    for (int b = 0; b < 3; ++b) {
      block(512);
      for (const auto& r : received()) {
        seen[numberOf(r)] = true;
        ++total;
      }
    }
    // The total catches duplicates, which the seen flags alone would hide; the flags in turn show
    // which events arrived.
    EXPECT_EQ(total, 8192);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 8192, true), 8192);
    EXPECT_FALSE(seen[8192]);
  }
}

// ---- through the adapter

class AdapterMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    fwtest::host().reset();
    framework::PluginIdentity id = fwtest::testIdentity();
    id.createPlugin = [](int, int) -> CPluginBase* {
      fwtest::CTestPlugin::Options o;
      o.blockMode = true;
      return new fwtest::CTestPlugin(o);
    };
    e = framework::createEffect(fwtest::hostCallback, id, "TestFx.dll");
    ASSERT_NE(e, nullptr);
    // The object under test sits inside the adapter that createEffect made. This pointer is only
    // for looking at what arrived and is not used after TearDown closes the effect.
    plugin = static_cast<fwtest::CTestPlugin*>(
        static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e))->getPlugin());
  }
  void TearDown() override { fwtest::closeEffect(e); }

  // A host's event list of n MIDI events.
  struct HostEvents {
    // VstEvents declares only a short array of slots, so the list is laid over a byte buffer with
    // room for n more pointers. The list and its slots point into storage and midi; a copy of this
    // object would still refer to the original's buffers.
    explicit HostEvents(int n) : midi(static_cast<std::size_t>(n)) {
      storage.resize(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * static_cast<std::size_t>(n));
      list = reinterpret_cast<vst::VstEvents*>(storage.data());
      list->numEvents = n;
      list->reserved = 0;
      for (int i = 0; i < n; ++i) {
        vst::VstMidiEvent& m = midi[static_cast<std::size_t>(i)];
        m = vst::VstMidiEvent{};
        m.type = vst::kVstMidiType;
        m.byteSize = sizeof(vst::VstMidiEvent);
        // Wrapping at 512 keeps every event inside one block of 512 frames, however many there
        // are, so nothing is carried. The data bytes hold the arrival number in the same way as
        // event().
        m.deltaFrames = i % 512;
        m.midiData[0] = static_cast<char>(0x90);
        m.midiData[1] = static_cast<char>(i & 0x7f);
        m.midiData[2] = static_cast<char>((i >> 7) & 0x7f);
        fwtest::eventSlots(list)[i] = reinterpret_cast<vst::VstEvent*>(&m);
      }
    }
    std::vector<vst::VstMidiEvent> midi;
    std::vector<std::uint8_t> storage;
    vst::VstEvents* list;
  };

  void process(int frames) {
    plugin->clearReceived();
    std::vector<float> in(static_cast<std::size_t>(frames)), out(static_cast<std::size_t>(frames));
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    e->processReplacing(e, ins, outs, frames);
  }

  vst::AEffect* e = nullptr;
  fwtest::CTestPlugin* plugin = nullptr;
};

TEST_F(AdapterMidi, ProcessEventsWithNineThousandEventsPassesEightThousandOneHundredNinetyTwo) {
  HostEvents events(9000);
  // The answer is 1 even though 808 of the 9000 events do not fit and are dropped.
  EXPECT_EQ(fwtest::dispatch(e, vst::effProcessEvents, 0, 0, events.list), 1);
  process(512);
  EXPECT_EQ(plugin->receivedCount, 8192);
  EXPECT_EQ(plugin->blockCalls, 1);
  std::vector<bool> seen(9000, false);
  for (int i = 0; i < plugin->receivedCount; ++i) seen[numberOf(plugin->received[i])] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.begin() + 8192, true), 8192);
  // Counts the numbers from 8192 on, to prove that the events kept are the earliest ones and not
  // just any 8192.
  EXPECT_EQ(std::count(seen.begin() + 8192, seen.end(), true), 0);
}

TEST_F(AdapterMidi, OnlyMidiEventsBecomeRecordsAndSysexIsSkipped) {
  HostEvents events(5);
  events.midi[0].midiData[0] = static_cast<char>(0x93);  // note on, channel 4
  events.midi[0].midiData[1] = static_cast<char>(0xff);  // data bytes keep 7 bits
  events.midi[0].midiData[2] = static_cast<char>(0x80);
  events.midi[0].deltaFrames = 17;
  events.midi[1].deltaFrames = 20;
  events.midi[3].deltaFrames = 30;
  events.midi[1].type = vst::kVstSysExType;  // its bytes would read as a controller change
  events.midi[1].midiData[0] = static_cast<char>(0xb1);
  fwtest::eventSlots(events.list)[2] = nullptr;  // an empty slot is skipped
  events.midi[3].midiData[0] = static_cast<char>(0xb1);
  events.midi[4].type = 99;  // a type this interface does not know
  events.midi[4].midiData[0] = static_cast<char>(0x92);
  EXPECT_EQ(fwtest::dispatch(e, vst::effProcessEvents, 0, 0, events.list), 1);
  process(512);
  // Of the five slots only 0 and 3 are left: 1 is sysex, 2 is empty and 4 has an unknown type.
  ASSERT_EQ(plugin->receivedCount, 2);
  const auto& first = plugin->received[0];
  // The status byte is split: 0x93 gives status 0x90 and channel 3, counted from zero. The data
  // bytes 0xff and 0x80 lose their top bit and become 0x7f and 0x00.
  EXPECT_EQ(first.channel, 3);
  EXPECT_EQ(first.status, 0x90);
  EXPECT_EQ(first.data1, 0x7f);
  EXPECT_EQ(first.data2, 0x00);
  EXPECT_EQ(first.deltaFrames, 17);
  EXPECT_EQ(plugin->received[1].status, 0xb0);
  EXPECT_EQ(plugin->received[1].channel, 1);
  // A null list and a negative count hold nothing to queue, yet both get the same answer as a
  // normal list.
  EXPECT_EQ(fwtest::dispatch(e, vst::effProcessEvents, 0, 0, nullptr), 1);
  events.list->numEvents = -3;
  EXPECT_EQ(fwtest::dispatch(e, vst::effProcessEvents, 0, 0, events.list), 1);
}

TEST_F(AdapterMidi, BlocksUpToSixtyFiveThousandFramesProcessWithEvents) {
  for (int frames : {1, 512, 4096, 65536}) {
    // The deltas run from 0 to 99, so a block of one frame takes only event 0 and leaves the rest
    // waiting, while the larger blocks have room for the whole list.
    HostEvents events(100);
    fwtest::dispatch(e, vst::effProcessEvents, 0, 0, events.list);
    std::vector<float> in(static_cast<std::size_t>(frames), 1.0f), out(in.size(), 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    plugin->clearReceived();
    e->processReplacing(e, ins, outs, frames);
    EXPECT_EQ(plugin->lastFrames, frames);
    // The test plug-in turns an input of 1.0 into 0.5. Looking at the last sample shows that
    // processing reached the end of the block.
    EXPECT_EQ(out.back(), 0.5f) << frames;
    double din[4] = {}, dout[4] = {};
    double* dins[2] = {din, din};
    double* douts[2] = {dout, dout};
    e->processDoubleReplacing(e, dins, douts, 4);
    EXPECT_EQ(plugin->lastFormat, kFormatFloat64);
  }
}

// ---- sorting

struct SortCase {
  int count;
  int distinctDeltas;    // few distinct values: many equal ones
  bool inOrder = false;  // already in time order, as most hosts send
};

// GoogleTest finds this by its name and uses it to describe a case in its messages instead of
// dumping raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.count << " events, " << c.distinctDeltas << " deltas" << (c.inOrder ? ", in order" : "");
}

class SortByDelta : public ::testing::TestWithParam<SortCase> {};

void expectSortedAndStable(const std::vector<MidiEventRecord>& r, const char* path) {
  // The input is numbered by position, so among equal deltas the numbers must still rise; that is
  // what stable means here. A failed ASSERT leaves only this helper, so the caller still checks
  // the other results.
  for (std::size_t i = 1; i < r.size(); ++i) {
    ASSERT_LE(r[i - 1].deltaFrames, r[i].deltaFrames) << path << " at " << i;
    if (r[i - 1].deltaFrames == r[i].deltaFrames) {
      ASSERT_LT(numberOf(r[i - 1]), numberOf(r[i])) << path << ": equal deltas reordered at " << i;
    }
  }
}

TEST_P(SortByDelta, BothPathsKeepEqualDeltasInArrivalOrder) {
  const SortCase c = GetParam();
  std::vector<MidiEventRecord> events;
  // The seed depends only on the count, so each case sorts the same sequence on every run and a
  // failure can be repeated.
  unsigned seed = 12345u + static_cast<unsigned>(c.count);
  for (int i = 0; i < c.count; ++i) {
    seed = seed * 1103515245u + 12345u;
    // In order, 200 events over 50 deltas give i * 50 / 200, so four neighbours share each delta.
    // Otherwise the upper 16 bits of the generator are used, because its low bits repeat quickly.
    const int delta =
        c.inOrder ? i * c.distinctDeltas / c.count
                  : static_cast<int>((seed >> 16) % static_cast<unsigned>(c.distinctDeltas));
    events.push_back(event(i, delta));
  }
  std::vector<MidiEventRecord> scratch(events.size());
  // Each sort works in place, so each gets its own copy of the same input.
  auto insertion = events, merge = events, chosen = events;
  framework::insertionSortByDelta(insertion.data(), c.count);
  framework::mergeSortByDelta(merge.data(), c.count, scratch.data());
  framework::sortByDelta(chosen.data(), c.count, scratch.data());
  expectSortedAndStable(insertion, "insertion");
  expectSortedAndStable(merge, "merge");
  expectSortedAndStable(chosen, "chosen");
}

// The sizes sit on and around powers of two, where splitting into halves or runs is most likely to
// go wrong, and go up to the queue's capacity of 8192. With a single delta, as in the first case,
// the order must not change at all.
INSTANTIATE_TEST_SUITE_P(Sizes, SortByDelta,
                         ::testing::Values(SortCase{2, 1}, SortCase{3, 2}, SortCase{63, 4},
                                           SortCase{64, 4}, SortCase{65, 3}, SortCase{127, 16},
                                           SortCase{128, 2}, SortCase{1000, 512}, SortCase{8192, 8},
                                           SortCase{8192, 100000}, SortCase{200, 50, true},
                                           SortCase{8192, 512, true}));

// A note-off and a note-on of the same key at the same frame must reach the plug-in in the order
// the host sent them, or the note ends up off. With many events in the block, the merge path
// sorts them.
TEST_F(MidiQueue, NoteOffThenNoteOnAtTheSameFrameStayInOrderInALargeBlock) {
  make(true);
  // 101 events: the merge splits them 50 + 51, the note-off last in the first half and the
  // note-on first in the second.
  std::vector<MidiEventRecord> events;
  // These deltas fall from 400 to 352, and those after the pair from 349 to 300. The pair at 200
  // is therefore the earliest and has to move past the others to the front.
  for (int i = 0; i < 49; ++i) events.push_back(event(i, 400 - i));
  events.push_back(MidiEventRecord{0, 0x80, 60, 0, 200});
  events.push_back(MidiEventRecord{0, 0x90, 60, 100, 200});
  for (int i = 51; i < 101; ++i) events.push_back(event(i, 400 - i));
  plugin->queueMidiEvents(events.data(), static_cast<int>(events.size()));
  block(512);
  const auto got = received();
  ASSERT_EQ(got.size(), events.size());
  auto offAt = std::find_if(got.begin(), got.end(), [](auto& r) { return r.status == 0x80; });
  ASSERT_NE(offAt, got.end());
  ASSERT_NE(offAt + 1, got.end());
  EXPECT_EQ((offAt + 1)->status, 0x90);
  // The filler events are also 0x90, but their numbers are below 128, so their data2 is 0. Only
  // the value 100 proves that the event after the note-off is the matching note-on.
  EXPECT_EQ((offAt + 1)->data2, 100);
}

}  // namespace
