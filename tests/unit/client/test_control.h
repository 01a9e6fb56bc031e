// A small Control for the Client tests: it registers through its own registry as a Control,
// keeps eight rows whose Client parameters (112 + r) link Client numbers through the hub
// hand-shake, and offers the Client services. Row r multiplies the Client's audio by
// rowGain(r), unless a subclass processes the row otherwise.
//
// It links the way the Control engine does: a value already linked anywhere is refused, the
// row's last link told to the hub is kept, and a hand-shake that gives up on a busy Client
// leaves the row unlinked. Tests that make a Client stay busy shorten the wait.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/midi_event.h"
#include "framework/plugin_base.h"
#include "hub/instance_registry.h"

class CTestControl : public CPluginBase {
 public:
  static constexpr int kRows = 8;
  static constexpr int kClientBase = 112;

  // Without row names the Control's table is one that does not offer them.
  explicit CTestControl(bool offersRowNames = true) : mRegistry(this, InstanceKind::kControl) {
    mRegistry.setControlServices(services(offersRowNames));
    mRegistry.open();
  }
  ~CTestControl() override {
    for (int r = 0; r < kRows; ++r) setParameter(kClientBase + r, 0.0f, 0, false);
    mRegistry.close();
  }

  static float rowGain(int row) { return static_cast<float>(row + 2); }

  CInstanceRegistry& registry() { return mRegistry; }
  int number() const { return mRegistry.number(); }
  // Row r's link value (Client number + 1, 0 none).
  int link(int row) LUMO_REALTIME { return mRegistry.linkTable().link(mRegistry.number(), row); }

  // ---- UI thread: the engine's Client parameters
  void setParameter(int index, float value, int, bool) override {
    calls.emplace_back(index, value);
    if (index < kClientBase || index >= kClientBase + kRows) return;
    const int r = index - kClientBase;
    const int n = static_cast<int>(value + 0.1f);
    if (n < 0 || n > 128) return;
    CLinkTable& table = mRegistry.linkTable();
    if (n != 0 && table.holds(n)) return;
    table.setLink(number(), r, n);
    if (n != mLastLink[r]) {
      const bool done = mRegistry.tellClientLink(mLastLink[r], n, linkWaitMs);
      if (!done) handshakesGivenUp.fetch_add(1);
      if (!done && n != 0) {
        table.setLink(number(), r, 0);
        mLastLink[r] = 0;
      } else {
        mLastLink[r] = n;
      }
      mRegistry.putLinkTableToControls();
    }
  }
  float getParameter(int index, bool) override {
    if (index >= kClientBase && index < kClientBase + kRows) {
      return static_cast<float>(link(index - kClientBase));
    }
    return 0.0f;
  }
  virtual int getClientParameterBase() { return kClientBase; }
  void showParameter(int, float) override {}

  // ---- messages
  bool routePut(void* message) override { return mRegistry.routePut(message); }
  bool routeGet(void* message) override { return mRegistry.routeGet(message); }
  bool answerGet(void* message) override { return mRegistry.answerGet(message); }
  bool acceptPut(void* message) override {
    return mRegistry.acceptPut(message) != PutResult::kRefused;
  }

  // ---- the Client services (Client audio threads), reached through the published table
  virtual int getClientLatency(int clientNumber) LUMO_REALTIME {
    const int r = rowOf(clientNumber);
    return r >= 0 ? rowLatency[r].load() : 0;
  }
  virtual void queueClientMidi(int clientNumber, const MidiEventRecord* records,
                               int count) LUMO_REALTIME {
    midiCalls.fetch_add(1);
    midiClient.store(clientNumber);
    midiCount.store(count);
    if (count > 0) midiFirstData1.store(records[0].data1);
    midiOrder.store(order.fetch_add(1) + 1);
  }
  virtual void processClient(int clientNumber, void** inputs, void** outputs, int numIn, int numOut,
                             int frames, int format) LUMO_REALTIME {
    processOrder.store(order.fetch_add(1) + 1);
    blocks.fetch_add(1);
    lastClient.store(clientNumber);
    lastFrames.store(frames);
    lastFormat.store(format);
    lastNumIn.store(numIn);
    lastNumOut.store(numOut);
    lastInputs.store(inputs);
    lastOutputs.store(outputs);
    while (hold.load()) held.store(true);
    held.store(false);
    const int r = rowOf(clientNumber);
    if (r < 0) {
      passThrough(inputs, outputs, numIn, numOut, frames, format);
      return;
    }
    if (rowInside[r].fetch_add(1) != 0) rowOverlaps.fetch_add(1);
    processRow(r, inputs, outputs, numIn, numOut, frames, format);
    rowInside[r].fetch_sub(1);
    rowBlocks[r].fetch_add(1);
  }

  CParamContainer* getParamContainer() override { return nullptr; }
  bool getEffectName(char* text) override {
    std::strcpy(text, "TestControl");
    return true;
  }
  void onSuspendChanged(bool) override {}
  void processAudio(void**, void**, int, int, int, int, int) override {}

  // The names rowPluginName answers (UI thread).
  std::string rowNames[kRows];
  // Every setParameter call, in order (UI thread).
  std::vector<std::pair<int, float>> calls;
  unsigned linkWaitMs = 2000;
  std::atomic<int> handshakesGivenUp{0};
  std::atomic<int> rowLatency[kRows] = {};
  // What clientRowState answers for each row (kClientRow...; the row linked or not).
  std::atomic<int> rowState[kRows] = {kClientRowPlays, kClientRowPlays, kClientRowPlays,
                                      kClientRowPlays, kClientRowPlays, kClientRowPlays,
                                      kClientRowPlays, kClientRowPlays};

  // What the services saw (written on the Client's audio thread).
  std::atomic<int> order{0};
  std::atomic<int> midiOrder{0}, processOrder{0};
  std::atomic<int> midiCalls{0}, midiClient{-1}, midiCount{0}, midiFirstData1{-1};
  std::atomic<int> blocks{0}, lastClient{-1}, lastFrames{0}, lastFormat{0};
  std::atomic<int> lastNumIn{0}, lastNumOut{0};
  std::atomic<void**> lastInputs{nullptr}, lastOutputs{nullptr};
  std::atomic<int> rowBlocks[kRows] = {};
  std::atomic<int> rowInside[kRows] = {};
  std::atomic<int> rowOverlaps{0};
  // While set, processClient waits inside (held reads true meanwhile).
  std::atomic<bool> hold{false};
  std::atomic<bool> held{false};

 protected:
  // The row's processing; the default multiplies 32-bit float audio by rowGain(row).
  virtual void processRow(int row, void** inputs, void** outputs, int numIn, int numOut, int frames,
                          int format) LUMO_REALTIME {
    if (format != kFormatFloat32 || numIn <= 0) return;
    const float gain = rowGain(row);
    for (int k = 0; k < numOut; ++k) {
      const float* in = static_cast<const float*>(inputs[k % numIn]);
      float* out = static_cast<float*>(outputs[k]);
      for (int i = 0; i < frames; ++i) out[i] = in[i] * gain;
    }
  }

 private:
  static CTestControl* of(void* instance) LUMO_REALTIME {
    return static_cast<CTestControl*>(static_cast<CPluginBase*>(instance));
  }
  static int latencyCall(void* i, int n) noexcept LUMO_REALTIME {
    return of(i)->getClientLatency(n);
  }
  static void midiCall(void* i, int n, const MidiEventRecord* records,
                       int count) noexcept LUMO_REALTIME {
    of(i)->queueClientMidi(n, records, count);
  }
  static void processCall(void* i, int n, void** in, void** out, int numIn, int numOut, int frames,
                          int format) noexcept LUMO_REALTIME {
    of(i)->processClient(n, in, out, numIn, numOut, frames, format);
  }
  static int baseCall(void* i) noexcept { return of(i)->getClientParameterBase(); }
  static int rowStateCall(void* i, int n) noexcept LUMO_REALTIME {
    const int r = of(i)->rowOf(n);
    return r >= 0 ? of(i)->rowState[r].load() : kClientRowNone;
  }
  static int nameCall(void* i, int row, char* text, int size) noexcept {
    if (row < 0 || row >= kRows || !text || size < 1) return 0;
    std::snprintf(text, static_cast<std::size_t>(size), "%s", of(i)->rowNames[row].c_str());
    return 1;
  }
  static float getCall(void* i, int index) noexcept { return of(i)->getParameter(index, false); }
  static void setCall(void* i, int index, float value) noexcept {
    of(i)->setParameter(index, value, 0, false);
  }
  static LumoInstanceTable services(bool offersRowNames) {
    LumoInstanceTable t{};
    t.clientLatency = latencyCall;
    t.queueClientMidi = midiCall;
    t.processClient = processCall;
    t.clientParameterBase = baseCall;
    t.getParameter = getCall;
    t.setParameter = setCall;
    t.clientRowState = rowStateCall;
    if (offersRowNames) t.rowPluginName = nameCall;
    return t;
  }

  int rowOf(int clientNumber) LUMO_REALTIME {
    if (clientNumber < 0 || clientNumber > 127) return -1;
    for (int r = 0; r < kRows; ++r) {
      if (link(r) == clientNumber + 1) return r;
    }
    return -1;
  }
  static void passThrough(void** inputs, void** outputs, int numIn, int numOut, int frames,
                          int format) LUMO_REALTIME {
    if (format != kFormatFloat32 || numIn != numOut) return;
    for (int k = 0; k < numIn; ++k) {
      if (inputs[k] == outputs[k]) continue;
      std::memmove(outputs[k], inputs[k], sizeof(float) * static_cast<std::size_t>(frames));
    }
  }

  CInstanceRegistry mRegistry;
  int mLastLink[kRows] = {};
};
