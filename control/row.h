// CRow: one of the Control's eight rows. It owns the row's hosted plug-in (held through the
// CHostedPlugin interface, so that a row may equally run its plug-in somewhere else), the guard
// that keeps audio threads out while the plug-in changes, the MIDI its Client queued, the
// delay line that lines a parallel row up with the others, the row's link, what the audio
// threads read of the plug-in (whether it runs, its block size, its tail), and the
// row's settings.
//
// The audio path's part (runForClient, runOnTrack, align) is inline: a linked Client's block
// crosses it with a handful of loads on top of the plug-in's own call.
//
// Threads: the settings are relaxed atomics (CSetting), read anywhere. The plug-in and the
// cached facts about it change on the UI thread only, with the row closed (load, unload,
// suspend, resume, block size, rate); audio threads read them only inside the guard, whose
// entry (acquire) and opening (release) order them.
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

class CRow {
 public:
  static constexpr std::size_t kNameSize = 2048;
  // The longest delay that lines parallel rows up (a latency beyond it is taken as this long):
  // about 10 seconds at 192 kHz, 16 MiB of line per row.
  static constexpr std::int32_t kMaxAlignFrames = 1 << 21;

  CRow() = default;
  CRow(const CRow&) = delete;
  CRow& operator=(const CRow&) = delete;

  // ---- UI thread: the hosted plug-in
  // The row's plug-in object for its whole life, and the row's number (0..7).
  void attach(int index, std::unique_ptr<CHostedPlugin> plugin);
  bool attached() const { return mPlugin != nullptr; }
  // Waits for whoever is inside, then deletes the plug-in object (which unloads its plug-in).
  void destroy();
  // Calls that change what the audio threads may do with the plug-in: each runs with the row
  // closed, and leaves the row's cached facts up to date.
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
  // UI thread: the tail and latency read from the plug-in again (0 without one); the latency
  // is answered, never below 0.
  std::int32_t readLatencyAndTail();

  // ---- audio threads
  // A Client's block through the row: false (nothing done) when the row is bypassed, on the
  // Control's track, refused by its guard or not running; the caller then passes the block
  // through. The row takes a pair (or one channel); the Client's further channels pass their
  // input through, and outputs without an input are silent.
  bool runForClient(float** in, float** out, int numIn, int numOut, int frames,
                    CControlMidiStore& store) LUMO_REALTIME;
  // The Control's own track: the row's plug-in on `channels` channels; false when the guard
  // refuses or the plug-in does not run (the block is then left to the caller).
  bool runOnTrack(float** in, float** out, int channels, int frames,
                  CControlMidiStore& store) LUMO_REALTIME;
  // Delays a parallel row's output by its alignment delay (nothing while the row is closed).
  void align(float** block, int channels, int frames) LUMO_REALTIME;
  // The Client's MIDI for the row's next block, kept only when the row takes its Client's MIDI.
  void queueClientMidi(const MidiEventRecord* records, int count) LUMO_REALTIME {
    if (midiSource.get() == kRowSourceClient) mClientMidi.push(records, count);
  }
  // The plug-in's latency as it reports it now (a plug-in may change it while it plays), 0
  // while the row is closed or empty.
  std::int32_t currentLatency() LUMO_REALTIME;
  // As last read on the UI thread.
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

 private:
  // Hands the row its pending MIDI, from the Control or from the Client as its source says.
  void deliverMidi(CControlMidiStore& store) LUMO_REALTIME;
  // The Client's channels beyond the pair.
  static void passExtraChannels(float** in, float** out, int numIn, int numOut,
                                int frames) LUMO_REALTIME;
  // A block longer than the plug-in was prepared for, in consecutive pieces of its size.
  void runInPieces(float** in, float** out, int rowIn, int rowOut, int frames) LUMO_REALTIME;
  // With the row closed: what the audio threads read of the plug-in.
  void cacheState();

  int mIndex = 0;
  std::unique_ptr<CHostedPlugin> mPlugin;
  CRowGuard mGuard;
  CClientMidiQueue mClientMidi;  // the linked Client's MIDI, until the row runs next
  // Read by audio threads inside the guard; written with the row closed.
  bool mRunning = false;        // loaded and resumed
  std::int32_t mBlockSize = 0;  // the largest block the plug-in was prepared for, 0 unknown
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
                               CControlMidiStore& store) LUMO_REALTIME {
  if (bypassed.get() || onControl.get()) return false;
  CRowProcessing processing(mGuard);
  // A plug-in that is suspended is never processed: the block passes through until it runs.
  if (!processing.inside() || !mRunning) return false;
  deliverMidi(store);
  int rowIn = numIn, rowOut = numOut;
  if (numIn > 2 || numOut > 2) {
    passExtraChannels(in, out, numIn, numOut, frames);
    rowIn = numIn < 2 ? numIn : 2;
    rowOut = numOut < 2 ? numOut : 2;
  }
  if (mBlockSize <= 0 || mBlockSize >= frames) {
    mPlugin->Process(in, out, rowIn, rowOut, frames);
  } else {
    runInPieces(in, out, rowIn, rowOut, frames);
  }
  return true;
}

inline bool CRow::runOnTrack(float** in, float** out, int channels, int frames,
                             CControlMidiStore& store) LUMO_REALTIME {
  CRowProcessing processing(mGuard);
  if (!processing.inside() || !mRunning) return false;
  deliverMidi(store);
  mPlugin->Process(in, out, channels, channels, frames);
  return true;
}

}  // namespace control
