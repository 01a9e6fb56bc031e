// What the Client's link check costs per audio block: beginLinkedCall and endLinkedCall of a
// linked Client, once on the hub's shared cells and once through the hub's commands (the path a
// hub without the shared cells leaves), on the same hub in the same run.
//
// Counters per check: shared_ns, command_ns, and command_ratio (command_ns / shared_ns).
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/unit/hub/test_instance.h"

namespace {

constexpr int kBatch = 256;

void checks(CInstanceRegistry& client, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    const CInstanceRegistry::LinkedCall call = client.beginLinkedCall();
    benchmark::DoNotOptimize(call.control);
    client.endLinkedCall(call);
  }
}

void LinkCheck(benchmark::State& state) {
  CTestInstance control(InstanceKind::kControl);
  CTestInstance shared(InstanceKind::kClient);
  CTestInstance commands(InstanceKind::kClient);
  commands.registry().hub().useCommandsOnly();
  if (!shared.registry().hub().shared()) {
    state.SkipWithError("the hub handed out no shared cells");
    return;
  }
  // Both Clients linked to rows of the one Control: numbers 0 and 1.
  if (!control.registry().tellClientLink(0, shared.registry().number() + 1) ||
      !control.registry().tellClientLink(0, commands.registry().number() + 1)) {
    state.SkipWithError("the Clients could not be linked");
    return;
  }
  for (CTestInstance* client : {&shared, &commands}) {
    const CInstanceRegistry::LinkedCall call = client->registry().beginLinkedCall();
    client->registry().endLinkedCall(call);
    if (call.control != &control.registry().table()) {
      state.SkipWithError("a Client does not find its Control");
      return;
    }
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration onShared{}, onCommands{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    checks(shared.registry(), kBatch);
    const Clock::time_point t1 = Clock::now();
    checks(commands.registry(), kBatch);
    const Clock::time_point t2 = Clock::now();
    onShared += t1 - t0;
    onCommands += t2 - t1;
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  const double sharedNs = std::chrono::duration<double, std::nano>(onShared).count() / calls;
  const double commandNs = std::chrono::duration<double, std::nano>(onCommands).count() / calls;
  state.counters["shared_ns"] = sharedNs;
  state.counters["command_ns"] = commandNs;
  state.counters["command_ratio"] = sharedNs > 0 ? commandNs / sharedNs : 0;
  control.registry().tellClientLink(shared.registry().number() + 1, 0);
  control.registry().tellClientLink(commands.registry().number() + 1, 0);
}

BENCHMARK(LinkCheck);

}  // namespace

BENCHMARK_MAIN();
