// What the Control's unit tests share: fixture paths, the process's hub, a Control that records
// what it shows, a stand-in Client that calls a linked Control the way a Client does, and audio
// blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/plugin.h"
#include "hub/hub_binding.h"
#include "hub/instance_registry.h"
#include "tests/unit/control/audio_block.h"

namespace ctltest {

// A library built beside the test program: "fx_gain" -> ".../fx_gain.so".
std::string fixturePath(const char* baseName);

// The hub library this process's instances share, for looking at its flags.
CHubBinding& hub();

// A vendor command of a fixture that a row hosts (tests/plugins/fixtures.h).
vst::intptr fixtureCommand(CHostedPlugin* plugin, vst::int32 command, vst::intptr value = 0,
                           void* ptr = nullptr, float opt = 0.0f);

// A Control that records every value it shows (single-threaded use).
class CShowingControl : public CPlugin {
 public:
  struct Shown {
    int index;
    float value;
  };
  // Room for what a test shows, kept in advance: MIDI shows values from real-time contexts.
  explicit CShowingControl(int inputs = -1, int outputs = -1) : CPlugin(inputs, outputs) {
    shown.reserve(1 << 16);
  }
  void showParameter(int index, float value) override {
    shown.push_back({index, value});
    CPlugin::showParameter(index, value);
  }
  // How often index was shown, and the last value shown for it.
  int timesShown(int index, float* last = nullptr) const;
  std::vector<Shown> shown;
};

// A Client as the Control sees one: registered in the hub with its own number; each block goes
// through the linked Control (the hub's link check and busy flag) or passes through.
class CTestClient : public CPluginBase {
 public:
  CTestClient();
  ~CTestClient() override;
  int number() const { return mRegistry.number(); }
  // True when a linked Control took the block.
  bool runBlock(float** in, float** out, int channels, int frames);

  bool routePut(void* message) override { return mRegistry.routePut(message); }
  bool routeGet(void* message) override { return mRegistry.routeGet(message); }
  bool answerGet(void* message) override { return mRegistry.answerGet(message); }
  bool acceptPut(void* message) override {
    return mRegistry.acceptPut(message) != PutResult::kRefused;
  }
  void showParameter(int, float) override {}
  CParamContainer* getParamContainer() override { return nullptr; }
  bool getEffectName(char* text) override {
    text[0] = 0;
    return true;
  }
  void onSuspendChanged(bool) override {}
  void processAudio(void**, void**, int, int, int, int, int) LUMO_REALTIME override {}

 private:
  CInstanceRegistry mRegistry;
};

// A recognisable signal: channel c, frame i.
float signal(int c, int i);
Block signalBlock(int channels, int frames, int offset = 0);

// The Control's chunk as bytes (empty when it gives none).
std::vector<std::uint8_t> chunkOf(CPlugin& control);

}  // namespace ctltest
