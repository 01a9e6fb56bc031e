/*
 * Pins down the exact text of the diagnostics report and its delivery to message box and
 * clipboard. Most of the whole-report tests describe pins in a PinTable, which tableQuery serves
 * both to the pin listing and to MakeChannelPlan, so the two see the same answers. fullReport
 * appends the pin lines, the plan lines and the first pins to one string, in that order. Other
 * tests call a single writer with a hand-made record or plan to cover arrangements, labels and
 * plan kinds.
 */
#include "hosting/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/message_box.h"

namespace {

// Pins described as (answers, flags, arrangement, label) per side.
struct Pin {
  // When false, the query fails and the report prints "<no data>"; the other fields are then never
  // read.
  bool answers;
  vst::int32 flags;
  vst::int32 arrangement;
  const char* label;
};

struct PinTable {
  std::vector<Pin> inputs;
  std::vector<Pin> outputs;
};

// Leaves the record untouched when it returns false. Pins beyond the table count as unanswered, so
// a table may hold fewer pins than the count given to the writer.
bool tableQuery(void* context, bool output, std::int32_t pin, vst::VstPinProperties* record) {
  auto* table = static_cast<PinTable*>(context);
  const std::vector<Pin>& side = output ? table->outputs : table->inputs;
  if (pin < 0 || static_cast<std::size_t>(pin) >= side.size() || !side[pin].answers) return false;
  record->flags = side[pin].flags;
  record->arrangementType = side[pin].arrangement;
  // Cuts a label that is too long and always terminates it, so a label filling the whole array has
  // to be built by hand, as a later test does.
  std::snprintf(record->label, sizeof(record->label), "%s", side[pin].label);
  return true;
}

// The writers append, so the order of the calls is the order of the text.
std::string fullReport(std::int32_t inputs, std::int32_t outputs, const char* path,
                       PinTable& table) {
  std::string report;
  WriteReportPins(report, inputs, outputs, path, &tableQuery, &table);
  ChannelPlan plan = MakeChannelPlan(inputs, outputs, &tableQuery, &table);
  WriteReportPlan(report, plan);
  // Only a search chooses a pin. Direct, fallback and empty sides report 0 whatever their plan
  // holds.
  auto searched = [](const ChannelSidePlan& side) {
    return side.source == PlanSource::kStereoSearch || side.source == PlanSource::kMonoSearch
               ? side.firstPin
               : 0;
  };
  WriteReportFirstPins(report, searched(plan.input), searched(plan.output));
  return report;
}

// Two in and two out are accepted directly without asking pins, which is why the output side reads
// as enabled although neither output answers.
TEST(DiagnosticsReport, StereoInputPairWithoutOutputDataReadsAsDocumented) {
  PinTable table{{{true, vst::kPinIsStereo, vst::kSpeakerArrStereo, "In L"},
                  {true, vst::kPinIsStereo, vst::kSpeakerArrStereo, "In R"}},
                 {{false, 0, 0, ""}, {false, 0, 0, ""}}};
  EXPECT_EQ(fullReport(2, 2, "C:\\fx\\a.dll", table),
            "Input(2)/Output(2) Diagnostics\n"
            "File: C:\\fx\\a.dll\n"
            "in 0: <pin stereo> Label: In L <kSpeakerArrStereo> \n"
            "in 1: <pin stereo> Label: In R <kSpeakerArrStereo> \n"
            "\n"
            "out 0: <no data>\n"
            "out 1: <no data>\n"
            "\n"
            "in: valid pin properties - enabled\n"
            "out: valid pin properties - enabled\n"
            "\n"
            "first in: 0\n"
            "first out: 0\n");
}

// With no inputs, just the blank line that ends the input block remains. Output 2 has the stereo
// flag but no partner after it, so the mono search picks output 0, and "first out: 0" is a real
// search result here.
TEST(DiagnosticsReport, EffectWithoutInputsListsOnlyOutputs) {
  PinTable table{{},
                 {{true, 0, vst::kSpeakerArrMono, "Mono"},
                  {false, 0, 0, ""},
                  {true, vst::kPinIsStereo | vst::kPinUseSpeaker, vst::kSpeakerArrStereo, "A"}}};
  EXPECT_EQ(fullReport(0, 3, "/x/fx.so", table),
            "Input(0)/Output(3) Diagnostics\n"
            "File: /x/fx.so\n"
            "\n"
            "out 0: Label: Mono <kSpeakerArrMono> \n"
            "out 1: <no data>\n"
            "out 2: <pin stereo> <pin speaker> Label: A <kSpeakerArrStereo> \n"
            "\n"
            "in: valid pin properties - enabled\n"
            "out: valid pin properties - enabled\n"
            "\n"
            "first in: 0\n"
            "first out: 0\n");
}

// Three in and three out is not accepted directly, so both sides are searched: inputs 1 and 2 form
// the stereo pair, and output 2 is the first mono pin. Arrangements without a text of their own
// print as numbers, such as -1 and 4.
TEST(DiagnosticsReport, SearchedPlansNameTheirFirstPins) {
  PinTable table{{{false, 0, 0, ""},
                  {true, vst::kPinIsStereo, vst::kSpeakerArrStereo, "L"},
                  {true, vst::kPinIsStereo, vst::kSpeakerArrStereo, "R"}},
                 {{true, 0, vst::kSpeakerArrEmpty, "e"},
                  {true, 0, vst::kSpeakerArrStereoSide, "s"},
                  {true, 0, vst::kSpeakerArrMono, "m"}}};
  std::string report = fullReport(3, 3, "p", table);
  EXPECT_NE(report.find("out 0: Label: e <arrType: -1> \n"), std::string::npos) << report;
  EXPECT_NE(report.find("out 1: Label: s <arrType: 4> \n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nfirst in: 1\nfirst out: 2\n"), std::string::npos) << report;
}

// The label stays empty, so "Label: " is followed directly by the arrangement text, which brings
// its own leading space. kSpeakerArrUserDefined has a constant but still prints as a number.
TEST(DiagnosticsReport, EachArrangementHasItsText) {
  struct Case {
    vst::int32 arrangement;
    const char* text;
  };
  const Case cases[] = {{vst::kSpeakerArrMono, " <kSpeakerArrMono> "},
                        {vst::kSpeakerArrStereo, " <kSpeakerArrStereo> "},
                        {vst::kSpeakerArrStereoSurround, " <kSpeakerArrStereoSurround> "},
                        {vst::kSpeakerArrStereoCenter, " <kSpeakerArrStereoCenter> "},
                        {vst::kSpeakerArrUserDefined, " <arrType: -2> "},
                        {-1, " <arrType: -1> "},
                        {33, " <arrType: 33> "}};
  for (const Case& c : cases) {
    vst::VstPinProperties record{};
    record.arrangementType = c.arrangement;
    std::string line;
    WriteReportPinLine(line, false, 7, true, record);
    EXPECT_EQ(line, std::string("in 7: Label: ") + c.text + "\n") << c.arrangement;
  }
}

// The label has no terminating zero, so the writer must stop at the size of the array instead of
// reading on into the rest of the record.
TEST(DiagnosticsReport, UnterminatedLabelStopsAtItsSixtyFourBytes) {
  vst::VstPinProperties record{};
  std::memset(record.label, 'L', sizeof(record.label));
  // Sets many flag bits but clears the two that have a text, proving that other bits add nothing
  // to the line.
  record.flags = 0x7F7F7F7F & ~(vst::kPinIsStereo | vst::kPinUseSpeaker);
  std::string line;
  WriteReportPinLine(line, true, 0, true, record);
  EXPECT_EQ(line, "out 0: Label: " + std::string(64, 'L') + " <kSpeakerArrMono> \n");
}

// The same side serves as input and output, so one row checks both wordings. The channel count
// alters the text only for a fallback: 1 reads as mono, 2 as stereo.
TEST(DiagnosticsReport, EachWayAPlanCameAboutHasItsLine) {
  struct Case {
    ChannelSidePlan side;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {{PlanSource::kDirect, 0, 2},
       "in: valid pin properties - enabled\n",
       "out: valid pin properties - enabled\n"},
      {{PlanSource::kStereoSearch, 2, 2},
       "in: valid pin properties - enabled\n",
       "out: valid pin properties - enabled\n"},
      {{PlanSource::kMonoSearch, 3, 1},
       "in: valid pin properties - enabled\n",
       "out: valid pin properties - enabled\n"},
      {{PlanSource::kNoChannels, 0, 0},
       "in: valid pin properties - enabled\n",
       "out: valid pin properties - enabled\n"},
      {{PlanSource::kFallback, 0, 1},
       "in: no valid pin properties - in mono set\n",
       "out: no valid pin properties - out mono set\n"},
      {{PlanSource::kFallback, 0, 2},
       "in: no valid pin properties - in stereo set\n",
       "out: no valid pin properties - out stereo set\n"},
      {{PlanSource::kNone, 0, 0},
       "in: no valid pin properties - disabled\n",
       "out: no valid pin properties - disabled\n"},
  };
  for (const Case& c : cases) {
    ChannelPlan plan{c.side, c.side};
    std::string report;
    WriteReportPlan(report, plan);
    // The plan block begins with a newline, which separates it from the output pins above.
    EXPECT_EQ(report, std::string("\n") + c.input + c.output);
  }
}

// Guards against a fixed-size buffer cutting the report short; the last pin must still be there.
TEST(DiagnosticsReport, GrowsPastAnyLineBufferForManyPins) {
  PinTable table;
  for (int i = 0; i < 3000; ++i) {
    table.outputs.push_back(
        {true, vst::kPinIsStereo | vst::kPinUseSpeaker, 99, "0123456789abcdef"});
  }
  std::string report;
  WriteReportPins(report, 0, 3000, "p", &tableQuery, &table);
  EXPECT_NE(
      report.find("out 2999: <pin stereo> <pin speaker> Label: 0123456789abcdef <arrType: 99> \n"),
      std::string::npos);
  // The shortest line here, for a one-digit pin, has 73 characters, so 3000 lines come to well
  // over the 180000 demanded.
  EXPECT_GT(report.size(), 3000u * 60u);
}

// The hook takes the place of the box and records what would have been shown.
TEST(DiagnosticsReport, PublishedTextOnClipboardEqualsTheBox) {
  std::string caption, text;
  int boxes = 0;
  // Copies both strings, so the checks don't depend on how long the pointers stay valid. It
  // captures locals by reference and must not outlive this test.
  platform::setMessageBoxHook([&](const char* c, const char* t) {
    caption = c;
    text = t;
    ++boxes;
  });
  const std::string report = "Input(0)/Output(1) Diagnostics\nFile: x\n\nout 0: <no data>\n";
  PublishReport(report);
  // Removes the hook before the locals it refers to go away, and ahead of the checks so that a
  // failing one can't leave it installed.
  platform::setMessageBoxHook({});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, "Plug-in Diagnostics");
  EXPECT_EQ(text, report);
  // The clipboard gets the text alone, without the caption, and its newlines come back unchanged.
  EXPECT_EQ(platform::getClipboardText(), report);
}

}  // namespace
