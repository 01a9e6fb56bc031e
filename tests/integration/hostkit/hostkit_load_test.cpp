// Loading, identity texts and the lifecycle the kit drives.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/integration/hostkit/kit_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using hostkit::CPlugin;
using kittest::CJournal;
using kittest::loadFixture;

// A library that must be refused. The suffix starts with a space because it is appended directly
// to the path.
struct LoadFailure {
  const char* library;
  const char* suffix;  // what the error says after the path
};

class HostkitLoadFailure : public testing::TestWithParam<LoadFailure> {};

// The error starts out as "stale" so that the exact comparison also proves load() replaces the
// text rather than appending to it. The residency check matters because these libraries were
// opened before being refused, and a failed load must unload them again.
TEST_P(HostkitLoadFailure, GivesNoPluginAndOneLineNamingTheFile) {
  const std::string path = hostkit::libraryPath(GetParam().library);
  std::string error = "stale";
  EXPECT_EQ(hostkit::load(path, &error), nullptr);
  EXPECT_EQ(error, path + GetParam().suffix);
  EXPECT_FALSE(kittest::isLibraryResident(path)) << "the library was not released";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostkitLoadFailure,
    testing::Values(LoadFailure{"fx_noentry", " exports no VST 2.x entry point"},
                    LoadFailure{"fx_badmagic", " is not a VST 2.x effect (bad magic)"}));

// Kept apart from the table above because here the path stands in the middle of the message, not
// at its start.
TEST(HostkitLoad, NullEffectIsReportedWithTheFileName) {
  const std::string path = hostkit::libraryPath("fx_nulleffect");
  std::string error;
  EXPECT_EQ(hostkit::load(path, &error), nullptr);
  EXPECT_EQ(error, "the entry point of " + path + " returned no effect");
  EXPECT_FALSE(kittest::isLibraryResident(path));
}

// The system's wording differs between platforms, so the test compares the fixed start of the
// message and requires at least one more character after it.
TEST(HostkitLoad, MissingFileCarriesTheSystemsReason) {
  const std::string path = hostkit::libraryPath("fx_no_such_library");
  std::string error;
  EXPECT_EQ(hostkit::load(path, &error), nullptr);
  const std::string start = "cannot load " + path + ": ";
  ASSERT_GT(error.size(), start.size());
  EXPECT_EQ(error.substr(0, start.size()), start);
}

// The error pointer is optional: a caller passing null still gets a null plug-in back.
TEST(HostkitLoad, FailureWithoutAnErrorStringIsStillSafe) {
  EXPECT_EQ(hostkit::load(hostkit::libraryPath("fx_noentry"), nullptr), nullptr);
}

struct EntryCase {
  const char* library;
  vst::int32 uniqueId;
};

class HostkitEntryPoint : public testing::TestWithParam<EntryCase> {};

// The unique ID reveals which exported function built the effect, since the library with two
// entries answers with an ID that identifies the one called.
TEST_P(HostkitEntryPoint, VstPluginMainIsPreferredAndMainIsTheFallback) {
  auto plugin = loadFixture(GetParam().library);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effect()->uniqueID, GetParam().uniqueId);
  EXPECT_EQ(plugin->effect()->user, plugin.get()) << "the host's own field holds the kit object";
}

// Both single-entry builds of the gain effect carry the same ID, so reaching it through either
// exported name counts as success.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostkitEntryPoint,
    testing::Values(EntryCase{"fx_twoentries", fixtures::kTwoEntriesVstPluginMainId},
                    EntryCase{"fx_gain_mainonly", fixtures::kGainId},
                    EntryCase{"fx_gain_entryonly", fixtures::kGainId}));

// The plug-in was never started, so no open or suspend appears, yet the destructor still sends
// effClose. The inner scope ends the plug-in's life while the journal is still listening, which is
// what lets the close line be read.
TEST(HostkitLoad, DestroyingThePluginClosesTheEffectAndReleasesTheLibrary) {
  CJournal journal("destroy");
  const std::string path = hostkit::libraryPath("fx_gain");
  {
    auto plugin = loadFixture("fx_gain");
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(kittest::isLibraryResident(path));
  }
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"fx_gain entry", "fx_gain close"}));
  EXPECT_FALSE(kittest::isLibraryResident(path));
}

// Stopping and starting again resends the rate and block size before resuming, but not effOpen.
// Closing a running effect suspends it first.
TEST(HostkitLifecycle, StartStopCloseSendTheUsualSequenceOnce) {
  CJournal journal("lifecycle");
  hostkit::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = 256;
  auto plugin = loadFixture("fx_gain", settings);
  ASSERT_TRUE(plugin);
  plugin->start();
  EXPECT_TRUE(plugin->isResumed());
  plugin->stop();
  plugin->start();  // a second start does not open again
  plugin->close();
  // close() drops the effect pointer, so code holding the kit object must not use effect() after
  // this point.
  EXPECT_EQ(plugin->effect(), nullptr);
  plugin->close();  // and a second close sends nothing
  plugin->stop();
  // Line by line: the first start gives open, rate, block, resume; stop gives suspend; the second
  // start gives rate, block, resume; close gives suspend, close. The second close and the last
  // stop add nothing.
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"fx_gain entry", "fx_gain open", "fx_gain rate 48000",
                                      "fx_gain block 256", "fx_gain resume", "fx_gain suspend",
                                      "fx_gain rate 48000", "fx_gain block 256", "fx_gain resume",
                                      "fx_gain suspend", "fx_gain close"}));
}

// The kit follows opcodes sent through dispatch() as well as its own calls: effMainsChanged with
// value 1 sets the resumed state, and effClose clears both that state and the effect pointer.
TEST(HostkitLifecycle, EffCloseSentByHandIsNotSentAgainByTheDestructor) {
  CJournal journal("byhand");
  {
    auto plugin = loadFixture("fx_gain");
    ASSERT_TRUE(plugin);
    plugin->dispatch(vst::effOpen);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_TRUE(plugin->isResumed());
    plugin->dispatch(vst::effClose);
    EXPECT_EQ(plugin->effect(), nullptr);
    EXPECT_FALSE(plugin->isResumed());
    EXPECT_EQ(plugin->dispatch(vst::effGetVendorVersion), 0) << "a closed effect answers 0";
    EXPECT_EQ(plugin->paramName(0), "");
    // Starting a closed plug-in does nothing; the journal below would otherwise show a further
    // line.
    plugin->start();
  }
  // No suspend line here: a hand-sent effClose goes out as it is, whereas close() suspends a
  // running effect first.
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"fx_gain entry", "fx_gain open",
                                                       "fx_gain resume", "fx_gain close"}));
}

TEST(HostkitIdentity, TextsAndNumbersAreReadAsThePluginGivesThem) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effectName(), "fx_gain");
  EXPECT_EQ(plugin->productString(), "fx_gain");
  EXPECT_EQ(plugin->vendorString(), fixtures::kVendor);
  EXPECT_EQ(plugin->vendorVersion(), fixtures::kVendorVersion);
  EXPECT_EQ(plugin->uniqueIdText(), "LfGn");
  EXPECT_EQ(plugin->paramName(0), "Gain");
  EXPECT_EQ(plugin->paramLabel(0), "x");
  EXPECT_EQ(plugin->paramDisplay(0), "1.000");
  EXPECT_EQ(plugin->programName(), "Default");
  // Starts false so that the true below has to come from the call. The request for program 1,
  // which does not exist, must then set it back to false along with an empty name.
  bool ok = false;
  EXPECT_EQ(plugin->programNameIndexed(0, &ok), "Default");
  EXPECT_TRUE(ok);
  EXPECT_EQ(plugin->programNameIndexed(1, &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 0);
  EXPECT_EQ(plugin->canDo(nullptr), 0);
}

// The ID is read from the high byte down: 0x4C664D72 gives 'L', 'f', 'M', 'r'. The canDo pair
// shows that capability strings are case-sensitive.
TEST(HostkitIdentity, UniqueIdTextIsTheFourCharactersMostSignificantFirst) {
  auto plugin = loadFixture("fx_midirec");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->uniqueIdText(), "LfMr");
  EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(plugin->canDo("ReceiveVstMidiEvent"), 0);
}

// One text getter and the text it should return, described by a first character and a length. A
// plain function pointer suffices because the lambdas in the table capture nothing.
struct LongText {
  const char* what;
  std::string (*read)(CPlugin&);
  char first;
  int length;
};

class HostkitLongTexts : public testing::TestWithParam<LongText> {};

// Comparing with the generated text checks the length and the characters together, so a cut-off or
// overrun result fails.
TEST_P(HostkitLongTexts, ComeBackWholeFromTheScratchBuffer) {
  auto plugin = loadFixture("fx_longnames");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(GetParam().read(*plugin), fixtures::longText(GetParam().first, GetParam().length));
}

// Different first letters reveal a getter that returns another getter's text. The two program
// getters share 'G' and one length because both must give the same kind of name.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostkitLongTexts,
    testing::Values(
        LongText{"effectName", [](CPlugin& p) { return p.effectName(); }, 'E',
                 fixtures::kLongEffectName},
        LongText{"vendor", [](CPlugin& p) { return p.vendorString(); }, 'V', fixtures::kLongVendor},
        LongText{"product", [](CPlugin& p) { return p.productString(); }, 'P',
                 fixtures::kLongProduct},
        LongText{"paramName", [](CPlugin& p) { return p.paramName(1); }, 'N',
                 fixtures::kLongParamName},
        LongText{"paramLabel", [](CPlugin& p) { return p.paramLabel(0); }, 'L',
                 fixtures::kLongParamText},
        LongText{"paramDisplay", [](CPlugin& p) { return p.paramDisplay(0); }, 'D',
                 fixtures::kLongParamText},
        LongText{"programName", [](CPlugin& p) { return p.programName(); }, 'G',
                 fixtures::kLongProgramText},
        LongText{"programNameIndexed", [](CPlugin& p) { return p.programNameIndexed(1); }, 'G',
                 fixtures::kLongProgramText}),
    [](const testing::TestParamInfo<LongText>& p) { return std::string(p.param.what); });

// These labels fill their arrays with no terminating zero, so the strings are built with an
// explicit size; treating them as C strings would read on into the neighbouring members. The last
// call asks for a pin the effect refuses, which comes back as false.
TEST(HostkitPins, UnterminatedLabelsArriveAsTheirFullFields) {
  auto plugin = loadFixture("fx_longnames");
  ASSERT_TRUE(plugin);
  vst::VstPinProperties pin;
  ASSERT_TRUE(plugin->pinProperties(true, 0, &pin));
  EXPECT_EQ(std::string(pin.label, sizeof(pin.label)), fixtures::longText('I', 64));
  EXPECT_EQ(std::string(pin.shortLabel, sizeof(pin.shortLabel)), fixtures::longText('s', 8));
  EXPECT_EQ(pin.arrangementType, vst::kSpeakerArrStereo);
  EXPECT_FALSE(plugin->pinProperties(false, 2, &pin));
}

}  // namespace
