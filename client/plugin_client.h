// CPluginClient: the plug-in object of LumoClient. At this stage it holds the Client's
// configuration, its parameter set (no host parameters; identifier 0 is the instance number),
// the program bank, its name and its 4116-byte chunk, keeps the MIDI of each block, and passes
// its audio through while no Control processes it.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "vst/aeffect.h"

class CParamContainer;
class CProgramBank;

class CPluginClient : public CPluginBase {
 public:
  static constexpr int kIds = 2;
  static constexpr int kNumberId = 0;  // logical identifier of the instance number
  static constexpr int kEditorWidth = 451;
  static constexpr int kEditorHeight = 300;
  static constexpr std::size_t kChunkSize = 4116;
  static constexpr std::size_t kChunkNumberOffset = 16;  // word 4: the number when saved
  static constexpr vst::int32 kChunkMagic = vst::fourCC('L', 'u', 'm', 'o');
  static constexpr int kMaxChannels = 32;
  static constexpr const char* kCaption = "Korvane: LumoClient";

  // UI thread. inputs and outputs as parsed from the module name (-1: not given; 2 and 2 are
  // used then). Failures are reported under kCaption and thrown on; there is no instance.
  CPluginClient(int inputs, int outputs);
  ~CPluginClient() override;

  // ---- identity
  bool getEffectName(char* text) override;
  double getSampleRate() override;  // the adapter's; 44,100 while there is none
  int getNumber() const { return mNumber; }
  bool isBlocked() const { return mBlocked; }

  // ---- parameters: the number identifier shows the number; nothing else is stored
  void setParameter(int index, float value, int mode, bool raw, bool storeInProgram) override;
  float getParameter(int index, bool plain) override;
  CParamContainer* getParamContainer() override { return mParamSet.get(); }

  // ---- programs and state
  void setProgram(int index) override;  // program 0 after a restored chunk is ignored
  int getChunk(void** data, bool isPreset) override;
  // Takes over a framed chunk of exactly kChunkSize bytes (either byte order); 1 when taken.
  int setChunk(const void* data, int size, bool isPreset) override;

  // ---- processing (audio thread)
  void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME override;
  void onSuspendChanged(bool suspended) override;
  void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                    int reserved) LUMO_REALTIME override;

 private:
  int numberIndex() const;
  // Binding to the hub library and registration with the other instances.
  void connectHub();

  std::unique_ptr<CParamContainer> mParamSet;
  std::unique_ptr<CProgramBank> mProgramBank;
  bool mConstructing = true;
  bool mBlocked = false;
  int mNumber = 0;
  std::unique_ptr<std::uint8_t[]> mChunk;  // kChunkSize bytes
  bool mChunkRestored = false;
  // This block's MIDI, handed to the linked Control with the block.
  MidiEventRecord mPending[kMidiQueueSize];
  int mPendingCount = 0;
};

// What the entry point needs to build a LumoClient instance.
const framework::PluginIdentity& clientIdentity();
