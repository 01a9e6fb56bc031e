// The host callback's answers: without an object (null effect, entry point, effOpen) and with
// one, for every opcode it knows and a selection of those it answers with 0; whose host answers
// the questions about a block; gestures and display changes reaching the owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "hosting/own_libraries.h"
#include "platform/module_path.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

using hostingtest::CJournal;
using hostingtest::command;
using hostingtest::libraryPath;

namespace {

// clang-format off
const vst::int32 kOtherOpcodes[] = {
    vst::audioMasterAutomate,           vst::audioMasterCurrentId,
    vst::audioMasterIdle,               vst::audioMasterWantMidi,
    vst::audioMasterGetTime,            vst::audioMasterProcessEvents,
    vst::audioMasterIOChanged,          vst::audioMasterSizeWindow,
    vst::audioMasterGetSampleRate,      vst::audioMasterGetBlockSize,
    vst::audioMasterGetInputLatency,    vst::audioMasterGetOutputLatency,
    vst::audioMasterGetCurrentProcessLevel, vst::audioMasterGetAutomationState,
    vst::audioMasterGetVendorVersion,   vst::audioMasterGetLanguage,
    vst::audioMasterGetDirectory,       vst::audioMasterUpdateDisplay,
    vst::audioMasterBeginEdit,          vst::audioMasterEndEdit,
    99,                                 -1,
};
// clang-format on

// Without an object only what needs none is answered: the version, the host's identity and
// its capabilities.
void expectOnlyIdentityAnswered(vst::AEffect* effect) {
  EXPECT_EQ(AudioMasterCallback(effect, vst::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
  char vendor[64] = {};
  EXPECT_EQ(AudioMasterCallback(effect, vst::audioMasterGetVendorString, 0, 0, vendor, 0.0f), 1);
  EXPECT_STREQ(vendor, "Korvane");
  char timeInfo[] = "sendVstTimeInfo";
  EXPECT_EQ(AudioMasterCallback(effect, vst::audioMasterCanDo, 0, 0, timeInfo, 0.0f), 1);
  for (vst::int32 opcode : kOtherOpcodes) {
    char text[64] = "sizeWindow";
    EXPECT_EQ(AudioMasterCallback(effect, opcode, 100, 200, text, 1.0f), 0) << opcode;
    EXPECT_STREQ(text, "sizeWindow") << "nothing is written without an object: " << opcode;
  }
}

TEST(HostCallback, WithoutAnEffectOnlyTheIdentityIsAnswered) {
  expectOnlyIdentityAnswered(nullptr);
}

TEST(HostCallback, EffectWhoseUserFieldIsNotAnObjectGetsNoObject) {
  vst::AEffect effect{};
  effect.magic = vst::kEffectMagic;
  expectOnlyIdentityAnswered(&effect);

  // A user field that points to a living object which hosts another effect is not trusted.
  auto unrelated = std::make_unique<CHostedPlugin>(0, nullptr);
  effect.user = unrelated.get();
  expectOnlyIdentityAnswered(&effect);
}

TEST(HostCallback, CallsDuringTheEntryPointAndEffOpenGetTheLoadingRowsRateAndNothingMore) {
  CJournal journal("hostcalls");
  CTestOwner owner;
  owner.rate = 48000.0;
  auto plugin = std::make_unique<CHostedPlugin>(0, &owner);
  plugin->SetBlockSize(512);
  ASSERT_EQ(plugin->Load(libraryPath("fx_hostcalls").c_str(), false), kHostedOk);
  EXPECT_EQ(journal.events("fx_hostcalls"), (std::vector<std::string>{
                                                "entry",
                                                "host entry nullVersion 2400",
                                                "host entry version 2400",
                                                "host entry rate 48000",
                                                "host entry product \"LumoHost\"",
                                                "open",
                                                "host open version 2400",
                                                "host open rate 48000",
                                                "host open block 512",
                                                "host open vendor \"Korvane\"",
                                                "host open product \"LumoHost\"",
                                                "host open canDo 1",
                                                "host open automate 0",
                                                "host open ioChanged 0",
                                                "rate 48000",
                                                "block 512",
                                                "resume",
                                                "program 0",
                                            }));
  // A parameter report while it opened reached nobody: the row's slots are its last plug-in's.
  EXPECT_EQ(owner.automations.load(), 0);
  // Once loaded, the same effect finds its object; the loading row is no longer asked.
  EXPECT_EQ(
      AudioMasterCallback(plugin->GetEffect(), vst::audioMasterGetBlockSize, 0, 0, nullptr, 0.0f),
      512);
  EXPECT_EQ(CHostedPlugin::LoadingNow(), nullptr);
  EXPECT_EQ(AudioMasterCallback(nullptr, vst::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
}

class HostCallbackLoaded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
    effect = plugin->GetEffect();
  }
  vst::intptr call(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0,
                   void* ptr = nullptr, float opt = 0.0f) {
    return AudioMasterCallback(effect, opcode, index, value, ptr, opt);
  }

  std::unique_ptr<CHostedPlugin> plugin = std::make_unique<CHostedPlugin>(2, nullptr);
  vst::AEffect* effect = nullptr;
};

TEST_F(HostCallbackLoaded, AnswersTheRatesAndSizesOfItsObject) {
  EXPECT_EQ(call(vst::audioMasterVersion), 2400);
  EXPECT_EQ(call(vst::audioMasterGetSampleRate), 44100);
  EXPECT_EQ(call(vst::audioMasterGetBlockSize), 0) << "no block size before the Control set one";
  plugin->SetBlockSize(384);
  EXPECT_EQ(call(vst::audioMasterGetBlockSize), 384);
  EXPECT_EQ(call(vst::audioMasterGetAutomationState), 0) << "no owner, no host to ask";
}

TEST_F(HostCallbackLoaded, WritesVendorAndProductWithTheirTerminatorsAndAnswersOne) {
  struct Case {
    vst::int32 opcode;
    const char* text;
  };
  for (const Case& c : {Case{vst::audioMasterGetVendorString, "Korvane"},
                        Case{vst::audioMasterGetProductString, "LumoHost"}}) {
    char text[32];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(call(c.opcode, 0, 0, text), 1);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(text[std::strlen(c.text) + 1], 'x') << "nothing beyond the terminator";
    EXPECT_EQ(call(c.opcode, 0, 0, nullptr), 1);
  }
}

TEST_F(HostCallbackLoaded, CanDoKnowsFiveTextsExactly) {
  struct Case {
    const char* text;
    vst::intptr answer;
  };
  // clang-format off
  const Case cases[] = {{"supplyIdle", 1},       {"sizeWindow", 1},      {"sendVstEvents", 1},
                        {"sendVstMidiEvent", 1}, {"sendVstTimeInfo", 1}, {"SizeWindow", 0},
                        {"sendVstTimeinfo", 0},  {"sizeWindow ", 0},     {"sizeWindo", 0},
                        {"", 0},                 {"receiveVstEvents", 0}, {"acceptIOChanges", 0},
                        {"startStopProcess", 0}, {"openFileSelector", 0}, {"offline", 0}};
  // clang-format on
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(call(vst::audioMasterCanDo, 0, 0, &text[0]), c.answer) << '"' << c.text << '"';
  }
  EXPECT_EQ(call(vst::audioMasterCanDo, 0, 0, nullptr), 0);
}

TEST_F(HostCallbackLoaded, SizeWindowWhileNoEditorIsOpenAnswersOneAndChangesNothing) {
  EXPECT_EQ(call(vst::audioMasterSizeWindow, 500, 300), 1);
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(command(effect, fixtures::kCmdSizeWindow, 500, nullptr, 300.0f), 1);
  EXPECT_FALSE(plugin->IsEditorOpen());
}

TEST_F(HostCallbackLoaded, EverythingElseIsAnsweredWithZero) {
  // clang-format off
  const vst::int32 opcodes[] = {
      vst::audioMasterAutomate,      vst::audioMasterCurrentId,     vst::audioMasterIdle,
      vst::audioMasterWantMidi,      vst::audioMasterProcessEvents,
      vst::audioMasterGetInputLatency, vst::audioMasterGetOutputLatency,
      vst::audioMasterGetVendorVersion, vst::audioMasterGetLanguage, vst::audioMasterGetDirectory,
      99,                            -7};
  // clang-format on
  for (vst::int32 opcode : opcodes) {
    EXPECT_EQ(call(opcode, 1, 2, nullptr, 0.5f), 0) << opcode;
  }
  // Taken, with nobody to tell: the gestures and the display changes.
  for (vst::int32 opcode : {vst::audioMasterBeginEdit, vst::audioMasterEndEdit,
                            vst::audioMasterUpdateDisplay, vst::audioMasterIOChanged}) {
    EXPECT_EQ(call(opcode, 1, 2, nullptr, 0.5f), 1) << opcode;
  }
  // Automation without an owner goes nowhere, and is still answered.
  EXPECT_EQ(command(effect, fixtures::kCmdAutomate, 0, nullptr, 0.75f), 1);
  EXPECT_FLOAT_EQ(plugin->GetParameter(0), 0.75f);
}

TEST_F(HostCallbackLoaded, AfterUnloadTheEffectIsNoLongerAnObjectsEffect) {
  vst::AEffect stale = *effect;
  plugin->Unload();
  // The record the plug-in freed is gone; a copy that still names the object is not believed.
  EXPECT_EQ(AudioMasterCallback(&stale, vst::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
}

// The questions about a block go to the host of the block under way: the one the processing
// thread named, else the owner's own. Each answer is asked anew (the test owner's host answers
// base + 100 * opcode + value).
TEST(HostCallbackBlockHost, TheBlocksHostAnswersWhileItRunsAndTheOwnersOtherwise) {
  struct CBlockHost final : CHostedTransport {
    vst::intptr askHost(vst::int32 opcode, vst::intptr value) override {
      return 50000 + 100 * opcode + value;
    }
  } blockHost;
  CTestOwner owner;
  owner.ownHost.base = 10000;
  auto plugin = std::make_unique<CHostedPlugin>(3, &owner);
  ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  vst::AEffect* effect = plugin->GetEffect();
  struct Case {
    vst::int32 opcode;
    vst::intptr value;
  };
  const Case cases[] = {{vst::audioMasterGetTime, fixtures::kHostQueryTimeFlags},
                        {vst::audioMasterGetCurrentProcessLevel, 0},
                        {vst::audioMasterGetAutomationState, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(AudioMasterCallback(effect, c.opcode, 0, c.value, nullptr, 0.0f),
              10000 + 100 * c.opcode + c.value)
        << c.opcode;
    plugin->SetProcessingHost(&blockHost);
    EXPECT_EQ(AudioMasterCallback(effect, c.opcode, 0, c.value, nullptr, 0.0f),
              50000 + 100 * c.opcode + c.value)
        << c.opcode;
    plugin->SetProcessingHost(nullptr);
  }
  owner.ownHost.base = 0;
  EXPECT_EQ(AudioMasterCallback(effect, vst::audioMasterGetTime, 0, 0, nullptr, 0.0f), 0)
      << "a host that gives no time answers 0";
}

TEST(HostCallbackOwner, GesturesAroundTheEditorsMoveAndDisplayChangesReachTheOwner) {
  CTestOwner owner;
  auto plugin = std::make_unique<CHostedPlugin>(5, &owner);
  ASSERT_EQ(plugin->Load(libraryPath("fx_hostquery").c_str(), false), kHostedOk);
  vst::AEffect* effect = plugin->GetEffect();
  ASSERT_EQ(command(effect, fixtures::kCmdAutomate, 0, nullptr, 0.25f), 1);
  ASSERT_EQ(owner.gestureCount, 2);
  EXPECT_EQ(owner.gestures[0].row, 5);
  EXPECT_EQ(owner.gestures[0].index, 0);
  EXPECT_TRUE(owner.gestures[0].begin);
  EXPECT_FALSE(owner.gestures[1].begin);
  EXPECT_EQ(owner.automations.load(), 1);
  EXPECT_EQ(command(effect, fixtures::kCmdRename, 0), 1);
  EXPECT_EQ(command(effect, fixtures::kCmdRename, 1), 1);
  EXPECT_EQ(owner.displayChanges.load(), 2);
}

TEST(HostCallbackOwner, EntryPointAndEffOpenHearTheRateAndBlockSizeOfTheLoadingRow) {
  CTestOwner owner;
  owner.rate = 96000.0;
  auto plugin = std::make_unique<CHostedPlugin>(1, &owner);
  plugin->SetBlockSize(256);
  ASSERT_EQ(plugin->Load(libraryPath("fx_hostquery").c_str(), false), kHostedOk);
  fixtures::HostAnswers answers{};
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdHostAnswers, 0, &answers), 1);
  EXPECT_EQ(answers.entryRate, 96000);
  EXPECT_EQ(answers.entryBlock, 256);
  EXPECT_EQ(answers.openRate, 96000);
  EXPECT_EQ(answers.openBlock, 256);
  EXPECT_EQ(answers.vendorAnswer, 1);
  EXPECT_STREQ(answers.vendor, "Korvane");
  EXPECT_EQ(answers.timeCanDo, 1);
}

TEST(OwnLibraries, TheSystemsOwnFileNamesAreKnownWhateverTheirSuffix) {
  struct Case {
    const char* path;
    bool own;
  };
  const Case cases[] = {
      {"LumoControl.dll", true},
      {"C:\\VST\\LumoControl_4in_6out.dll", true},
      {"/usr/lib/vst/lumoclient.so", true},
      {"LUMOSYS.DLL", true},
      {"LumoClient (copy).dll", true},
      {"/x/LumoControl/reverb.so", false},
      {"LumoControls.dll", false},
      {"LumoClient2.dll", false},
      {"MyLumoControl.dll", false},
      {"Lumo.dll", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hosting::IsOwnLibraryName(c.path), c.own) << c.path;
  EXPECT_FALSE(hosting::IsOwnLibraryName(nullptr));
}

TEST(OwnLibraries, ALoadRefusesTheSystemsOwnLibrariesByNameAndTheHubByWhatItIs) {
  CJournal journal("ownlibraries");
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  // A fixture under a Control's name is refused before its entry point runs.
  const std::string extension = libraryPath("x").substr(libraryPath("x").rfind('.'));
  const std::string renamed = hostingtest::binDir() + std::string(1, platform::pathSeparator()) +
                              "LumoControl_2in_2out_copied" + extension;
  {
    std::ifstream from(libraryPath("fx_hostcalls"), std::ios::binary);
    std::ofstream to(renamed, std::ios::binary);
    to << from.rdbuf();
  }
  EXPECT_EQ(plugin->Load(renamed.c_str(), false), kHostedIsLumo);
  EXPECT_TRUE(journal.events("fx_hostcalls").empty()) << "nothing of it ran";
  EXPECT_FALSE(plugin->IsLoaded());
  std::remove(renamed.c_str());
  // A Client or a Control under another name is known by the mark its file carries.
  for (const char* own : {"LumoClient", "LumoControl"}) {
    const std::string original = libraryPath(own);
    if (!hostingtest::fileExists(original)) continue;
    const std::string copy =
        hostingtest::tempFile(std::string("an_effect_once_") + own + extension);
    {
      std::ifstream from(original, std::ios::binary);
      std::ofstream to(copy, std::ios::binary);
      to << from.rdbuf();
    }
    EXPECT_TRUE(hosting::IsOwnLibraryFile(copy.c_str())) << own;
    EXPECT_EQ(plugin->Load(copy.c_str(), false), kHostedIsLumo) << own;
    std::remove(copy.c_str());
  }
  EXPECT_FALSE(hosting::IsOwnLibraryFile(libraryPath("fx_gain").c_str()));
  EXPECT_FALSE(hosting::IsOwnLibraryFile("/nowhere/at/all.so"));
  // The hub under another name is known by its entry.
  const std::string hub = libraryPath("LumoSys");
  if (hostingtest::fileExists(hub)) {
    const std::string hubCopy =
        hostingtest::tempFile("hub_under_another_name" + hub.substr(hub.rfind('.')));
    {
      std::ifstream from(hub, std::ios::binary);
      std::ofstream to(hubCopy, std::ios::binary);
      to << from.rdbuf();
    }
    EXPECT_EQ(plugin->Load(hubCopy.c_str(), false), kHostedIsLumo);
    EXPECT_FALSE(plugin->IsLoaded());
  }
  char text[kHostedErrorTextSize] = {};
  plugin->GetErrorText(kHostedIsLumo, text);
  EXPECT_STREQ(text, "LumoControl, LumoClient and LumoSys cannot run in a row.");
}

}  // namespace
