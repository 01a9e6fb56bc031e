// What CHostedPlugin tells its owner: automation from the plug-in, the owner's sample rate,
// the editor state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

using hostingtest::CJournal;
using hostingtest::command;
using hostingtest::libraryPath;

namespace {

// The owner is declared first and so destroyed last: the plug-in holds its plain pointer and may
// still report to it while being destroyed. Row 5 is not zero, so a row that was never filled in
// shows up.
class HostedOwner : public ::testing::Test {
 protected:
  std::unique_ptr<CTestOwner> owner = std::make_unique<CTestOwner>();
  std::unique_ptr<CHostedPlugin> plugin = std::make_unique<CHostedPlugin>(5, owner.get());
};

TEST_F(HostedOwner, PluginEditorMovingAParameterReachesTheOwnerWithItsRow) {
  ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  // The fixture's command makes the plug-in itself automate parameter 0. The value is compared
  // exactly below, because it should arrive without any arithmetic on the way.
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdAutomate, 0, nullptr, 0.3f), 1);
  ASSERT_EQ(owner->automations.load(), 1);
  EXPECT_EQ(owner->automation[0].row, 5);
  EXPECT_EQ(owner->automation[0].index, 0);
  EXPECT_EQ(owner->automation[0].value, 0.3f);
  // The value is passed on as the plug-in gave it, out of range included.
  AudioMasterCallback(plugin->GetEffect(), vst::audioMasterAutomate, 9, 0, nullptr, 1.5f);
  ASSERT_EQ(owner->automations.load(), 2);
  EXPECT_EQ(owner->automation[1].index, 9);
  EXPECT_EQ(owner->automation[1].value, 1.5f);
}

TEST_F(HostedOwner, AutomationDuringEffOpenFindsNoOwner) {
  ASSERT_EQ(plugin->Load(libraryPath("fx_hostcalls").c_str(), false), kHostedOk);
  // The count is read once Load has returned, so automation held back during opening and delivered
  // at the end of the load would fail here too.
  EXPECT_EQ(owner->automations.load(), 0);
}

TEST_F(HostedOwner, ChunkRestoreThatAutomatesEveryParameterIsPassedOn) {
  ASSERT_EQ(plugin->Load(libraryPath("fx_chunks").c_str(), false), kHostedOk);
  void* data = nullptr;
  const std::int32_t size = plugin->GetChunk(&data, false);
  ASSERT_EQ(size, fixtures::kChunkSize);
  // The bytes are copied so that what goes into SetChunk does not depend on the buffer behind the
  // returned pointer.
  std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + size);
  ASSERT_EQ(plugin->SetChunk(saved.data(), size, false), 1);
  ASSERT_EQ(owner->automations.load(), fixtures::kChunkParams);
  for (int i = 0; i < fixtures::kChunkParams; ++i) {
    EXPECT_EQ(owner->automation[i].row, 5);
    // Entry i must carry index i, so the reports arrive in parameter order, with none missing or
    // doubled.
    EXPECT_EQ(owner->automation[i].index, i);
    EXPECT_FLOAT_EQ(owner->automation[i].value,
                    plugin->GetParameter(static_cast<std::uint32_t>(i)));
  }
}

TEST_F(HostedOwner, OwnersSampleRateIsGivenAndAnswered) {
  CJournal journal("ownerrate");
  owner->rate = 48000.0;
  EXPECT_FLOAT_EQ(plugin->GetSampleRate(), 48000.0f);
  ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  const std::vector<std::string> events = journal.events("fx_gain");
  ASSERT_GE(events.size(), 3u);
  // Entry and open come first, so the rate is the third event.
  EXPECT_EQ(events[2], "rate 48000");
  // The owner's rate changes without a call to the plug-in, so the answer must be asked of the
  // owner at that moment. It is truncated: 88200.7 gives 88200, not 88201.
  owner->rate = 88200.7;
  EXPECT_EQ(
      AudioMasterCallback(plugin->GetEffect(), vst::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f),
      88200);
}

TEST_F(HostedOwner, EditorStaysClosedAndTheOwnerIsToldSo) {
  EXPECT_EQ(plugin->OpenEditor(false), kHostedNotLoaded);
  // A refused open is reported as well, even on an empty object.
  ASSERT_EQ(owner->editorStateCount, 1);
  EXPECT_EQ(owner->editorStates[0].row, 5);
  EXPECT_EQ(owner->editorStates[0].open, 0);

  ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  // Whatever Load reports is counted out here. The refused open, the close and the unload then add
  // one report each, three in all, although no editor was ever open.
  const int afterLoad = owner->editorStateCount;
  EXPECT_EQ(plugin->OpenEditor(false), kHostedNoEditor);
  plugin->CloseEditor();
  plugin->Unload();
  ASSERT_EQ(owner->editorStateCount, afterLoad + 3);
  for (int i = 0; i < owner->editorStateCount; ++i) {
    EXPECT_EQ(owner->editorStates[i].row, 5);
    EXPECT_EQ(owner->editorStates[i].open, 0);
  }
}

}  // namespace
