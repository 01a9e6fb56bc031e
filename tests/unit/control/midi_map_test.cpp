/*
 * Feeds hand-built MIDI records straight into the map and checks the calls it makes on a recording
 * target. Each fixture test sets up one or more entries, feeds records and then reads the recorded
 * lists. The lists are shared state: a setter may itself send a value, so they are emptied before
 * the step being measured. Everything runs on the test's own thread, so the results can be read as
 * soon as feed returns.
 */
#include "control/midi_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// A fixed list that the audio thread may append to: the map's target runs under the real-time
// checks, so recording it must not allocate.
template <typename T, int kCapacity = 256>
class CFixedList {
 public:
  void push_back(const T& item) LUMO_REALTIME {
    // An item past the capacity is dropped without a sign, so with the default size the count
    // stays at 256.
    if (mCount < kCapacity) mItems[mCount++] = item;
  }
  std::size_t size() const { return static_cast<std::size_t>(mCount); }
  bool empty() const { return mCount == 0; }
  void clear() { mCount = 0; }
  // Needs a list that is not empty: with a count of 0 the index would be -1, which is why feedOne
  // asks empty() first.
  const T& back() const { return mItems[mCount - 1]; }
  const T& operator[](int i) const { return mItems[i]; }

 private:
  T mItems[kCapacity] = {};
  int mCount = 0;
};

// Records what the map asks of its target.
class CRecordingTarget : public control::CMidiMapTarget {
 public:
  struct Set {
    int index;
    float value;
  };
  struct Learned {
    int target, channel, controller;
  };
  CFixedList<Set> sets;
  CFixedList<Learned> learned;

  void midiMoved(int index, float value) LUMO_REALTIME override { sets.push_back({index, value}); }
  void midiLearned(int target, int channel, int controller) LUMO_REALTIME override {
    learned.push_back({target, channel, controller});
  }
};

// The channel has its own field and counts from 0, so the status stays 0xB0 whatever the channel.
MidiEventRecord cc(int channel, int controller, int value) {
  return {static_cast<std::uint8_t>(channel), 0xB0, static_cast<std::uint8_t>(controller),
          static_cast<std::uint8_t>(value), 0};
}
// The low byte comes first: bend(0, 1, 64) stands for 64 * 128 + 1 = 8193.
MidiEventRecord bend(int channel, int lsb, int msb) {
  return {static_cast<std::uint8_t>(channel), 0xE0, static_cast<std::uint8_t>(lsb),
          static_cast<std::uint8_t>(msb), 0};
}

class MidiMapTest : public ::testing::Test {
 protected:
  CRecordingTarget plugin;
  control::CMidiMap map{&plugin};

  void SetUp() override {
    // Entries 0 to 63 report as 8 to 71 and entries 64 to 71 as 0 to 7. No entry equals its own
    // index, so mixing the two up shows in a test.
    for (int k = 0; k < 64; ++k) map.setTarget(k, 8 + k);
    for (int r = 0; r < 8; ++r) map.setTarget(64 + r, r);
  }
  void mapSlot(int e, int channel, int controller, float lo, float hi, int menuPosition) {
    map.setChannel(e, channel);
    map.setController(e, controller);
    // The menu counts the other way from the curve: position 3 becomes curve 9, whose exponent is
    // 2.
    map.setCurve(e, 12 - menuPosition);
    map.setEnabled(e, true, false);
    map.setMinimum(e, lo);
    map.setMaximum(e, hi);
    // Setting a range can send the last received value again, and that must not count as an answer
    // to a later record.
    plugin.sets.clear();
  }
  float feedOne(const MidiEventRecord& r) {
    plugin.sets.clear();
    map.feed(&r, 1);
    EXPECT_EQ(plugin.sets.size(), 1u);
    // -1 lies outside the ranges used here, so the caller's comparison fails too when nothing was
    // sent.
    return plugin.sets.empty() ? -1.0f : plugin.sets.back().value;
  }
};

TEST(MidiMapCurve, ExponentsOfTheCurveMenuAreTheSinglePrecisionValues) {
  // Menu position p gives entry curve 12 - p. Log 2 is the float just below 0.6 (0.6 to seven
  // digits), from the same rounding that makes Log 6 0.33333331.
  const struct {
    int position;
    float exponent;
  } cases[] = {{0, 3.0f},        {1, 2.6666667f}, {2, 2.3333335f},   {3, 2.0f},
               {4, 1.6666667f},  {5, 1.3333334f}, {6, 1.0f},         {7, 0.75f},
               {8, 0.59999996f}, {9, 0.5f},       {10, 0.42857143f}, {11, 0.375f},
               {12, 0.33333331f}};
  // Compared exactly: 0.6f at position 8 would fail against 0.59999996f.
  for (const auto& c : cases)
    EXPECT_EQ(control::curveExponent(12 - c.position), c.exponent) << "position " << c.position;
}

TEST_F(MidiMapTest, LinearRangeMapsControllerEndsToMinimumAndMaximum) {
  mapSlot(0, 0, 7, 0.2f, 0.6f, 6);
  // The entry's channel is 0, which accepts any channel, so records on 4 and 9 both reach it.
  EXPECT_FLOAT_EQ(feedOne(cc(4, 7, 127)), 0.6f);
  EXPECT_FLOAT_EQ(feedOne(cc(9, 7, 0)), 0.2f);
  EXPECT_EQ(plugin.sets.back().index, 8);
}

TEST_F(MidiMapTest, ExpThreeSquaresThePosition) {
  mapSlot(0, 0, 7, 0.2f, 0.6f, 3);
  // Position 3 has exponent 2: 64/127 is about 0.504, its square 0.254, and the result about
  // 0.302.
  const float x = 64.0f / 127.0f;
  EXPECT_NEAR(feedOne(cc(0, 7, 64)), 0.2f + 0.4f * x * x, 1e-6);
}

TEST_F(MidiMapTest, PitchBendUsesFourteenBitsUnlessTheLowByteIsZero) {
  mapSlot(3, 0, control::kPitchBend, 0.0f, 1.0f, 6);
  EXPECT_NEAR(feedOne(bend(0, 127, 127)), 1.0f, 1e-6);
  // With a low byte of 0 the high byte alone counts, 127/127 = 1. Read as fourteen bits it would
  // be 16256/16383, about 0.992, and full travel would miss the maximum.
  EXPECT_FLOAT_EQ(feedOne(bend(0, 0, 127)), 1.0f);
  EXPECT_NEAR(feedOne(bend(0, 1, 64)), (64.0f * 128.0f + 1.0f) / 16383.0f, 1e-6);
  EXPECT_FLOAT_EQ(feedOne(bend(0, 0, 0)), 0.0f);
}

TEST_F(MidiMapTest, ChannelPressureUsesItsFirstDataByte) {
  mapSlot(2, 0, control::kChannelPressure, 0.0f, 1.0f, 6);
  MidiEventRecord pressure{0, 0xD0, 127, 0, 0};
  EXPECT_FLOAT_EQ(feedOne(pressure), 1.0f);
}

TEST_F(MidiMapTest, ChannelFilterAndDisabledEntriesAreRespected) {
  mapSlot(1, 5, 10, 0.0f, 1.0f, 6);  // MIDI channel 5 = record channel 4
  // The temporary vector lives until the end of the statement, which covers the call to feed.
  map.feed(std::vector<MidiEventRecord>{cc(3, 10, 100)}.data(), 1);
  EXPECT_TRUE(plugin.sets.empty());
  EXPECT_FLOAT_EQ(feedOne(cc(4, 10, 127)), 1.0f);
  map.setEnabled(1, false, false);
  plugin.sets.clear();
  MidiEventRecord r = cc(4, 10, 127);
  map.feed(&r, 1);
  EXPECT_TRUE(plugin.sets.empty());
}

TEST_F(MidiMapTest, LearnTakesChannelAndControllerOfEveryFollowingMessage) {
  map.setLearn(5, true);
  MidiEventRecord r = bend(2, 0, 64);  // MIDI channel 3
  map.feed(&r, 1);
  ASSERT_EQ(plugin.learned.size(), 1u);
  EXPECT_EQ(plugin.learned[0].target, 5);
  EXPECT_EQ(plugin.learned[0].channel, 3);
  EXPECT_EQ(plugin.learned[0].controller, control::kPitchBend);
  EXPECT_EQ(map.entry(5).channel.load(), 3);
  EXPECT_EQ(map.entry(5).controller.load(), 128);
  // The first message does not end learning, so controller 74 replaces the 128 just learned.
  r = cc(0, 74, 1);
  map.feed(&r, 1);
  EXPECT_EQ(map.entry(5).controller.load(), 74);
  EXPECT_TRUE(plugin.sets.empty()) << "a learning entry does not move its slot";
}

TEST_F(MidiMapTest, TwoSlotsOnOneControllerBothFollow) {
  mapSlot(0, 0, 7, 0.0f, 1.0f, 6);
  mapSlot(9, 0, 7, 0.0f, 0.5f, 6);
  MidiEventRecord r = cc(0, 7, 127);
  map.feed(&r, 1);
  ASSERT_EQ(plugin.sets.size(), 2u);
  EXPECT_EQ(plugin.sets[0].index, 8 + 9);  // entries are scanned from the last down
  EXPECT_FLOAT_EQ(plugin.sets[0].value, 0.5f);
  EXPECT_EQ(plugin.sets[1].index, 8);
  EXPECT_FLOAT_EQ(plugin.sets[1].value, 1.0f);
}

TEST_F(MidiMapTest, BypassSwitchTurnsOnFromTheUpperHalf) {
  mapSlot(64 + 2, 0, 64, 0.0f, 1.0f, 6);
  // 63/127 is about 0.496 and 64/127 about 0.504, so one half falls between these two controller
  // values.
  EXPECT_LE(feedOne(cc(0, 64, 63)), 0.5f);
  EXPECT_GT(feedOne(cc(0, 64, 64)), 0.5f);
  EXPECT_EQ(plugin.sets.back().index, 2);
}

TEST_F(MidiMapTest, NewRangeAppliesTheLastValueAtOnce) {
  mapSlot(0, 0, 7, 0.0f, 1.0f, 6);
  feedOne(cc(0, 7, 127));
  plugin.sets.clear();
  // The map keeps the last position, here 1, and puts it through the new range: 0.25 is sent
  // without another message.
  map.setMaximum(0, 0.25f);
  ASSERT_EQ(plugin.sets.size(), 1u);
  EXPECT_FLOAT_EQ(plugin.sets[0].value, 0.25f);
}

TEST_F(MidiMapTest, OtherMessagesAndBadEntriesAreIgnored) {
  mapSlot(0, 0, 0, 0.0f, 1.0f, 6);
  // The entry listens to controller 0 and each record has 0 as its first data byte, so only the
  // status keeps them apart from a controller message.
  const MidiEventRecord others[] = {{0, 0x90, 0, 100, 0}, {0, 0x80, 0, 0, 0}, {0, 0xC0, 0, 0, 0}};
  map.feed(others, 3);
  // Entries end at 71, so 72 is the first index past them, and -1 below is the first before them.
  map.apply(72, 127, 0);
  map.setTarget(-1, 3);
  EXPECT_TRUE(plugin.sets.empty());
}

}  // namespace
