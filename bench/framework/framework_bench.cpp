// The framework's own cost per block: processEvents plus processReplacing through the adapter,
// for 0, 100 and 8,192 events per block, as a ratio to an empty processReplacing measured in the
// same run. The plug-in object behind the adapter does nothing itself, so what is measured is
// the adapter, the hand-off and the MIDI queue (conversion, carrying, sorting).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/param.h"
#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "framework/program.h"

namespace {

// Times blocks sent through a VST effect whose plug-in leaves its audio and MIDI callbacks empty.
// A Session creates and resumes the effect, Events builds one event list, and the timed loop hands
// that list to the dispatcher before each process call, so the events belong to the block that
// follows. The baseline is taken on the same Session just before the loop, and the counters relate
// the loop's mean block time to it.
constexpr int kFrames = 512;

class CIdlePlugin : public CPluginBase {
 public:
  CIdlePlugin() {
    mConfig = PluginConfig{0, 2, 2, 1, 0, 0, 0, 0, 1, 0};
    mParamSet.reset(new CParamContainer(0, nullptr, 0, "Korvane: Bench"));
    attachParameters(mParamSet.get());
    // With block mode on, a block's MIDI arrives as one record array in handleMidiBlock.
    setMidiBlockMode(true);
  }
  bool getEffectName(char* text) override {
    std::strcpy(text, "Bench");
    return true;
  }
  CParamContainer* getParamContainer() override { return mParamSet.get(); }
  void onSuspendChanged(bool) override {}
  void processAudio(void**, void**, int, int, int, int, int) LUMO_REALTIME override {}
  void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME override {
    // Keeps the compiler from treating the records and their count as unused.
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(count);
  }

 private:
  std::unique_ptr<CParamContainer> mParamSet;
};

// Answers the version query and returns 0 for any other opcode.
vst::intptr VST_CALL host(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kHostVersion : 0;
}

struct Session {
  Session() : in(2, std::vector<float>(kFrames, 0.5f)), out(2, std::vector<float>(kFrames)) {
    framework::PluginIdentity id{};
    id.productName = "Bench";
    id.caption = "Korvane: Bench";
    id.createPlugin = [](int, int) -> CPluginBase* { return new CIdlePlugin; };
    effect = framework::createEffect(host, id, "Bench.so");
    // Switches the effect on before the first block; the destructor switches it off again before
    // closing it.
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    // These pointers refer to the vectors' own buffers, so the vectors must not be resized while
    // the Session lives.
    ins[0] = in[0].data();
    ins[1] = in[1].data();
    outs[0] = out[0].data();
    outs[1] = out[1].data();
  }
  ~Session() {
    effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  }
  void process() { effect->processReplacing(effect, ins, outs, kFrames); }

  vst::AEffect* effect = nullptr;
  std::vector<std::vector<float>> in, out;
  float* ins[2];
  float* outs[2];
};

// A host's event list: n note events spread over the block, in scrambled order or, as most
// hosts send them, in time order.
struct Events {
  Events(int n, bool inOrder) : midi(static_cast<std::size_t>(n)) {
    // One byte buffer holds the list header and the n event pointers behind it; the events
    // themselves stay in midi, which must keep its size once slots point into it.
    storage.resize(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * static_cast<std::size_t>(n));
    list = reinterpret_cast<vst::VstEvents*>(storage.data());
    list->numEvents = n;
    auto** slots =
        reinterpret_cast<vst::VstEvent**>(storage.data() + offsetof(vst::VstEvents, events));
    // The fixed seed gives the same scrambled order in each run; the first step yields 1103527590,
    // whose upper half 16838 modulo 512 puts event 0 at frame 454.
    unsigned seed = 1;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      vst::VstMidiEvent& m = midi[static_cast<std::size_t>(i)];
      m = vst::VstMidiEvent{};
      m.type = vst::kVstMidiType;
      m.byteSize = sizeof(m);
      // In time order, 100 events end at 99 * 512 / 100 = frame 506, and 8192 events put 16 on
      // each frame.
      m.deltaFrames = inOrder ? static_cast<vst::int32>(static_cast<long long>(i) * kFrames / n)
                              : static_cast<vst::int32>((seed >> 16) % kFrames);
      m.midiData[0] = static_cast<char>(0x90);
      // The mask keeps the note within 0 to 127, so event 128 starts again at note 0.
      m.midiData[1] = static_cast<char>(i & 0x7f);
      m.midiData[2] = 100;
      slots[i] = reinterpret_cast<vst::VstEvent*>(&m);
    }
  }
  std::vector<vst::VstMidiEvent> midi;
  std::vector<std::uint8_t> storage;
  vst::VstEvents* list = nullptr;
};

// Seconds per empty processReplacing, measured right now.
double emptyBlockSeconds(Session& s) {
  constexpr int kRounds = 20000;
  // Unmeasured blocks first, so warm-up costs stay out of the mean.
  for (int i = 0; i < 1000; ++i) s.process();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) s.process();
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return d.count() / kRounds;
}

void BM_EmptyProcessReplacing(benchmark::State& state) {
  Session s;
  for (auto _ : state) s.process();
}
BENCHMARK(BM_EmptyProcessReplacing);

void eventsAndBlock(benchmark::State& state, bool inOrder) {
  const int n = static_cast<int>(state.range(0));
  Session s;
  Events events(n, inOrder);
  const double empty = emptyBlockSeconds(s);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Without events the dispatcher call is skipped, so that case repeats the baseline and its
    // ratio should be near 1.
    if (n > 0) s.effect->dispatcher(s.effect, vst::effProcessEvents, 0, 0, events.list, 0.0f);
    s.process();
  }
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  const double perBlock = d.count() / static_cast<double>(state.iterations());
  state.counters["events"] = n;
  state.counters["x_empty_block"] = perBlock / empty;
  // The baseline is subtracted before dividing: 900 ns per block against 100 ns empty with 100
  // events gives 8 ns per event and an x_empty_block of 9.
  state.counters["ns_per_event"] = n > 0 ? (perBlock - empty) * 1e9 / n : 0.0;
}
void BM_EventsAndBlock(benchmark::State& state) {
  eventsAndBlock(state, false);
}
void BM_EventsInOrderAndBlock(benchmark::State& state) {
  eventsAndBlock(state, true);
}
BENCHMARK(BM_EventsAndBlock)->Arg(0)->Arg(100)->Arg(8192);
// No zero case here, since order means nothing without events.
BENCHMARK(BM_EventsInOrderAndBlock)->Arg(100)->Arg(8192);

}  // namespace

BENCHMARK_MAIN();
