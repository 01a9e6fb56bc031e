// CRow: one of the Control's eight rows. It owns the row's hosted plug-in (held through the
// CHostedPlugin interface: the plug-in runs in the Control's process or in one of its own,
// and may move between the two), the guard that keeps audio threads out while the plug-in
// changes, the MIDI its Client queued, the delay line that lines a parallel row up with the
// others, the row's link, the tail last read, and the row's settings.
//
// The audio path's part (runForClient, runOnTrack) is inline: a linked Client's block crosses
// it with a handful of loads on top of the plug-in's own call.
//
// Threads: the settings are relaxed atomics (CSetting), read anywhere. The plug-in object
// changes on the UI thread only, with the row closed; audio threads reach it only inside the
// guard, whose entry (acquire) and opening (release) order them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "control/control_state.h"
#include "control/engine_index.h"
#include "control/midi_store.h"
#include "control/row_guard.h"
#include "hosting/hosted_plugin.h"
#include "platform/realtime.h"

namespace control {

// A setting read or written on more than one thread: one relaxed atomic value.
template <typename T>
class CSetting {
 public:
  T get() const LUMO_REALTIME { return mValue.load(std::memory_order_relaxed); }
  void set(T value) LUMO_REALTIME { mValue.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> mValue{T()};
};

struct SlotState {
  // The slot's RowRecord fields.
  CSetting<std::int32_t> assigned;
  CSetting<std::int32_t> param;
  CSetting<float> value;  // the last value that came from the hosted parameter
  // The reverse map: the hosted parameter whose changes this slot follows, -1 none.
  CSetting<std::int32_t> follows;
  // MIDI settings as the editor last sent them.
  CSetting<std::int32_t> midiOn, learn, midiChannel, midiCC, curve;
  CSetting<float> minimum, maximum;
};

// RowMidiSource values.
constexpr std::int32_t kRowSourceControl = 1;
constexpr std::int32_t kRowSourceClient = 2;

// Names the host of the block a row's plug-in runs, for as long as the row runs it.
class CProcessingFor {
 public:
  CProcessingFor(CHostedPlugin& plugin, CHostedTransport& host) LUMO_REALTIME : mPlugin(plugin) {
    mPlugin.SetProcessingHost(&host);
  }
  ~CProcessingFor() LUMO_REALTIME { mPlugin.SetProcessingHost(nullptr); }
  CProcessingFor(const CProcessingFor&) = delete;
  CProcessingFor& operator=(const CProcessingFor&) = delete;

 private:
  CHostedPlugin& mPlugin;
};

class CRow {
 public:
  static constexpr std::size_t kNameSize = 2048;
  // The longest delay that lines parallel rows up (a latency beyond it is taken as this long):
  // about 10 seconds at 192 kHz, 16 MiB of line per row.
  static constexpr std::int32_t kMaxAlignFrames = 1 << 21;
  // The longest delay a row's plug-in is taken to report (about six minutes at 48 kHz; a larger
  // or negative one is held at the ends): eight rows in series still add up within 32 bits.
  static constexpr std::int32_t kMaxLatency = 1 << 24;

  CRow() = default;
  CRow(const CRow&) = delete;
  CRow& operator=(const CRow&) = delete;

  // Any thread: a latency as a plug-in reported it, within 0..kMaxLatency.
  static std::int32_t boundedLatency(std::int32_t frames) LUMO_REALTIME {
    return frames < 0 ? 0 : (frames > kMaxLatency ? kMaxLatency : frames);
  }

  // ---- UI thread: the hosted plug-in
  // The buffers a block run in pieces keeps its MIDI in; throws std::bad_alloc.
  void allocateBuffers();
  // The row's number (0..7) and its first plug-in object.
  void attach(int index, std::unique_ptr<CHostedPlugin> plugin);
  bool attached() const { return mPlugin != nullptr; }
  // Waits for whoever is inside, then deletes the plug-in object (which unloads its plug-in).
  void destroy();
  // Another plug-in object takes the row's place between two blocks, and RowOwnProcess says
  // whether it runs apart; `other` is left holding the one the row had.
  void swapPlugin(std::unique_ptr<CHostedPlugin>& other, bool apart);
  // Loading zeroes the row's record (bypass off, no slot assigned, slot values 0) and drops the
  // MIDI pending for it; a HostedError.
  int load(const char* file, bool diagnostics, CControlMidiStore& store);
  // The slots lose their assignments; path, bypass switch and slot values stay.
  void unload(CControlMidiStore& store);
  // The Control suspended or resumed: the Client's queued MIDI goes, and with switchPlugin the
  // plug-in follows (a host suspends before it changes the rate or block size and before it
  // closes, which a running plug-in must not see).
  void switchTo(bool suspended, bool switchPlugin);
  // Every slot unassigned, following nothing.
  void resetSlots();
  void setBlockSize(int frames);
  void setSampleRate(float rate);
  // Everything else the UI thread asks of the plug-in (names, parameters, editors, chunks).
  CHostedPlugin& plugin() { return *mPlugin; }
  CRowGuard& guard() { return mGuard; }
  int index() const { return mIndex; }
  // UI thread: the tail read from the plug-in again, and its latency answered (both 0 without
  // one; the latency bounded).
  std::int32_t readLatencyAndTail();
  // Any thread (a host may ask from another one than the one that loads rows): the tail read
  // again, or the one last read while the row is being changed.
  std::int32_t refreshTail();

  // ---- audio threads
  // A Client's block through the row: false (nothing done) when the row is bypassed, on the
  // Control's track, refused by its guard or not running; the caller then passes the block
  // through. The row takes a pair (or one channel); the Client's further channels pass their
  // input through, and outputs without an input are silent. host answers the plug-in's
  // questions about the block.
  bool runForClient(float** in, float** out, int numIn, int numOut, int frames,
                    CControlMidiStore& store, CHostedTransport& host) LUMO_REALTIME;
  // The Control's own track: the row's plug-in on `channels` channels; false when the guard
  // refuses or the plug-in does not run (the block is then left to the caller).
  bool runOnTrack(float** in, float** out, int channels, int frames, CControlMidiStore& store,
                  CHostedTransport& host) LUMO_REALTIME;
  // Delays a parallel row's output by its alignment delay (nothing while the row is closed).
  void align(float** block, int channels, int frames) LUMO_REALTIME;
  // The Client's MIDI for the row's next block, kept only when the row takes its Client's MIDI.
  void queueClientMidi(const MidiEventRecord* records, int count) LUMO_REALTIME {
    if (midiSource.get() == kRowSourceClient) mClientMidi.push(records, count);
  }
  // The plug-in's latency as it reports it now (a plug-in may change it while it plays),
  // bounded; 0 while the row is closed or empty.
  std::int32_t currentLatency() LUMO_REALTIME;
  // As last read.
  std::int32_t tail() const LUMO_REALTIME { return mTail.get(); }

  // ---- UI thread: the parallel alignment
  // The line grows to hold at least `frames` of delay (never on the audio thread); false when
  // there was no memory for it.
  bool reserveAlignment(std::int32_t frames);
  void setAlignDelay(std::int32_t frames) { mAlignDelay.set(frames); }
  // Drops what the Client queued (the row closed, or its taking side).
  void clearClientMidi() LUMO_REALTIME { mClientMidi.clear(); }

  // ---- settings
  // RowRecord fields; the path is the UI thread's.
  CSetting<std::int32_t> loaded, bypassed;
  char path[kRowPathSize] = {};
  SlotState slots[kSlotsPerRow];
  // Row settings of the state block.
  CSetting<std::int32_t> onControl, midiSource, midiChannel;
  CSetting<std::int32_t> bypassMidiOn, bypassLearn, bypassMidiChannel, bypassMidiCC;
  CSetting<std::int32_t> receivesMidi;
  // RowOwnProcess.
  CSetting<std::int32_t> ownProcess;

  // ---- UI thread
  char name[kNameSize] = {};
  int lastLink = 0;  // the link last told to the hub: Client number + 1, 0 none
  std::unique_ptr<HostedParamNameList> paramNames;
  std::unique_ptr<HostedProgramNameList> programNames;
  // A row whose plug-in could not be loaded from a restored chunk keeps what the chunk held
  // for it, and writes it back unchanged.
  bool keepsSaved = false;
  RowRecord savedRecord;
  std::int32_t savedHasChunk = 0;
  std::vector<std::uint8_t> savedBlock;
  // The editor parent given to the row's plug-in (handed on when the plug-in moves between
  // processes).
  void* editorModule = nullptr;
  void* editorParent = nullptr;

 private:
  // Hands the row its pending MIDI, from the Control or from the Client as its source says.
  void deliverMidi(CControlMidiStore& store) LUMO_REALTIME;
  // For a block that runs in pieces: the row's pending MIDI is kept in mBlockMidi instead;
  // answers how many records it holds.
  int gatherMidi(CControlMidiStore& store) LUMO_REALTIME;
  // Before the piece of n frames at `first` of a block of `frames`: the gathered records whose
  // frame lies in the piece, in their order, with deltas counted from the piece's start (the
  // block's first piece also takes records before the block, its last those beyond it).
  void deliverPieceMidi(int gathered, int first, int n, int frames) LUMO_REALTIME;
  // The Client's channels beyond the row's own (from `from` on).
  static void passExtraChannels(float** in, float** out, int from, int numIn, int numOut,
                                int frames) LUMO_REALTIME;
  // A block longer than the plug-in was prepared for: consecutive pieces of its block size,
  // each after the events that fall in it.
  void runInPieces(float** in, float** out, int rowIn, int rowOut, int frames, int piece,
                   CControlMidiStore& store) LUMO_REALTIME;

  int mIndex = 0;
  std::unique_ptr<CHostedPlugin> mPlugin;
  CRowGuard mGuard;
  CClientMidiQueue mClientMidi;  // the linked Client's MIDI, until the row runs next
  // A Client block cut into pieces: the row's MIDI of the whole block, and the part of it that
  // falls in one piece (kMidiRecords each; the thread that runs the row's audio only).
  std::unique_ptr<MidiEventRecord[]> mBlockMidi, mPieceMidi;
  // The plug-in's tail as last read (UI thread writes, Clients' audio threads read).
  CSetting<std::int32_t> mTail;
  // Parallel own track: the delay that lines this row up with the row of the largest latency,
  // and its line (two channels of mAlignCapacity samples). The UI thread sets the delay and
  // sizes the line with the row closed; the own track's thread runs it.
  CSetting<std::int32_t> mAlignDelay;
  std::unique_ptr<float[]> mAlign;
  int mAlignCapacity = 0;
  int mAlignWrite = 0;
};

inline void CRow::deliverMidi(CControlMidiStore& store) LUMO_REALTIME {
  CHostedPlugin& plugin = *mPlugin;
  auto deliver = [&plugin](const MidiEventRecord* records, int count) LUMO_REALTIME {
    plugin.ProcessEvents(records, static_cast<std::uint32_t>(count));
  };
  const std::int32_t source = midiSource.get();
  if (source == kRowSourceControl) {
    store.claim(mIndex, deliver);
    return;
  }
  // A block of the Control's MIDI that the row ran past is not kept for a later source switch.
  store.clearPending(mIndex);
  if (source == kRowSourceClient) mClientMidi.take(deliver);
}

inline bool CRow::runForClient(float** in, float** out, int numIn, int numOut, int frames,
                               CControlMidiStore& store, CHostedTransport& host) LUMO_REALTIME {
  if (bypassed.get() || onControl.get()) return false;
  CRowProcessing processing(mGuard);
  // A plug-in that is suspended is never processed: the block passes through until it runs.
  if (!processing.inside() || !mPlugin->IsLoaded() || !mPlugin->IsRunning()) return false;
  CHostedPlugin& plugin = *mPlugin;
  CProcessingFor block(plugin, host);
  const int rowIn = numIn < 2 ? numIn : 2;
  const int rowOut = numOut < 2 ? numOut : 2;
  if (numOut > rowOut) passExtraChannels(in, out, rowOut, numIn, numOut, frames);
  const std::int32_t piece = plugin.GetBlockSize();
  if (piece <= 0 || piece >= frames) {
    deliverMidi(store);
    plugin.Process(in, out, rowIn, rowOut, frames);
  } else {
    runInPieces(in, out, rowIn, rowOut, frames, piece, store);
  }
  return true;
}

inline bool CRow::runOnTrack(float** in, float** out, int channels, int frames,
                             CControlMidiStore& store, CHostedTransport& host) LUMO_REALTIME {
  CRowProcessing processing(mGuard);
  if (!processing.inside() || !mPlugin->IsLoaded() || !mPlugin->IsRunning()) return false;
  CProcessingFor block(*mPlugin, host);
  deliverMidi(store);
  mPlugin->Process(in, out, channels, channels, frames);
  return true;
}

}  // namespace control
