// What a row's plug-in hears of its host, through a LumoControl and a LumoClient loaded as a host
// loads them: the fixture fx_hostquery asks, while it is built, opened, processing and moved by
// its own editor, and keeps the answers. A row linked to the Client asks the Client's host about
// the Client's blocks; a row on the Control's own track, and every row outside a block, asks the
// Control's host.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/engine_index.h"
#include "framework/byte_layout.h"
#include "tests/integration/control/host_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using namespace control;
using namespace ctlhost;

// Two hosts that can be told apart by every answer.
hostkit::HostSettings controlHost() {
  hostkit::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = 256;
  settings.transport.tempo = 133.0;
  settings.transport.automationState = vst::kVstAutomationWrite;
  return settings;
}

hostkit::HostSettings clientHost() {
  hostkit::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = 256;
  settings.transport.tempo = 97.0;
  settings.transport.startPpq = 16.0;
  settings.transport.automationState = vst::kVstAutomationRead;
  return settings;
}

fixtures::HostAnswers answersOf(vst::AEffect* effect) {
  fixtures::HostAnswers answers{};
  EXPECT_EQ(command(effect, fixtures::kCmdHostAnswers, 0, &answers), 1);
  return answers;
}

bool automated(hostkit::CPlugin& host, int index, float value) {
  for (const auto& a : host.record().automationSnapshot())
    if (a.index == index && a.value == value) return true;
  return false;
}

// Row 0 hosts fx_hostquery linked to the Client, row 1 another on the Control's own track; slots
// 0 and 3 of row 0 follow its parameter 0.
class RowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    client = hostkit::load(hostkit::libraryPath("LumoClient"), &error, clientHost());
    ASSERT_TRUE(client) << error;
    client->start();
    const std::vector<std::uint8_t> saved = client->getChunk();
    ASSERT_GE(saved.size(), 20u);
    number = framework::CLayoutReader(saved.data(), saved.size()).i32(16);

    c = loadControl(controlHost());
    ASSERT_TRUE(c.host);
    ControlSnapshot s = ControlSnapshot::initial();
    hostFixture(s, 0, "fx_hostquery");
    hostFixture(s, 1, "fx_hostquery");
    s.links[0] = number + 1;
    s.rowOnControl[1] = 1;
    for (int slot : {0, 3}) {
      s.rows[0].slotAssigned[slot] = 1;
      s.rows[0].slotParam[slot] = 0;
    }
    ASSERT_EQ(c.restore(chunkOf(s, {})), 1);
    linked = fixtureInstance("fx_hostquery", 0);
    onTrack = fixtureInstance("fx_hostquery", 1);
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(onTrack, nullptr);
  }

  void play(hostkit::CPlugin& host, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      Audio in = signal(2, kFrames, b * kFrames), out(2, kFrames);
      host.process(in.ptrs(), out.ptrs(), kFrames);
    }
  }

  static constexpr int kFrames = 256;
  std::unique_ptr<hostkit::CPlugin> client;
  int number = 0;  // the Client's
  Control c;
  vst::AEffect* linked = nullptr;
  vst::AEffect* onTrack = nullptr;
};

TEST_F(RowHost, WhileBuiltAndOpenedThePlugInHearsTheControlsRateAndBlockSize) {
  for (vst::AEffect* effect : {linked, onTrack}) {
    const fixtures::HostAnswers answers = answersOf(effect);
    EXPECT_EQ(answers.entryRate, 48000);
    EXPECT_EQ(answers.entryBlock, 256);
    EXPECT_EQ(answers.openRate, 48000);
    EXPECT_EQ(answers.openBlock, 256);
    EXPECT_EQ(answers.vendorAnswer, 1);
    EXPECT_STREQ(answers.vendor, "Korvane");
    EXPECT_EQ(answers.productAnswer, 1);
    EXPECT_STREQ(answers.product, "LumoHost");
    EXPECT_EQ(answers.timeCanDo, 1);
  }
}

TEST_F(RowHost, ALinkedRowAsksTheClientsHostAboutTheClientsBlockWithTheFlagsItAsked) {
  play(*client, 3);
  const fixtures::HostAnswers answers = answersOf(linked);
  ASSERT_EQ(answers.blocks, 3);
  ASSERT_EQ(answers.blockTime.answered, 1);
  EXPECT_EQ(answers.blockTime.tempo, 97.0);
  // The third block starts two blocks into the Client's song: its position, not another's.
  EXPECT_EQ(answers.blockTime.samplePos, 2.0 * kFrames);
  EXPECT_DOUBLE_EQ(answers.blockTime.ppqPos, 16.0 + 2.0 * kFrames / 48000.0 * 97.0 / 60.0);
  EXPECT_NE(answers.blockTime.flags & vst::kVstTempoValid, 0);
  EXPECT_EQ(answers.blockLevel, vst::kVstProcessLevelRealtime);
  EXPECT_EQ(answers.blockAutomation, vst::kVstAutomationRead);
  EXPECT_EQ(client->record().timeFlagsAsked.load(), fixtures::kHostQueryTimeFlags);
  EXPECT_EQ(client->record().timeAskedWhileProcessing.load(), 1);
  EXPECT_EQ(c.host->record().callCount(vst::audioMasterGetTime), 0)
      << "the Control's host is not asked about the Client's block";
}

TEST_F(RowHost, ARowOnTheOwnTrackAsksTheControlsHostAboutTheControlsBlock) {
  play(*client, 1);  // the Client's song moves on alone
  play(*c.host, 2);
  const fixtures::HostAnswers answers = answersOf(onTrack);
  ASSERT_EQ(answers.blocks, 2);
  ASSERT_EQ(answers.blockTime.answered, 1);
  EXPECT_EQ(answers.blockTime.tempo, 133.0);
  EXPECT_EQ(answers.blockTime.samplePos, 1.0 * kFrames);
  EXPECT_EQ(answers.blockLevel, vst::kVstProcessLevelRealtime);
  EXPECT_EQ(answers.blockAutomation, vst::kVstAutomationWrite);
  EXPECT_EQ(c.host->record().timeFlagsAsked.load(), fixtures::kHostQueryTimeFlags);
  // The Client's row heard only its own host.
  EXPECT_EQ(answersOf(linked).blockTime.tempo, 97.0);
}

TEST_F(RowHost, AHostTempoChangeIsHeardOnTheNextBlock) {
  play(*client, 1);
  client->settings().transport.tempo = 150.0;
  play(*client, 1);
  EXPECT_EQ(answersOf(linked).blockTime.tempo, 150.0);
  client->settings().transport.givesTime = false;
  play(*client, 1);
  EXPECT_EQ(answersOf(linked).blockTime.answered, 0) << "a host that gives no time: none";
}

TEST_F(RowHost, ABlockFromACallerThatNamesNoHostGetsNoTime) {
  // A Client of the table's earlier versions calls without naming itself.
  Audio in = signal(2, kFrames), out(2, kFrames);
  c.object->processClient(number, reinterpret_cast<void**>(in.ptrs()),
                          reinterpret_cast<void**>(out.ptrs()), 2, 2, kFrames, 4);
  const fixtures::HostAnswers answers = answersOf(linked);
  EXPECT_EQ(answers.blocks, 1);
  EXPECT_EQ(answers.blockTime.answered, 0);
  EXPECT_EQ(answers.blockLevel, 0);
  EXPECT_EQ(answers.blockAutomation, 0);
}

TEST_F(RowHost, TheEditorsGestureIsTheSlotsGestureAndOutsideABlockTheControlsHostAnswers) {
  c.host->record().clear();
  ASSERT_EQ(command(linked, fixtures::kCmdAutomate, 0, nullptr, 0.625f), 1);
  const fixtures::HostAnswers answers = answersOf(linked);
  EXPECT_EQ(answers.gestureTime.answered, 1);
  EXPECT_EQ(answers.gestureTime.tempo, 133.0);
  EXPECT_EQ(answers.gestureLevel, vst::kVstProcessLevelUser);
  EXPECT_EQ(answers.gestureAutomation, vst::kVstAutomationWrite);
  // Both slots on the parameter, in the order their automation is reported.
  const std::vector<int> slots = {SlotParam(3), SlotParam(0)};
  {
    std::lock_guard<std::mutex> guard(c.host->record().mutex);
    EXPECT_EQ(c.host->record().beginEdit, slots);
    EXPECT_EQ(c.host->record().endEdit, slots);
  }
  EXPECT_TRUE(automated(*c.host, SlotParam(0), 0.625f));
  EXPECT_TRUE(automated(*c.host, SlotParam(3), 0.625f));
  // A parameter no slot follows begins nothing.
  c.host->record().clear();
  ASSERT_EQ(command(onTrack, fixtures::kCmdAutomate, 0, nullptr, 0.5f), 1);
  std::lock_guard<std::mutex> guard(c.host->record().mutex);
  EXPECT_TRUE(c.host->record().beginEdit.empty());
}

// The same rows with their plug-ins in a process of their own. The fixture's instances are over
// there, so it is read back through its display and moved through its label, which the row host
// asks on the thread the plug-in's editor runs on.
struct RemoteAnswers {
  int blockAnswered = -1, blockLevel = -1, blockAutomation = -1;
  double samplePos = 0, ppqPos = 0, tempo = 0;
  int gestureAnswered = -1, gestureLevel = -1, gestureAutomation = -1;
  double gestureTempo = 0;
};

RemoteAnswers remoteAnswersOf(CHostedPlugin* row) {
  RemoteAnswers a;
  if (!row) {
    ADD_FAILURE() << "no row";
    return a;
  }
  char text[fixtures::kHostQueryDisplaySize] = {};
  row->GetParamDisplay(0, text, sizeof(text));
  EXPECT_EQ(std::sscanf(text, "%d %lf %lf %lf %d %d %d %lf %d %d", &a.blockAnswered, &a.samplePos,
                        &a.ppqPos, &a.tempo, &a.blockLevel, &a.blockAutomation, &a.gestureAnswered,
                        &a.gestureTempo, &a.gestureLevel, &a.gestureAutomation),
            10)
      << text;
  return a;
}

TEST_F(RowHost, InAProcessOfItsOwnARowHearsTheHostOfItsBlockAndItsGestureIsTheSlots) {
  for (int r : {0, 1}) {
    c.set(RowOwnProcess(r), 1.0f);
    ASSERT_TRUE(c.object->isRowOwnProcess(r)) << r;
  }
  play(*client, 3);
  RemoteAnswers linkedAnswers = remoteAnswersOf(c.object->rowPlugin(0));
  EXPECT_EQ(linkedAnswers.blockAnswered, 1);
  EXPECT_EQ(linkedAnswers.tempo, 97.0);
  EXPECT_EQ(linkedAnswers.samplePos, 2.0 * kFrames) << "the Client's third block";
  EXPECT_DOUBLE_EQ(linkedAnswers.ppqPos, 16.0 + 2.0 * kFrames / 48000.0 * 97.0 / 60.0);
  EXPECT_EQ(linkedAnswers.blockLevel, vst::kVstProcessLevelRealtime);
  EXPECT_EQ(linkedAnswers.blockAutomation, vst::kVstAutomationRead);
  EXPECT_EQ(c.host->record().callCount(vst::audioMasterGetTime), 0)
      << "the Control's host is not asked about the Client's block";

  play(*c.host, 2);
  const RemoteAnswers onTrackAnswers = remoteAnswersOf(c.object->rowPlugin(1));
  EXPECT_EQ(onTrackAnswers.blockAnswered, 1);
  EXPECT_EQ(onTrackAnswers.tempo, 133.0);
  EXPECT_EQ(onTrackAnswers.samplePos, 1.0 * kFrames);
  EXPECT_EQ(onTrackAnswers.blockAutomation, vst::kVstAutomationWrite);
  EXPECT_EQ(remoteAnswersOf(c.object->rowPlugin(0)).tempo, 97.0) << "the Client's row: its host";

  c.host->record().clear();
  char label[CHostedPlugin::kParamTextSize] = {};
  c.object->rowPlugin(0)->GetParamLabel(0, label, sizeof(label));  // the gesture to 0.5
  const std::vector<int> slots = {SlotParam(3), SlotParam(0)};
  {
    std::lock_guard<std::mutex> guard(c.host->record().mutex);
    EXPECT_EQ(c.host->record().beginEdit, slots);
    EXPECT_EQ(c.host->record().endEdit, slots);
  }
  EXPECT_TRUE(automated(*c.host, SlotParam(0), 0.5f));
  EXPECT_TRUE(automated(*c.host, SlotParam(3), 0.5f));
  // Outside a block the row host has no answer that is not another block's: none.
  linkedAnswers = remoteAnswersOf(c.object->rowPlugin(0));
  EXPECT_EQ(linkedAnswers.gestureAnswered, 0);
  EXPECT_EQ(linkedAnswers.gestureLevel, 0);
}

TEST_F(RowHost, AValueOutOfRangeReachesTheHostAndTheSlotHeldInRangeAndThePlugInWhole) {
  struct Case {
    float reported;
    float slot;
  };
  for (const Case& k : {Case{1.75f, 1.0f}, Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}}) {
    SCOPED_TRACE(k.reported);
    c.host->record().clear();
    ASSERT_EQ(command(linked, fixtures::kCmdAutomate, 0, nullptr, k.reported), 1);
    EXPECT_EQ(c.get(SlotParam(0)), k.slot);
    EXPECT_TRUE(automated(*c.host, SlotParam(0), k.slot));
    EXPECT_EQ(linked->getParameter(linked, 0), k.reported) << "the plug-in keeps its value";
  }
}

TEST_F(RowHost, ALatencyChangeTheRowReportsReachesTheControlsHostOnItsNextTurn) {
  const int told = c.host->record().ioChanged.load();
  ASSERT_EQ(command(onTrack, fixtures::kCmdSetLatency, 300), 1) << "the row takes the change";
  c.host->dispatch(vst::effEditIdle);
  EXPECT_EQ(c.host->effect()->initialDelay, 300);
  EXPECT_EQ(c.host->record().ioChanged.load(), told + 1);
}

}  // namespace
