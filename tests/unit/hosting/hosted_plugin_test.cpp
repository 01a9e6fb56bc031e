// CHostedPlugin on the user-interface thread: loading and its errors, the plan it makes for
// real libraries, the diagnostics report, names, programs, parameters and state.
#include "hosting/hosted_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/probe/probe_protocol.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
// Lets the exception test switch the sanitizer off around a single call. The two conditions are
// nested because a compiler without __has_feature could not parse its use in the same #if.
#define HOSTING_TEST_RTSAN 1
#endif
#endif

using hostingtest::CBoxCapture;
using hostingtest::CJournal;
using hostingtest::command;
using hostingtest::libraryPath;

namespace {

class HostedPlugin : public ::testing::Test {
 protected:
  // The object is a mebibyte: never on the stack.
  std::unique_ptr<CHostedPlugin> plugin = std::make_unique<CHostedPlugin>(0, nullptr);

  // Tells a fixture library that was not built from a real load error. It uses EXPECT because
  // ASSERT cannot be used in a function that returns a value. Tests that load no_such_library call
  // Load directly, since the file check would fail for it.
  int load(const std::string& name, bool diagnostics = false) {
    const std::string path = libraryPath(name);
    EXPECT_TRUE(hostingtest::fileExists(path)) << path << " was not built";
    return plugin->Load(path.c_str(), diagnostics);
  }
  // Asked anew at each use, because every load replaces the effect and an older pointer would then
  // be stale.
  vst::AEffect* effect() { return plugin->GetEffect(); }
};

// ---- errors

struct LoadErrorCase {
  const char* library;
  int code;
};

class LoadErrors : public HostedPlugin, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrors, LeaveTheObjectEmptyAndTheLibraryReleased) {
  const LoadErrorCase& c = GetParam();
  const std::string path = libraryPath(c.library);
  plugin->SetBlockSize(256);
  // Calls Load rather than load(), as one of the cases names a file that does not exist.
  EXPECT_EQ(plugin->Load(path.c_str(), false), c.code);
  EXPECT_FALSE(plugin->IsLoaded());
  EXPECT_EQ(plugin->GetEffect(), nullptr);
  // After a failure the counts must read as zero, even where the library had returned an effect
  // with counts of its own before it was refused.
  EXPECT_EQ(plugin->GetNumParams(), 0);
  EXPECT_EQ(plugin->GetNumPrograms(), 0);
  EXPECT_EQ(plugin->GetInitialDelay(), 0);
  EXPECT_FALSE(plugin->ReceivesMidi());
  // A handle left open would keep the library mapped, and a later load of the same path would get
  // that copy with its old static state.
  EXPECT_FALSE(hostingtest::isLibraryResident(path)) << c.library << " was not released";
}

// Zero outputs are refused, while zero inputs are accepted (fx_gain_0in_1out in Layouts). The
// upper limit for outputs is fixed from both sides: 257 fail here and 256 load in Layouts.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoadErrors,
    ::testing::Values(LoadErrorCase{"no_such_library", kHostedLibraryFailed},
                      LoadErrorCase{"fx_nulleffect", kHostedNoEffect},
                      LoadErrorCase{"fx_badmagic", kHostedNoEffect},
                      LoadErrorCase{"fx_noentry", kHostedNoEntryPoint},
                      LoadErrorCase{"fx_noreplacing", kHostedNoReplacing},
                      LoadErrorCase{"fx_nooutputs", kHostedBadChannels},
                      LoadErrorCase{"hosting_probe_plain_2in_0out", kHostedBadChannels},
                      LoadErrorCase{"hosting_probe_plain_257in_2out", kHostedBadChannels},
                      LoadErrorCase{"hosting_probe_plain_2in_257out", kHostedBadChannels}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& param) {
      // Names each test after its library. GoogleTest wants these names unique and made of
      // letters, digits and underscores, which a new library name has to respect.
      return std::string(param.param.library);
    });

TEST_F(HostedPlugin, WithoutProcessReplacingTheEffectIsOpenedAndClosedBeforeRelease) {
  CJournal journal("noreplacing");
  EXPECT_EQ(load("fx_noreplacing"), kHostedNoReplacing);
  // The refusal comes after the effect was opened, so it has to be closed again. No rate, block or
  // resume appears: the check stands before any preparation.
  EXPECT_EQ(journal.events("fx_noreplacing"), (std::vector<std::string>{"entry", "open", "close"}));
}

TEST_F(HostedPlugin, ErrorTextsComeFromTheTable) {
  // The position in this table is the error code: 5 gives "No Plugin loaded." and 0 an empty text.
  // A text inserted in the middle would shift the codes behind it.
  const char* const texts[] = {
      "",
      "The selected item does not seem to be a valid plug-in.",
      "Creation of Effect failed.",
      "Could not find Entry Point.",
      "Plugin has no Editor.",
      "No Plugin loaded.",
      "Index out of Range.",
      "Unsupported VST Version.",
      "The selected Plug-In does not support processReplacing.",
      "Unable to handle the Input/Output Configuration.",
      "LumoControl, LumoClient and LumoSys cannot run in a row.",
  };
  for (int code = 0; code < 11; ++code) {
    char text[kHostedErrorTextSize];
    // The filling makes code 0 a real check: its empty text must be written as a terminator, or
    // the '#' characters would remain.
    std::memset(text, '#', sizeof(text));
    plugin->GetErrorText(code, text);
    EXPECT_STREQ(text, texts[code]) << code;
  }
  // Codes just below and just above the table, and one far off, must leave the caller's text
  // alone. The 8-byte buffer is enough only because nothing is written.
  for (int code : {-1, 11, 1000}) {
    char text[8] = "keep";
    plugin->GetErrorText(code, text);
    EXPECT_STREQ(text, "keep") << code;
  }
}

// ---- diagnostics

TEST_F(HostedPlugin, DiagnosticsReportOfAStereoInputPairIsShownAndOnTheClipboard) {
  // The capture has to exist before the load, since the box is raised during it.
  CBoxCapture capture;
  const std::string path = libraryPath("hosting_probe_example_2in_2out");
  ASSERT_EQ(plugin->Load(path.c_str(), true), kHostedOk);
  ASSERT_EQ(capture.boxes.size(), 1u);
  EXPECT_EQ(capture.boxes[0].first, "Plug-in Diagnostics");
  // The report is compared whole, blanks included: a pin with data ends in a space before the line
  // break, a pin without data does not.
  EXPECT_EQ(capture.boxes[0].second,
            "Input(2)/Output(2) Diagnostics\n"
            "File: " +
                path +
                "\n"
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
  EXPECT_EQ(platform::getClipboardText(), capture.boxes[0].second);
}

TEST_F(HostedPlugin, DiagnosticsReportIsShownAlsoWhenThePlanFails) {
  CBoxCapture capture;
  EXPECT_EQ(load("fx_nooutputs", true), kHostedBadChannels);
  ASSERT_EQ(capture.boxes.size(), 1u);
  const std::string& text = capture.boxes[0].second;
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // text begins with the line.
  EXPECT_EQ(text.rfind("Input(2)/Output(0) Diagnostics\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nin 0: "), std::string::npos) << text;
  // With no outputs there must be no output line at all, yet the summary for them still follows.
  EXPECT_EQ(text.find("\nout 0: "), std::string::npos) << text;
  EXPECT_NE(text.find("out: no valid pin properties - disabled\n\nfirst in: 0\nfirst out: 0\n"),
            std::string::npos)
      << text;
}

TEST_F(HostedPlugin, DiagnosticsReportListsEveryPinOfARefusedEffect) {
  CBoxCapture capture;
  EXPECT_EQ(load("hosting_probe_plain_257in_2out", true), kHostedBadChannels);
  ASSERT_EQ(capture.boxes.size(), 1u);
  const std::string& text = capture.boxes[0].second;
  // Pin 256 is the last of 257, so the list runs over the effect's own count and is not cut at the
  // limit that refuses it.
  EXPECT_NE(text.find("\nin 256: <no data>\n\nout 0: <no data>\nout 1: <no data>\n"),
            std::string::npos);
  // The two sides are judged separately: the inputs are refused while the two outputs still get a
  // plain stereo pair.
  EXPECT_NE(text.find("in: no valid pin properties - disabled\n"
                      "out: no valid pin properties - out stereo set\n"),
            std::string::npos)
      << text;
}

TEST_F(HostedPlugin, LoadsThatFailEarlyWriteNoReport) {
  CBoxCapture capture;
  // These four fail before the channels are looked at, so there is nothing to report even with
  // diagnostics on. fx_nooutputs above fails later and does get its box.
  for (const char* library : {"no_such_library", "fx_noentry", "fx_nulleffect", "fx_noreplacing"}) {
    EXPECT_NE(plugin->Load(libraryPath(library).c_str(), true), kHostedOk) << library;
  }
  EXPECT_TRUE(capture.boxes.empty());
}

TEST_F(HostedPlugin, DiagnosticsReportNamesTheSearchedPins) {
  CBoxCapture capture;
  ASSERT_EQ(load("fx_multiout", true), kHostedOk);
  ASSERT_EQ(capture.boxes.size(), 1u);
  const std::string& text = capture.boxes[0].second;
  // Output 2 is the one marked as stereo, and so becomes the first output in the summary below.
  // Output 0 has data too, but no stereo mark, and is passed over.
  EXPECT_NE(text.find("out 2: <pin stereo> Label: Out 3 <kSpeakerArrStereo> \n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("out 0: Label: Out 1 <arrType: -1> \n"), std::string::npos) << text;
  // No input pin qualifies, so the inputs fall back to a stereo pair from pin 0, while the outputs
  // use the pin that was found.
  EXPECT_NE(text.find("in: no valid pin properties - in stereo set\n"
                      "out: valid pin properties - enabled\n\nfirst in: 0\nfirst out: 2\n"),
            std::string::npos)
      << text;
}

// ---- the plan for real libraries

struct LayoutCase {
  const char* library;
  // The effect's values are what the plug-in declares, the processing values are how many channels
  // the host uses, and the first pins say where those begin. fx_multiout declares 4 in and 6 out
  // and is used with 2 and 2, the outputs starting at pin 2.
  std::int32_t effectInputs, effectOutputs;
  std::int32_t processingInputs, processingOutputs;
  std::int32_t firstInput, firstOutput;
};

class Layouts : public HostedPlugin, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, AreFedAsPlanned) {
  const LayoutCase& c = GetParam();
  ASSERT_EQ(load(c.library), kHostedOk);
  EXPECT_EQ(plugin->GetEffectInputs(), c.effectInputs);
  EXPECT_EQ(plugin->GetEffectOutputs(), c.effectOutputs);
  EXPECT_EQ(plugin->GetProcessingInputs(), c.processingInputs);
  EXPECT_EQ(plugin->GetProcessingOutputs(), c.processingOutputs);
  EXPECT_EQ(plugin->GetFirstInputPin(), c.firstInput);
  EXPECT_EQ(plugin->GetFirstOutputPin(), c.firstOutput);
}

// One or two channels are taken as they are; larger counts are reduced to a pair. In the last case
// the pair starts at output 255, the last of 256, so first pin plus processing count (255 + 2 =
// 257) can exceed the effect's own count. Code using these values must allow for that.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Layouts,
    ::testing::Values(LayoutCase{"fx_gain_0in_1out", 0, 1, 0, 1, 0, 0},
                      LayoutCase{"fx_gain_1in_2out", 1, 2, 1, 2, 0, 0},
                      LayoutCase{"fx_gain", 2, 2, 2, 2, 0, 0},
                      LayoutCase{"fx_gain_1in_1out", 1, 1, 1, 1, 0, 0},
                      LayoutCase{"fx_gain_2in_1out", 2, 1, 2, 1, 0, 0},
                      LayoutCase{"fx_multiout", 4, 6, 2, 2, 0, 2},
                      LayoutCase{"hosting_probe_plain_4in_2out", 4, 2, 2, 2, 0, 0},
                      LayoutCase{"hosting_probe_plain_10in_10out", 10, 10, 2, 2, 0, 0},
                      LayoutCase{"hosting_probe_plain_32in_32out", 32, 32, 2, 2, 0, 0},
                      LayoutCase{"hosting_probe_lastpin_2in_256out", 2, 256, 2, 2, 0, 255}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) {
      return std::string(param.param.library);
    });

class DirectLayouts : public HostedPlugin, public ::testing::WithParamInterface<const char*> {};

TEST_P(DirectLayouts, AreAcceptedWithoutAPinQuery) {
  ASSERT_EQ(load(GetParam()), kHostedOk);
  // The probe counts the queries itself. Diagnostics must stay off here, because the report reads
  // the pins' data and would raise both counts.
  EXPECT_EQ(command(effect(), probe::kCmdInputQueries), 0);
  EXPECT_EQ(command(effect(), probe::kCmdOutputQueries), 0);
}

INSTANTIATE_TEST_SUITE_P(Probes, DirectLayouts,
                         ::testing::Values("hosting_probe_plain_0in_1out",
                                           "hosting_probe_plain_1in_2out",
                                           "hosting_probe_plain_2in_2out",
                                           "hosting_probe_plain_1in_1out"));

TEST_F(HostedPlugin, PinsWithoutDataAreAskedForTheStereoSearchThenTheMonoSearch) {
  ASSERT_EQ(load("hosting_probe_plain_4in_2out"), kHostedOk);
  // Each pin is asked once per search and there are two searches: 4 inputs give 8 queries, 2
  // outputs give 4.
  EXPECT_EQ(command(effect(), probe::kCmdInputQueries), 8);
  EXPECT_EQ(command(effect(), probe::kCmdOutputQueries), 4);
}

// ---- preparing

TEST_F(HostedPlugin, LoadPreparesTheEffectInOrder) {
  CJournal journal("prepare");
  plugin->SetBlockSize(512);
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  // Rate and block size are sent before the effect is switched on, and the program is chosen after
  // it. The rate is 44100 because this fixture has no owner to supply one.
  EXPECT_EQ(journal.events("fx_gain"),
            (std::vector<std::string>{"entry", "open", "rate 44100", "block 512", "resume",
                                      "program 0"}));
  EXPECT_TRUE(plugin->IsLoaded());
  EXPECT_FALSE(plugin->ReceivesMidi());
  EXPECT_FALSE(plugin->IsInstrument());
  EXPECT_EQ(plugin->GetNumParams(), 1);
  EXPECT_EQ(plugin->GetNumPrograms(), 1);
  EXPECT_EQ(plugin->GetBlockSize(), 512);
  EXPECT_FLOAT_EQ(plugin->GetSampleRate(), 44100.0f);
}

TEST_F(HostedPlugin, WithoutABlockSizeNoneIsSent) {
  CJournal journal("noblock");
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  // The same order as above with the block step left out, rather than sent with a size of zero.
  EXPECT_EQ(journal.events("fx_gain"),
            (std::vector<std::string>{"entry", "open", "rate 44100", "resume", "program 0"}));
}

TEST_F(HostedPlugin, ForwardedCallsReachALoadedEffectOnly) {
  CJournal journal("forward");
  // Before a load the two settings differ: the block size of 64 is kept and sent with the load,
  // while this rate is not, and the effect gets 44100.
  plugin->SetSampleRate(48000.0f);
  plugin->Suspend();
  plugin->Resume();
  plugin->SetBlockSize(64);
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  plugin->SetSampleRate(96000.0f);
  plugin->SetBlockSize(128);
  plugin->Suspend();
  plugin->Resume();
  plugin->Unload();
  plugin->SetBlockSize(32);
  // A change of rate or block size on a running effect is wrapped in suspend and resume. The last
  // suspend and the close come from Unload, and the block size set after it reaches no effect.
  EXPECT_EQ(
      journal.events("fx_gain"),
      (std::vector<std::string>{"entry", "open", "rate 44100", "block 64", "resume", "program 0",
                                "suspend", "rate 96000", "resume", "suspend", "block 128", "resume",
                                "suspend", "resume", "suspend", "close"}));
  // The object still remembers a block size set while it is empty, ready for the next load.
  EXPECT_EQ(plugin->GetBlockSize(), 32);
}

// A freshly loaded effect was once switched off before it had ever been switched on, which
// plug-ins that assert their state report on every load.
TEST_F(HostedPlugin, StrictEffectMeetsTheHostsOrderAndTerminatedChunks) {
  plugin->SetBlockSize(256);
  ASSERT_EQ(load("fx_strict_chunks"), kHostedOk);
  // Suspend and Resume are doubled on purpose, and rate and block size change once while the
  // effect is off and once while it is on. None of this may reach the plug-in as a call out of
  // order.
  plugin->Suspend();
  plugin->Suspend();
  plugin->SetSampleRate(48000.0f);
  plugin->SetBlockSize(64);
  plugin->Resume();
  plugin->Resume();
  plugin->SetSampleRate(96000.0f);
  plugin->SetBlockSize(512);
  void* data = nullptr;
  const std::int32_t size = plugin->GetChunk(&data, true);
  ASSERT_GT(size, 0);
  // Exactly the chunk's bytes: a plug-in reading one past them reads the host's copy.
  const std::vector<char> exact(static_cast<const char*>(data),
                                static_cast<const char*>(data) + size);
  EXPECT_EQ(plugin->SetChunk(exact.data(), size, true), 1);
  // The plug-in keeps its own count of order faults. Asking at the end covers the load as well as
  // the calls above.
  EXPECT_EQ(command(effect(), fixtures::kCmdOrderFaults), 0);
  EXPECT_EQ(command(effect(), fixtures::kCmdUnterminatedChunks), 0);
}

TEST_F(HostedPlugin, EntryPointsAreFoundUnderEitherName) {
  ASSERT_EQ(load("fx_gain_mainonly"), kHostedOk);
  ASSERT_EQ(load("fx_gain_entryonly"), kHostedOk);
  // VSTPluginMain wins where both exist.
  ASSERT_EQ(load("fx_twoentries"), kHostedOk);
  // The two entry points of this library yield different ids, so the id tells which one was
  // called.
  EXPECT_EQ(effect()->uniqueID, fixtures::kTwoEntriesVstPluginMainId);
}

TEST_F(HostedPlugin, MidiReceiversAreRecognised) {
  ASSERT_EQ(load("fx_midirec"), kHostedOk);
  EXPECT_TRUE(plugin->ReceivesMidi());
  // A second load into the same object shows that the MIDI flag belongs to the effect and does not
  // survive it.
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  EXPECT_FALSE(plugin->ReceivesMidi());
}

TEST_F(HostedPlugin, LoadingAgainReplacesTheEffectAndUnloadKeepsTheName) {
  CJournal journal("reload");
  plugin->SetName("first");
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  ASSERT_EQ(load("fx_delay"), kHostedOk);
  // The second load closes the first effect; without that its last event would not be "close".
  EXPECT_EQ(journal.events("fx_gain").back(), "close");
  EXPECT_EQ(plugin->GetInitialDelay(), fixtures::kDelayLatency);
  plugin->Unload();
  EXPECT_FALSE(plugin->IsLoaded());
  // The latency goes with the effect, whereas the name set by the caller stays.
  EXPECT_EQ(plugin->GetInitialDelay(), 0);
  EXPECT_EQ(plugin->GetName(), "first");
  EXPECT_EQ(journal.events("fx_delay").back(), "close");
}

TEST_F(HostedPlugin, OddlyAllocatedRecordIsHosted) {
  ASSERT_EQ(load("fx_oddrecord"), kHostedOk);
  EXPECT_EQ(plugin->GetProcessingOutputs(), 2);
  // Unloading here puts the release of the record inside the test body as well, not just in the
  // fixture's cleanup.
  plugin->Unload();
}

// ---- an empty object

TEST_F(HostedPlugin, EmptyObjectAnswersNothing) {
  HostedParamNameList params;
  // The filling gives the list a count other than zero, so the call must write the zero itself.
  std::memset(&params, 0x55, sizeof(params));
  plugin->GetParamNames(&params);
  EXPECT_EQ(params.count, 0u);
  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  EXPECT_EQ(programs->count, 0u);
  // The pointer starts out non-null, so the size of 0 is what tells the caller that there is
  // nothing to read.
  void* data = &params;
  EXPECT_EQ(plugin->GetChunk(&data, true), 0);
  EXPECT_EQ(plugin->SetChunk(&params, 4, true), 0);
  EXPECT_FALSE(plugin->HasChunks());
  EXPECT_EQ(plugin->GetParameter(0), 0.0f);
  char text[16] = "keep";
  plugin->GetParamDisplay(0, text, sizeof(text));
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(plugin->OpenEditor(false), kHostedNotLoaded);
  EXPECT_FALSE(plugin->IsEditorOpen());
  // These calls have no result to check; the test passes if they return without touching an
  // effect.
  plugin->SetProgram(0);
  plugin->SetParameter(0, 1.0f);
  plugin->Unload();
}

// ---- editor window: none can be opened natively (the Windows window has tests of its own)

#if !defined(_WIN32)
TEST_F(HostedPlugin, EditorOperationsAnswerAsIfNoWindowWereOpen) {
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  EXPECT_EQ(plugin->OpenEditor(false), kHostedNoEditor);
  EXPECT_FALSE(plugin->IsEditorOpen());
  ASSERT_EQ(load("fx_editor"), kHostedOk);
  // Only success is ruled out, so the exact error code is left open here.
  EXPECT_NE(plugin->OpenEditor(true), kHostedOk);
  EXPECT_FALSE(plugin->IsEditorOpen());
  // Sizing, placing and closing must do no harm without a window, and neither may EditorClosed
  // when no editor was open.
  plugin->SizeEditor(500, 300);
  plugin->SetEditorPosition(40, 50);
  plugin->CloseEditor();
  plugin->EditorClosed();
  EXPECT_FALSE(plugin->IsEditorOpen());
}
#endif

// ---- names

TEST_F(HostedPlugin, ParameterAndProgramNamesAreListed) {
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  auto params = std::make_unique<HostedParamNameList>();
  plugin->GetParamNames(params.get());
  ASSERT_EQ(params->count, 1u);
  EXPECT_STREQ(params->name[0], "Gain");
  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  ASSERT_EQ(programs->count, 1u);
  EXPECT_STREQ(programs->name[0], "Default");
  char text[CHostedPlugin::kParamTextSize];
  plugin->GetParamLabel(0, text);
  EXPECT_STREQ(text, "x");
  plugin->GetParamDisplay(0, text);
  EXPECT_STREQ(text, "1.000");
}

class ManyPrograms : public HostedPlugin, public ::testing::WithParamInterface<const char*> {};

TEST_P(ManyPrograms, AreListedAsTheFirst128WithNamesCutTo95) {
  CJournal journal(GetParam());
  ASSERT_EQ(load(GetParam()), kHostedOk);
  // Program 3 is neither the first nor the last, so a listing that steps through the programs and
  // stops elsewhere, or returns to 0, is noticed below.
  plugin->SetProgram(3);
  ASSERT_EQ(effect()->dispatcher(effect(), vst::effGetProgram, 0, 0, nullptr, 0.0f), 3);
  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  // The plug-in has 300 programs, but the list stops at 128.
  ASSERT_EQ(programs->count, 128u);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(programs->name[i], fixtures::programName(i).substr(0, 95)) << i;
  }
  // This program's full name is longer than the field, so the cut really happens: 95 characters
  // and a terminator fill 96 bytes.
  EXPECT_EQ(std::strlen(programs->name[fixtures::kLongProgram]), 95u);
  // Reading names does not leave the plug-in on another program.
  EXPECT_EQ(effect()->dispatcher(effect(), vst::effGetProgram, 0, 0, nullptr, 0.0f), 3);
  // The parameter follows the program, 3 / 299 here, so the plug-in's state is checked as well as
  // the number it answers.
  EXPECT_FLOAT_EQ(plugin->GetParameter(0), 3.0f / (fixtures::kManyPrograms - 1));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ManyPrograms,
                         ::testing::Values("fx_programs", "fx_programs_noindex"));

TEST_F(HostedPlugin, ProgramsOutOfRangeAreIgnored) {
  CJournal journal("programrange");
  ASSERT_EQ(load("fx_programs"), kHostedOk);
  // One past the end, then a value that would be -1 as a signed number; the call after them takes
  // the last valid program.
  plugin->SetProgram(fixtures::kManyPrograms);
  plugin->SetProgram(0xFFFFFFFFu);
  plugin->SetProgram(fixtures::kManyPrograms - 1);
  const std::vector<std::string> events = journal.events("fx_programs");
  ASSERT_GE(events.size(), 2u);
  // "program 0" comes from the load and stands directly before "program 299", so nothing was sent
  // for the two calls out of range.
  EXPECT_EQ(events[events.size() - 2], "program 0");
  EXPECT_EQ(events.back(), "program 299");
}

// Plug-ins that write texts of `length` characters wherever they are asked for one.
struct LongNameCase {
  const char* library;
  // These are the lengths the plug-in writes, before any cut. paramText serves for both the label
  // and the display text.
  int paramName, paramText, programName, identity, pinLabel;
  // First character of each kind of text. Where they differ, as in fx_longnames, a text that ended
  // up in the wrong field is noticed too.
  char paramFirst, labelFirst, displayFirst, programFirst, effectFirst, vendorFirst, productFirst;
};

// Rebuilds what the plug-in writes, 26 characters repeating from the first one, and cuts it as the
// host should. The field size includes the terminator: 'a', length 600 and field 8 give "abcdefg".
std::string expectedText(char first, int length, std::size_t field) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(first + i % 26);
  if (text.size() > field - 1) text.resize(field - 1);
  return text;
}

TEST_F(HostedPlugin, NameListHoldsTheFirst256NamesCutToTheirFields) {
  ASSERT_EQ(load("fx_manyparams"), kHostedOk);
  struct Guarded {
    // The guard follows the list directly, so a write past the last name lands in bytes the test
    // can check.
    HostedParamNameList list;
    char guard[64];
  };
  auto params = std::make_unique<Guarded>();
  std::memset(params->guard, 0x5A, sizeof(params->guard));
  plugin->GetParamNames(&params->list);
  ASSERT_EQ(params->list.count, 256u);
  // First, middle and last entry; the last one lies next to the guard, where an overrun would
  // show.
  for (int i : {0, 100, 255}) {
    EXPECT_EQ(std::string(params->list.name[i]), fixtures::manyParamName(i).substr(0, 63)) << i;
  }
  // ASSERT stops at the first damaged byte instead of reporting up to 64 of them.
  for (char g : params->guard) ASSERT_EQ(g, 0x5A);
}

class LongNames : public HostedPlugin, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNames, AreCutToTheirFieldsAndNeverWrittenPast) {
  const LongNameCase& c = GetParam();
  ASSERT_EQ(load(c.library), kHostedOk);

  // Guard bytes after every field show any write past it.
  struct Guarded {
    HostedParamNameList list;
    char guard[64];
  };
  auto params = std::make_unique<Guarded>();
  std::memset(params->guard, 0x5A, sizeof(params->guard));
  plugin->GetParamNames(&params->list);
  ASSERT_EQ(params->list.count, 2u);
  for (int i = 0; i < 2; ++i) {
    // The field is 64 bytes, so a name of 65 characters comes out as 63 and a terminator.
    EXPECT_EQ(params->list.name[i], expectedText(c.paramFirst, c.paramName, 64));
  }
  for (char g : params->guard) ASSERT_EQ(g, 0x5A);

  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  ASSERT_EQ(programs->count, 2u);
  EXPECT_EQ(programs->name[1], expectedText(c.programFirst, c.programName, 96));

  char text[12];
  std::memset(text, 0x5A, sizeof(text));
  // The size passed is 8 while the array has 12 bytes. The text may use bytes 0 to 7, terminator
  // included, and byte 8 is the first that must keep its filling.
  plugin->GetParamLabel(1, text, 8);
  EXPECT_EQ(std::string(text), expectedText(c.labelFirst, c.paramText, 8));
  EXPECT_EQ(text[8], 0x5A);
  plugin->GetParamDisplay(1, text, 8);
  EXPECT_EQ(std::string(text), expectedText(c.displayFirst, c.paramText, 8));
  EXPECT_EQ(text[8], 0x5A);

  char identity[40];
  // A size below that of the array shows that the cut follows the argument: at most 32 characters
  // and the terminator.
  EXPECT_TRUE(plugin->GetEffectName(identity, 33));
  EXPECT_EQ(std::string(identity), expectedText(c.effectFirst, c.identity, 33));
  EXPECT_TRUE(plugin->GetVendorString(identity, sizeof(identity)));
  EXPECT_EQ(std::string(identity), expectedText(c.vendorFirst, c.identity, sizeof(identity)));
  EXPECT_TRUE(plugin->GetProductString(identity, sizeof(identity)));
  EXPECT_EQ(std::string(identity), expectedText(c.productFirst, c.identity, sizeof(identity)));

  // Pin labels, through the report: never more than their 64 bytes.
  CBoxCapture capture;
  // The library is loaded a second time because the pin labels can be seen only in the report,
  // which needs diagnostics on.
  ASSERT_EQ(load(c.library, true), kHostedOk);
  ASSERT_EQ(capture.boxes.size(), 1u);
  const std::string& report = capture.boxes[0].second;
  const std::size_t at = report.find("in 0: <pin stereo> Label: ");
  ASSERT_NE(at, std::string::npos) << report;
  const std::size_t start = at + std::strlen("in 0: <pin stereo> Label: ");
  // The label's length is the distance from its start to the speaker mark. All 64 bytes may be
  // characters here: a label of 65 gives 64, whereas the parameter names lose one more to the
  // terminator.
  EXPECT_EQ(report.find(" <kSpeakerArr", start) - start,
            static_cast<std::size_t>(std::min(c.pinLabel, 64)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Libraries, LongNames,
    ::testing::Values(
        LongNameCase{"fx_longnames", fixtures::kLongParamName, fixtures::kLongParamText,
                     fixtures::kLongProgramText, fixtures::kLongEffectName, 64,
                     'N', 'L', 'D', 'G', 'E', 'V', 'P'},
        LongNameCase{"hosting_probe_names65_2in_2out", 65, 65, 65, 65, 65,
                     'a', 'a', 'a', 'a', 'a', 'a', 'a'},
        LongNameCase{"hosting_probe_names256_2in_2out", 256, 256, 256, 256, 256,
                     'a', 'a', 'a', 'a', 'a', 'a', 'a'},
        LongNameCase{"hosting_probe_names600_2in_2out", 600, 600, 600, 600, 600,
                     'a', 'a', 'a', 'a', 'a', 'a', 'a'}),
    [](const ::testing::TestParamInfo<LongNameCase>& param) {
      return std::string(param.param.library);
    });
// clang-format on

// ---- parameters and state

TEST_F(HostedPlugin, ParametersOutOfRangeAreIgnored) {
  ASSERT_EQ(load("fx_gain"), kHostedOk);
  plugin->SetParameter(0, 0.25f);
  // The effect has one parameter, so 1 is the first index out of range. The largest unsigned value
  // would be -1 if it were turned into a signed index.
  plugin->SetParameter(1, 0.9f);
  plugin->SetParameter(0xFFFFFFFFu, 0.9f);
  EXPECT_FLOAT_EQ(plugin->GetParameter(0), 0.25f);
  EXPECT_EQ(plugin->GetParameter(1), 0.0f);
  EXPECT_EQ(plugin->GetParameter(0xFFFFFFFFu), 0.0f);
  char text[8] = "keep";
  plugin->GetParamDisplay(1, text);
  EXPECT_STREQ(text, "keep");
}

TEST_F(HostedPlugin, SnapshotOfTenParametersIsFortyBytesAndRoundTrips) {
  ASSERT_EQ(load("hosting_probe_params10_2in_2out"), kHostedOk);
  EXPECT_FALSE(plugin->HasChunks());
  void* data = nullptr;
  // Without chunks of its own the plug-in's state is the host's snapshot, one 4-byte float per
  // parameter: 10 times 4 is 40.
  ASSERT_EQ(plugin->GetChunk(&data, true), 40);
  ASSERT_NE(data, nullptr);
  float values[10];
  std::memcpy(values, data, sizeof(values));
  // The probe's starting values are sixteenths, from 0.0625 to 0.625, which a float holds exactly.
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(values[i], static_cast<float>(i + 1) / 16.0f) << i;

  // A block inside a larger buffer, at an odd offset.
  unsigned char buffer[48] = {};
  float changed[10];
  // Runs from 1.0 down to 0.55 and differs from the starting value at each index, so a parameter
  // that was not restored is noticed.
  for (int i = 0; i < 10; ++i) changed[i] = 1.0f - static_cast<float>(i) / 20.0f;
  // Offset 3 is not aligned for a float, so the host must copy the bytes and may not read them
  // through a float pointer.
  std::memcpy(buffer + 3, changed, sizeof(changed));
  // One float too few. The block must be refused as a whole, before the first parameter is
  // changed, which the loop below checks.
  EXPECT_EQ(plugin->SetChunk(buffer + 3, 36, true), 0);
  for (int i = 0; i < 10; ++i)
    EXPECT_FLOAT_EQ(plugin->GetParameter(i), static_cast<float>(i + 1) / 16.0f) << i;
  // One float too many; the bytes 3 to 46 still lie inside the 48-byte buffer, so only the size is
  // wrong. The null block after it has the right size.
  EXPECT_EQ(plugin->SetChunk(buffer + 3, 44, false), 0);
  EXPECT_EQ(plugin->SetChunk(nullptr, 40, false), 0);
  EXPECT_EQ(plugin->SetChunk(buffer + 3, 40, true), 1);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(plugin->GetParameter(i), changed[i]) << i;

  // Into a fresh instance.
  ASSERT_EQ(plugin->GetChunk(&data, false), 40);
  // Copied out, since the pointer leads to memory that the test does not own.
  std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + 40);
  auto fresh = std::make_unique<CHostedPlugin>(1, nullptr);
  ASSERT_EQ(fresh->Load(libraryPath("hosting_probe_params10_2in_2out").c_str(), false), kHostedOk);
  EXPECT_EQ(fresh->SetChunk(saved.data(), 40, false), 1);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(fresh->GetParameter(i), changed[i]) << i;
}

TEST_F(HostedPlugin, PluginWithoutParametersHasNoState) {
  ASSERT_EQ(load("fx_delay"), kHostedOk);
  void* data = nullptr;
  EXPECT_EQ(plugin->GetChunk(&data, true), 0);
  float value = 0.0f;
  // The size of 0 matches zero parameters exactly, and still the answer is 0: there is no state to
  // restore.
  EXPECT_EQ(plugin->SetChunk(&value, 0, true), 0);
}

TEST_F(HostedPlugin, OwnChunksArePassedThrough) {
  CJournal journal("chunks");
  ASSERT_EQ(load("fx_chunks"), kHostedOk);
  EXPECT_TRUE(plugin->HasChunks());
  // A value other than the default would not appear in the second instance by itself, so finding
  // it there shows that the chunk carried it.
  plugin->SetParameter(0, 0.125f);
  void* data = nullptr;
  ASSERT_EQ(plugin->GetChunk(&data, true), fixtures::kChunkSize);
  ASSERT_NE(data, nullptr);
  std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + fixtures::kChunkSize);

  auto fresh = std::make_unique<CHostedPlugin>(1, nullptr);
  ASSERT_EQ(fresh->Load(libraryPath("fx_chunks").c_str(), false), kHostedOk);
  EXPECT_EQ(fresh->SetChunk(saved.data(), fixtures::kChunkSize, true), 1);
  EXPECT_FLOAT_EQ(fresh->GetParameter(0), 0.125f);
  // The plug-in's own refusal comes back.
  EXPECT_EQ(fresh->SetChunk(saved.data(), fixtures::kChunkSize - 1, true), 0);
  const std::vector<std::string> events = journal.events("fx_chunks");
  // Searched for rather than placed by index, because two instances of the library write to the
  // same journal.
  EXPECT_NE(std::find(events.begin(), events.end(), "getChunk preset"), events.end());
  // The entry holds the size and the plug-in's answer, so it shows that the full 1000 bytes
  // arrived and were accepted.
  EXPECT_NE(std::find(events.begin(), events.end(), "setChunk preset 1000 -> 1"), events.end());
}

// ---- exceptions from the plug-in

TEST_F(HostedPlugin, ExceptionsThrownByThePluginStayInsideTheHost) {
#if defined(_WIN32) && !defined(_WIN64)
  GTEST_SKIP() << "32-bit Windows: an exception cannot unwind from one statically linked "
                  "module into another";
#endif
  ASSERT_EQ(load("hosting_probe_throws_2in_2out"), kHostedOk);
  auto params = std::make_unique<HostedParamNameList>();
  plugin->GetParamNames(params.get());
  // The number of names comes from the effect's record and holds even if asking for a name throws.
  // The name itself must then read as empty.
  EXPECT_EQ(params->count, 2u);
  EXPECT_STREQ(params->name[0], "");
  // There is no result to check: an exception that got out of this call would end the test as a
  // failure.
  plugin->SetProgram(1);
  {
#ifdef HOSTING_TEST_RTSAN
    // The probe's throw allocates: the plug-in's own real-time fault, which the guard survives.
    __rtsan::ScopedDisabler allowed;
#endif
    // The braces limit the sanitizer's pause to this one call.
    plugin->SetParameter(0, 0.5f);
  }
  void* data = nullptr;
  EXPECT_EQ(plugin->GetChunk(&data, true), 0);
  // A failed query must not leave a pointer that the caller could take for data.
  EXPECT_EQ(data, nullptr);
  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  EXPECT_EQ(programs->count, 2u);
  // Unloading has to finish and leave the object empty, whatever the plug-in throws on the way.
  plugin->Unload();
  EXPECT_FALSE(plugin->IsLoaded());
}

}  // namespace
