// What the Control's routing costs on top of the hosted plug-in's own processReplacing: a Client
// block through processClient, and the Control's own track through processAudio, each against
// the same effect called directly as a host would. Each iteration times a batch of each on the
// same buffers, so the ratios come from one run under one machine load.
//
// Counters per call: direct_ns, client_ns, track_ns; client_ratio and track_ratio against the
// direct call; client_extra_ns and track_extra_ns, the routing's own cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "control/engine_index.h"
#include "control/plugin.h"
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

void run(benchmark::State& state, const char* fixture) {
  using namespace control;
  const int frames = static_cast<int>(state.range(0));
  CPlugin engine(2, 2);
  engine.setBlockSize(frames);
  // Row 0 serves Client number 0; row 1 runs on the Control's own track.
  if (engine.loadRow(0, fixturePath(fixture).c_str(), false) != kHostedOk ||
      engine.loadRow(1, fixturePath(fixture).c_str(), false) != kHostedOk) {
    state.SkipWithError("fixture did not load");
    return;
  }
  engine.setParameter(RowClient(0), 1.0f, 0, false);
  engine.setParameter(RowOnControl(1), 1.0f, 0, false);
  if (engine.getParameter(RowClient(0), false) != 1.0f) {
    state.SkipWithError("the row could not be linked");
    return;
  }
  vst::AEffect* effect = engine.rowPlugin(0)->GetEffect();

  std::vector<std::vector<float>> in(2, std::vector<float>(frames, 0.25f));
  std::vector<std::vector<float>> out(2, std::vector<float>(frames));
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  void** rawIn = reinterpret_cast<void**>(inputs);
  void** rawOut = reinterpret_cast<void**>(outputs);

  using Clock = std::chrono::steady_clock;
  Clock::duration direct{}, client{}, track{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) effect->processReplacing(effect, inputs, outputs, frames);
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      engine.processClient(0, rawIn, rawOut, 2, 2, frames, kFormatFloat32);
    const Clock::time_point t2 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      engine.processAudio(rawIn, rawOut, 2, 2, frames, kFormatFloat32, 0);
    const Clock::time_point t3 = Clock::now();
    direct += t1 - t0;
    client += t2 - t1;
    track += t3 - t2;
    benchmark::DoNotOptimize(out[0][frames - 1]);
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  auto ns = [&](Clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count() / calls;
  };
  const double directNs = ns(direct), clientNs = ns(client), trackNs = ns(track);
  state.counters["direct_ns"] = directNs;
  state.counters["client_ns"] = clientNs;
  state.counters["track_ns"] = trackNs;
  state.counters["client_ratio"] = directNs > 0 ? clientNs / directNs : 0.0;
  state.counters["track_ratio"] = directNs > 0 ? trackNs / directNs : 0.0;
  state.counters["client_extra_ns"] = clientNs - directNs;
  state.counters["track_extra_ns"] = trackNs - directNs;
}

// A trivial gain: the routing's cost shows almost alone.
void BM_RoutingTrivialGain(benchmark::State& state) {
  run(state, "fx_gain");
}
// A biquad cascade of realistic cost.
void BM_RoutingFilter(benchmark::State& state) {
  run(state, "fx_filter");
}

BENCHMARK(BM_RoutingTrivialGain)->Arg(32)->Arg(64)->Arg(256)->Arg(512)->Arg(4096);
BENCHMARK(BM_RoutingFilter)->Arg(32)->Arg(64)->Arg(256)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
