/*
 * Passes blocks of MIDI from one writer to the rows without a lock. publish() reserves an idle
 * buffer, fills it, makes it the latest and only then marks it pending for the rows, whose claim()
 * compares generations before reading.
 */
#include "control/midi_store.h"

#include <cstring>

namespace control {

CControlMidiStore::CControlMidiStore() {
  std::memset(mRecords, 0, sizeof(mRecords));
  for (int b = 0; b < kBuffers; ++b) {
    mCount[b].store(0, std::memory_order_relaxed);
    mGeneration[b].store(0, std::memory_order_relaxed);
    mUse[b].store(0, std::memory_order_relaxed);
  }
  for (int r = 0; r < kRows; ++r) mPending[r].store(0, std::memory_order_relaxed);
}

bool CControlMidiStore::publish(const MidiEventRecord* records, int count) LUMO_REALTIME {
  if (!records || count <= 0) return false;
  const int n = count < kMidiRecords ? count : kMidiRecords;
  const int latest = mLatest.load(std::memory_order_relaxed);
  int target = -1;
  // Steps 1 and 2 leave out the latest buffer, which rows may yet claim.
  for (int step = 1; step < kBuffers && target < 0; ++step) {
    const int b = (latest + step) % kBuffers;
    std::uint32_t idle = 0;
    if (mUse[b].compare_exchange_strong(idle, kWriting, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      target = b;
    }
  }
  if (target < 0) return false;

  std::memcpy(mRecords[target], records, sizeof(MidiEventRecord) * static_cast<std::size_t>(n));
  mCount[target].store(n, std::memory_order_relaxed);
  if (++mNextGeneration == 0) ++mNextGeneration;  // 0 means "nothing pending"
  const std::uint32_t generation = mNextGeneration;
  mGeneration[target].store(generation, std::memory_order_relaxed);
  // Subtracting keeps the ticket of a reader that arrived during the copy: 0x80000001 becomes 1,
  // where storing 0 would lose it.
  mUse[target].fetch_sub(kWriting, std::memory_order_release);
  mLatest.store(target, std::memory_order_release);
  const std::uint64_t pending = pendingWord(generation, n);
  for (int r = 0; r < kRows; ++r) mPending[r].store(pending, std::memory_order_release);
  return true;
}

void CControlMidiStore::clearAll() {
  // The buffers keep their records; a claim that has not yet taken its pending word fails its
  // exchange.
  for (int r = 0; r < kRows; ++r) mPending[r].store(0, std::memory_order_release);
}

}  // namespace control
