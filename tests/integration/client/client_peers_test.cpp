// Real plug-ins that nobody here wrote, in a LumoControl row that a LumoClient plays through:
// LSP's limiter reports its look-ahead as latency from inside its processing (and again when the
// look-ahead moves), which the Client's host must hear of while playing; LSP's slapback delay,
// synchronised to the host's tempo, follows the tempo of the Client's host. Skipped when the
// plug-ins are not installed.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr const char* kSlapDelay = "/usr/lib/vst/lsp-plugins/slap-delay-stereo.so";
// Its parameters, and the values that set them: the delay follows the host's tempo ("sync"
// on), the dry signal is muted, its first tap is a note value of a quarter bar.
struct SlapSetting {
  int parameter;
  float value;
};
constexpr SlapSetting kSlapSettings[] = {{6, 1.0f}, {11, 1.0f}, {16, 1.0f}, {24, 0.125f}};

// The frame at which an impulse played through the Client comes back as the tap's echo.
int echoFrame(hostkit::CPlugin& client) {
  constexpr int kBlock = 512;
  std::vector<std::vector<float>> in(2, std::vector<float>(kBlock)), out = in;
  float* ins[2] = {in[0].data(), in[1].data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  for (int b = 0; b < 8; ++b) client.process(ins, outs, kBlock);  // what came before dies away
  for (int b = 0; b < 200; ++b) {
    in[0][0] = in[1][0] = b == 0 ? 1.0f : 0.0f;
    client.process(ins, outs, kBlock);
    for (int i = 0; i < kBlock; ++i)
      if (std::fabs(out[0][i]) > 0.1f) return b * kBlock + i;
  }
  return -1;
}

TEST(ClientPeers, TempoSyncedDelayInARowFollowsTheTempoOfTheClientsHost) {
  if (!std::filesystem::exists(kSlapDelay))
    GTEST_SKIP() << kSlapDelay << " (lsp-plugins-vst) missing";
  PluginPtr client = open(hostkit::libraryPath("LumoClient"));
  ASSERT_TRUE(client);
  client->start();
  PluginPtr control = open(hostkit::libraryPath("LumoControl"));
  ASSERT_TRUE(control);
  // The Control's own host plays another tempo: the row must not take it.
  control->settings().transport.tempo = 90.0;
  control->dispatch(vst::effOpen);
  control::ControlSnapshot s = control::ControlSnapshot::initial();
  s.rows[0].loaded = 1;
  std::snprintf(s.rows[0].path, sizeof s.rows[0].path, "%s", kSlapDelay);
  for (int k = 0; k < 4; ++k) {
    s.rows[0].slotAssigned[k] = 1;
    s.rows[0].slotParam[k] = kSlapSettings[k].parameter;
  }
  s.links[0] = numberOf(*client) + 1;
  std::vector<std::uint8_t> chunk(control::kControlStateSize);
  control::encodeControlState(s, chunk.data());
  ASSERT_EQ(control->setChunk(chunk), 1);
  control->start();
  for (int k = 0; k < 4; ++k) control->setParameter(8 + k, kSlapSettings[k].value);

  // A quarter of a 4/4 bar, one beat: half a second at 120 beats per minute, 0.4 s at 150 (the
  // delay holds at most half a second).
  struct Case {
    double tempo;
    int frames;
  };
  for (const Case& c :
       {Case{120.0, 22050}, Case{150.0, 17640}, Case{140.0, 18900}, Case{120.0, 22050}}) {
    SCOPED_TRACE(c.tempo);
    client->settings().transport.tempo = c.tempo;
    EXPECT_NEAR(echoFrame(*client), c.frames, 2);
  }
}

}  // namespace
