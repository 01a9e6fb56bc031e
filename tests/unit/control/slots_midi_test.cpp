// Slots, bypass switches and MIDI control through the engine's own indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::CShowingControl;
namespace off = state_offset;

// The channel counts from 0 here and from 1 in the slot settings: cc(0, ...) is learned as channel
// 1.
MidiEventRecord cc(int channel, int controller, int value) {
  return {static_cast<std::uint8_t>(channel), 0xB0, static_cast<std::uint8_t>(controller),
          static_cast<std::uint8_t>(value), 0};
}
MidiEventRecord bend(int channel, int lsb, int msb) {
  return {static_cast<std::uint8_t>(channel), 0xE0, static_cast<std::uint8_t>(lsb),
          static_cast<std::uint8_t>(msb), 0};
}

// A Control with fx_gain in row 0 (parameter 0 "Gain", display "%.3f" of twice the value).
class SlotTest : public ::testing::Test {
 protected:
  // Each test starts with the plug-in loaded and no shown values recorded, so timesShown counts
  // only what the test itself causes.
  void SetUp() override {
    control = std::make_unique<CShowingControl>();
    ASSERT_EQ(control->loadRow(0, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
    gain = control->rowPlugin(0);
    control->shown.clear();
  }
  void set(int index, float value) { control->setParameter(index, value, 0, false); }
  float slot(int k) { return control->getParameter(SlotParam(k), false); }
  void midi(const MidiEventRecord& record) { control->handleMidiBlock(&record, 1); }
  std::unique_ptr<CShowingControl> control;
  CHostedPlugin* gain = nullptr;
};

TEST_F(SlotTest, AssignmentTakesTheHostedParametersCurrentValue) {
  // Moved away from its starting 0.5 before the slot is tied to it, so the 0.3 in the slot can
  // only have come from the plug-in. Targets count from 1: target 1 is parameter 0, and 0 means
  // unassigned.
  gain->SetParameter(0, 0.3f);
  set(SlotTarget(2), 1.0f);
  EXPECT_FLOAT_EQ(slot(2), 0.3f);
  float value = -1.0f;
  // Assigning shows two things, the new target and the value the slot took over, each of them
  // once.
  EXPECT_EQ(control->timesShown(SlotTarget(2), &value), 1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(control->timesShown(SlotParam(2), &value), 1);
  EXPECT_FLOAT_EQ(value, 0.3f);
  // Without such a parameter (or without a plug-in) the slot takes 0.
  set(SlotTarget(3), 5.0f);
  EXPECT_EQ(slot(3), 0.0f);
  set(SlotTarget(SlotOf(4, 0)), 1.0f);
  EXPECT_EQ(slot(SlotOf(4, 0)), 0.0f);
}

TEST_F(SlotTest, MovingASlotMovesTheParameterAndEverySlotOnIt) {
  set(SlotTarget(0), 1.0f);
  set(SlotTarget(5), 1.0f);
  // The two assignments showed values of their own, which must not count as an answer to the move.
  control->shown.clear();
  set(SlotParam(0), 0.7f);
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.7f);
  EXPECT_FLOAT_EQ(slot(5), 0.7f);
  EXPECT_EQ(control->timesShown(SlotParam(5)), 1);
  set(SlotParam(5), 0.2f);
  // It works from either slot: the parameter follows slot 5, and slot 0 follows the parameter.
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.2f);
  EXPECT_FLOAT_EQ(slot(0), 0.2f);
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  float recorded = 0.0f;
  // Reads the value recorded for slot 0 of row 0. The last move came in through slot 5, so 0.2
  // here shows that the record follows the parameter and not just its own slot.
  std::memcpy(&recorded, chunk.data() + off::kRowRecords + off::kSlotValue, 4);
  EXPECT_FLOAT_EQ(recorded, 0.2f) << "slotValue keeps the last value from the parameter";
}

TEST_F(SlotTest, ChangeReportedByThePlugInMovesItsSlots) {
  set(SlotTarget(1), 1.0f);
  set(SlotTarget(6), 1.0f);
  set(SlotTarget(7), 0.0f);
  gain->ParameterAutomated(0, 0.4f);  // what the host callback does for audioMasterAutomate
  EXPECT_FLOAT_EQ(slot(1), 0.4f);
  EXPECT_FLOAT_EQ(slot(6), 0.4f);
  EXPECT_EQ(slot(7), 0.0f);
  // Other parameters, other rows and nonsense indices move nothing.
  gain->ParameterAutomated(3, 0.9f);
  control->hostedParameterChanged(0, -1, 0.9f);
  // Parameter 256 would need target 257, which a slot does not accept.
  control->hostedParameterChanged(0, 256, 0.9f);
  control->hostedParameterChanged(8, 0, 0.9f);
  EXPECT_FLOAT_EQ(slot(1), 0.4f);
}

TEST_F(SlotTest, UnassignedSlotOnlyStoresItsValue) {
  set(SlotParam(4), 0.9f);
  // The slot keeps 0.9 for itself, and the parameter stays at its starting 0.5.
  EXPECT_FLOAT_EQ(slot(4), 0.9f);
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.5f);
  set(SlotTarget(4), 1.0f);
  set(SlotTarget(4), 0.0f);  // unassigned again: the value stays, the parameter is let go
  // 0.5 and not 0.9: assigning took over the parameter's value, and letting go did not bring the
  // old one back.
  EXPECT_FLOAT_EQ(slot(4), 0.5f);
  set(SlotParam(4), 0.1f);
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.5f);
}

TEST_F(SlotTest, TextsComeFromTheHostedParameter) {
  gain->SetParameter(0, 0.7f);
  set(SlotTarget(0), 1.0f);
  // An assigned slot gives the plug-in's own text, 2 * 0.7 as "1.400". An unassigned one gives a
  // dash and no label, and a row or slot outside the range gives question marks.
  const struct {
    int row, slot;
    const char* display;
    const char* label;
  } cases[] = {{0, 0, "1.400", "x"},
               {0, 1, "-", ""},
               {8, 0, "???", "???"},
               {0, 8, "???", "???"},
               {-1, 0, "???", "???"}};
  for (const auto& c : cases) {
    // Filled beforehand and declared anew for each case, so a call that wrote nothing would leave
    // "junk" and fail.
    char display[CHostedPlugin::kParamTextSize] = "junk";
    char label[CHostedPlugin::kParamTextSize] = "junk";
    control->getParamDisplay(c.row, c.slot, display);
    control->getParamLabel(c.row, c.slot, label);
    EXPECT_STREQ(display, c.display) << c.row << "/" << c.slot;
    EXPECT_STREQ(label, c.label) << c.row << "/" << c.slot;
  }
}

TEST_F(SlotTest, AssignmentBeyondWhatASlotCanFollowIsRefused) {
  set(SlotTarget(0), 1.0f);
  control->shown.clear();
  set(SlotTarget(0), 257.0f);
  // A refused target is not shown either, so the last target shown is still the one in force.
  EXPECT_TRUE(control->shown.empty());
  set(SlotParam(0), 0.8f);
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.8f) << "the earlier assignment stands";
}

TEST_F(SlotTest, LoadingAgainLetsEverySlotGo) {
  set(SlotTarget(0), 1.0f);
  // Noted before loading, because loading must keep the slot's value while dropping its
  // assignment.
  const float before = slot(0);
  ASSERT_EQ(control->loadRow(0, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
  gain->ParameterAutomated(0, 0.9f);
  EXPECT_EQ(slot(0), before) << "a slot the new plug-in knows nothing of does not follow it";
  char display[16];
  control->getParamDisplay(0, 0, display, sizeof display);
  EXPECT_STREQ(display, "-");
}

TEST_F(SlotTest, BypassSwitchTurnsOnAboveOneHalf) {
  // The switch turns on strictly above one half: 0.5 is still off and 0.51 is on.
  const struct {
    float value;
    float answer;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.51f, 1.0f}, {1.0f, 1.0f}, {0.3f, 0.0f}};
  for (const auto& c : cases) {
    control->shown.clear();
    set(Bypass(6), c.value);
    EXPECT_EQ(control->getParameter(Bypass(6), false), c.answer) << c.value;
    float shown = -1.0f;
    EXPECT_EQ(control->timesShown(Bypass(6), &shown), 1);
    // The value is shown as it was sent, while getParameter answers with the state: 0.3 is shown
    // as 0.3 but answered as 0.
    EXPECT_EQ(shown, c.value);
    const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
    std::int32_t bypassed = -1;
    // Row 6 has its own record, six record sizes in, where the state is kept as a whole number, 0
    // or 1.
    std::memcpy(&bypassed, chunk.data() + off::kRowRecords + 6 * kRowRecordSize + off::kBypassed,
                4);
    EXPECT_EQ(bypassed, c.answer > 0.5f ? 1 : 0);
  }
}

// ---- MIDI through the engine indices

TEST_F(SlotTest, ControllerDrivesASlotOverItsRangeAndCurve) {
  // The position x = value/127 is raised to the curve's exponent and then spread over 0.2 to 0.6.
  // For value 64, x is about 0.504: exponent 2 gives about 0.302 and exponent 0.5 about 0.484.
  const struct {
    const char* what;
    int curvePosition;
    int value;
    float expected;
  } cases[] = {
      {"linear top", 6, 127, 0.6f},
      {"linear bottom", 6, 0, 0.2f},
      {"Exp 3 middle", 3, 64, 0.2f + 0.4f * (64.0f / 127.0f) * (64.0f / 127.0f)},
      {"Log 3 middle", 9, 64, 0.2f + 0.4f * std::sqrt(64.0f / 127.0f)},
  };
  set(SlotTarget(0), 1.0f);
  set(SlotMidiCC(0), 7.0f);
  set(SlotMin(0), 0.2f);
  set(SlotMax(0), 0.6f);
  set(SlotMidiOn(0), 1.0f);
  for (const auto& c : cases) {
    set(SlotCurve(0), static_cast<float>(c.curvePosition));
    // No channel was set for the slot, so a record on channel 9 reaches it.
    midi(cc(9, 7, c.value));  // any channel
    EXPECT_NEAR(slot(0), c.expected, 1e-6) << c.what;
    // The slot and the parameter are both read, so a value that stopped at the slot would be
    // noticed.
    EXPECT_NEAR(gain->GetParameter(0), c.expected, 1e-6) << c.what;
  }
  set(SlotMidiOn(0), 0.0f);
  midi(cc(0, 7, 127));
  // The slot still holds the last case, about 0.484; a controller that still worked would have
  // moved it to 0.6.
  EXPECT_NEAR(slot(0), cases[3].expected, 1e-6) << "switched off";
}

TEST_F(SlotTest, PitchBendOnAChannelTakesFourteenBits) {
  set(SlotMidiCC(3), 128.0f);
  set(SlotMidiChannel(3), 2.0f);
  set(SlotMidiOn(3), 1.0f);
  // Channel 2 in the slot's setting is channel 1 in the record. Both bytes at 127 give
  // 16383/16383, the top of the range.
  midi(bend(1, 127, 127));
  EXPECT_NEAR(slot(3), 1.0f, 1e-6);
  midi(bend(1, 0, 64));
  // With a low byte of 0 the high byte counts alone: 64/127 is about 0.5039, where fourteen bits
  // would give about 0.5000. The tolerance is small enough to tell them apart.
  EXPECT_NEAR(slot(3), 64.0f / 127.0f, 1e-6);
  midi(bend(0, 0, 0));  // another channel
  // Had this record been taken, the slot would have dropped to 0.
  EXPECT_NEAR(slot(3), 64.0f / 127.0f, 1e-6);
}

TEST_F(SlotTest, LearningOnChannelThreeWithPitchBendShowsThreeAnd128) {
  set(SlotLearn(5), 1.0f);
  // Emptied after learning is switched on, so the counts below belong to the message alone.
  control->shown.clear();
  midi(bend(2, 0, 64));
  float channel = -1.0f, controller = -1.0f;
  EXPECT_EQ(control->timesShown(SlotMidiChannel(5), &channel), 1);
  EXPECT_EQ(control->timesShown(SlotMidiCC(5), &controller), 1);
  EXPECT_EQ(channel, 3.0f);
  EXPECT_EQ(controller, 128.0f);
  const std::vector<std::uint8_t> chunk = ctltest::chunkOf(*control);
  std::int32_t words[2];
  // The words are 4 bytes each, so slot 5 lies 20 bytes into either table.
  std::memcpy(&words[0], chunk.data() + off::kSlotMidiChannel + 20, 4);
  std::memcpy(&words[1], chunk.data() + off::kSlotMidiCC + 20, 4);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[1], 128);
}

TEST_F(SlotTest, BypassLearnsAndFollowsItsController) {
  set(BypassLearn(2), 1.0f);
  // Teaches channel 1 and controller 64. Learning is switched off afterwards, because a learning
  // entry takes a message as its setting and does not move.
  midi(cc(0, 64, 0));
  set(BypassLearn(2), 0.0f);
  set(BypassMidiOn(2), 1.0f);
  float value = -1.0f;
  control->timesShown(BypassMidiCC(2), &value);
  EXPECT_EQ(value, 64.0f);
  control->timesShown(BypassMidiChannel(2), &value);
  EXPECT_EQ(value, 1.0f);
  // 64/127 is just above one half and 63/127 just below it. The answers alternate, so each message
  // has to change the switch and none can pass on an old state.
  const struct {
    int value;
    float answer;
  } cases[] = {{64, 1.0f}, {63, 0.0f}, {127, 1.0f}, {0, 0.0f}};
  for (const auto& c : cases) {
    midi(cc(0, 64, c.value));
    EXPECT_EQ(control->getParameter(Bypass(2), false), c.answer) << c.value;
  }
}

TEST_F(SlotTest, TwoSlotsOnOneControllerBothFollow) {
  // Neither slot is tied to a parameter, so their stored values alone show what the controller
  // did.
  for (int k : {0, 9}) {
    set(SlotMidiCC(k), 1.0f);
    set(SlotMidiOn(k), 1.0f);
  }
  set(SlotMax(9), 0.5f);
  midi(cc(0, 1, 127));
  // No range was set for slot 0, so the full controller value gives 1, while slot 9 stops at its
  // maximum of 0.5.
  EXPECT_FLOAT_EQ(slot(0), 1.0f);
  EXPECT_FLOAT_EQ(slot(9), 0.5f);
}

TEST_F(SlotTest, RangeBoundsAreLimitedByEachOtherAndShownLimited) {
  set(SlotMax(1), 0.4f);
  control->shown.clear();
  set(SlotMin(1), 0.7f);
  float shown = -1.0f;
  EXPECT_EQ(control->timesShown(SlotMin(1), &shown), 1);
  // The minimum asked for, 0.7, lies above the maximum, so it is held at 0.4, and that limited
  // value is the one shown.
  EXPECT_FLOAT_EQ(shown, 0.4f);
  set(SlotMax(1), 0.1f);
  control->timesShown(SlotMax(1), &shown);
  // The minimum now stands at 0.4, so a maximum of 0.1 cannot go below it.
  EXPECT_FLOAT_EQ(shown, 0.4f);
  control->shown.clear();
  set(SlotMin(1), std::nanf(""));
  // A NaN compares false with either bound, so limiting by comparison could let it through. It is
  // refused before anything is stored or shown.
  EXPECT_TRUE(control->shown.empty()) << "a bound that is no number is not taken";
}

TEST_F(SlotTest, NewRangeMovesAMappedSlotAtOnce) {
  set(SlotTarget(0), 1.0f);
  set(SlotMidiCC(0), 7.0f);
  set(SlotMidiOn(0), 1.0f);
  // Leaves the slot at the top of its range. The new maximum then moves it to 0.25 with no further
  // message, and the parameter follows.
  midi(cc(0, 7, 127));
  set(SlotMax(0), 0.25f);
  EXPECT_FLOAT_EQ(slot(0), 0.25f);
  EXPECT_FLOAT_EQ(gain->GetParameter(0), 0.25f);
}

}  // namespace

namespace {

using namespace control;
using ctltest::CShowingControl;

// A plug-in that says its display changed has its slots' texts shown again on the next UI turn,
// and the editor told to rebuild the row's menus only when a name really changed.
TEST(RowDisplay, UpdateDisplayShowsTheSlotsAgainAndRebuildsTheRowOnlyForNewNames) {
  // The plug-in's notice is only noted when it arrives; onHostTurn does the showing. Each round
  // therefore checks that nothing was shown before the turn and then what the turn showed.
  auto control = std::make_unique<CShowingControl>();
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_hostquery").c_str(), false), kHostedOk);
  control->setParameter(SlotTarget(SlotOf(2, 4)), 1.0f, 0, false);
  // What the editor lists.
  control->getParamNames(2);
  control->getProgramNames(2);
  control->shown.clear();
  // A turn without a notice comes first, so the showings counted later can be put down to the
  // notice.
  control->onHostTurn();
  EXPECT_EQ(control->timesShown(SlotParam(SlotOf(2, 4))), 0) << "nothing said, nothing shown";

  struct Case {
    const char* what;
    int refreshes;
  };
  // The same command is sent in both rounds. The first time it brings a new name, the second time
  // the name is already known, so only the first asks for a rebuild.
  for (const Case& c : {Case{"a new name", 1}, Case{"the same names", 0}}) {
    SCOPED_TRACE(c.what);
    control->shown.clear();
    EXPECT_EQ(ctltest::fixtureCommand(control->rowPlugin(2), fixtures::kCmdRename, 0), 1);
    EXPECT_TRUE(control->shown.empty()) << "nothing before the UI turn";
    control->onHostTurn();
    float row = -1.0f;
    EXPECT_EQ(control->timesShown(RowRefresh, &row), c.refreshes);
    if (c.refreshes) {
      // The refresh carries the row's index as its value, so the editor knows which menus to
      // rebuild.
      EXPECT_EQ(row, 2.0f);
      float target = 0.0f;
      EXPECT_EQ(control->timesShown(SlotTarget(SlotOf(2, 4)), &target), 1);
      EXPECT_EQ(target, 1.0f) << "the rebuilt menu shows the slot's parameter again";
    }
    // The slot's text is shown in both rounds, since a display can change while the names stay the
    // same.
    EXPECT_EQ(control->timesShown(SlotParam(SlotOf(2, 4))), 1);
    // The editor's rebuild reads the names.
    control->getParamNames(2);
    control->getProgramNames(2);
  }
}

}  // namespace

namespace {

TEST(RowEditorTitle, NamesThePlugInTheControlAndTheRow) {
  auto control = std::make_unique<ctltest::CShowingControl>();
  ASSERT_EQ(control->loadRow(2, ctltest::fixturePath("fx_editor").c_str(), false), kHostedOk);
  control->openRowEditor(2, false);  // whether a window opens here or not, it is named first
  // Both numbers count from 0 inside and from 1 in the title, so row index 2 is named row 3.
  const std::string expected =
      "fx_editor - LumoControl " + std::to_string(control->getControlNumber() + 1) + ", row 3";
  EXPECT_EQ(control->rowPlugin(2)->GetEditorTitle(), expected);
  control->closeRowEditor(2);
}

}  // namespace
