// The MIDI that the Control hands on to its rows' plug-ins.
//
// CControlMidiStore holds the newest block of the Control's own MIDI. The Control's audio
// thread publishes each block; every row may claim it once, on whichever audio thread runs the
// row (the Control's own, or a Client's). A row that is processed less often than the Control
// only ever gets the newest block. Three buffers rotate so that a block being read is never the
// one being written: the writer takes a buffer that nobody reads, and a reader holds a ticket on
// the buffer it reads until it is done.
//
// CClientMidiQueue holds, per row, what the row's Client passed with its blocks, until the row
// is processed next, in a double buffer whose spin lock is never held across a copy
// (framework/midi_hand_over.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "control/engine_index.h"
#include "framework/midi_event.h"
#include "framework/midi_hand_over.h"
#include "platform/realtime.h"

namespace control {

constexpr int kMidiRecords = 8192;  // records per block, as the Control's MIDI queue holds them

class CControlMidiStore {
 public:
  CControlMidiStore();

  // The Control's audio thread, the only writer: the first kMidiRecords records become the
  // newest block, pending for every row. False when no buffer was free (two older blocks are
  // still being read); the block is then not stored.
  bool publish(const MidiEventRecord* records, int count) LUMO_REALTIME;

  // The thread that runs row's audio (one at a time, see CRowGuard): when a block is pending
  // for the row, claims it and calls deliver(records, count) with it. False when there was
  // none.
  template <typename Deliver>
  bool claim(int row, Deliver&& deliver) LUMO_REALTIME;

  // Forget what rows have yet to receive (suspend and resume, loading). Any thread.
  void clearPending(int row) LUMO_REALTIME {
    if (row < 0 || row >= kRows) return;
    if (mPending[row].load(std::memory_order_relaxed) != 0)
      mPending[row].store(0, std::memory_order_release);
  }
  void clearAll();

 private:
  static constexpr int kBuffers = 3;
  static constexpr std::uint32_t kWriting = 0x80000000u;

  static std::uint64_t pendingWord(std::uint32_t generation, int count) LUMO_REALTIME {
    return (static_cast<std::uint64_t>(generation) << 32) | static_cast<std::uint32_t>(count);
  }

  MidiEventRecord mRecords[kBuffers][kMidiRecords];
  std::atomic<int> mCount[kBuffers];
  std::atomic<std::uint32_t> mGeneration[kBuffers];
  // Readers holding a ticket on each buffer; kWriting while the writer fills it.
  std::atomic<std::uint32_t> mUse[kBuffers];
  std::atomic<int> mLatest{0};
  // Per row: the generation and count of the block it has yet to receive, 0 for none.
  std::atomic<std::uint64_t> mPending[kRows];
  std::uint32_t mNextGeneration = 0;  // writer only
};

template <typename Deliver>
bool CControlMidiStore::claim(int row, Deliver&& deliver) LUMO_REALTIME {
  if (row < 0 || row >= kRows) return false;
  std::uint64_t wanted = mPending[row].load(std::memory_order_acquire);
  // A few attempts cover a block published while this one was being looked at; a row that
  // keeps losing simply gets the newest block the next time it runs.
  for (int attempt = 0; attempt < 3 && wanted != 0; ++attempt) {
    const int b = mLatest.load(std::memory_order_acquire);
    const std::uint32_t before = mUse[b].fetch_add(1, std::memory_order_acquire);
    bool delivered = false;
    if ((before & kWriting) == 0 &&
        mGeneration[b].load(std::memory_order_relaxed) ==
            static_cast<std::uint32_t>(wanted >> 32) &&
        mPending[row].compare_exchange_strong(wanted, 0, std::memory_order_acq_rel)) {
      deliver(mRecords[b], mCount[b].load(std::memory_order_relaxed));
      delivered = true;
    }
    mUse[b].fetch_sub(1, std::memory_order_release);
    if (delivered) return true;
    wanted = mPending[row].load(std::memory_order_acquire);
  }
  return false;
}

class CClientMidiQueue {
 public:
  // The Client's audio thread: appends as many records as fit; answers how many were taken.
  int push(const MidiEventRecord* records, int count) LUMO_REALTIME {
    return mQueue.push(records, count);
  }
  // The thread that runs the row's audio (one at a time): hands everything queued so far to
  // deliver(records, count), when there is anything.
  template <typename Deliver>
  bool take(Deliver&& deliver) LUMO_REALTIME {
    int count = 0;
    const MidiEventRecord* records = mQueue.take(&count);
    if (count == 0) return false;
    deliver(records, count);
    return true;
  }
  // The row's taking side, or the UI thread with the row closed: drops what is queued.
  void clear() LUMO_REALTIME { mQueue.clear(); }

 private:
  framework::CMidiHandOver<kMidiRecords> mQueue;
};

}  // namespace control
