// CPluginClient: the plug-in object of LumoClient. A Client registers with the hub, takes an
// instance number 0..127 (shown as 1..128) and waits for a Control row to link that number.
// While linked, every block the host gives it is processed by the linked Control inside the
// Client's own processing call, with the Client's own buffers; while not, its audio passes
// through. Its chunk holds the number, so that a reloaded project gives every Client its old
// number back and relinks the Control rows that pointed to it.
//
// What the host is told of the linked row: its plug-in's latency and tail. The Client's audio
// thread asks the Control for both on the first linked block and then on every eighth (two
// reads through the Control's table, real-time safe) and keeps the answers in atomics; the host
// hears of a new latency (initialDelay and audioMasterIOChanged) on its next user-interface call
// into the Client (the editor's idle call, program and parameter texts: PluginVST's host turn),
// never from inside processing, where hosts do not expect to be called back and many take a lock of
// their own. Asking on that thread instead would race with the audio thread for the link's busy
// flag; the Control's user-interface thread is not the Client's host's to call into.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "hub/instance_registry.h"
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
  // used then). Binds the hub beside the own module and registers. Failures are reported under
  // kCaption (a missing or unusable hub: error 4, then error 5) and thrown on; there is no
  // instance. With no room in the hub the Client is built blocked.
  CPluginClient(int inputs, int outputs);
  // Unregisters (unless blocked) and releases the hub.
  ~CPluginClient() override;

  // ---- identity (any thread)
  bool getEffectName(char* text) override;
  double getSampleRate() override;                      // the adapter's; 44,100 while there is none
  int getNumber() const { return mRegistry.number(); }  // 0 while blocked
  int getSlot() const { return mRegistry.slot(); }      // -1 while blocked
  // No room at registration: processes every block as not linked, gives and takes no chunk.
  bool isBlocked() const { return mRegistry.isBlocked(); }

  // ---- parameters (UI thread): the number identifier shows the number; nothing is stored
  void setParameter(int index, float value, int mode, bool storeInProgram) override;
  float getParameter(int index, bool plain) override;
  CParamContainer* getParamContainer() override { return mParamSet.get(); }

  // ---- programs and state (UI thread)
  void setProgram(int index) override;  // program 0 after a restored chunk is ignored
  // The stored chunk with the current number in word 4; 0 (no chunk) while blocked.
  int getChunk(void** data, bool isPreset) override;
  // Takes over a framed chunk of exactly kChunkSize bytes (either byte order) whose saved
  // number is 0..127, then takes that number: renumbering with the Client that holds it (the
  // two swap) and relinking the Control rows that pointed to the old and the new number.
  // 1 when taken; 0 changes nothing.
  int setChunk(const void* data, int size, bool isPreset) override;

  // ---- instance messages (the sender's thread); a renumber announces the number
  bool routePut(void* message) override { return mRegistry.routePut(message); }
  bool routeGet(void* message) override { return mRegistry.routeGet(message); }
  bool answerGet(void* message) override { return mRegistry.answerGet(message); }
  bool acceptPut(void* message) override;

  // ---- processing
  // Audio thread: keeps at most kMidiQueueSize records of the block for the linked Control.
  void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME override;
  // UI thread, never overlapping processAudio. On resume asks the linked Control for its row's
  // latency and tail, as the Control keeps them, and keeps the latency as the own latency,
  // which the adapter's resume reports to the host; effGetTailSize answers the tail from then.
  void onSuspendChanged(bool suspended) override;
  // UI thread: the latency the audio thread last heard from the Control becomes the own
  // latency, which the adapter then tells the host.
  void onHostTurn() override;
  // UI thread: the tail of the linked row's plug-in as last heard, 0 without one (or from a
  // Control whose table has no tail service).
  int getTailSize() override;
  // Audio thread. Linked: the block's MIDI, then the block itself go to the Control, which
  // writes the outputs before it returns. Not linked, or with no input or more than
  // kMaxChannels on either side: each input is copied to the output of the same index and the
  // other outputs are silenced (either sample format).
  void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                    int reserved) LUMO_REALTIME override;

  // The Client's audio thread, from inside the linked row's block: this Client's own host asked
  // about the block (audioMasterGetTime with flags as value, the process level, the automation
  // state); 0 without an adapter.
  vst::intptr askOwnHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME;

  // The registry (tests look at the numbering and send messages through it).
  CInstanceRegistry& registry() { return mRegistry; }
  const CInstanceRegistry& registry() const { return mRegistry; }

 private:
  // A Control row that linked a number and was unlinked for a restore: set back afterwards.
  struct RowLink {
    const LumoInstanceTable* control;
    int index;   // the Control's parameter of that row's Client number
    int number;  // the Client number the row linked
  };

  int numberIndex() const;
  // Under the hub lock: renumbering to saved and relinking.
  void takeSavedNumber(int saved);
  // Unlinks the row of the Control owning number that links it; false when there is none.
  bool unlinkRowOf(int number, RowLink* found);

  CInstanceRegistry mRegistry;
  std::unique_ptr<CParamContainer> mParamSet;
  std::unique_ptr<CProgramBank> mProgramBank;
  bool mConstructing = true;
  std::unique_ptr<std::uint8_t[]> mChunk;  // kChunkSize bytes
  bool mChunkRestored = false;
  // The linked row's latency and tail as the audio thread last heard them (audio thread
  // writes, UI thread reads); 0 while not linked.
  std::atomic<int> latestLatency{0};
  std::atomic<int> latestTail{0};
  // Linked blocks since the Control was last asked for them (audio thread); it is asked on the
  // first linked block and then on every kAskEvery-th.
  static constexpr int kAskEvery = 8;
  int mBlocksSinceAsked = kAskEvery - 1;
  // This block's MIDI, handed to the linked Control with the block.
  MidiEventRecord mPending[kMidiQueueSize];
  int mPendingCount = 0;
};

// What the entry point needs to build a LumoClient instance.
const framework::PluginIdentity& clientIdentity();
