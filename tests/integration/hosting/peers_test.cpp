// Real Linux VST 2.x plug-ins that nobody here wrote, hosted through CHostedPlugin: loaded,
// planned, named, run on a test signal, their state saved and restored into a fresh instance,
// and unloaded. A plug-in whose package is not installed is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "platform/message_box.h"
#include "tests/unit/hosting/hosting_test_support.h"

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;
constexpr double kTwoPi = 6.283185307179586;

struct PeerCase {
  const char* name;  // test name
  const char* path;
  const char* package;
  std::int32_t inputs, outputs;  // as the plug-in reports them
  std::int32_t processingInputs, processingOutputs, firstInput, firstOutput;
  bool chunks;
  bool lateLatency;  // reports its latency only once it has processed
};

const PeerCase kPeers[] = {
    {"LspCompressorStereo", "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "lsp-plugins-vst", 2,
     2, 2, 2, 0, 0, true, false},
    {"LspCrossoverStereo", "/usr/lib/vst/lsp-plugins/crossover-stereo.so", "lsp-plugins-vst", 2, 18,
     2, 2, 0, 0, true, false},
    {"LspLimiterStereo", "/usr/lib/vst/lsp-plugins/limiter-stereo.so", "lsp-plugins-vst", 2, 2, 2,
     2, 0, 0, true, true},
    {"DpfMaFreeverbMono", "/usr/lib/vst/MaFreeverb-vst.so", "dpf-plugins-vst", 1, 1, 1, 1, 0, 0,
     false, false},
    {"DragonflyHallReverb", "/usr/lib/lxvst/DragonflyHallReverb-vst.so", "dragonfly-reverb-vst", 2,
     2, 2, 2, 0, 0, true, false},
};

// Three tones, so that every band of a crossover carries some of the signal.
float testSignal(int channel, long frame) {
  const double t = static_cast<double>(frame) / kRate;
  const double phase = channel ? 0.3 : 0.0;
  return static_cast<float>(0.3 * std::sin(kTwoPi * 110.0 * t + phase) +
                            0.2 * std::sin(kTwoPi * 1000.0 * t + phase) +
                            0.1 * std::sin(kTwoPi * 6000.0 * t + phase));
}

std::unique_ptr<CHostedPlugin> loadPeer(const PeerCase& peer) {
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  plugin->SetBlockSize(kBlock);
  EXPECT_EQ(plugin->Load(peer.path, false), kHostedOk) << plugin->GetLibraryError();
  return plugin;
}

// A package's shared code library (LSP's lsp-plugins-vst2-*.so beside its plug-ins) keeps
// allocations in its static data for the life of the process, which LeakSanitizer reports once
// the library is unmapped. Kept loaded, they stay reachable; the plug-in libraries themselves
// are still loaded and released by every test.
void keepSharedCodeResident(const std::string& pluginPath) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(pluginPath).parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("lsp-plugins-vst2-", 0) == 0) hostingtest::keepResident(entry.path().string());
  }
}

class Peers : public ::testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    if (!hostingtest::fileExists(GetParam().path)) {
      GTEST_SKIP() << GetParam().path << " is missing: install " << GetParam().package;
    }
    // Some plug-ins print their own complaints; none of ours may wait for a click.
    platform::setMessageBoxHook([](const char*, const char*) {});
    keepSharedCodeResident(GetParam().path);
  }
  void TearDown() override { platform::setMessageBoxHook({}); }
};

TEST_P(Peers, LoadPlanProcessSaveRestoreAndUnload) {
  const PeerCase& peer = GetParam();
  auto plugin = loadPeer(peer);
  ASSERT_TRUE(plugin->IsLoaded());

  // Plan.
  EXPECT_EQ(plugin->GetEffectInputs(), peer.inputs);
  EXPECT_EQ(plugin->GetEffectOutputs(), peer.outputs);
  EXPECT_EQ(plugin->GetProcessingInputs(), peer.processingInputs);
  EXPECT_EQ(plugin->GetProcessingOutputs(), peer.processingOutputs);
  EXPECT_EQ(plugin->GetFirstInputPin(), peer.firstInput);
  EXPECT_EQ(plugin->GetFirstOutputPin(), peer.firstOutput);
  EXPECT_EQ(plugin->HasChunks(), peer.chunks);

  // Names: every entry terminated inside its field, the first ones not empty.
  char effectName[64];
  EXPECT_TRUE(plugin->GetEffectName(effectName, sizeof(effectName)));
  EXPECT_GT(std::strlen(effectName), 0u);
  auto params = std::make_unique<HostedParamNameList>();
  plugin->GetParamNames(params.get());
  ASSERT_GT(params->count, 0u);
  EXPECT_EQ(params->count, static_cast<std::uint32_t>(std::min(plugin->GetNumParams(), 256)));
  EXPECT_GT(std::strlen(params->name[0]), 0u);
  for (std::uint32_t i = 0; i < params->count; ++i) {
    EXPECT_LT(std::strlen(params->name[i]), 64u);
    char text[CHostedPlugin::kParamTextSize + 1];
    std::memset(text, 0x5A, sizeof(text));
    plugin->GetParamDisplay(i, text);
    EXPECT_LT(std::strlen(text), CHostedPlugin::kParamTextSize);
    EXPECT_EQ(text[CHostedPlugin::kParamTextSize], 0x5A);
  }
  auto programs = std::make_unique<HostedProgramNameList>();
  plugin->GetProgramNames(programs.get());
  EXPECT_EQ(programs->count, static_cast<std::uint32_t>(std::min(plugin->GetNumPrograms(), 128)));

  // A second of the test signal, in blocks, through the row's channels.
  const int channels = peer.processingOutputs;
  std::vector<std::vector<float>> in(2, std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(2, std::vector<float>(kBlock));
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  bool finite = true;
  double energy = 0.0;
  const int blocks = static_cast<int>(kRate) / kBlock;
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < kBlock; ++i) in[c][i] = testSignal(c, static_cast<long>(b) * kBlock + i);
    }
    plugin->Process(inputs, outputs, peer.processingInputs, channels, kBlock);
    for (int c = 0; c < channels; ++c) {
      for (float v : out[c]) {
        if (!std::isfinite(v)) finite = false;
        energy += static_cast<double>(v) * v;
      }
    }
  }
  EXPECT_TRUE(finite);
  EXPECT_GT(energy, 1e-6) << "the plug-in gave silence";
  if (peer.lateLatency) {
    EXPECT_GT(plugin->GetInitialDelay(), 0);
  }

  // State: move a few parameters, save, restore into a fresh instance.
  const std::int32_t count = plugin->GetNumParams();
  for (std::int32_t i = 0; i < count; i += 3) {
    const float v = plugin->GetParameter(static_cast<std::uint32_t>(i));
    // The ends of the range: exact for continuous, stepped and switch parameters alike.
    plugin->SetParameter(static_cast<std::uint32_t>(i), v > 0.5f ? 0.0f : 1.0f);
  }
  std::vector<float> expected(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    expected[i] = plugin->GetParameter(static_cast<std::uint32_t>(i));
  void* data = nullptr;
  const std::int32_t size = plugin->GetChunk(&data, true);
  ASSERT_GT(size, 0);
  ASSERT_NE(data, nullptr);
  std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + size);
  plugin->Unload();
  EXPECT_FALSE(plugin->IsLoaded());

  auto fresh = loadPeer(peer);
  ASSERT_TRUE(fresh->IsLoaded());
  ASSERT_EQ(fresh->GetNumParams(), count);
  int differing = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::fabs(fresh->GetParameter(static_cast<std::uint32_t>(i)) - expected[i]) > 1e-4f)
      ++differing;
  }
  EXPECT_GT(differing, 0) << "the saved state must differ from a fresh instance's";
  EXPECT_NE(fresh->SetChunk(saved.data(), size, true), 0);
  for (std::int32_t i = 0; i < count; ++i) {
    EXPECT_NEAR(fresh->GetParameter(static_cast<std::uint32_t>(i)), expected[i], 1e-4)
        << "parameter " << i;
  }
  fresh->Unload();
}

INSTANTIATE_TEST_SUITE_P(Installed, Peers, ::testing::ValuesIn(kPeers),
                         [](const ::testing::TestParamInfo<PeerCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
