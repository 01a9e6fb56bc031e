// What the kit answers to a plug-in's host calls, and what it records of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/realtime.h"
#include "tests/integration/hostkit/kit_support.h"
#include "tests/plugins/fixtures.h"
#include "vst/realtime_unchecked.h"

namespace {

using kittest::CJournal;
using kittest::command;
using kittest::loadFixture;

// Whole-line comparison: "entry rate 44100" does not match a journal line that merely starts with
// those words.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One host setup with the answers fx_hostcalls should log under it. The expected lines leave out
// the "fx_hostcalls host " prefix, which the test puts in front before searching.
struct HostAnswerCase {
  const char* name;
  float sampleRate;
  int blockSize;
  bool canSizeWindow;
  std::vector<std::string> expected;  // journal lines of fx_hostcalls
};

class HostkitAnswers : public testing::TestWithParam<HostAnswerCase> {};

// The settings go in at load time because the fixture already questions the host inside its entry
// point: the "entry" lines come from loading, the "open" lines from start(). The journal is
// therefore created first. Lines are looked up one by one, so neither their order nor extra lines
// matter.
TEST_P(HostkitAnswers, FollowTheSettingsFromTheEntryPointOn) {
  CJournal journal(std::string("answers-") + GetParam().name);
  hostkit::HostSettings settings;
  settings.sampleRate = GetParam().sampleRate;
  settings.blockSize = GetParam().blockSize;
  settings.canSizeWindow = GetParam().canSizeWindow;
  auto plugin = loadFixture("fx_hostcalls", settings);
  ASSERT_TRUE(plugin);
  plugin->start();
  const auto lines = journal.lines();
  for (const auto& line : GetParam().expected)
    EXPECT_TRUE(contains(lines, "fx_hostcalls host " + line)) << "missing: " << line;
}

// The second row changes all three settings at once and lists just the answers that follow from
// them: 96000 for the rate, 64 for the block and canDo 0 instead of 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, HostkitAnswers,
    testing::Values(
        HostAnswerCase{"defaults", 44100.0f, 512, true,
                       {"entry nullVersion 2400", "entry version 2400", "entry rate 44100",
                        "entry product \"hostkit\"", "open version 2400", "open rate 44100",
                        "open block 512", "open vendor \"Lumo\"", "open product \"hostkit\"",
                        "open canDo 1", "open automate 0", "open ioChanged 1"}},
        HostAnswerCase{"noSizeWindow", 96000.0f, 64, false,
                       {"entry rate 96000", "open rate 96000", "open block 64", "open canDo 0"}}),
    [](const testing::TestParamInfo<HostAnswerCase>& p) { return std::string(p.param.name); });

// The four entry calls are the ones the journal test above lists: version with a null effect,
// version again, sample rate and product string. That makes two version calls after loading;
// effOpen adds one more version call and one more product call, giving 3 and 2.
TEST(HostkitRecord, CallsBeforeTheEntryPointReturnedAreCountedApart) {
  CJournal journal("entrycalls");
  auto plugin = loadFixture("fx_hostcalls");
  ASSERT_TRUE(plugin);
  // A reference, not a copy: the same record is read again after start() and after clear().
  hostkit::HostRecord& record = plugin->record();
  EXPECT_EQ(record.callsDuringEntry, 4);
  EXPECT_EQ(record.callsWithNullEffect, 1);
  EXPECT_EQ(record.callCount(vst::audioMasterVersion), 2);
  plugin->start();
  EXPECT_EQ(record.callsDuringEntry, 4) << "effOpen runs after the entry point returned";
  EXPECT_EQ(record.callCount(vst::audioMasterVersion), 3);
  EXPECT_EQ(record.callCount(vst::audioMasterGetProductString), 2);
  EXPECT_EQ(record.ioChanged, 1);
  auto automation = record.automationSnapshot();
  ASSERT_EQ(automation.size(), 1u);
  EXPECT_EQ(automation[0].index, 0);
  EXPECT_EQ(automation[0].value, 0.25f);
  // clear() resets the counters and the automation list together, including the count of entry
  // calls.
  record.clear();
  EXPECT_EQ(record.callsDuringEntry, 0);
  EXPECT_EQ(record.callCount(vst::audioMasterVersion), 0);
  EXPECT_TRUE(record.automationSnapshot().empty());
}

// The refused command for parameter 5 must leave no trace, so one begin, one end and one
// automation entry remain, all from the accepted gesture on parameter 0.
TEST(HostkitRecord, AnEditorGestureIsRecordedAsBeginAutomateEnd) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(command(*plugin, fixtures::kCmdAutomate, 0, nullptr, 0.75f), 1);
  EXPECT_EQ(command(*plugin, fixtures::kCmdAutomate, 5, nullptr, 0.5f), 0) << "no parameter 5";
  hostkit::HostRecord& record = plugin->record();
  EXPECT_EQ(record.beginEdit, std::vector<int>{0});
  EXPECT_EQ(record.endEdit, std::vector<int>{0});
  auto automation = record.automationSnapshot();
  ASSERT_EQ(automation.size(), 1u);
  EXPECT_EQ(automation[0].value, 0.75f);
  EXPECT_EQ(plugin->getParameter(0), 0.75f);
}

TEST(HostkitRecord, SizeWindowIsRecordedAndAnsweredByTheSetting) {
  for (bool canSize : {true, false}) {
    hostkit::HostSettings settings;
    settings.canSizeWindow = canSize;
    auto plugin = loadFixture("fx_editor", settings);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(command(*plugin, fixtures::kCmdSizeWindow, 500, nullptr, 300.0f), canSize ? 1 : 0);
    EXPECT_EQ(plugin->record().sizeWindow, (std::vector<std::pair<int, int>>{{500, 300}}));
  }
}

// The latency shows in two places: the kit counts the ioChanged call, and the new delay is read
// straight from the effect's own field.
TEST(HostkitRecord, LatencyChangeIsSeenInTheRecordAndTheEffect) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(command(*plugin, fixtures::kCmdSetLatency, 123), 1);
  EXPECT_EQ(plugin->record().ioChanged, 1);
  EXPECT_EQ(plugin->effect()->initialDelay, 123);
}

// Loading alone must not register for MIDI. After start() the dedicated counter and the per-opcode
// count have to agree on one call.
TEST(HostkitRecord, AMidiEffectRegistersForMidiWhenResumed) {
  auto plugin = loadFixture("fx_midirec");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->record().wantMidi, 0);
  plugin->start();
  EXPECT_EQ(plugin->record().wantMidi, 1);
  EXPECT_EQ(plugin->record().callCount(vst::audioMasterWantMidi), 1);
}

// An opcode of -1 must read the same slot as kCountedOpcodes - 1 instead of indexing outside the
// table.
TEST(HostkitRecord, OpcodesOutsideTheCountedRangeShareTheLastSlot) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->record().callCount(hostkit::kCountedOpcodes + 10), 0);
  EXPECT_EQ(plugin->record().callCount(-1), plugin->record().callCount(hostkit::kCountedOpcodes - 1));
}

// Two writers make 500 gestures each, and a gesture adds one automation entry and one BeginEdit
// call, so both totals must be 1000. A lost update in the list or in the counter shows as a
// smaller number.
TEST(HostkitRecord, KeepsEveryCallWhenSeveralThreadsReportAtOnce) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  constexpr int kPerThread = 500;
  auto report = [&] {
    for (int i = 0; i < kPerThread; ++i) command(*plugin, fixtures::kCmdAutomate, 0, nullptr, 0.5f);
  };
  std::thread first(report), second(report);
  // Copies the list while the writers are still appending to it, so the snapshot has to cope with
  // concurrent growth. The copies themselves are not needed.
  for (int i = 0; i < 100; ++i) (void)plugin->record().automationSnapshot();
  // Both joins come before the totals are read; earlier the counts would still be moving.
  first.join();
  second.join();
  EXPECT_EQ(plugin->record().automationSnapshot().size(), 2u * kPerThread);
  EXPECT_EQ(plugin->record().callCount(vst::audioMasterBeginEdit), 2 * kPerThread);
}

// A plug-in may call its host from the audio thread; the kit's bookkeeping there is not the
// plug-in's fault, so RealtimeSanitizer must not stop it.
TEST(HostkitRecord, HostCallsFromARealTimeContextAreRecorded) {
  // Two fixtures cover two kinds of host call: one reports a latency change from inside process(),
  // the other automates a parameter from a dispatched command. Just the first needs start(),
  // because it has to process audio.
  auto late = loadFixture("fx_delay_late");
  auto gain = loadFixture("fx_gain");
  ASSERT_TRUE(late && gain);
  late->start();
  kittest::CFloatBuffers in(2, 64, 0.5f), out(2, 64);
  hostkit::CPlugin& lateKit = *late;
  hostkit::CPlugin& gainKit = *gain;
  // The lambda is marked real-time, while the unchecked pair brackets the calls into the fixtures.
  // The two macros must stay paired around those calls.
  auto audio = [&]() LUMO_REALTIME {
    LUMO_UNCHECKED_BEGIN  // the fixtures' code, as a host's audio thread calls it
    for (int block = 0; block < fixtures::kLateBlocks; ++block)
      lateKit.process(in.table(), out.table(), 64);
    command(gainKit, fixtures::kCmdAutomate, 0, nullptr, 0.5f);
    LUMO_UNCHECKED_END
  };
  // Runs on the test's own thread, so the records can be read right afterwards without a join.
  audio();
  EXPECT_EQ(late->record().ioChanged, 1);
  EXPECT_EQ(late->effect()->initialDelay, fixtures::kDelayLatency);
  EXPECT_EQ(gain->record().automationSnapshot().size(), 1u);
}

}  // namespace
