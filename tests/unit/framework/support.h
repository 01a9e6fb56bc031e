// Test support for the framework: a host callback that records what the plug-in asks of it, a
// message-box capture, and a small plug-in object whose audio-thread hooks record into fixed
// arrays (so that they are fit for RealtimeSanitizer).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/param.h"
#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "framework/program.h"
#include "platform/message_box.h"
#include "vst/aeffect.h"

namespace fwtest {

// ---- the host
struct HostState {
  vst::intptr versionAnswer = vst::kHostVersion;
  bool canSizeWindow = false;
  bool sizeWindowAnswer = false;
  std::atomic<int> ioChanged{0};
  std::atomic<int> wantMidi{0};
  std::atomic<int> sizeWindowCalls{0};
  std::atomic<int> beginEdits{0};
  int automateCount = 0;
  int automateIndex[64] = {};
  float automateValue[64] = {};
  // Redraws the parameter from inside audioMasterAutomate, as some hosts do.
  bool redrawOnAutomate = false;

  void reset() {
    versionAnswer = vst::kHostVersion;
    canSizeWindow = false;
    sizeWindowAnswer = false;
    ioChanged = 0;
    wantMidi = 0;
    sizeWindowCalls = 0;
    beginEdits = 0;
    automateCount = 0;
    redrawOnAutomate = false;
  }
};

HostState& host();
vst::intptr VST_CALL hostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                  vst::intptr value, void* ptr, float opt);

// ---- message boxes
struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box& o) const { return caption == o.caption && text == o.text; }
};

// Captures every message box shown while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  std::vector<Box> boxes();
  void clear();

 private:
  std::mutex mMutex;
  std::vector<Box> mBoxes;
};

// "Kind text. text - Please contact Korvane technical support."
std::string errorLine(int kind, const std::string& text);

// ---- effect helpers
vst::intptr dispatch(vst::AEffect* e, vst::int32 opcode, vst::int32 index = 0,
                     vst::intptr value = 0, void* ptr = nullptr, float opt = 0.0f);
std::string textOf(vst::AEffect* e, vst::int32 opcode, vst::int32 index = 0);
std::string fourCCText(vst::int32 id);
void closeEffect(vst::AEffect* e);
// The event pointers of a host's event list, which is declared with two and allocated larger.
inline vst::VstEvent** eventSlots(vst::VstEvents* list) {
  return reinterpret_cast<vst::VstEvent**>(reinterpret_cast<std::uint8_t*>(list) +
                                           offsetof(vst::VstEvents, events));
}

// ---- a plug-in object for the framework's own tests
class CTestPlugin : public CPluginBase {
 public:
  static constexpr int kMaxRecorded = 16384;

  struct Options {
    PluginConfig config{0, 2, 2, 1, 0, 0, 0, 0, 1, 0};
    int params = 4;
    int ids = 6;
    bool blockMode = false;
    bool rawMode = false;
  };

  CTestPlugin() : CTestPlugin(Options{}) {}
  explicit CTestPlugin(const Options& o);
  ~CTestPlugin() override;

  bool getEffectName(char* text) override {
    std::strcpy(text, "TestFx");
    return true;
  }
  CParamContainer* getParamContainer() override { return mParamSet.get(); }
  void onSuspendChanged(bool suspended) override;
  void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                    int reserved) LUMO_REALTIME override;
  void handleMidiEvent(const MidiEventRecord& record) LUMO_REALTIME override;
  void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME override;
  void onHostTurn() override { ++hostTurns; }
  void showParameter(int index, float value) override {
    lastShownIndex = index;
    lastShownValue = value;
    CPluginBase::showParameter(index, value);
  }

  // Exposed for the tests.
  CProgramBank* bank() { return mBank.get(); }
  void replaceBank(CProgramBank* bank) {
    mBank.reset(bank);
    attachPrograms(bank);
  }
  unsigned char* enabledFlags() { return mEnabled; }
  bool bypass() const { return mBypass; }

  // What processing saw, for the last block and in all.
  MidiEventRecord received[kMaxRecorded];
  int receivedCount = 0;  // since the last clearReceived
  int blockCalls = 0;     // handleMidiBlock calls
  int eventCalls = 0;     // handleMidiEvent calls
  std::atomic<int> blocks{0};
  int lastFrames = 0;
  int lastFormat = 0;
  // Overlap detector for the hand-off.
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> suspendChanges{0};
  std::atomic<bool> suspended{false};
  // While set, onSuspendChanged raises inSuspendChange and waits until it is cleared.
  std::atomic<bool> holdSuspendChange{false};
  std::atomic<bool> inSuspendChange{false};
  std::atomic<int> hostTurns{0};
  int lastShownIndex = -1;
  float lastShownValue = 0.0f;
  static std::atomic<int> destroyed;

  void clearReceived() {
    receivedCount = 0;
    blockCalls = 0;
    eventCalls = 0;
  }

 private:
  std::unique_ptr<CParamContainer> mParamSet;
  std::unique_ptr<CProgramBank> mBank;
  std::vector<std::string> mNames;
};

// An identity for CTestPlugin objects; the factories can be swapped per test.
framework::PluginIdentity testIdentity();

}  // namespace fwtest
