// What a row in its own process costs against the same row in process, and the wake-up round
// trip alone. Each iteration times a batch of in-process blocks and a batch of own-process blocks
// of the same plug-in on the same buffers, so the ratio comes from one run under one load.
//
// Counters: in_process_ns and own_process_ns per block, ratio = own / in process; round_trip_ns
// per wake-up of the row host and its answer (a block without channels: no plug-in runs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "hosting/remote_plugin.h"
#include "hosting/row_channel.h"
#include "platform/child_process.h"
#include "platform/library.h"
#include "platform/module_path.h"

namespace {

constexpr int kBatch = 32;
constexpr std::uint32_t kGenerousDeadlineMicros = 1000000;

std::string fixturePath(const char* name) {
  char path[2048];
  std::string dir = ".";
  if (platform::getOwnModulePath(path, sizeof(path)) != 0) {
    dir = path;
    dir = dir.substr(0, dir.find_last_of("/\\"));
  }
  return dir + platform::pathSeparator() + name + platform::libraryExtension();
}

void OwnProcess(benchmark::State& state, const char* fixture) {
  const int frames = static_cast<int>(state.range(0));
  auto localPlugin = std::make_unique<CHostedPlugin>(0, nullptr);
  auto apartPlugin = std::make_unique<CRemoteHostedPlugin>(0, nullptr);
  CHostedPlugin& local = *localPlugin;
  CRemoteHostedPlugin& apart = *apartPlugin;
  local.SetBlockSize(frames);
  apart.SetBlockSize(frames);
  if (local.Load(fixturePath(fixture).c_str(), false) != kHostedOk ||
      apart.Load(fixturePath(fixture).c_str(), false) != kHostedOk) {
    state.SkipWithError("fixture or row host did not load");
    return;
  }
  apart.SetBlockDeadline(kGenerousDeadlineMicros);
  std::vector<std::vector<float>> in(2, std::vector<float>(frames, 0.25f));
  std::vector<std::vector<float>> out(2, std::vector<float>(frames));
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};

  using Clock = std::chrono::steady_clock;
  Clock::duration inProcess{}, ownProcess{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) local.Process(inputs, outputs, 2, 2, frames);
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) apart.Process(inputs, outputs, 2, 2, frames);
    const Clock::time_point t2 = Clock::now();
    inProcess += t1 - t0;
    ownProcess += t2 - t1;
    benchmark::DoNotOptimize(out[0][frames - 1]);
  }
  if (apart.GetStop() != RowStop::kNone) {
    state.SkipWithError(apart.GetStopText().c_str());
    return;
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  const double localNs = std::chrono::duration<double, std::nano>(inProcess).count() / calls;
  const double apartNs = std::chrono::duration<double, std::nano>(ownProcess).count() / calls;
  state.counters["in_process_ns"] = localNs;
  state.counters["own_process_ns"] = apartNs;
  state.counters["ratio"] = localNs > 0 ? apartNs / localNs : 0.0;
}

// A realistic plug-in (two biquads per channel) and a trivial one (a gain).
BENCHMARK_CAPTURE(OwnProcess, Filter, "fx_filter")->Arg(32)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK_CAPTURE(OwnProcess, Gain, "fx_gain")->Arg(32)->Arg(64)->Arg(256)->Arg(4096);

// The row host woken and answering, without audio: the cost every block pays at least.
void WakeRoundTrip(benchmark::State& state) {
  rowchannel::CRowChannel channel;
  platform::CChildProcess host;
  if (!channel.Create() ||
      !host.Start(CRemoteHostedPlugin::RowHostPath(), {"--segment", channel.Name()}) ||
      !channel.WaitAttachedWithDeadline(10000)) {
    state.SkipWithError("row host did not start");
    return;
  }
  rowchannel::Block& block = channel.Shared()->block;
  block.frames = 1;
  block.inputCount = 0;
  block.outputCount = 0;
  std::uint32_t request = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration total{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    block.request.store(++request, std::memory_order_release);
    channel.SignalRequest();
    if (!channel.WaitAnswerWithDeadline(request, kGenerousDeadlineMicros)) {
      state.SkipWithError("row host did not answer");
      break;
    }
    total += Clock::now() - t0;
  }
  state.counters["round_trip_ns"] =
      std::chrono::duration<double, std::nano>(total).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  host.Kill();
}
BENCHMARK(WakeRoundTrip);

}  // namespace

BENCHMARK_MAIN();
