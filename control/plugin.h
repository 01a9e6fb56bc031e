// CPlugin: the plug-in object of LumoControl. At this stage it holds the Control's
// configuration, its 72 host parameters with the 1863-entry index table, the program bank, its
// names and the fixed state block with its chunk header, and passes its own track's audio
// through. The engine (rows, hosted plug-ins, links, MIDI map, state) builds on it.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "vst/aeffect.h"

class CParamContainer;
class CProgramBank;

class CPlugin : public CPluginBase {
 public:
  static constexpr int kRows = 8;
  static constexpr int kSlotsPerRow = 8;
  static constexpr int kHostParams = 72;
  static constexpr int kIndexSpace = 1863;
  static constexpr int kEditorWidth = 868;
  static constexpr int kEditorHeight = 596;
  static constexpr std::size_t kStateSize = 50104;  // ControlState, the chunk's fixed block
  static constexpr vst::int32 kStateMagic = vst::fourCC('L', 'm', 'C', 't');
  static constexpr const char* kCaption = "Korvane: LumoControl";

  // UI thread. inputs and outputs as parsed from the module name (-1: not given; 2 and 2 are
  // used then). Failures are reported under kCaption and thrown on; there is no instance.
  CPlugin(int inputs, int outputs);
  ~CPlugin() override;

  // ---- identity and configuration
  bool getEffectName(char* text) override;
  void getWindowSizeHint(int* width, int* height) override;
  // The adapter's sample rate; 44,100 while there is none. Any thread.
  double getSampleRate() override;

  // ---- parameters: host indices 0..7 bypass switches, 8..71 slots; 72..1862 engine indices
  void setParameter(int index, float value, int mode, bool raw, bool storeInProgram) override;
  void setParameterValue(int index, float value, int mode, bool raw,
                         bool storeInProgram) override;
  float getParameter(int index, bool plain) override;
  CParamContainer* getParamContainer() override { return mParamSet.get(); }

  // ---- state
  int getChunk(void** data, bool isPreset) override;

  // ---- processing
  void onSuspendChanged(bool suspended) override;
  void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                    int reserved) LUMO_REALTIME override;

 private:
  void buildParameters();
  // Binding to the hub library and registration with the other instances.
  void connectHub();

  std::unique_ptr<CParamContainer> mParamSet;
  std::unique_ptr<CProgramBank> mProgramBank;
  std::unique_ptr<std::uint8_t[]> mState;  // kStateSize bytes, framed as a chunk
  std::int32_t mBypassed[kRows] = {};      // the rows' bypass switches
  std::int32_t mControlNumber = 0;
};

// What the entry point needs to build a LumoControl instance.
const framework::PluginIdentity& controlIdentity();
