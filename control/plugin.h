// CPlugin: the plug-in object of LumoControl. It owns eight rows, each running one hosted VST 2.x
// effect through its CHostedPlugin, optionally linked to one Client by the Client's number; each
// row carries a bypass switch, eight parameter slots and MIDI settings. A linked row is
// processed inside its Client's own processing call (processClient); a row put on the Control's
// own track processes the Control's input, in series or in parallel.
//
// The engine owns every setting the editor shows. The editor sends each change as a parameter
// change (host index 0..71 or engine index 72..1862, control/engine_index.h) and the engine
// reports every setting back through showParameter.
//
// The implementation is split by idea:
//   plugin.cpp           construction, destruction, identity, rates, suspend, instance messages
//   engine_dispatch.cpp  setParameter / getParameter and the stored settings, RefreshAll
//   links.cpp            Client links with the hub hand-shake, refreshLinks
//   rows.cpp             loading and unloading rows, names, lists, the rows' editors
//   slots.cpp            slot assignment, both directions of slot values, slot texts
//   midi.cpp             the MIDI settings, learning, the Control's and the Clients' MIDI
//   audio_paths.cpp      own-track processing and the services Clients call
//   state.cpp            the state chunk, written and restored
// with row.h (one row: its plug-in, guard, MIDI, delay line, link and what the audio threads
// read of it, the hot path inline), row_guard.h (keeping audio threads out of a row that
// changes), midi_store.h (the MIDI rows have yet to receive), midi_map.h, control_state.h (the
// saved layout) and engine_index.h.
//
// Threads: the host's user-interface thread drives settings, rows, chunks, suspend and resume;
// the Control's audio thread runs processAudio and handleMidiBlock; each linked Client's audio
// thread runs processClient, queueClientMidi and getClientLatency. Settings that more than one
// thread touches are relaxed atomics (each is a single independent value). The row guards keep
// audio threads away from a hosted plug-in while it changes (control/row_guard.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "control/midi_map.h"
#include "control/midi_store.h"
#include "control/row.h"
#include "control/row_guard.h"
#include "framework/plugin_base.h"
#include "framework/plugin_entry.h"
#include "hosting/hosted_owner.h"
#include "hosting/hosted_plugin.h"
#include "hub/instance_registry.h"
#include "vst/aeffect.h"

class CParamContainer;
class CProgramBank;

class CPlugin : public CPluginBase, private control::CMidiMapTarget, private CHostedOwner {
 public:
  static constexpr int kEditorWidth = 868;
  static constexpr int kEditorHeight = 596;
  static constexpr int kKnobsWidth = 409;  // the Knobs page's window
  static constexpr int kKnobsHeight = 340;
  static constexpr int kKnobsPage = 2;
  static constexpr std::size_t kRowNameSize = control::CRow::kNameSize;
  static constexpr int kWorkFrames = 65536;  // own-track blocks up to this size never allocate
  static constexpr int kMaxChannels = 32;
  // The longest delay a row's plug-in is taken to report.
  static constexpr std::int32_t kMaxRowLatency = control::CRow::kMaxLatency;
  static constexpr const char* kCaption = "Korvane: LumoControl";
  static constexpr int kRows = control::kRows;
  static constexpr int kSlotsPerRow = control::kSlotsPerRow;
  static constexpr int kSlots = control::kSlots;
  static constexpr int kHostParams = control::kHostParams;
  static constexpr int kMaxClients = control::kMaxClients;

  // UI thread. inputs and outputs as parsed from the module name (-1: not given; 2 and 2 are
  // used then). Failures are reported under kCaption and thrown on; there is no instance.
  CPlugin(int inputs, int outputs);
  ~CPlugin() override;

  // ---- identity and configuration (UI thread)
  bool getEffectName(char* text) override;
  // 409 x 340 while the Knobs page is shown (and the Control is not disabled), else 868 x 596.
  void getWindowSizeHint(int* width, int* height) override;
  // Any thread: the adapter's sample rate; 44,100 while there is none.
  double getSampleRate() override;
  // Both forwarded to the eight rows, loaded or not.
  void setSampleRate(double rate) override;
  void setBlockSize(int frames) override;

  // ---- parameters: host indices 0..7 bypass switches, 8..71 slots; 72..1862 engine indices.
  // UI thread; slot moves and switches also come from the MIDI map on the audio thread.
  void setParameter(int index, float value, int mode, bool storeInProgram) override;
  // Host indices only: stores the value without acting on it, then tells the host (automation).
  void setParameterValue(int index, float value, int mode, bool storeInProgram) override;
  float getParameter(int index, bool plain) override;
  void showParameter(int index, float value) override;
  CParamContainer* getParamContainer() override { return mParamSet.get(); }
  // Any thread. A slot shows what its hosted parameter shows, with that parameter's label, as
  // the editor does ("-" and no label while it is free); the bypass switches are switches.
  void getParameterDisplayText(int index, char* text, std::size_t size) override;
  void getParameterLabelText(int index, char* text, std::size_t size) override;
  bool isParameterSwitch(int index) override;

  // ---- state (UI thread)
  // The fixed block and each row's state block; 0 (and no data) when disabled. The buffer
  // stays valid until the next getChunk or the Control's destruction.
  int getChunk(void** data, bool isPreset) override;
  // Takes back what getChunk wrote: 1 when restored; 0, changing nothing, for anything that is
  // not such a chunk, and always when disabled.
  int setChunk(const void* data, int size, bool isPreset) override;

  // ---- what the host is told (UI thread)
  // The largest tail of the rows' plug-ins (each as it answers effGetTailSize).
  int getTailSize() override;
  // The host's user-interface calls: the rows' latencies and tails are read again, the own
  // track's latency follows them (serial rows add up, parallel rows take the largest) and the
  // parallel rows' alignment too, so that the adapter tells the host of a change without
  // waiting for a stop.
  void onHostTurn() override;

  // ---- processing
  // UI thread, never overlapping processAudio: clears the rows' pending MIDI and switches the
  // rows off or on; on resume the own track's latency is brought up to date.
  void onSuspendChanged(bool suspended) override;
  // The Control's audio thread: the rows put on its own track.
  void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                    int reserved) LUMO_REALTIME override;
  // The Control's audio thread, before processAudio: the block's MIDI drives the MIDI map and
  // becomes the newest block for the rows.
  void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME override;

  // ---- instance messages (hub/instance_messages.h)
  bool routePut(void* message) override;
  bool routeGet(void* message) override;
  bool answerGet(void* message) override;
  bool acceptPut(void* message) override;

  // Any thread: a latency as a row's plug-in reported it, within 0..kMaxRowLatency.
  static std::int32_t boundedLatency(std::int32_t frames) LUMO_REALTIME {
    return control::CRow::boundedLatency(frames);
  }

  // ---- services for the MIDI map, the rows and the Clients. Clients reach the ones below
  // through the Control's published table (hub/instance_table.h), whose functions call them.
  // A Client's audio thread (c = its number): the latency of its row's plug-in, 0 without one.
  int getClientLatency(int clientNumber) LUMO_REALTIME;
  // A Client's audio thread: the tail of its row's plug-in as last read on the UI thread.
  int getClientTail(int clientNumber) LUMO_REALTIME;
  // Any thread: what the Client's row does with its blocks, as processClient would find it
  // (kClientRow... of hub/instance_table.h).
  int getClientRowState(int clientNumber) LUMO_REALTIME;
  // The rows' hosted plug-ins (hosting/hosted_owner.h). The row's hosted editor window opened
  // (1) or closed (0).
  void editorStateChanged(int row, int open) override;
  // Whatever thread the hosted plug-in reports from: every slot of the row that follows the
  // parameter takes the value, and the host is told.
  void hostedParameterChanged(int row, int parameter, float value) LUMO_REALTIME override;
  // A Client's audio thread: the Client's MIDI, for its row when the row takes the Client's
  // MIDI (RowMidiSource 2). It reaches the plug-in right before the row's next block.
  void queueClientMidi(int clientNumber, const MidiEventRecord* records, int count) LUMO_REALTIME;
  // A Client's audio thread: runs the Client's block through its row's plug-in, in pieces of
  // the plug-in's block size, each after the MIDI events whose frames lie in it; passes the
  // block through (either sample format) when no row processes it. client is the calling
  // Client's table: the row's plug-in asks that Client's host about the block (none without
  // it: its questions get 0).
  void processClient(int clientNumber, void** inputs, void** outputs, int numIn, int numOut,
                     int frames, int format,
                     const LumoInstanceTable* client = nullptr) LUMO_REALTIME;
  // RowClient(0): where a Client finds the rows' link parameters.
  int getClientParameterBase();
  // Any thread: the rate the rows' plug-ins run at, the Control's own.
  double hostedSampleRate() override { return getSampleRate(); }
  // The plug-in's editor took hold of or let go of a parameter: every slot that follows it
  // begins or ends its edit with the host, in the order its automation is reported.
  void hostedParameterGesture(int row, int parameter, bool begin) override;
  // Any thread: the row's names and latency are read again on the next UI turn.
  void hostedDisplayChanged(int row) LUMO_REALTIME override;
  // The Control's own host answers the rows' plug-ins outside a Client's block.
  CHostedTransport* hostedOwnHost() LUMO_REALTIME override { return &mOwnHost; }

  // ---- own operations for the editor (UI thread); a row outside 0..7 does nothing
  // A HostedError; 6 for a bad row.
  int loadRow(int row, const char* path, bool diagnostics);
  void unloadRow(int row);
  bool isRowLoaded(int row);
  // Copies the row name into text (size bytes, terminated).
  void getRowName(int row, char* text, std::size_t size = kRowNameSize);
  // A row restored from a chunk whose plug-in could not be loaded keeps the saved plug-in
  // until it is removed (unloadRow): true for such a row, with the saved library's name
  // (file name without folder and extension) in text.
  bool getMissingRowName(int row, char* text, std::size_t size = kRowNameSize);
  void setRowEditorParent(int row, void* moduleInstance, void* parentWindow);
  // RowOwnProcess: whether the row's plug-in runs in a process of its own.
  bool isRowOwnProcess(int row);
  // A row whose own process stopped since the last call (crashed, ended or stopped
  // answering): true with its row and the text that says which plug-in stopped and how.
  bool takeStoppedRow(int* row, char* text, std::size_t size);
  // The row's plug-in stopped in its own process (from the rows' idle calls).
  void hostedProcessStopped(int row) override;
  int openRowEditor(int row, bool recentre);  // a HostedError; 6 for a bad row
  void closeRowEditor(int row);
  // text holds kHostedErrorTextSize bytes.
  void getErrorText(int row, int code, char* text);
  // Fetched from the row's plug-in now; the lists stay the Control's. Null for a bad row.
  const HostedParamNameList* getParamNames(int row);
  const HostedProgramNameList* getProgramNames(int row);
  // The hosted parameter's display and label for a slot; "???" for a bad row, "-" (display)
  // or "" (label) for a slot without a parameter. text holds size bytes.
  void getParamDisplay(int row, int slot, char* text,
                       std::size_t size = CHostedPlugin::kParamTextSize);
  void getParamLabel(int row, int slot, char* text,
                     std::size_t size = CHostedPlugin::kParamTextSize);
  // UI thread: a restore that refused to load one of the system's own libraries into a row
  // (kHostedIsLumo), told once: the row, or -1 when there is nothing to tell.
  int takeRefusedRestoreRow() { return mRefusedRestoreRow.exchange(-1, std::memory_order_acq_rel); }
  // The hub had no room: no chunk, the editor's instance page, audio passed through.
  bool isDisabled() const { return mDisabled; }
  // Shows which Client numbers each row may choose, and each row's link.
  void refreshLinks();

  // ---- beyond the editor's operations
  int getControlNumber() const { return mRegistry.number(); }
  // UI thread: how long a link change waits for a busy Client before it gives up.
  void setLinkWaitMs(unsigned milliseconds) { mLinkWaitMs = milliseconds; }
  // UI thread: the row's hosted plug-in (null for a bad row).
  CHostedPlugin* rowPlugin(int row);
  CInstanceRegistry& registry() { return mRegistry; }

 private:
  // A slot's hosted parameter text through query, or "???" / unassigned without one.
  void slotText(int row, int slot, char* text, std::size_t size, const char* unassigned,
                void (CHostedPlugin::*query)(std::uint32_t, char*, std::size_t));
  using Row = control::CRow;
  using SlotState = control::SlotState;

  // ---- plugin.cpp
  void buildParameters();
  void initialiseState();
  Row* row(int r) { return r >= 0 && r < kRows ? &mRows[r] : nullptr; }
  void unregister();

  // ---- engine_dispatch.cpp
  void setEngineParameter(control::IndexPlace place, int index, float value);
  void refreshAll();

  // ---- links.cpp
  // The Control's services for the registry's published table.
  static LumoInstanceTable services();
  void linkRow(int r, float value);
  // The first row linked to Client number c, -1 when none. Any thread.
  int clientRow(int clientNumber) LUMO_REALTIME {
    if (clientNumber < 0 || clientNumber >= kMaxClients) return -1;
    return mClientRow[clientNumber].load(std::memory_order_relaxed);
  }
  // UI thread, whenever the link table may have changed: the lookup clientRow answers from.
  void mapClientRows();

  // ---- row_process.cpp
  // A new, empty plug-in object for row r, in this process or in a process of its own.
  std::unique_ptr<CHostedPlugin> makeRowPlugin(int r, bool ownProcess);
  // RowOwnProcess(r) from the engine: moves a loaded plug-in with its state (its chunk or
  // parameters; slots keep their targets and values); an empty row only changes its kind.
  void setRowOwnProcess(int r, bool on);
  // Before a restore loads the row: the row's object of the kind the chunk asks for (a loaded
  // plug-in of the other kind is removed first; the restore loads it again).
  void prepareRowKind(int r, bool on);

  // ---- rows.cpp
  void setRowName(Row& rw, const char* path);
  // UI thread: a row whose plug-in said its display changed: the slots' texts are shown again,
  // and the editor rebuilds the row's menus when the program or parameter names changed.
  void refreshRowNames(int r);
  // UI thread: the rows' tails and latencies read again; the own track's latency and the
  // parallel rows' delays (their lines sized as needed, never on the audio thread) follow.
  void updateTrackLatency();

  // ---- slots.cpp
  void setBypassSwitch(int r, float value) LUMO_REALTIME;
  void assignSlot(int k, float value);
  // Moves slot k's parameter; every slot on it follows, and the host hears of each except
  // the row's slot number unreported (-1 none).
  void moveSlot(int k, float value, int unreported) LUMO_REALTIME;
  // Every slot of row that follows parameter takes value; the host hears of each except
  // movedSlot (-1 none), the one the host moved itself, and with onlyChanged of none whose
  // value is already value.
  void followHostedParameter(int row, int parameter, float value, int movedSlot,
                             bool onlyChanged) LUMO_REALTIME;
  // showParameter from the audio path. showParameter is overridden (by tests) and ends in the
  // editor's notice, which by its contract never blocks (framework/parameter_notice.h); the
  // compiler cannot follow that, RealtimeSanitizer checks it at run time.
  void showFromAudio(int index, float value) LUMO_REALTIME;
  // A host parameter takes value without the engine acting on it, and the host is told.
  void reportHostParameter(int index, float value) LUMO_REALTIME;

  // ---- midi.cpp
  // The MIDI map's target (the Control's audio thread): a mapped slot or switch moved; an
  // entry learned a channel and a controller.
  void midiMoved(int hostIndex, float value) LUMO_REALTIME override;
  void midiLearned(int entry, int channel, int controller) LUMO_REALTIME override;
  void setMidiSetting(control::IndexPlace place, int index, float value);
  // UI thread: RowMidiChannel becomes the row's plug-in's channel filter.
  void applyMidiChannel(int r);

  // ---- audio_paths.cpp
  void processOwnTrack(float* const* in, float* const* out, int numIn, int numOut,
                       int frames) LUMO_REALTIME;

  // ---- state.cpp
  control::ControlSnapshot snapshot();
  void restore(const control::DecodedControlChunk& chunk);

  // The Control's own host, asked by the rows' plug-ins about the Control's blocks.
  class COwnHost final : public CHostedTransport {
   public:
    explicit COwnHost(CPlugin& control) : mControl(control) {}
    vst::intptr askHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME override;

   private:
    CPlugin& mControl;
  };

  CInstanceRegistry mRegistry;
  COwnHost mOwnHost{*this};
  // Rows whose plug-in changed its names or latency (bit r), taken on the next UI turn.
  std::atomic<std::uint32_t> mRowsToRefresh{0};
  std::atomic<int> mRefusedRestoreRow{-1};
  std::unique_ptr<CParamContainer> mParamSet;
  std::unique_ptr<CProgramBank> mProgramBank;
  std::unique_ptr<Row[]> mRows;
  std::unique_ptr<control::CMidiMap> mMidiMap;
  std::unique_ptr<control::CControlMidiStore> mMidiStore;
  // The working pair and the sums of own-track processing, kWorkFrames each.
  std::unique_ptr<float[]> mWork;
  std::unique_ptr<std::uint8_t[]> mChunk;  // the chunk last handed to the host
  // Per Client number, the first row of this Control linked to it (-1 none), kept from the
  // link table so that a Client's call finds its row with one load.
  std::atomic<std::int8_t> mClientRow[kMaxClients];
  control::CSetting<std::int32_t> mPage;
  control::CSetting<std::int32_t> mParallelMode;
  std::atomic<unsigned> mStoppedRows{0};  // bit r: row r's own process stopped, not yet shown
  bool mDisabled = false;
  // The destructor runs: nothing is shown any more. Set on the UI thread, read by every thread
  // that shows a value (Clients' audio threads among them).
  std::atomic<bool> mClosing{false};
  unsigned mLinkWaitMs = CInstanceRegistry::kDefaultLinkWaitMs;
};

// What the entry point needs to build a LumoControl instance.
const framework::PluginIdentity& controlIdentity();
