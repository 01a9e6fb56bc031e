// LumoClient as a host meets it: loaded from its file through the host kit, registered in the
// hub that every module of this process shares, processed, saved and restored. A small Control
// made in this program (it registers in the same LumoSys) links Clients to rows that host the
// fixture plug-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/byte_layout.h"
#include "hub/hub_binding.h"
#include "platform/library.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/client/test_control.h"
#include "tools/hostkit/hostkit.h"
#include "vst/aeffect.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using PluginPtr = std::unique_ptr<hostkit::CPlugin>;

constexpr std::size_t kChunkSize = 4116;

PluginPtr openClient(const std::string& path = hostkit::libraryPath("LumoClient")) {
  std::string error;
  PluginPtr plugin = hostkit::load(path, &error);
  if (!plugin) {
    ADD_FAILURE() << error;
    return plugin;
  }
  plugin->start();
  return plugin;
}

std::int32_t word(const Bytes& chunk, std::size_t index) {
  return framework::CLayoutReader(chunk.data(), chunk.size()).i32(4 * index);
}

// The number a Client saves, -1 when it gives no chunk.
int numberOf(hostkit::CPlugin& client) {
  const Bytes chunk = client.getChunk();
  return chunk.size() == kChunkSize ? word(chunk, 4) : -1;
}

Bytes clientChunk(std::int32_t number, std::int32_t version = 0x10102,
                  std::size_t size = kChunkSize) {
  Bytes chunk(size, 0);
  framework::CLayoutWriter w(chunk.data(), chunk.size());
  w.u32(0, 1);
  w.u32(4, static_cast<std::uint32_t>(kChunkSize));
  w.i32(8, vst::fourCC('L', 'u', 'm', 'o'));
  w.i32(12, version);
  w.i32(16, number);
  return chunk;
}

Bytes reversedWords(Bytes chunk) {
  framework::reverseWords(chunk.data(), chunk.size() & ~std::size_t{3});
  return chunk;
}

// Audio with the pointer table the interface wants.
struct Audio {
  Audio(int inputs, int outputs, int frames, float inFill = 0.25f, float outFill = 9.0f)
      : in(static_cast<std::size_t>(inputs), std::vector<float>(frames, inFill)),
        out(static_cast<std::size_t>(outputs), std::vector<float>(frames, outFill)) {
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
  }
  void process(hostkit::CPlugin& plugin) {
    plugin.process(ins.data(), outs.data(), static_cast<int>(in[0].size()));
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> ins, outs;
};

void setBoxLog(const std::string& path) {
#if defined(_WIN32)
  _putenv_s("LUMO_MESSAGEBOX_LOG", path.c_str());
#else
  if (path.empty()) {
    unsetenv("LUMO_MESSAGEBOX_LOG");
  } else {
    setenv("LUMO_MESSAGEBOX_LOG", path.c_str(), 1);
  }
#endif
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of this test's own under bin/, emptied first and removed afterwards.
class CScratchFolder {
 public:
  explicit CScratchFolder(const std::string& name) : mPath(fs::path(hostkit::binDir()) / name) {
    fs::remove_all(mPath);
    fs::create_directories(mPath);
  }
  ~CScratchFolder() {
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
  }
  // Copies bin's library `base` here as `as`; returns the copy's full name.
  std::string copy(const std::string& base, const std::string& as) const {
    const fs::path target = mPath / (as + platform::libraryExtension());
    fs::copy_file(hostkit::libraryPath(base), target, fs::copy_options::overwrite_existing);
    return target.string();
  }
  std::string file(const std::string& name) const { return (mPath / name).string(); }

 private:
  fs::path mPath;
};

// The hub of bin/, shared with every LumoClient loaded from there; each test leaves it empty.
class ClientInAHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub.load("Korvane: test", "hub"));
    ASSERT_EQ(hub.clientCount(), 0);
    ASSERT_EQ(hub.controlCount(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(hub.clientCount(), 0);
    EXPECT_EQ(hub.controlCount(), 0);
    for (int n = 0; n < 128; ++n) {
      EXPECT_FALSE(hub.clientBusy(n)) << n;
      hub.setClientLinked(n, false);
      hub.setClientOwner(n, -1);
    }
  }
  CHubBinding hub;
};

TEST_F(ClientInAHost, FirstClientInAProcessTakesSlotZeroAndNumberZero) {
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  EXPECT_EQ(hub.clientCount(), 1);
  EXPECT_TRUE(hub.clientSlotTaken(0));
  EXPECT_NE(hub.clientObject(0), nullptr);
  EXPECT_EQ(numberOf(*client), 0);
  EXPECT_EQ(client->effect()->numParams, 0);
  client->close();
  EXPECT_EQ(hub.clientCount(), 0);
  EXPECT_EQ(hub.clientObject(0), nullptr);
}

TEST_F(ClientInAHost, ThirdClientTakesTheFreedSlotAndTheSmallestFreeNumber) {
  PluginPtr first = openClient();
  PluginPtr second = openClient();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(numberOf(*first), 0);
  EXPECT_EQ(numberOf(*second), 1);
  first.reset();
  EXPECT_FALSE(hub.clientSlotTaken(0));
  EXPECT_EQ(hub.clientObject(0), nullptr);
  PluginPtr third = openClient();
  ASSERT_TRUE(third);
  EXPECT_TRUE(hub.clientSlotTaken(0));
  EXPECT_NE(hub.clientObject(0), nullptr);
  EXPECT_EQ(hub.clientCount(), 2);
  EXPECT_EQ(numberOf(*third), 0);
  EXPECT_EQ(numberOf(*second), 1);
}

// Channel counts from the file name, with a hub copy of their own beside the copies.
struct LayoutCase {
  const char* name;
  int inputs, outputs;
  int copied;  // channels the unlinked Client copies; the rest keep what they held
};

class ClientLayout : public ClientInAHost, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ClientLayout, UnlinkedClientCopiesOnlyTheChannelsBothSidesHave) {
  const LayoutCase& c = GetParam();
  CScratchFolder folder(std::string("client-") + c.name);
  folder.copy("LumoSys", "LumoSys");
  PluginPtr client = openClient(folder.copy("LumoClient", c.name));
  ASSERT_TRUE(client);
  ASSERT_EQ(client->effect()->numInputs, c.inputs);
  ASSERT_EQ(client->effect()->numOutputs, c.outputs);
  Audio audio(c.inputs, c.outputs, 300);
  audio.in[0][17] = -0.75f;
  audio.process(*client);
  for (int k = 0; k < c.outputs; ++k) {
    SCOPED_TRACE(k);
    if (k < c.copied) {
      EXPECT_EQ(audio.out[k], audio.in[k]);
    } else {
      EXPECT_EQ(audio.out[k], std::vector<float>(300, 9.0f));
    }
  }
  EXPECT_EQ(hub.clientCount(), 0);  // registered in the copy's own hub
}

INSTANTIATE_TEST_SUITE_P(FileNames, ClientLayout,
                         ::testing::Values(LayoutCase{"LumoClient_1in_2out", 1, 2, 1},
                                           LayoutCase{"LumoClient_2in_33out", 2, 33, 0},
                                           LayoutCase{"LumoClient_33in_2out", 33, 2, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ClientInAHost, HundredTwentyNinthClientIsBlockedButPassesItsAudio) {
  std::vector<PluginPtr> clients;
  for (int i = 0; i < 128; ++i) {
    clients.push_back(openClient());
    ASSERT_TRUE(clients.back());
  }
  EXPECT_EQ(numberOf(*clients[127]), 127);
  PluginPtr extra = openClient();
  ASSERT_TRUE(extra);  // still an instance
  EXPECT_EQ(hub.clientCount(), 128);
  EXPECT_TRUE(extra->getChunk().empty());
  EXPECT_EQ(extra->setChunk(clientChunk(5)), 0);
  EXPECT_EQ(numberOf(*clients[5]), 5);
  Audio audio(2, 2, 128);
  audio.process(*extra);
  EXPECT_EQ(audio.out[1], audio.in[1]);
  extra.reset();
  EXPECT_EQ(hub.clientCount(), 128);
  clients.clear();
}

TEST_F(ClientInAHost, ChunkRoundTripKeepsTheNumber) {
  PluginPtr a = openClient();
  PluginPtr b = openClient();
  ASSERT_TRUE(a && b);
  const Bytes saved = b->getChunk();
  ASSERT_EQ(saved.size(), kChunkSize);
  EXPECT_EQ(word(saved, 0), 1);
  EXPECT_EQ(word(saved, 1), 4116);
  EXPECT_EQ(word(saved, 2), vst::fourCC('L', 'u', 'm', 'o'));
  EXPECT_EQ(word(saved, 3), 0x10102);
  EXPECT_EQ(word(saved, 4), 1);
  EXPECT_EQ(b->setChunk(saved), 1);
  EXPECT_EQ(b->getChunk(), saved);
  EXPECT_EQ(numberOf(*a), 0);
}

TEST_F(ClientInAHost, FreshClientRestoringASavedFourBecomesFour) {
  Bytes saved;
  {
    std::vector<PluginPtr> session;
    for (int i = 0; i < 5; ++i) session.push_back(openClient());
    saved = session[4]->getChunk();
  }
  ASSERT_EQ(word(saved, 4), 4);
  PluginPtr fresh = openClient();
  ASSERT_TRUE(fresh);
  ASSERT_EQ(numberOf(*fresh), 0);
  EXPECT_EQ(fresh->setChunk(saved), 1);
  EXPECT_EQ(numberOf(*fresh), 4);
  PluginPtr next = openClient();
  EXPECT_EQ(numberOf(*next), 0);
}

TEST_F(ClientInAHost, RestoringANumberAnotherClientHoldsSwapsTheTwo) {
  PluginPtr a = openClient();
  PluginPtr b = openClient();
  PluginPtr c = openClient();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->setChunk(c->getChunk()), 1);
  EXPECT_EQ(numberOf(*a), 2);
  EXPECT_EQ(numberOf(*b), 1);
  EXPECT_EQ(numberOf(*c), 0);
  // Numbers 0..2 stay held: the next Client takes 3.
  PluginPtr d = openClient();
  EXPECT_EQ(numberOf(*d), 3);
}

TEST_F(ClientInAHost, ChunksThatAreNotAClientsOwnAreRefusedAndChangeNothing) {
  PluginPtr other = openClient();
  PluginPtr client = openClient();
  ASSERT_TRUE(other && client);
  const Bytes before = client->getChunk();
  struct Case {
    const char* what;
    Bytes chunk;
  };
  const Case cases[] = {
      {"4115 bytes", clientChunk(0, 0x10102, 4115)},
      {"4117 bytes", clientChunk(0, 0x10102, 4117)},
      {"0 bytes", Bytes()},
      {"version 0x10103", clientChunk(0, 0x10103)},
      {"version 0x20000", clientChunk(0, 0x20000)},
      {"number 128", clientChunk(128)},
      {"number -1", clientChunk(-1)},
      {"number INT_MAX", clientChunk(INT_MAX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(client->setChunk(c.chunk), 0);
    EXPECT_EQ(client->getChunk(), before);
    EXPECT_EQ(numberOf(*other), 0);
  }
  Bytes valid = clientChunk(0);
  EXPECT_EQ(client->dispatch(vst::effSetChunk, 0, 4116, nullptr), 0);
  EXPECT_EQ(client->dispatch(vst::effSetChunk, 0, -1, valid.data()), 0);
  EXPECT_EQ(client->getChunk(), before);
}

TEST_F(ClientInAHost, AcceptedVersionsAndAByteReversedChunkAreTaken) {
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  int number = 10;
  for (std::int32_t version : {0x10000, 0x10100, 0x10101, 0x10102}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (reversed ? " reversed" : ""));
      Bytes chunk = clientChunk(++number, version);
      if (reversed) chunk = reversedWords(chunk);
      EXPECT_EQ(client->setChunk(chunk), 1);
      const Bytes saved = client->getChunk();
      EXPECT_EQ(word(saved, 0), 1);
      EXPECT_EQ(word(saved, 3), 0x10102);
      EXPECT_EQ(word(saved, 4), number);
    }
  }
}

TEST(ClientHub, MissingOrUnusableHubShowsErrorFourThenFiveAndGivesNoInstance) {
  struct Case {
    const char* name;
    const char* hubSource;  // copied in as LumoSys; null: no hub
  };
  const Case cases[] = {
      {"NoHub", nullptr},
      {"HubWithoutEntry", "HubNoEntry"},
      {"HubOfAnotherVersion", "HubOtherVersion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScratchFolder folder(std::string("client-hub-") + c.name);
    if (c.hubSource) folder.copy(c.hubSource, "LumoSys");
    const std::string log = folder.file("boxes.txt");
    setBoxLog(log);
    std::string error;
    PluginPtr client = hostkit::load(folder.copy("LumoClient", "LumoClient"), &error);
    setBoxLog("");
    EXPECT_FALSE(client);
    EXPECT_EQ(readLines(log),
              (std::vector<std::string>{
                  "Korvane: LumoClient\tThe bundled dynamic library is missing. "
                  "CPluginClient::LoadDll - Please contact Korvane technical support.",
                  "Korvane: LumoClient\tUnable to initialize this instance. "
                  "CPluginClient::CPluginClient - Please contact Korvane technical support."}));
  }
}

// The test Control with real plug-ins in its rows: each row's fixture processes the linked
// Client's block on the Client's audio thread, and its initial delay is the row's latency.
class CHostingControl : public CTestControl {
 public:
  ~CHostingControl() override {
    for (int r = 0; r < kRows; ++r) setParameter(kClientBase + r, 0.0f, 0, false, false);
  }
  bool loadRow(int row, const std::string& name) {
    std::string error;
    mRows[row] = hostkit::load(hostkit::libraryPath(name), &error);
    if (!mRows[row]) {
      ADD_FAILURE() << error;
      return false;
    }
    mRows[row]->start();
    rowLatency[row].store(mRows[row]->effect()->initialDelay);
    return true;
  }
  hostkit::CPlugin& row(int r) { return *mRows[r]; }

 protected:
  void processRow(int r, void** inputs, void** outputs, int numIn, int numOut, int frames,
                  int format) LUMO_REALTIME override {
    hostkit::CPlugin* plugin = mRows[r].get();
    if (!plugin || format != kFormatFloat32 || numIn != plugin->effect()->numInputs ||
        numOut != plugin->effect()->numOutputs)
      return;
    plugin->process(reinterpret_cast<float**>(inputs), reinterpret_cast<float**>(outputs),
                    frames);
  }

 private:
  PluginPtr mRows[kRows];
};

TEST_F(ClientInAHost, LinkedClientIsProcessedByTheRowsPluginOnItsOwnThread) {
  auto control = std::make_unique<CHostingControl>();
  ASSERT_TRUE(control->loadRow(0, "fx_gain"));
  ASSERT_TRUE(control->loadRow(4, "fx_gain"));
  control->row(0).setParameter(0, 1.0f);    // factor 2
  control->row(4).setParameter(0, 0.25f);   // factor 0.5
  PluginPtr other = openClient();
  PluginPtr client = openClient();
  ASSERT_TRUE(other && client);
  const int number = numberOf(*client);
  ASSERT_EQ(number, 1);

  control->setParameter(CTestControl::kClientBase + 0, static_cast<float>(number + 1), 0, false,
                        false);
  std::vector<float> firstSamples;
  std::thread([&] {
    Audio audio(2, 2, 256);
    audio.process(*client);
    firstSamples = {audio.out[0][0], audio.out[1][255]};
  }).join();
  EXPECT_EQ(firstSamples, (std::vector<float>{0.5f, 0.5f}));

  // The Client keeps processing on its thread while the user-interface thread moves its link
  // between the two rows and away: every block is processed by one row, or passed, whole.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, bad{0}, byRow0{0}, byRow4{0}, passed{0};
  std::thread audio([&] {
    Audio block(2, 2, 128);
    while (!stop.load(std::memory_order_relaxed)) {
      block.process(*client);
      const float first = block.out[0][0];
      bool whole = true;
      for (const auto& channel : block.out)
        for (float v : channel) whole = whole && v == first;
      if (!whole) bad.fetch_add(1);
      if (first == 0.5f) {
        byRow0.fetch_add(1);
      } else if (first == 0.125f) {
        byRow4.fetch_add(1);
      } else if (first == 0.25f) {
        passed.fetch_add(1);
      } else {
        bad.fetch_add(1);
      }
      blocks.fetch_add(1);
    }
  });
  auto waitBlocks = [&](int more) {
    const int target = blocks.load() + more;
    while (blocks.load() < target) std::this_thread::yield();
  };
  for (int round = 0; round < 20; ++round) {
    const int from = round % 2 ? 4 : 0;
    const int to = round % 2 ? 0 : 4;
    control->setParameter(CTestControl::kClientBase + from, 0.0f, 0, false, false);
    waitBlocks(3);
    control->setParameter(CTestControl::kClientBase + to, static_cast<float>(number + 1), 0,
                          false, false);
    waitBlocks(3);
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(byRow0.load(), 0);
  EXPECT_GT(byRow4.load(), 0);
  EXPECT_GT(passed.load(), 0);
  EXPECT_EQ(control->rowOverlaps.load(), 0);
  // The other Client was never processed by a row.
  Audio audioOfOther(2, 2, 64);
  audioOfOther.process(*other);
  EXPECT_EQ(audioOfOther.out[0], audioOfOther.in[0]);
}

TEST_F(ClientInAHost, ClientReportsItsRowsLatencyToTheHostOnResume) {
  auto control = std::make_unique<CHostingControl>();
  ASSERT_TRUE(control->loadRow(1, "fx_delay"));
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->effect()->initialDelay, 0);
  control->setParameter(CTestControl::kClientBase + 1, 1.0f, 0, false, false);

  const int ioChangedBefore = client->record().ioChanged.load();
  client->stop();
  client->start();
  EXPECT_EQ(client->record().ioChanged.load(), ioChangedBefore + 1);
  EXPECT_EQ(client->effect()->initialDelay, fixtures::kDelayLatency);

  // The block comes out of the row's delay line, on the Client's own thread.
  std::vector<float> out0;
  std::thread([&] {
    Audio first(2, 2, fixtures::kDelayLatency, 0.5f);
    first.process(*client);
    Audio second(2, 2, 8, 0.0f);
    second.process(*client);
    out0 = {first.out[0][0], second.out[0][0], second.out[1][7]};
  }).join();
  EXPECT_EQ(out0, (std::vector<float>{0.0f, 0.5f, 0.5f}));

  // A resume with the same latency tells the host nothing new; once unlinked, no delay.
  client->stop();
  client->start();
  EXPECT_EQ(client->record().ioChanged.load(), ioChangedBefore + 1);
  control->setParameter(CTestControl::kClientBase + 1, 0.0f, 0, false, false);
  client->stop();
  client->start();
  EXPECT_EQ(client->record().ioChanged.load(), ioChangedBefore + 2);
  EXPECT_EQ(client->effect()->initialDelay, 0);
}

// A project reopened: the Control comes back first with a row linking number 4, then the Client
// that saved number 4 restores its chunk, and its track reaches that row.
TEST_F(ClientInAHost, ClientRestoredAfterItsControlReachesTheRowThatLinkedItsNumber) {
  auto control = std::make_unique<CHostingControl>();
  ASSERT_TRUE(control->loadRow(6, "fx_gain"));
  control->row(6).setParameter(0, 1.0f);
  control->setParameter(CTestControl::kClientBase + 6, 5.0f, 0, false, false);
  PluginPtr a = openClient();
  PluginPtr b = openClient();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->setChunk(clientChunk(4)), 1);
  EXPECT_EQ(numberOf(*b), 4);
  std::vector<float> outs;
  std::thread([&] {
    Audio ofA(2, 2, 64), ofB(2, 2, 64);
    ofA.process(*a);
    ofB.process(*b);
    outs = {ofA.out[0][0], ofB.out[0][0], ofB.out[1][63]};
  }).join();
  EXPECT_EQ(outs, (std::vector<float>{0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(control->link(6), 5);
}

}  // namespace
