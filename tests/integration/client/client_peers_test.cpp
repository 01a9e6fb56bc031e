// A real plug-in that nobody here wrote, in a LumoControl row that a LumoClient plays through:
// LSP's limiter reports its look-ahead as latency from inside its processing (and again when the
// look-ahead moves), which the Client's host must hear of while playing. Skipped when the
// plug-in is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/control_state.h"
#include "framework/byte_layout.h"
#include "tools/hostkit/hostkit.h"

namespace {

using PluginPtr = std::unique_ptr<hostkit::CPlugin>;

constexpr const char* kLimiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
constexpr int kLookAhead = 11;  // the limiter's parameter "lk"

PluginPtr open(const std::string& path) {
  std::string error;
  PluginPtr plugin = hostkit::load(path, &error);
  if (!plugin) ADD_FAILURE() << error;
  return plugin;
}

// Blocks of a quiet sine through the Client, on a thread of their own as a track plays.
void play(hostkit::CPlugin& client, int blocks) {
  std::thread([&] {
    std::vector<std::vector<float>> in(2, std::vector<float>(512)), out = in;
    for (auto& channel : in)
      for (std::size_t i = 0; i < channel.size(); ++i) channel[i] = (i % 64 < 32) ? 0.1f : -0.1f;
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    for (int b = 0; b < blocks; ++b) client.process(ins, outs, 512);
  }).join();
}

int numberOf(hostkit::CPlugin& client) {
  const std::vector<std::uint8_t> chunk = client.getChunk();
  return chunk.size() >= 20 ? framework::CLayoutReader(chunk.data(), chunk.size()).i32(16) : -1;
}

TEST(ClientPeers, LimiterLatencyReachesTheClientsHostWhilePlaying) {
  if (!std::filesystem::exists(kLimiter)) GTEST_SKIP() << kLimiter << " (lsp-plugins-vst) missing";
  PluginPtr client = open(hostkit::libraryPath("LumoClient"));
  ASSERT_TRUE(client);
  client->start();
  PluginPtr control = open(hostkit::libraryPath("LumoControl"));
  ASSERT_TRUE(control);
  control->dispatch(vst::effOpen);
  // Row 0 hosts the limiter, linked to the Client, with slot 0 on its look-ahead.
  control::ControlSnapshot s = control::ControlSnapshot::initial();
  s.rows[0].loaded = 1;
  std::snprintf(s.rows[0].path, sizeof s.rows[0].path, "%s", kLimiter);
  s.rows[0].slotAssigned[0] = 1;
  s.rows[0].slotParam[0] = kLookAhead;
  s.links[0] = numberOf(*client) + 1;
  std::vector<std::uint8_t> chunk(control::kControlStateSize);
  control::encodeControlState(s, chunk.data());
  ASSERT_EQ(control->setChunk(chunk), 1);
  control->start();

  client->dispatch(vst::effEditIdle);
  int told = client->record().ioChanged.load();
  int latency = client->effect()->initialDelay;
  for (const float lookAhead : {0.9f, 0.1f}) {
    SCOPED_TRACE(lookAhead);
    control->setParameter(8, lookAhead);  // the slot, as the host automates it
    play(*client, 24);                    // the Client asks its row every few blocks
    EXPECT_EQ(client->record().ioChanged.load(), told) << "never from inside processing";
    client->dispatch(vst::effEditIdle);
    EXPECT_NE(client->effect()->initialDelay, latency);
    EXPECT_GT(client->effect()->initialDelay, 0);
    EXPECT_EQ(client->record().ioChanged.load(), told + 1);
    told = client->record().ioChanged.load();
    latency = client->effect()->initialDelay;
  }
}

}  // namespace
