// The Client's audio path: the link check per block, the block and its MIDI handed to the
// linked Control, pass-through while not linked, the latency taken on resume, and restores
// that run while the Client is inside its Control.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hub/instance_table.h"
#include "tests/unit/client/client_test_support.h"

namespace {

using clienttest::clientChunk;
using clienttest::makeClient;
using clienttest::restore;

// Channels of 32- or 64-bit audio with the pointer table processing takes.
template <class Sample>
struct Block {
  Block(int inputs, int outputs, int frames, Sample inFill = Sample(0.25),
        Sample outFill = Sample(9))
      : in(static_cast<std::size_t>(inputs), std::vector<Sample>(frames, inFill)),
        out(static_cast<std::size_t>(outputs), std::vector<Sample>(frames, outFill)) {
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
  }
  void** inputs() { return reinterpret_cast<void**>(ins.data()); }
  void** outputs() { return reinterpret_cast<void**>(outs.data()); }
  std::vector<std::vector<Sample>> in, out;
  std::vector<Sample*> ins, outs;
};

MidiEventRecord note(int data1, int delta) {
  MidiEventRecord r{};
  r.channel = 0;
  r.status = 0x90;
  r.data1 = static_cast<std::uint8_t>(data1);
  r.data2 = 100;
  r.deltaFrames = delta;
  return r;
}

// One block as the adapter hands it over: MIDI queued first, then processing.
void runBlock(CPluginClient& client, Block<float>& block, int numIn, int numOut, int frames,
              const std::vector<MidiEventRecord>& midi = {}) {
  if (!midi.empty()) client.queueMidiEvents(midi.data(), static_cast<int>(midi.size()));
  client.process(block.inputs(), block.outputs(), numIn, numOut, frames, kFormatFloat32, 0);
}

class ClientProcessing : public clienttest::HubTest {
 protected:
  void link(CTestControl& control, int row, int number) {
    control.setParameter(CTestControl::kClientBase + row, static_cast<float>(number + 1), 0, false);
  }
};

// A Control from another build publishes a table this Client cannot read (another version or
// size, another kind, services missing): the Client never calls it and passes its audio
// through, and takes the Control's services again as soon as the table is one it knows.
TEST_F(ClientProcessing, ControlWithATableOfUnknownVersionOrSizeIsTreatedAsAbsent) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  link(*control, 0, client->getNumber());
  const int slot = control->registry().slot();
  const LumoInstanceTable& own = control->registry().table();
  ASSERT_EQ(hub.controlObject(slot), &own);

  struct Case {
    const char* what;
    void (*change)(LumoInstanceTable&);
  };
  const Case cases[] = {
      {"newer version", [](LumoInstanceTable& t) { t.version += 1; }},
      {"older version", [](LumoInstanceTable& t) { t.version = 0; }},
      {"larger table", [](LumoInstanceTable& t) { t.size += 16; }},
      {"smaller table", [](LumoInstanceTable& t) { t.size -= 8; }},
      {"a Client's table", [](LumoInstanceTable& t) { t.kind = kInstanceTableClient; }},
      {"no processing service", [](LumoInstanceTable& t) { t.processClient = nullptr; }},
  };
  for (const Case& c : cases) {
    LumoInstanceTable foreign = own;
    c.change(foreign);
    hub.setControlObject(slot, &foreign);
    const int before = control->blocks.load();
    Block<float> block(2, 2, 64);
    runBlock(*client, block, 2, 2, 64, {note(60, 0)});
    EXPECT_EQ(control->blocks.load(), before) << c.what;
    EXPECT_EQ(block.out, block.in) << c.what << ": passed through";
    EXPECT_FALSE(hub.clientBusy(client->getNumber())) << c.what;
  }
  // A Control of the version before the tail service is read without it.
  LumoInstanceTable older = own;
  older.version = 2;
  older.size = kInstanceTableVersion2Size;
  older.clientTail = nullptr;
  hub.setControlObject(slot, &older);
  {
    Block<float> block(2, 2, 64);
    runBlock(*client, block, 2, 2, 64);
    EXPECT_EQ(control->blocks.load(), 1) << "version 2 is processed";
    EXPECT_EQ(client->getTailSize(), 0);
  }
  hub.setControlObject(slot, &own);
  Block<float> block(2, 2, 64);
  runBlock(*client, block, 2, 2, 64);
  EXPECT_EQ(control->blocks.load(), 2);
  EXPECT_EQ(block.out[0][0], 0.25f * CTestControl::rowGain(0));
}

TEST_F(ClientProcessing, LinkedBlockGoesToTheControlWithItsMidiFirstAndItsOwnBuffers) {
  auto control = std::make_unique<CTestControl>();
  auto other = makeClient();
  auto client = makeClient();
  link(*control, 2, client->getNumber());

  Block<float> block(2, 2, 256);
  runBlock(*client, block, 2, 2, 256, {note(60, 0), note(62, 300), note(64, 10)});
  EXPECT_EQ(control->blocks.load(), 1);
  EXPECT_EQ(control->lastClient.load(), 1);
  EXPECT_EQ(control->lastFrames.load(), 256);
  EXPECT_EQ(control->lastFormat.load(), kFormatFloat32);
  EXPECT_EQ(control->lastNumIn.load(), 2);
  EXPECT_EQ(control->lastNumOut.load(), 2);
  EXPECT_EQ(control->lastInputs.load(), block.inputs());
  EXPECT_EQ(control->lastOutputs.load(), block.outputs());
  // Raw block mode: every queued event of the block, unsorted, before the audio.
  EXPECT_EQ(control->midiCalls.load(), 1);
  EXPECT_EQ(control->midiClient.load(), 1);
  EXPECT_EQ(control->midiCount.load(), 3);
  EXPECT_EQ(control->midiFirstData1.load(), 60);
  EXPECT_LT(control->midiOrder.load(), control->processOrder.load());
  EXPECT_EQ(block.out[0][0], 0.25f * CTestControl::rowGain(2));
  EXPECT_EQ(block.out[1][255], 0.25f * CTestControl::rowGain(2));
  EXPECT_FALSE(hub.clientBusy(1));

  // A block without MIDI hands no MIDI over; what was handed is not handed again.
  runBlock(*client, block, 2, 2, 256);
  EXPECT_EQ(control->blocks.load(), 2);
  EXPECT_EQ(control->midiCalls.load(), 1);
}

TEST_F(ClientProcessing, MidiOfABlockThatPassedThroughIsNotHandedToALaterLink) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  Block<float> block(2, 2, 64);
  runBlock(*client, block, 2, 2, 64, {note(60, 0)});
  link(*control, 0, 0);
  runBlock(*client, block, 2, 2, 64);
  EXPECT_EQ(control->blocks.load(), 1);
  EXPECT_EQ(control->midiCalls.load(), 0);

  // And a suspend drops what a block left.
  client->handleMidiBlock(std::vector<MidiEventRecord>{note(1, 0)}.data(), 1);
  client->setSuspended(true);
  client->setSuspended(false);
  runBlock(*client, block, 2, 2, 64);
  EXPECT_EQ(control->midiCalls.load(), 0);
}

TEST_F(ClientProcessing, PendingMidiKeepsAtMostOneQueueOfRecords) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  link(*control, 0, 0);
  std::vector<MidiEventRecord> many(CPluginBase::kMidiQueueSize + 5, note(7, 0));
  many[0] = note(9, 0);
  client->handleMidiBlock(many.data(), static_cast<int>(many.size()));
  Block<float> block(2, 2, 32);
  client->processAudio(block.inputs(), block.outputs(), 2, 2, 32, kFormatFloat32, 0);
  EXPECT_EQ(control->midiCount.load(), CPluginBase::kMidiQueueSize);
  EXPECT_EQ(control->midiFirstData1.load(), 9);
}

// Not linked, or a layout no row takes: each input goes to the output of the same index and
// every other output is silent. Outputs kept what the host's buffers held (stale memory) when
// they had no input, or when the Client had more than 32 channels.
struct PassCase {
  const char* name;
  int inputs, outputs;
  int format;
};

class ClientPassThrough : public clienttest::HubTest,
                          public ::testing::WithParamInterface<PassCase> {};

template <typename Sample>
void expectEveryOutputWritten(Block<Sample>& block, int inputs, int outputs) {
  for (int k = 0; k < outputs; ++k) {
    SCOPED_TRACE(k);
    if (k < inputs) {
      EXPECT_EQ(block.out[k], block.in[k]);
    } else {
      EXPECT_EQ(block.out[k], std::vector<Sample>(block.out[k].size(), Sample(0)));
    }
  }
}

TEST_P(ClientPassThrough, UnlinkedBlockCopiesTheSharedChannelsAndSilencesTheRest) {
  const PassCase& c = GetParam();
  auto client = makeClient(c.inputs, c.outputs);
  const int frames = 100;
  if (c.format == kFormatFloat32) {
    Block<float> block(c.inputs, c.outputs, frames);
    if (c.inputs > 0) block.in[0][7] = -0.5f;
    client->process(block.inputs(), block.outputs(), c.inputs, c.outputs, frames, c.format, 0);
    expectEveryOutputWritten(block, c.inputs, c.outputs);
  } else {
    Block<double> block(c.inputs, c.outputs, frames);
    client->process(block.inputs(), block.outputs(), c.inputs, c.outputs, frames, c.format, 0);
    expectEveryOutputWritten(block, c.inputs, c.outputs);
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, ClientPassThrough,
                         ::testing::Values(PassCase{"TwoInTwoOut", 2, 2, kFormatFloat32},
                                           PassCase{"OneInTwoOut", 1, 2, kFormatFloat32},
                                           PassCase{"TwoInOneOut", 2, 1, kFormatFloat32},
                                           PassCase{"ThirtyTwoOut", 2, 32, kFormatFloat32},
                                           PassCase{"ThirtyThreeOut", 2, 33, kFormatFloat32},
                                           PassCase{"ThirtyThreeIn", 33, 2, kFormatFloat32},
                                           PassCase{"NoInput", 0, 2, kFormatFloat32},
                                           PassCase{"DoubleOneInTwoOut", 1, 2, kFormatFloat64}),
                         [](const auto& test) { return std::string(test.param.name); });

// A linked Client too wide for a row is not handed to the Control: it passes what it can.
TEST_F(ClientProcessing, LinkedClientWiderThanARowPassesItsChannelsWithoutTheControl) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient(2, 33);
  link(*control, 0, 0);
  Block<float> block(2, 33, 64);
  client->process(block.inputs(), block.outputs(), 2, 33, 64, kFormatFloat32, 0);
  EXPECT_EQ(control->blocks.load(), 0);
  expectEveryOutputWritten(block, 2, 33);
}

TEST_F(ClientProcessing, InPlaceBlockIsLeftAsItIs) {
  auto client = makeClient();
  Block<float> block(2, 2, 64);
  client->process(block.inputs(), block.inputs(), 2, 2, 64, kFormatFloat32, 0);
  EXPECT_EQ(block.in[1], std::vector<float>(64, 0.25f));
}

TEST_F(ClientProcessing, LinkedDoubleBlockReachesTheControlAsDoubles) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  link(*control, 0, 0);
  Block<double> block(2, 2, 64);
  client->process(block.inputs(), block.outputs(), 2, 2, 64, kFormatFloat64, 0);
  EXPECT_EQ(control->lastFormat.load(), kFormatFloat64);
  // The test row processes floats only: the doubles were not reinterpreted anywhere.
  EXPECT_EQ(block.out[0], std::vector<double>(64, 9.0));
}

TEST_F(ClientProcessing, LinkFlagsThatLeadToNoControlAreProcessedAsNotLinked) {
  auto client = makeClient();
  struct Case {
    const char* what;
    int owner;
    bool busy;  // raised by someone else before the block
  };
  auto control = std::make_unique<CTestControl>();
  const Case cases[] = {
      {"owner no registered Control carries", 9, false},
      {"owner -1", -1, false},
      {"number busy already", control->number(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hub.setClientLinked(0, true);
    hub.setClientOwner(0, c.owner);
    hub.setClientBusy(0, c.busy);
    Block<float> block(2, 2, 64);
    runBlock(*client, block, 2, 2, 64);
    EXPECT_EQ(control->blocks.load(), 0);
    EXPECT_EQ(block.out[0], block.in[0]);
    EXPECT_EQ(hub.clientBusy(0), c.busy);  // only its own busy flag is the Client's to clear
    hub.setClientBusy(0, false);
  }
  hub.setClientLinked(0, false);
}

TEST_F(ClientProcessing, BlockedClientNeverTakesTheLinkOfTheNumberItShows) {
  auto control = std::make_unique<CTestControl>();
  std::vector<std::unique_ptr<clienttest::CObservedClient>> clients;
  for (int i = 0; i < 128; ++i) clients.push_back(makeClient());
  auto blocked = makeClient();
  ASSERT_TRUE(blocked->isBlocked());
  ASSERT_EQ(blocked->getNumber(), 0);
  link(*control, 0, 0);  // number 0 is the first Client's

  Block<float> block(2, 2, 64);
  runBlock(*blocked, block, 2, 2, 64, {note(60, 0)});
  EXPECT_EQ(control->blocks.load(), 0);
  EXPECT_EQ(control->midiCalls.load(), 0);
  EXPECT_EQ(block.out[0], block.in[0]);
  EXPECT_FALSE(hub.clientBusy(0));
  runBlock(*clients[0], block, 2, 2, 64);
  EXPECT_EQ(control->blocks.load(), 1);
  blocked.reset();
  clients.clear();
}

// Resume asks the linked Control for the row's latency, for the channel layouts the Control
// processes; a Client that is no longer linked reports no delay.
TEST_F(ClientProcessing, ResumeTakesTheLinkedRowsLatencyAndDropsItWhenUnlinked) {
  struct Case {
    const char* what;
    int inputs, outputs;
    bool linked;
    int latencyBefore;
    int latencyAfter;
  };
  const Case cases[] = {
      {"2 in 2 out, linked", 2, 2, true, 0, 64},
      {"1 in 2 out, linked", 1, 2, true, 0, 64},
      {"2 in 1 out, not asked", 2, 1, true, 0, 0},
      {"4 in 2 out, not asked", 4, 2, true, 0, 0},
      {"unlinked after a linked delay", 2, 2, false, 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = std::make_unique<CTestControl>();
    auto client = makeClient(c.inputs, c.outputs);
    control->rowLatency[3].store(64);
    if (c.latencyBefore) {
      link(*control, 3, 0);
      client->setSuspended(false);
      ASSERT_EQ(client->getLatency(), c.latencyBefore);
    }
    if (c.linked) {
      link(*control, 3, 0);
    } else {
      link(*control, 3, -1);
    }
    client->takeLatencyChanged();
    client->setSuspended(true);
    EXPECT_FALSE(client->takeLatencyChanged());  // suspending changes nothing
    client->setSuspended(false);
    EXPECT_EQ(client->getLatency(), c.latencyAfter);
    EXPECT_EQ(client->takeLatencyChanged(), c.latencyAfter != c.latencyBefore);
    EXPECT_FALSE(hub.clientBusy(0));
    client->setSuspended(false);  // the same latency again: no change to report
    EXPECT_FALSE(client->takeLatencyChanged());
  }
}

// The Client's audio thread is inside its Control, and the Control's answer waits for the
// user-interface thread, as a host can when its engine lock is held across a restore. The
// restore unlinks the row the Client is in, and the Control's hand-shake waits for the busy
// Client: the wait is bounded, so the restore completes, and the Client, whose number changed
// meanwhile, then lowers the busy flag of the number it entered with.
TEST_F(ClientProcessing, RestoreWhileTheClientIsStuckInItsControlCompletesAndLeavesNoBusyFlag) {
  auto control = std::make_unique<CTestControl>();
  auto a = makeClient();
  auto b = makeClient();
  auto c = makeClient();
  link(*control, 0, 0);  // row 0: a
  link(*control, 5, 2);  // row 5: c
  control->linkWaitMs = 150;

  control->hold.store(true);
  std::thread audio([&] {
    Block<float> block(2, 2, 128);
    runBlock(*a, block, 2, 2, 128);
  });
  while (!control->held.load()) std::this_thread::yield();
  ASSERT_TRUE(hub.clientBusy(0));

  EXPECT_EQ(restore(*a, clientChunk(2)), 1);  // swap with c
  EXPECT_EQ(a->getNumber(), 2);
  EXPECT_EQ(c->getNumber(), 0);
  EXPECT_GE(control->handshakesGivenUp.load(), 1);
  control->hold.store(false);
  audio.join();
  EXPECT_FALSE(hub.clientBusy(0));
  EXPECT_FALSE(hub.clientBusy(2));

  // Number 0 can be linked again, and each Client reaches the row of the number it carries.
  link(*control, 0, -1);
  link(*control, 0, 0);
  EXPECT_EQ(control->link(0), 1);
  EXPECT_EQ(control->link(5), 3);
  const int rowBlocks0 = control->rowBlocks[0].load();
  const int rowBlocks5 = control->rowBlocks[5].load();
  Block<float> block(2, 2, 64);
  runBlock(*c, block, 2, 2, 64);
  EXPECT_EQ(control->rowBlocks[0].load(), rowBlocks0 + 1);
  runBlock(*a, block, 2, 2, 64);
  EXPECT_EQ(control->rowBlocks[5].load(), rowBlocks5 + 1);
  EXPECT_EQ(block.out[0][0], 0.25f * CTestControl::rowGain(5));
}

// Two Clients process without pause on their own audio threads while the user-interface
// thread keeps swapping their numbers by restores. No row is ever entered by two Clients at
// once, every block is processed or passed through whole, and no busy flag is left raised.
TEST_F(ClientProcessing, SwapsWhileBothClientsProcessNeverPutTwoClientsInOneRow) {
  auto control = std::make_unique<CTestControl>();
  auto a = makeClient();
  auto b = makeClient();
  link(*control, 1, 0);
  link(*control, 6, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> badBlocks{0};
  std::atomic<int> blocks{0};
  auto play = [&](CPluginClient& client) {
    Block<float> block(2, 2, 64);
    while (!stop.load(std::memory_order_relaxed)) {
      for (auto& ch : block.out) ch.assign(ch.size(), 9.0f);
      runBlock(client, block, 2, 2, 64);
      const float first = block.out[0][0];
      const bool whole = first == 0.25f || first == 0.25f * CTestControl::rowGain(1) ||
                         first == 0.25f * CTestControl::rowGain(6);
      if (!whole || block.out[1][63] != first) badBlocks.fetch_add(1);
      blocks.fetch_add(1);
    }
  };
  std::thread ta([&] { play(*a); });
  std::thread tb([&] { play(*b); });
  int failedRestores = 0;
  for (int round = 0; round < 200; ++round) {
    CPluginClient& mover = round % 2 ? *b : *a;
    const int target = mover.getNumber() == 0 ? 1 : 0;
    if (restore(mover, clientChunk(target)) != 1 || mover.getNumber() != target) ++failedRestores;
  }
  EXPECT_EQ(failedRestores, 0);
  const int seen = blocks.load();
  while (blocks.load() < seen + 20) std::this_thread::yield();
  stop.store(true);
  ta.join();
  tb.join();
  EXPECT_EQ(control->rowOverlaps.load(), 0);
  EXPECT_EQ(badBlocks.load(), 0);
  EXPECT_EQ(control->link(1), 1);
  EXPECT_EQ(control->link(6), 2);
  EXPECT_FALSE(hub.clientBusy(0));
  EXPECT_FALSE(hub.clientBusy(1));
}

}  // namespace
