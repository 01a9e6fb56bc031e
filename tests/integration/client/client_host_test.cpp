// LumoClient as a host meets it: loaded from its file through the host kit, registered in the
// hub that every module of this process shares (this program binds the same LumoSys to look at
// it), processed, saved and restored, alone and with LumoControl rows hosting the fixtures.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "framework/byte_layout.h"
#include "hub/hub_binding.h"
#include "platform/library.h"
#include "tests/integration/control_setup.h"
#include "tests/plugins/fixtures.h"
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
};

class ClientLayout : public ClientInAHost, public ::testing::WithParamInterface<LayoutCase> {};

// Outputs without an input, and every output of a Client wider than 32 channels, kept what the
// host's buffers held.
TEST_P(ClientLayout, UnlinkedClientCopiesTheSharedChannelsAndSilencesTheRest) {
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
    if (k < c.inputs) {
      EXPECT_EQ(audio.out[k], audio.in[k]);
    } else {
      EXPECT_EQ(audio.out[k], std::vector<float>(300, 0.0f));
    }
  }
  EXPECT_EQ(hub.clientCount(), 0);  // registered in the copy's own hub
}

INSTANTIATE_TEST_SUITE_P(FileNames, ClientLayout,
                         ::testing::Values(LayoutCase{"LumoClient_1in_2out", 1, 2},
                                           LayoutCase{"LumoClient_2in_33out", 2, 33},
                                           LayoutCase{"LumoClient_33in_2out", 33, 2}),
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

// ---- with the real LumoControl, loaded from its file beside the Clients

using testsetup::controlSetup;
using testsetup::RowSetup;

PluginPtr openControl(const std::vector<RowSetup>& rows) {
  std::string error;
  PluginPtr control = hostkit::load(hostkit::libraryPath("LumoControl"), &error);
  if (!control) {
    ADD_FAILURE() << error;
    return control;
  }
  control->dispatch(vst::effOpen);
  EXPECT_EQ(control->setChunk(controlSetup(rows)), 1);
  control->start();
  return control;
}

// The first sample of one block of a constant 0.25 through the Client, on a thread of its own;
// NaN when the block did not come out whole.
float playOnce(hostkit::CPlugin& client) {
  float first = 0.0f;
  std::thread([&] {
    Audio audio(2, 2, 256);
    audio.process(client);
    first = audio.out[0][0];
    for (const auto& channel : audio.out)
      for (float v : channel)
        if (v != first) first = std::numeric_limits<float>::quiet_NaN();
  }).join();
  return first;
}

using ClientWithLumoControl = ClientInAHost;

// Rows 0 and 1 link Clients 0 and 2, row 2 links number 4, which no Client carries yet. Client a
// restores number 2 (a swap with c), then b restores number 4 (mode 0): each track is then
// processed by the row that linked the number its Client carries now.
TEST_F(ClientWithLumoControl, RestoredNumbersReachTheRowsThatLinkedThem) {
  PluginPtr a = openClient();
  PluginPtr b = openClient();
  PluginPtr c = openClient();
  ASSERT_TRUE(a && b && c);
  PluginPtr control = openControl({{"fx_gain", 1, {1.0f}},      // factor 2
                                   {"fx_gain", 3, {0.25f}},     // factor 0.5
                                   {"fx_gain", 5, {0.125f}}});  // factor 0.25
  ASSERT_TRUE(control);
  EXPECT_EQ(playOnce(*a), 0.5f);
  EXPECT_EQ(playOnce(*b), 0.25f);
  EXPECT_EQ(playOnce(*c), 0.125f);

  EXPECT_EQ(a->setChunk(clientChunk(2)), 1);
  EXPECT_EQ(b->setChunk(clientChunk(4)), 1);
  EXPECT_EQ(numberOf(*a), 2);
  EXPECT_EQ(numberOf(*b), 4);
  EXPECT_EQ(numberOf(*c), 0);
  EXPECT_EQ(playOnce(*a), 0.125f);
  EXPECT_EQ(playOnce(*b), 0.0625f);
  EXPECT_EQ(playOnce(*c), 0.5f);
  EXPECT_TRUE(hub.clientLinked(0));
  EXPECT_TRUE(hub.clientLinked(2));
  EXPECT_TRUE(hub.clientLinked(4));
  control.reset();
  EXPECT_FALSE(hub.clientLinked(0));
  EXPECT_EQ(playOnce(*a), 0.25f);
}

// A row's plug-in that changes its latency while playing (from inside its processing) was heard
// of only at the Client's next resume.
TEST_F(ClientWithLumoControl,
       LatencyARowReportsWhilePlayingReachesTheHostOnItsNextUserInterfaceCall) {
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  PluginPtr control = openControl({{"fx_delay_late", numberOf(*client) + 1, {}}});
  ASSERT_TRUE(control);
  client->dispatch(vst::effEditIdle);
  const int told = client->record().ioChanged.load();
  EXPECT_EQ(client->effect()->initialDelay, 0);
  // The Client asks its row every few blocks.
  for (int block = 0; block < fixtures::kLateBlocks + 16; ++block) playOnce(*client);
  EXPECT_EQ(client->record().ioChanged.load(), told) << "never from inside processing";
  EXPECT_EQ(client->effect()->initialDelay, 0);
  client->dispatch(vst::effEditIdle);
  EXPECT_EQ(client->effect()->initialDelay, fixtures::kDelayLatency);
  EXPECT_EQ(client->record().ioChanged.load(), told + 1);
  client->dispatch(vst::effGetProgram);
  EXPECT_EQ(client->record().ioChanged.load(), told + 1) << "told once";
  // The row's tail, as the Control read it when the row loaded.
  EXPECT_EQ(client->dispatch(vst::effGetTailSize), fixtures::kDelayTail);
  // The Control's own track has no row on it: nothing to tell its host.
  control->dispatch(vst::effEditIdle);
  EXPECT_EQ(control->effect()->initialDelay, 0);
  // Unlinked, the Client's blocks pass through undelayed.
  control->setParameter(112, 0.0f);
  playOnce(*client);
  client->dispatch(vst::effEditIdle);
  EXPECT_EQ(client->effect()->initialDelay, 0);
  EXPECT_EQ(client->dispatch(vst::effGetTailSize), 0);
}

// A host asks a resumed Client for its tail and delay before the first block: it answered 0
// until it had played.
TEST_F(ClientWithLumoControl, LinkedClientKnowsItsRowsTailAndLatencyBeforeItPlays) {
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  PluginPtr control = openControl({{"fx_delay", numberOf(*client) + 1, {}}});
  ASSERT_TRUE(control);
  client->stop();
  client->start();
  EXPECT_EQ(client->dispatch(vst::effGetTailSize), fixtures::kDelayTail);
  EXPECT_EQ(client->effect()->initialDelay, fixtures::kDelayLatency);
  control->setParameter(control::RowClient(0), 0.0f);
  client->stop();
  client->start();
  EXPECT_EQ(client->dispatch(vst::effGetTailSize), 0);
  EXPECT_EQ(client->effect()->initialDelay, 0);
}

// Reopened projects were marked modified with "Undo (P01_S01)" in the host's menu: restoring a
// Control reported each assigned slot as automation. Two Clients and a Control with assigned
// slots, a bypassed row and links are saved, closed and reopened with the Clients carrying other
// numbers first, restored in either order, and the hosts' user-interface calls made: nothing
// reaches any host, while the set-up is back as it was.
TEST_F(ClientWithLumoControl, SavedProjectReopenedReportsNothingToItsHost) {
  Bytes controlSaved, firstSaved, secondSaved;
  {
    PluginPtr first = openClient();
    PluginPtr second = openClient();
    ASSERT_TRUE(first && second);
    PluginPtr control = openControl(
        {{"fx_gain", numberOf(*second) + 1, {0.3f}}, {"fx_delay", numberOf(*first) + 1, {}}});
    ASSERT_TRUE(control);
    control->setParameter(control::SlotTarget(control::SlotOf(0, 0)), 1.0f);
    control->setParameter(control::SlotTarget(control::SlotOf(0, 5)), 1.0f);
    control->setParameter(control::Bypass(1), 1.0f);
    controlSaved = control->getChunk();
    firstSaved = first->getChunk();
    secondSaved = second->getChunk();
  }
  for (bool controlFirst : {true, false}) {
    SCOPED_TRACE(controlFirst ? "the Control restored first" : "the Clients restored first");
    PluginPtr other = openClient();  // holds number 0: the reopened Clients must renumber
    PluginPtr first = openClient();
    PluginPtr second = openClient();
    std::string error;
    PluginPtr control = hostkit::load(hostkit::libraryPath("LumoControl"), &error);
    ASSERT_TRUE(other && first && second && control) << error;
    control->start();
    hostkit::CPlugin* hosts[] = {control.get(), first.get(), second.get()};
    for (hostkit::CPlugin* host : hosts) {
      host->dispatch(vst::effEditIdle);
      host->record().clear();
    }
    auto restoreControl = [&] { EXPECT_EQ(control->setChunk(controlSaved), 1); };
    if (controlFirst) restoreControl();
    EXPECT_EQ(first->setChunk(firstSaved), 1);
    EXPECT_EQ(second->setChunk(secondSaved), 1);
    if (!controlFirst) restoreControl();
    for (hostkit::CPlugin* host : hosts) {
      host->dispatch(vst::effEditIdle);
      for (int i = 0; i < host->effect()->numParams; ++i) host->paramDisplay(i);
      host->dispatch(vst::effGetProgram);
      EXPECT_EQ(host->record().automationCount(), 0) << host->path();
      EXPECT_EQ(host->record().callCount(vst::audioMasterBeginEdit), 0) << host->path();
      EXPECT_EQ(host->record().callCount(vst::audioMasterEndEdit), 0) << host->path();
      EXPECT_EQ(host->record().callCount(vst::audioMasterUpdateDisplay), 0) << host->path();
    }
    EXPECT_EQ(control->getChunk(), controlSaved);
    EXPECT_FLOAT_EQ(playOnce(*second), 0.25f * 0.6f);  // the gain row, factor 2 * 0.3
    EXPECT_FLOAT_EQ(control->getParameter(control::SlotParam(control::SlotOf(0, 5))), 0.3f);
    EXPECT_EQ(playOnce(*first), 0.25f);  // the bypassed delay row
  }
}

// The Client plays on its own thread while the host's user-interface thread links it to the
// Control's rows and away through the Control's parameters 112 + r; the delay row's latency
// reaches the host on resume and goes again once the Client is unlinked.
TEST_F(ClientWithLumoControl, ClientFollowsTheLinksTheControlMakesOnAnotherThread) {
  PluginPtr client = openClient();
  ASSERT_TRUE(client);
  PluginPtr control = openControl({{"fx_gain", 0, {1.0f}}, {"fx_delay", 0, {}}});
  ASSERT_TRUE(control);
  const float link = static_cast<float>(numberOf(*client) + 1);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, bad{0}, processed{0}, passed{0};
  std::thread audio([&] {
    Audio block(2, 2, 128);
    while (!stop.load(std::memory_order_relaxed)) {
      block.process(*client);
      const float first = block.out[0][0];
      bool whole = true;
      for (const auto& channel : block.out)
        for (float v : channel) whole = whole && v == first;
      if (!whole) {
        bad.fetch_add(1);
      } else if (first == 0.5f) {
        processed.fetch_add(1);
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
  for (int round = 0; round < 10; ++round) {
    control->setParameter(112, link);
    waitBlocks(3);
    control->setParameter(112, 0.0f);
    waitBlocks(3);
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(processed.load(), 0);
  EXPECT_GT(passed.load(), 0);

  const int ioChanged = client->record().ioChanged.load();
  control->setParameter(113, link);
  client->stop();
  client->start();
  EXPECT_EQ(client->record().ioChanged.load(), ioChanged + 1);
  EXPECT_EQ(client->effect()->initialDelay, fixtures::kDelayLatency);
  client->stop();
  client->start();  // the same latency: nothing new to tell
  EXPECT_EQ(client->record().ioChanged.load(), ioChanged + 1);
  control->setParameter(113, 0.0f);
  client->stop();
  client->start();
  EXPECT_EQ(client->record().ioChanged.load(), ioChanged + 2);
  EXPECT_EQ(client->effect()->initialDelay, 0);
}

}  // namespace
