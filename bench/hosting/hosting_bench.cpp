// What CHostedPlugin::Process costs on top of the effect's own processReplacing. Each
// iteration times a batch of direct calls and a batch of hosted calls on the same buffers, so
// the ratio comes from one run under one machine load.
//
// Counters: direct_ns and hosted_ns per call, ratio = hosted / direct. Every channel adaptation
// has a case of its own; each one's ratio is read against StereoMatched's at the same block size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "platform/library.h"
#include "platform/module_path.h"

namespace {

constexpr int kBatch = 64;

std::string fixturePath(const char* name) {
  char path[2048];
  std::string dir = ".";
  if (platform::getOwnModulePath(path, sizeof(path)) != 0) {
    dir = path;
    dir = dir.substr(0, dir.find_last_of("/\\"));
  }
  return dir + platform::pathSeparator() + name + platform::libraryExtension();
}

// channels: what the row hands Process; the direct call always uses the effect's own counts.
// inPlace: the outputs are the input buffers, as hosts that process in place hand them.
void Hosted(benchmark::State& state, const char* fixture, int channels, bool inPlace = false) {
  const int frames = static_cast<int>(state.range(0));
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  plugin->SetBlockSize(frames);
  if (plugin->Load(fixturePath(fixture).c_str(), false) != kHostedOk) {
    state.SkipWithError("fixture did not load");
    return;
  }
  vst::AEffect* effect = plugin->GetEffect();
  const int effectIn = effect->numInputs;
  const int effectOut = effect->numOutputs;
  const int buffers = std::max({channels, effectIn, effectOut});
  std::vector<std::vector<float>> in(buffers, std::vector<float>(frames, 0.25f));
  std::vector<std::vector<float>> out(buffers, std::vector<float>(frames));
  std::vector<float*> inputs, outputs;
  for (int c = 0; c < buffers; ++c) {
    inputs.push_back(in[c].data());
    outputs.push_back(inPlace ? in[c].data() : out[c].data());
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration direct{}, hosted{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      effect->processReplacing(effect, inputs.data(), outputs.data(), frames);
    }
    Clock::time_point t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      plugin->Process(inputs.data(), outputs.data(), channels, channels, frames);
    }
    Clock::time_point t2 = Clock::now();
    direct += t1 - t0;
    hosted += t2 - t1;
    benchmark::DoNotOptimize(out[0][frames - 1]);
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  const double directNs = std::chrono::duration<double, std::nano>(direct).count() / calls;
  const double hostedNs = std::chrono::duration<double, std::nano>(hosted).count() / calls;
  state.counters["direct_ns"] = directNs;
  state.counters["hosted_ns"] = hostedNs;
  state.counters["ratio"] = directNs > 0 ? hostedNs / directNs : 0.0;
}

// Each case: the fixture, the channels the row hands it, and whether it processes in place.
// clang-format off
#define LUMO_HOSTED_CASE(name, ...) \
  BENCHMARK_CAPTURE(Hosted, name, __VA_ARGS__)->Arg(32)->Arg(256)->Arg(4096)
// Stereo into a stereo effect: the plan matches, Process only builds its pointer tables.
LUMO_HOSTED_CASE(StereoMatched, "fx_gain", 2);
// Mono into a mono effect: matched as well, for reference.
LUMO_HOSTED_CASE(MonoMatched, "fx_gain_1in_1out", 1);
// Stereo into a mono effect: the two channels are mixed down and the output copied up.
LUMO_HOSTED_CASE(StereoIntoMono, "fx_gain_1in_1out", 2);
// Each adaptation alone: input mix-down, output copy-up, input spread, output mix-down.
LUMO_HOSTED_CASE(StereoIntoMonoInput, "fx_gain_1in_2out", 2);
LUMO_HOSTED_CASE(StereoFromMonoOutput, "fx_gain_2in_1out", 2);
LUMO_HOSTED_CASE(MonoIntoStereoInput, "fx_gain_2in_1out", 1);
LUMO_HOSTED_CASE(MonoFromStereoOutput, "fx_gain_1in_2out", 1);
// Mono into a stereo effect: the channel feeds both inputs and the outputs are mixed down;
// processed in place, the effect reads a copy of the input.
LUMO_HOSTED_CASE(MonoIntoStereo, "fx_gain", 1);
LUMO_HOSTED_CASE(MonoIntoStereoInPlace, "fx_gain", 1, true);
// Stereo from a 4-in/6-out effect: dummy pins on both sides.
LUMO_HOSTED_CASE(StereoFromManyPins, "fx_multiout", 2);
// clang-format on

}  // namespace

BENCHMARK_MAIN();
