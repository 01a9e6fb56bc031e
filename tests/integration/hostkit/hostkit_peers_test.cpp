// Real Linux VST 2.x plug-ins that nobody here wrote, hosted by the kit: the host side must
// hold up against what they actually do. A peer that is not installed is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/integration/hostkit/kit_support.h"

namespace {

using kittest::CFloatBuffers;

// The folder constants end in a slash because pathOf and the tests below append the file name
// directly, without adding a separator.
constexpr const char* kDpf = "/usr/lib/vst/";
constexpr const char* kDragonfly = "/usr/lib/lxvst/";
constexpr const char* kLsp = "/usr/lib/vst/lsp-plugins/";

// One row of the table further down: where the library lies and what it must report once loaded.
// The channel counts are compared exactly, the vendor only as a prefix.
struct Peer {
  const char* folder;
  const char* file;
  const char* vendor;  // the start of its vendor string
  int inputs;
  int outputs;
};

std::string pathOf(const Peer& peer) { return std::string(peer.folder) + peer.file; }

bool installed(const std::string& path) { return std::ifstream(path).good(); }

// A failed load is recorded as a non-fatal failure and still returns null, so callers need their
// own ASSERT_TRUE before they touch the plug-in.
std::unique_ptr<hostkit::CPlugin> loadPeer(const std::string& path) {
  std::string error;
  auto plugin = hostkit::load(path, &error);
  if (!plugin) ADD_FAILURE() << error;
  return plugin;
}

// Runs blocks of a sine through the plug-in; false when any output sample is not finite.
bool runBlocks(hostkit::CPlugin& plugin, int blocks, int frames = 512) {
  // The buffers follow the counts the plug-in declares. With no inputs, as for Kars, CBuffers
  // still makes one channel, so the input table is not null.
  const int inputs = plugin.effect()->numInputs, outputs = plugin.effect()->numOutputs;
  CFloatBuffers in(inputs, frames), out(outputs, frames);
  for (int c = 0; c < inputs; ++c)
    for (int i = 0; i < frames; ++i) in[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  // Once false this stays false: later blocks still run, but the && keeps them from hiding an
  // earlier bad sample.
  bool finite = true;
  for (int b = 0; b < blocks; ++b) {
    plugin.process(in.table(), out.table(), frames);
    for (int c = 0; c < outputs; ++c)
      for (float v : out[c]) finite = finite && std::isfinite(v);
  }
  return finite;
}

class HostkitPeer : public testing::TestWithParam<Peer> {};

TEST_P(HostkitPeer, LoadsProcessesAndClosesCleanly) {
  const std::string path = pathOf(GetParam());
  // GTEST_SKIP returns from the test body, so nothing below runs on a machine without this peer.
  if (!installed(path)) GTEST_SKIP() << path << " is not installed";
  auto plugin = loadPeer(path);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effect()->numInputs, GetParam().inputs);
  EXPECT_EQ(plugin->effect()->numOutputs, GetParam().outputs);
  EXPECT_FALSE(plugin->effectName().empty());
  // rfind with position 0 can match only at the very start, which makes this a prefix test:
  // whatever follows the expected vendor text is accepted.
  EXPECT_EQ(plugin->vendorString().rfind(GetParam().vendor, 0), 0u) << plugin->vendorString();
  // Samples parameters 0, 7, 14 and so on. The text is discarded; the point is that the calls
  // return.
  for (int i = 0; i < plugin->effect()->numParams; i += 7) (void)plugin->paramDisplay(i);
  plugin->start();
  EXPECT_TRUE(runBlocks(*plugin, 8));
  plugin->stop();
  // close leaves the CPlugin object alive but its effect() null, so every check that reads the
  // effect has to come before this line.
  plugin->close();
  EXPECT_EQ(plugin->effect(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Installed, HostkitPeer,
    testing::Values(Peer{kDpf, "3BandEQ-vst.so", "DISTRHO", 2, 2},
                    Peer{kDpf, "3BandSplitter-vst.so", "DISTRHO", 2, 6},
                    Peer{kDpf, "AmplitudeImposer-vst.so", "ndc Plugs", 4, 2},
                    Peer{kDpf, "Kars-vst.so", "falkTX", 0, 1},
                    Peer{kDpf, "MaBitcrush-vst.so", "DISTRHO", 1, 2},
                    Peer{kDpf, "MVerb-vst.so", "Martin Eastwood", 2, 2},
                    Peer{kDragonfly, "DragonflyHallReverb-vst.so", "Michael Willis", 2, 2},
                    Peer{kDragonfly, "DragonflyEarlyReflections-vst.so", "Michael Willis", 2, 2},
                    Peer{kLsp, "limiter-stereo.so", "LSP", 2, 2},
                    Peer{kLsp, "crossover-stereo.so", "LSP", 2, 18},
                    Peer{kLsp, "para-equalizer-x16-mono.so", "LSP", 1, 1},
                    Peer{kLsp, "room-builder-mono.so", "LSP", 1, 2},
                    Peer{kLsp, "sc-compressor-stereo.so", "LSP", 4, 2}),
    [](const testing::TestParamInfo<Peer>& p) {
      // gtest accepts only letters, digits and underscores in a parameter name, and names must be
      // unique within the suite. The copy stops at the first dot and drops hyphens, so
      // "3BandEQ-vst.so" becomes "3BandEQvst".
      std::string name;
      for (const char* c = p.param.file; *c && *c != '.'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST(HostkitPeers, AnEntryPointExportedOnlyAsMainIsFound) {
  const std::string path = std::string(kDpf) + "3BandEQ-vst.so";
  if (!installed(path)) GTEST_SKIP() << path << " is not installed";
  auto plugin = loadPeer(path);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effect()->object, nullptr) << "this peer leaves `object` null";
  // Even with `object` null, `user` must hold the address of the CPlugin that loaded the effect.
  EXPECT_EQ(plugin->effect()->user, plugin.get());
}

TEST(HostkitPeers, LatencyThatAppearsWhileProcessingIsAnnounced) {
  const std::string path = std::string(kLsp) + "limiter-stereo.so";
  if (!installed(path)) GTEST_SKIP() << path << " is not installed";
  auto plugin = loadPeer(path);
  ASSERT_TRUE(plugin);
  plugin->start();
  // Read after start but before the first block: the delay must still be 0 here, or the later
  // checks could not tell that processing brought it about.
  EXPECT_EQ(plugin->effect()->initialDelay, 0);
  ASSERT_TRUE(runBlocks(*plugin, 4));
  EXPECT_GT(plugin->effect()->initialDelay, 0);
  EXPECT_GE(plugin->record().ioChanged, 1);
}

TEST(HostkitPeers, AChunkRoundTripReportsEveryParameterAsAutomation) {
  const std::string path = std::string(kLsp) + "limiter-stereo.so";
  if (!installed(path)) GTEST_SKIP() << path << " is not installed";
  auto plugin = loadPeer(path);
  ASSERT_TRUE(plugin);
  plugin->start();
  auto chunk = plugin->getChunk(false);
  ASSERT_FALSE(chunk.empty());
  // Drops whatever was recorded during loading, start and getChunk, so the count below comes from
  // setChunk alone.
  plugin->record().clear();
  EXPECT_EQ(plugin->setChunk(chunk, false), 1);
  EXPECT_EQ(plugin->record().automationSnapshot().size(),
            static_cast<std::size_t>(plugin->effect()->numParams));
}

}  // namespace
