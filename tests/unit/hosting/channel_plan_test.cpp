/*
 * Runs MakeChannelPlan over a table of pin layouts and checks both the plan it returns and how
 * often it had to ask about pins. A layout is a string with one character per pin, which fakeQuery
 * turns into an answer while it counts calls in the FakePins passed as context. The parameterized
 * test builds fresh FakePins for a case, makes the plan, then compares both sides and both
 * counters with the row. A separate test passes a null query.
 */
#include "hosting/channel_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One character per pin: '-' the query answers 0; 's' stereo flag, stereo arrangement;
// 'S' stereo flag, mono arrangement; 'm' mono arrangement; 'z' answered but left unfilled;
// 'o' another arrangement (stereo) without the stereo flag; 'e' the empty arrangement (-1).
struct FakePins {
  // Index in the string is the pin number. A pin past the end reads as '-', so a string shorter
  // than the pin count means unanswered pins.
  std::string inputs;
  std::string outputs;
  // Counts calls, not distinct pins: a pin asked in both the stereo and the mono search adds two.
  int inputQueries = 0;
  int outputQueries = 0;
  // Set once a record arrives with a nonzero byte, and never cleared, so one bad query anywhere in
  // a case fails it.
  bool dirtyRecord = false;
};

// Matches the query callback of MakeChannelPlan; the context is the FakePins of the running case.
bool fakeQuery(void* context, bool output, std::int32_t pin, vst::VstPinProperties* record) {
  auto* pins = static_cast<FakePins*>(context);
  // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
  // field. Unanswered pins are counted too.
  ++(output ? pins->outputQueries : pins->inputQueries);
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  // Must run before the writes below, which would otherwise mark the record dirty themselves.
  for (std::size_t i = 0; i < sizeof(*record); ++i) {
    if (bytes[i] != 0) pins->dirtyRecord = true;
  }
  const std::string& side = output ? pins->outputs : pins->inputs;
  // The sign test comes first because a negative pin cast to size_t would become a huge index.
  const char kind = pin >= 0 && static_cast<std::size_t>(pin) < side.size() ? side[pin] : '-';
  // Whatever the answer, a plug-in may scribble into the record.
  std::strcpy(record->label, "scribble");
  // Neither stereo nor mono, so a kind that sets no arrangement of its own matches neither search.
  // The nonzero bytes also expose a record reused for the next query.
  record->arrangementType = vst::kSpeakerArrStereoSide;
  // clang-format off
  switch (kind) {
    case 's':
      record->flags = vst::kPinIsStereo;
      record->arrangementType = vst::kSpeakerArrStereo;
      return true;
    case 'S':
      // The flag satisfies the stereo search and the arrangement the mono search. As the last pin
      // it has no partner, so only the mono search can take it: "oooS" gives pin 3 with 2
      // channels, while "ooos" falls back.
      record->flags = vst::kPinIsStereo;
      record->arrangementType = vst::kSpeakerArrMono;
      return true;
    case 'm': record->flags = 0; record->arrangementType = vst::kSpeakerArrMono; return true;
    // Wipes the scribbles as well, leaving arrangement 0, which the planner reads as mono.
    case 'z': std::memset(record, 0, sizeof(*record)); return true;
    // Shows that the stereo search goes by the flag: in "oomm" pins 0 and 1 are passed over and
    // the mono search settles on pin 2.
    case 'o': record->flags = 0; record->arrangementType = vst::kSpeakerArrStereo; return true;
    case 'e': record->flags = 0; record->arrangementType = vst::kSpeakerArrEmpty; return true;
    default: return false;
  }
  // clang-format on
}

// Expected half of a plan. Pins count from 0, and sides of kind kNone or kNoChannels expect pin 0
// and 0 channels.
struct Side {
  PlanSource source;
  std::int32_t firstPin;
  std::int32_t channels;
};

// One row of the table: pin counts, pin answers, the expected plan and the expected number of
// queries.
struct PlanCase {
  const char* name;
  std::int32_t inputs;
  std::int32_t outputs;
  std::string inputPins;
  std::string outputPins;
  Side in;
  Side out;
  // The stereo search runs first and stops at its match; the mono search then starts again at pin
  // 0. So "oomm" costs 4 + 3 = 7 queries, "eessmm" stops after 3, and four silent pins cost 4 + 4
  // = 8 before the fallback.
  int inputQueries;
  int outputQueries;
};

// Needs n of zero or more, since a negative value would turn into an enormous length.
std::string repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// clang-format off
const PlanCase kCases[] = {
    // Direct acceptance: nothing is asked, whatever the pins would answer.
    {"ZeroInOneOut", 0, 1, "", "s", {PlanSource::kDirect, 0, 0}, {PlanSource::kDirect, 0, 1}, 0, 0},
    {"ZeroInTwoOut", 0, 2, "", "ss",
     {PlanSource::kDirect, 0, 0}, {PlanSource::kDirect, 0, 2}, 0, 0},
    {"OneInOneOut", 1, 1, "s", "s", {PlanSource::kDirect, 0, 1}, {PlanSource::kDirect, 0, 1}, 0, 0},
    {"OneInTwoOut", 1, 2, "m", "ss",
     {PlanSource::kDirect, 0, 1}, {PlanSource::kDirect, 0, 2}, 0, 0},
    {"TwoInTwoOut", 2, 2, "mm", "mm",
     {PlanSource::kDirect, 0, 2}, {PlanSource::kDirect, 0, 2}, 0, 0},
    // Without pin data each side falls back to pin 0.
    {"FourInputsWithoutPinDataFeedStereoFromPinZero", 4, 2, "----", "--",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kFallback, 0, 2}, 8, 4},
    {"TwoInOneOutFallsBackToMonoOutput", 2, 1, "--", "-",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kFallback, 0, 1}, 4, 2},
    {"OneInputBesideSixOutputsIsMono", 1, 6, "-", "------",
     {PlanSource::kFallback, 0, 1}, {PlanSource::kFallback, 0, 2}, 2, 12},
    // Stereo search: the first stereo pin that has a partner.
    {"SixOutputsTakeTheFirstStereoPinTwo", 4, 6, "----", "eessmm",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kStereoSearch, 2, 2}, 8, 3},
    {"StereoInputPairInTheMiddle", 6, 2, "-ss---", "--",
     {PlanSource::kStereoSearch, 1, 2}, {PlanSource::kFallback, 0, 2}, 2, 4},
    // Mono search: the first mono pin; stereo when the only stereo pin was the last one.
    {"FirstMonoPinGivesAMonoPlan", 2, 4, "--", "oomm",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kMonoSearch, 2, 1}, 4, 7},
    {"StereoLastPinMakesTheMonoPinAStereoPlan", 2, 4, "--", "oooS",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kMonoSearch, 3, 2}, 4, 8},
    {"UnfilledRecordReadsAsMono", 3, 3, "zzz", "---",
     {PlanSource::kMonoSearch, 0, 1}, {PlanSource::kFallback, 0, 2}, 4, 6},
    {"StereoLastPinWithoutMonoPinFallsBack", 2, 4, "--", "ooos",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kFallback, 0, 2}, 4, 8},
    {"SingleStereoInputCannotPair", 1, 3, "s", "---",
     {PlanSource::kFallback, 0, 1}, {PlanSource::kFallback, 0, 2}, 2, 6},
    // Sides without pins.
    {"NoOutputsHasNoPlan", 2, 0, "ss", "",
     {PlanSource::kStereoSearch, 0, 2}, {PlanSource::kNone, 0, 0}, 1, 0},
    {"NoInputsBesideThreeOutputsIsAccepted", 0, 3, "", "---",
     {PlanSource::kNoChannels, 0, 0}, {PlanSource::kFallback, 0, 2}, 0, 6},
    {"NoPinsAtAll", 0, 0, "", "", {PlanSource::kNoChannels, 0, 0}, {PlanSource::kNone, 0, 0}, 0, 0},
    {"NegativeInputCount", -1, 2, "", "--",
     {PlanSource::kNone, 0, 0}, {PlanSource::kFallback, 0, 2}, 0, 4},
    {"NegativeOutputCount", 2, -1, "--", "",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kNone, 0, 0}, 4, 0},
    // More pins than a row can feed are refused without asking them.
    {"MaxPinsIsAccepted", 256, 2, repeat('-', 256), "--",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kFallback, 0, 2}, 512, 4},
    {"PairAtTheLastOfMaxPins", 2, 256, "--", repeat('o', 255) + "S",
     {PlanSource::kFallback, 0, 2}, {PlanSource::kMonoSearch, 255, 2}, 4, 512},
    {"MoreThanMaxInputsIsRefused", 257, 2, repeat('s', 257), "--",
     {PlanSource::kNone, 0, 0}, {PlanSource::kFallback, 0, 2}, 0, 4},
    {"MoreThanMaxOutputsIsRefused", 2, 257, "--", repeat('s', 257),
     {PlanSource::kFallback, 0, 2}, {PlanSource::kNone, 0, 0}, 4, 0},
};
// clang-format on

class ChannelPlanTable : public ::testing::TestWithParam<PlanCase> {};

// The query counts are part of the contract here, so a change to the search order or an extra pass
// fails even when the plan stays the same.
TEST_P(ChannelPlanTable, MakesThePlanAskingOnlyWhatItNeeds) {
  const PlanCase& c = GetParam();
  FakePins pins{c.inputPins, c.outputPins};
  ChannelPlan plan = MakeChannelPlan(c.inputs, c.outputs, &fakeQuery, &pins);

  EXPECT_EQ(plan.input.source, c.in.source);
  EXPECT_EQ(plan.input.firstPin, c.in.firstPin);
  EXPECT_EQ(plan.input.channels, c.in.channels);
  EXPECT_EQ(plan.output.source, c.out.source);
  EXPECT_EQ(plan.output.firstPin, c.out.firstPin);
  EXPECT_EQ(plan.output.channels, c.out.channels);
  // A side with kNoChannels still counts as complete: 0 in and 3 out is complete, 2 in and 0 out
  // is not.
  EXPECT_EQ(plan.complete(), c.in.source != PlanSource::kNone && c.out.source != PlanSource::kNone);
  EXPECT_EQ(pins.inputQueries, c.inputQueries);
  EXPECT_EQ(pins.outputQueries, c.outputQueries);
  EXPECT_FALSE(pins.dirtyRecord) << "every query gets a freshly zeroed record";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChannelPlanTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlanCase>& param) {
                           // The row name becomes part of the test name, so it must be unique in
                           // the table and use only characters googletest accepts there.
                           return std::string(param.param.name);
                         });

// A null query acts like pins that never answer: both searches find nothing and each side falls
// back, the output to 2 of its 6 channels.
TEST(ChannelPlan, WithoutAQueryEveryPinIsUnanswered) {
  ChannelPlan plan = MakeChannelPlan(4, 6, nullptr, nullptr);
  EXPECT_EQ(plan.input.source, PlanSource::kFallback);
  EXPECT_EQ(plan.output.source, PlanSource::kFallback);
  EXPECT_EQ(plan.output.channels, 2);
}

}  // namespace
