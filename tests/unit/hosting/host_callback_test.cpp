// The host callback's answers: without an object (null effect, entry point, effOpen) and with
// one, for every opcode it knows and a selection of those it answers with 0.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"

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
    vst::audioMasterGetVendorString,    vst::audioMasterGetProductString,
    vst::audioMasterGetVendorVersion,   vst::audioMasterCanDo,
    vst::audioMasterGetLanguage,        vst::audioMasterGetDirectory,
    vst::audioMasterUpdateDisplay,      vst::audioMasterBeginEdit,
    vst::audioMasterEndEdit,            99,
    -1,
};
// clang-format on

void expectOnlyVersionAnswered(vst::AEffect* effect) {
  EXPECT_EQ(AudioMasterCallback(effect, vst::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
  for (vst::int32 opcode : kOtherOpcodes) {
    char text[64] = "sizeWindow";
    EXPECT_EQ(AudioMasterCallback(effect, opcode, 100, 200, text, 1.0f), 0) << opcode;
    EXPECT_STREQ(text, "sizeWindow") << "nothing is written without an object: " << opcode;
  }
}

TEST(HostCallback, WithoutAnEffectOnlyTheVersionIsAnswered) { expectOnlyVersionAnswered(nullptr); }

TEST(HostCallback, EffectWhoseUserFieldIsNotAnObjectGetsNoObject) {
  vst::AEffect effect{};
  effect.magic = vst::kEffectMagic;
  expectOnlyVersionAnswered(&effect);

  // A user field that points to a living object which hosts another effect is not trusted.
  auto unrelated = std::make_unique<CHostedPlugin>(0, nullptr);
  effect.user = unrelated.get();
  expectOnlyVersionAnswered(&effect);
}

TEST(HostCallback, CallsDuringTheEntryPointAndEffOpenFindNoObject) {
  CJournal journal("hostcalls");
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  plugin->SetBlockSize(512);
  ASSERT_EQ(plugin->Load(libraryPath("fx_hostcalls").c_str(), false), kHostedOk);
  EXPECT_EQ(journal.events("fx_hostcalls"), (std::vector<std::string>{
                                                "entry",
                                                "host entry nullVersion 2400",
                                                "host entry version 2400",
                                                "host entry rate 0",
                                                "host entry product \"\"",
                                                "open",
                                                "host open version 2400",
                                                "host open rate 0",
                                                "host open block 0",
                                                "host open vendor \"\"",
                                                "host open product \"\"",
                                                "host open canDo 0",
                                                "host open automate 0",
                                                "host open ioChanged 0",
                                                "rate 44100",
                                                "block 512",
                                                "resume",
                                                "program 0",
                                            }));
  // Once loaded, the same effect finds its object.
  EXPECT_EQ(
      AudioMasterCallback(plugin->GetEffect(), vst::audioMasterGetBlockSize, 0, 0, nullptr, 0.0f),
      512);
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
  EXPECT_EQ(call(vst::audioMasterGetAutomationState), 0);
}

TEST_F(HostCallbackLoaded, WritesVendorAndProductWithTheirTerminatorsAndAnswersZero) {
  struct Case {
    vst::int32 opcode;
    const char* text;
  };
  for (const Case& c : {Case{vst::audioMasterGetVendorString, "Korvane"},
                        Case{vst::audioMasterGetProductString, "LumoHost"}}) {
    char text[32];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(call(c.opcode, 0, 0, text), 0);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(text[std::strlen(c.text) + 1], 'x') << "nothing beyond the terminator";
    EXPECT_EQ(call(c.opcode, 0, 0, nullptr), 0);
  }
}

TEST_F(HostCallbackLoaded, CanDoKnowsFourTextsExactly) {
  struct Case {
    const char* text;
    vst::intptr answer;
  };
  // clang-format off
  const Case cases[] = {{"supplyIdle", 1},      {"sizeWindow", 1},     {"sendVstEvents", 1},
                        {"sendVstMidiEvent", 1}, {"SizeWindow", 0},     {"sendVstTimeInfo", 0},
                        {"sizeWindow ", 0},     {"sizeWindo", 0},      {"", 0},
                        {"receiveVstEvents", 0}};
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
      vst::audioMasterWantMidi,      vst::audioMasterGetTime,       vst::audioMasterProcessEvents,
      vst::audioMasterIOChanged,     vst::audioMasterGetInputLatency,
      vst::audioMasterGetOutputLatency, vst::audioMasterGetCurrentProcessLevel,
      vst::audioMasterGetVendorVersion, vst::audioMasterGetLanguage, vst::audioMasterGetDirectory,
      vst::audioMasterUpdateDisplay, vst::audioMasterBeginEdit,   vst::audioMasterEndEdit,
      99,                            -7};
  // clang-format on
  for (vst::int32 opcode : opcodes) {
    EXPECT_EQ(call(opcode, 1, 2, nullptr, 0.5f), 0) << opcode;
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

}  // namespace
