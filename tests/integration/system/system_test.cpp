// Controls and Clients loaded by a host, linked and played on several audio threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/integration/control_setup.h"
#include "tests/plugins/fixtures.h"
#include "tools/hostkit/hostkit.h"

namespace {

using Plugin = std::unique_ptr<hostkit::CPlugin>;

// A failed load is recorded with its error text but does not end the test, since a fatal assertion
// can't be used in a function that returns a value. Callers must assert the pointer before using
// it.
Plugin load(const char* name) {
  std::string error;
  Plugin plugin = hostkit::load(hostkit::libraryPath(name), &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

using testsetup::RowSetup;
using testsetup::controlSetup;

void open(hostkit::CPlugin* plugin) {
  plugin->dispatch(vst::effOpen);
  plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  plugin->dispatch(vst::effSetBlockSize, 0, 256);
}

void resume(hostkit::CPlugin* plugin) { plugin->dispatch(vst::effMainsChanged, 0, 1); }

// Plays `blocks` blocks of `frames` through a plug-in; each block's input is a ramp.
std::vector<float> play(hostkit::CPlugin* plugin, int blocks, int frames, std::vector<float>* in) {
  std::vector<float> out;
  std::vector<float> l(frames), r(frames), ol(frames), orr(frames);
  for (int b = 0; b < blocks; ++b) {
    // The ramp runs on across blocks: with 256 frames, block 1 starts at 257 * 1e-5. The + 1 keeps
    // the very first sample from being zero, so delayed signal can be told from silence.
    for (int i = 0; i < frames; ++i) l[i] = r[i] = static_cast<float>(b * frames + i + 1) * 1e-5f;
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    plugin->process(ins, outs, frames);
    // Only the left channel is recorded. Input is appended to the caller's vector while the output
    // starts fresh, so a vector used twice must be cleared in between.
    in->insert(in->end(), l.begin(), l.end());
    out.insert(out.end(), ol.begin(), ol.end());
  }
  return out;
}

TEST(System, ClientTracksAreProcessedByTheirRowsOnTheirOwnThreads) {
  Plugin control = load("LumoControl");
  Plugin gainClient = load("LumoClient");
  Plugin delayClient = load("LumoClient");
  ASSERT_TRUE(control && gainClient && delayClient);
  for (auto* p : {control.get(), gainClient.get(), delayClient.get()}) open(p);
  // The Clients took numbers 0 and 1; gain 0.25 halves the first track.
  ASSERT_NE(control->setChunk(controlSetup({{"fx_gain", 1, {0.25f}}, {"fx_delay", 2, {}}})), 0);
  // Resuming comes after the chunk, so the rows and their Client links are in place before
  // playback starts.
  for (auto* p : {control.get(), gainClient.get(), delayClient.get()}) resume(p);

  EXPECT_EQ(gainClient->effect()->initialDelay, 0);
  // The delay row's latency must reach the Client's own effect before any audio runs, and the host
  // must have been told of the change at least once.
  EXPECT_EQ(delayClient->effect()->initialDelay, fixtures::kDelayLatency);
  EXPECT_GE(delayClient->record().ioChanged.load(), 1);

  std::vector<float> gainIn, delayIn, busIn, gainOut, delayOut, busOut;
  // Each thread plays a different plug-in and writes only its own two vectors. These are read
  // after the joins, so they need no lock.
  std::thread a([&] { gainOut = play(gainClient.get(), 20, 256, &gainIn); });
  std::thread b([&] { delayOut = play(delayClient.get(), 20, 256, &delayIn); });
  std::thread c([&] { busOut = play(control.get(), 20, 256, &busIn); });
  a.join();
  b.join();
  c.join();

  // Exact comparison is possible because halving a float of this size only changes its exponent
  // and rounds nothing.
  for (std::size_t i = 0; i < gainIn.size(); ++i) ASSERT_EQ(gainOut[i], gainIn[i] * 0.5f) << i;
  const std::size_t latency = fixtures::kDelayLatency;
  // The first latency samples are silence; from there on, output sample i is input sample i -
  // latency.
  for (std::size_t i = 0; i < delayIn.size(); ++i)
    ASSERT_EQ(delayOut[i], i < latency ? 0.0f : delayIn[i - latency]) << i;
  EXPECT_EQ(busOut, busIn) << "no row on the Control's own track: its input passes";
}

TEST(System, UnlinkedClientPassesItsTrackThrough) {
  Plugin control = load("LumoControl");
  Plugin client = load("LumoClient");
  ASSERT_TRUE(control && client);
  open(control.get());
  open(client.get());
  ASSERT_NE(control->setChunk(controlSetup({{"fx_gain", 1, {0.25f}}})), 0);
  resume(control.get());
  resume(client.get());
  // Parameter 112 plus the row index selects the row's Client. Zero means none and any other value
  // is the Client number plus one, the same counting as in the row setup.
  control->setParameter(112, 0.0f);  // RowClient(0): unlink
  std::vector<float> in;
  std::vector<float> out = play(client.get(), 4, 256, &in);
  EXPECT_EQ(out, in);
  control->setParameter(112, 1.0f);  // and link again: Client number 0
  // Without this, in would hold 2048 samples against 1024 in out, and the loop below would read
  // past the end of out.
  in.clear();
  out = play(client.get(), 4, 256, &in);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 0.5f) << i;
}

// 16 Controls with eight rows each and 128 Clients, every Client on one of 16 audio threads,
// while the user-interface thread relinks rows and restores whole Controls. Every block must
// come out either processed (halved) or passed through whole.
TEST(System, SixteenFullControlsStayConsistentWhileRowsAndLinksChange) {
  constexpr int kControls = 16, kRows = 8, kThreads = 16, kFrames = 128;
  std::vector<Plugin> controls, clients;
  for (int c = 0; c < kControls; ++c) controls.push_back(load("LumoControl"));
  for (int n = 0; n < kControls * kRows; ++n) clients.push_back(load("LumoClient"));
  for (auto& p : controls) ASSERT_TRUE(p);
  for (auto& p : clients) ASSERT_TRUE(p);

  std::vector<std::vector<std::uint8_t>> setups;
  for (int c = 0; c < kControls; ++c) {
    std::vector<RowSetup> rows(kRows);
    // Row r of Control c gets Client number 8c + r, stored one higher. For c = 2 and r = 3 the
    // stored value is 20, meaning Client number 19. The rows thus cover all 128 Clients once.
    for (int r = 0; r < kRows; ++r) rows[r] = {"fx_gain", kRows * c + r + 1, {0.25f}};
    setups.push_back(controlSetup(rows));
  }
  for (int c = 0; c < kControls; ++c) {
    open(controls[c].get());
    ASSERT_NE(controls[c]->setChunk(setups[c]), 0) << c;
  }
  for (auto& p : clients) open(p.get());
  for (auto& p : controls) resume(p.get());
  for (auto& p : clients) resume(p.get());

  std::atomic<bool> stop{false};
  std::atomic<long> processed{0}, passed{0}, wrong{0};
  std::vector<std::thread> audio;
  for (int t = 0; t < kThreads; ++t)
    audio.emplace_back([&, t] {
      // The buffers belong to the thread; the threads share only the plug-ins and the atomic
      // counters.
      std::vector<float> l(kFrames), r(kFrames), ol(kFrames), orr(kFrames);
      float* ins[2] = {l.data(), r.data()};
      float* outs[2] = {ol.data(), orr.data()};
      for (int block = 0; !stop.load(std::memory_order_relaxed); ++block) {
        // Thread t plays Clients t, t + 16, t + 32 and so on, eight in all, so no Client is ever
        // processed by two threads. The eight Clients of one Control have consecutive numbers and
        // land on eight different threads, which makes its rows run in parallel.
        for (int n = t; n < kControls * kRows; n += kThreads) {
          // A constant block exposes a switch between processed and passed in mid-block. The level
          // lies between 0.25 and 0.749, so silence counts as wrong, and it changes with each
          // block, so stale output does too.
          const float v = 0.25f + 0.001f * static_cast<float>((block + n) % 500);
          std::fill(l.begin(), l.end(), v);
          std::fill(r.begin(), r.end(), v);
          clients[n]->process(ins, outs, kFrames);
          const float first = ol[0];
          bool whole = true;
          for (int i = 0; i < kFrames; ++i) whole = whole && ol[i] == first && orr[i] == first;
          if (whole && first == v * 0.5f)
            processed.fetch_add(1, std::memory_order_relaxed);
          else if (whole && first == v)
            passed.fetch_add(1, std::memory_order_relaxed);
          else
            wrong.fetch_add(1, std::memory_order_relaxed);
        }
        // There are as many threads as Controls, so each Control's own track stays on one thread.
        // Its output is not checked.
        controls[t]->process(ins, outs, kFrames);  // the Controls' own tracks play too
      }
    });

  // The fixed seed repeats the same sequence of choices, though how many are made in the time and
  // how they meet the audio threads differs from run to run.
  std::mt19937 random(7);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int changes = 0;
  while (std::chrono::steady_clock::now() < until) {
    const int c = static_cast<int>(random() % kControls);
    const int r = static_cast<int>(random() % kRows);
    if (random() % 4 == 0) {
      EXPECT_NE(controls[c]->setChunk(setups[c]), 0);  // reloads all eight rows
    } else {
      // Between these two calls the Client is unlinked and its blocks may pass through unchanged.
      // Each turn ends with the row linked to its original Client, which the final check relies
      // on.
      controls[c]->setParameter(112 + r, 0.0f);
      controls[c]->setParameter(112 + r, static_cast<float>(kRows * c + r + 1));
    }
    ++changes;
  }
  stop = true;
  // The threads hold references to locals of this test, so they must end before the counters are
  // read and before those locals go away.
  for (auto& thread : audio) thread.join();

  EXPECT_EQ(wrong.load(), 0);
  // The passed count is not asserted, as timing decides whether a block falls into the short
  // unlinked gap.
  EXPECT_GT(processed.load(), 0);
  EXPECT_GT(changes, 0);
  // Calm again: every Client is linked and processed.
  for (int n = 0; n < kControls * kRows; ++n) {
    std::vector<float> in;
    std::vector<float> out = play(clients[n].get(), 1, kFrames, &in);
    ASSERT_EQ(out[0], in[0] * 0.5f) << "Client " << n;
  }
}

}  // namespace
