// Rows loading and unloading, links and places changing while the Control's own track and three
// Clients process on threads of their own. Bounded by the number of changes; no sleeps on the
// processing side. ThreadSanitizer (native-tsan) runs it as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/engine_index.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::Block;

constexpr int kFrames = 64;
constexpr int kChanges = 120;

// The factor of a whole block, or NaN when the block was not scaled uniformly.
float uniformFactor(const Block& in, const Block& out) {
  float factor = std::nanf("");
  for (std::size_t c = 0; c < in.data.size(); ++c) {
    for (std::size_t i = 0; i < in.data[c].size(); ++i) {
      const float x = in.data[c][i];
      if (std::fabs(x) < 1e-3f) continue;
      const float f = out.data[c][i] / x;
      if (std::isnan(factor)) {
        factor = f;
      } else if (std::fabs(f - factor) > 1e-4f) {
        return std::nanf("");
      }
    }
  }
  return factor;
}

bool isOneOf(float f, std::initializer_list<float> allowed) {
  for (float a : allowed)
    if (std::fabs(f - a) < 1e-4f) return true;
  return false;
}

TEST(ControlStress, RowsChangeWhileClientsAndTheTrackProcess) {
  CPlugin control(-1, -1);
  ASSERT_FALSE(control.isDisabled());
  std::vector<std::unique_ptr<ctltest::CTestClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<ctltest::CTestClient>());
  const std::string gain = ctltest::fixturePath("fx_gain");
  auto loadHalfGain = [&](int r) {
    ASSERT_EQ(control.loadRow(r, gain.c_str(), false), kHostedOk);
    control.rowPlugin(r)->SetParameter(0, 0.25f);  // factor 0.5
  };
  for (int r = 0; r < 4; ++r) loadHalfGain(r);
  for (int i = 0; i < 3; ++i) {
    control.setParameter(RowClient(i), static_cast<float>(clients[i]->number() + 1), 0, false);
    control.setParameter(RowMidiSource(i), i == 2 ? 2.0f : 1.0f, 0, false);
  }
  control.setParameter(RowOnControl(3), 1.0f, 0, false);
  control.setParameter(RowMidiSource(3), 1.0f, 0, false);

  std::atomic<bool> done{false};
  std::atomic<int> badBlocks{0};
  std::atomic<int> processedBlocks{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      const Block in = ctltest::signalBlock(2, kFrames, 100 * i);
      const MidiEventRecord event{0, 0xB0, 1, 64, 0};
      while (!done.load(std::memory_order_acquire)) {
        Block input = in;
        Block out(2, kFrames, 9.0f);
        if (clients[i]->runBlock(input.ptrs(), out.ptrs(), 2, kFrames)) {
          control.queueClientMidi(clients[i]->number(), &event, 1);
          processedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
        // Processed by the row (0.5), or passed through whole (1): a row being changed is
        // skipped, and a freshly loaded gain starts at unity.
        if (!isOneOf(uniformFactor(in, out), {0.5f, 1.0f})) badBlocks.fetch_add(1);
      }
    });
  }
  threads.emplace_back([&] {
    const Block in = ctltest::signalBlock(2, kFrames, 7);
    const MidiEventRecord event{0, 0x90, 60, 100, 3};
    while (!done.load(std::memory_order_acquire)) {
      // As the adapter drives it: the block's MIDI into the queue, then the hand-off with
      // suspend and resume, MIDI delivery and processAudio.
      control.queueMidiEvents(&event, 1);
      Block input = in;
      Block out(2, kFrames, 9.0f);
      control.process(input.raw(), out.raw(), 2, 2, kFrames, kFormatFloat32, 0);
      // Row 3 and, while it is on the track, row 2: each halves the block or passes it.
      if (!isOneOf(uniformFactor(in, out), {0.25f, 0.5f, 1.0f})) badBlocks.fetch_add(1);
    }
  });

  // The changes begin once the Clients are playing through the Control.
  while (processedBlocks.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  for (int n = 0; n < kChanges; ++n) {
    const int r = n % 4;
    switch (n % 5) {
      case 0: loadHalfGain(r); break;
      case 1:
        control.unloadRow(r);
        loadHalfGain(r);
        break;
      case 2: control.setParameter(RowOnControl(2), (n / 5) % 2 ? 1.0f : 0.0f, 0, false); break;
      case 3:
        // Relinking waits for the Client to be out of its call.
        control.setParameter(RowClient(0), 0.0f, 0, false);
        control.setParameter(RowClient(0), static_cast<float>(clients[0]->number() + 1), 0, false);
        break;
      case 4:
        control.setParameter(Bypass(1), (n / 5) % 2 ? 1.0f : 0.0f, 0, false);
        control.setSuspended(true);
        control.setSuspended(false);
        break;
    }
  }
  done.store(true, std::memory_order_release);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(badBlocks.load(), 0);
  EXPECT_GT(processedBlocks.load(), 0);
}

}  // namespace
