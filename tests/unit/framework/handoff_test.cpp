// The hand-off between processing and suspend/resume, and whole host lifecycles of both
// deliverables with their audio paths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "client/plugin_client.h"
#include "control/plugin.h"
#include "framework/plugin_vst.h"
#include "platform/library.h"
#include "support.h"

using fwtest::dispatch;

namespace {

struct Block {
  explicit Block(int frames, int channels = 2) {
    for (int c = 0; c < channels; ++c) {
      in.emplace_back(static_cast<std::size_t>(frames), 0.25f * static_cast<float>(c + 1));
      out.emplace_back(static_cast<std::size_t>(frames), -1.0f);
    }
    for (int c = 0; c < channels; ++c) {
      ins.push_back(in[static_cast<std::size_t>(c)].data());
      outs.push_back(out[static_cast<std::size_t>(c)].data());
    }
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> ins, outs;
};

// Suspend and resume on one thread while the other processes blocks with events: the plug-in
// object's suspend work never overlaps its processing, and neither side waits for the other
// forever.
TEST(HandOff, SuspendAndResumeRacingProcessingNeverOverlapAndNeverStall) {
  fwtest::host().reset();
  framework::PluginIdentity id = fwtest::testIdentity();
  id.createPlugin = [](int, int) -> CPluginBase* {
    fwtest::CTestPlugin::Options o;
    o.blockMode = true;
    return new fwtest::CTestPlugin(o);
  };
  vst::AEffect* e = framework::createEffect(fwtest::hostCallback, id, "TestFx.dll");
  ASSERT_NE(e, nullptr);
  auto* plugin = static_cast<fwtest::CTestPlugin*>(
      static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e))->getPlugin());
  dispatch(e, vst::effOpen);
  dispatch(e, vst::effMainsChanged, 0, 1);

  constexpr int kBlocks = 20000;
  constexpr int kSwitches = 2000;
  std::atomic<bool> go{false};
  std::thread audio([&] {
    Block block(64);
    vst::VstMidiEvent midi{};
    midi.type = vst::kVstMidiType;
    midi.byteSize = sizeof(midi);
    midi.midiData[0] = static_cast<char>(0x90);
    vst::VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst::VstEvent*>(&midi);
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kBlocks; ++i) {
      midi.deltaFrames = i % 100;
      e->dispatcher(e, vst::effProcessEvents, 0, 0, &list, 0.0f);
      e->processReplacing(e, block.ins.data(), block.outs.data(), 64);
    }
  });
  std::thread ui([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kSwitches; ++i) {
      e->dispatcher(e, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
      e->dispatcher(e, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    }
  });
  // Two sides that wait for each other never come back: say so instead of hanging.
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !finished; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) {
      std::fprintf(stderr, "processing and suspend/resume are waiting for each other\n");
      std::_Exit(3);
    }
  });
  go = true;
  audio.join();
  ui.join();
  finished = true;
  watchdog.join();
  // Blocks that met a switch under way were passed through instead of processed.
  EXPECT_GT(plugin->blocks, 0);
  EXPECT_LE(plugin->blocks, kBlocks);
  EXPECT_EQ(plugin->overlaps, 0);
  EXPECT_FALSE(plugin->suspended);
  dispatch(e, vst::effMainsChanged, 0, 0);
  dispatch(e, vst::effClose);
}

// A block that arrives while a suspend is being carried out (the Control's waits for its rows)
// is passed through at once instead of spinning until the suspend is done.
TEST(HandOff, ABlockDuringASuspendPassesThroughWithoutWaiting) {
  fwtest::host().reset();
  vst::AEffect* e =
      framework::createEffect(fwtest::hostCallback, fwtest::testIdentity(), "TestFx.dll");
  ASSERT_NE(e, nullptr);
  auto* plugin = static_cast<fwtest::CTestPlugin*>(
      static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e))->getPlugin());
  dispatch(e, vst::effOpen);
  dispatch(e, vst::effMainsChanged, 0, 1);
  const int before = plugin->blocks;
  plugin->holdSuspendChange = true;
  std::thread ui([&] { e->dispatcher(e, vst::effMainsChanged, 0, 0, nullptr, 0.0f); });
  while (!plugin->inSuspendChange) std::this_thread::yield();
  Block block(64);
  e->processReplacing(e, block.ins.data(), block.outs.data(), 64);  // returns while held
  EXPECT_EQ(plugin->blocks, before);
  EXPECT_EQ(block.out, block.in);
  plugin->holdSuspendChange = false;
  ui.join();
  EXPECT_TRUE(plugin->suspended);
  dispatch(e, vst::effClose);
}

std::string modulePath(const char* base) {
  return std::string("Z:\\vst\\") + base + platform::libraryExtension();
}

struct LifecycleCase {
  const framework::PluginIdentity& (*identity)();
  const char* fileBase;
  int channels;
};

class DeliverableLifecycle : public ::testing::TestWithParam<LifecycleCase> {};

// The host's whole round: open, rate and block size, resume, blocks with MIDI (up to the
// largest block the audio path takes without allocating), suspend and resume racing the blocks,
// close. Unlinked, both deliverables pass their audio through.
TEST_P(DeliverableLifecycle, PassesAudioThroughAcrossAWholeHostSession) {
  const LifecycleCase c = GetParam();
  fwtest::host().reset();
  vst::AEffect* e =
      framework::createEffect(fwtest::hostCallback, c.identity(), modulePath(c.fileBase).c_str());
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->numInputs, c.channels);
  dispatch(e, vst::effOpen);
  dispatch(e, vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  dispatch(e, vst::effSetBlockSize, 0, 65536);
  dispatch(e, vst::effMainsChanged, 0, 1);

  vst::VstMidiEvent midi[3] = {};
  vst::VstEvents* list = nullptr;
  std::vector<std::uint8_t> storage(sizeof(vst::VstEvents) + 3 * sizeof(vst::VstEvent*));
  list = reinterpret_cast<vst::VstEvents*>(storage.data());
  list->numEvents = 3;
  for (int i = 0; i < 3; ++i) {
    midi[i].type = vst::kVstMidiType;
    midi[i].byteSize = sizeof(vst::VstMidiEvent);
    midi[i].deltaFrames = 1000 * i;
    midi[i].midiData[0] = static_cast<char>(0xb0);
    midi[i].midiData[1] = static_cast<char>(7);
    fwtest::eventSlots(list)[i] = reinterpret_cast<vst::VstEvent*>(&midi[i]);
  }
  for (int frames : {1, 64, 512, 8192, 65536}) {
    Block block(frames, c.channels);
    dispatch(e, vst::effProcessEvents, 0, 0, list);
    e->processReplacing(e, block.ins.data(), block.outs.data(), frames);
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(block.out[ch].front(), block.in[ch].front()) << frames;
      EXPECT_EQ(block.out[ch].back(), block.in[ch].back()) << frames;
    }
  }

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    Block block(256, c.channels);
    while (!stop.load()) {
      e->dispatcher(e, vst::effProcessEvents, 0, 0, list, 0.0f);
      e->processReplacing(e, block.ins.data(), block.outs.data(), 256);
    }
  });
  for (int i = 0; i < 500; ++i) {
    e->dispatcher(e, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  stop = true;
  audio.join();

  Block inPlace(128, c.channels);
  e->processReplacing(e, inPlace.ins.data(), inPlace.ins.data(), 128);  // same buffers
  EXPECT_EQ(inPlace.in[0][5], 0.25f);
  dispatch(e, vst::effMainsChanged, 0, 0);
  dispatch(e, vst::effClose);
}

INSTANTIATE_TEST_SUITE_P(
    Deliverables, DeliverableLifecycle,
    ::testing::Values(LifecycleCase{controlIdentity, "LumoControl", 2},
                      LifecycleCase{controlIdentity, "LumoControl_1in_1out", 1},
                      LifecycleCase{clientIdentity, "LumoClient", 2},
                      LifecycleCase{clientIdentity, "LumoClient_1in_1out", 1}));

}  // namespace
