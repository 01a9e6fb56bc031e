// CMidiHandOver: MIDI records handed from producers (any audio thread) to one taking side,
// through a double buffer. The spin lock is held only to reserve room in the half being
// filled or to switch halves, never across the copy: the records are copied outside it, and
// the taking side, once it has switched halves, waits for copies still under way into the half
// it took (each a bounded copy that another audio thread is making).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

#include "framework/midi_event.h"
#include "platform/realtime.h"
#include "platform/spin_lock.h"

namespace framework {

template <int kCapacity>
class CMidiHandOver {
 public:
  // Any audio thread: appends as many records as fit; answers how many were taken.
  int push(const MidiEventRecord* records, int count) LUMO_REALTIME {
    if (!records || count <= 0) return 0;
    int half;
    int start;
    int n;
    {
      platform::CSpinScope hold(mLock);
      half = mWrite;
      start = mCount[half];
      const int room = kCapacity - start;
      n = count < room ? count : room;
      if (n <= 0) return 0;
      mCount[half] = start + n;
      mQueued.store(start + n, std::memory_order_relaxed);
      mCopying[half].fetch_add(1, std::memory_order_relaxed);
    }
    std::memcpy(&mRecords[half][start], records,
                sizeof(MidiEventRecord) * static_cast<std::size_t>(n));
    // Release: the records are visible to the taker that sees the count drop.
    mCopying[half].fetch_sub(1, std::memory_order_release);
    return n;
  }

  // The taking side (one thread at a time): everything pushed since the last take. The
  // records stay valid until the next take; *count is 0 (and the answer null) when there
  // were none.
  const MidiEventRecord* take(int* count) LUMO_REALTIME {
    int half;
    int n;
    // Nothing pushed since the last take: no lock. A push that lands meanwhile is taken next.
    if (empty()) {
      *count = 0;
      return nullptr;
    }
    {
      platform::CSpinScope hold(mLock);
      half = mWrite;
      n = mCount[half];
      if (n > 0) {
        // The other half was emptied by the previous take, which has finished with it.
        mWrite = 1 - half;
        mCount[mWrite] = 0;
        mQueued.store(0, std::memory_order_relaxed);
      }
    }
    *count = n;
    if (n == 0) return nullptr;
    while (mCopying[half].load(std::memory_order_acquire) != 0) cpuRelax();
    return mRecords[half];
  }

  // The taking side: whether nothing was pushed since the last take (a push under way may
  // not show yet).
  bool empty() const LUMO_REALTIME { return mQueued.load(std::memory_order_relaxed) == 0; }

  // The taking side: drops what is queued.
  void clear() LUMO_REALTIME {
    int n;
    take(&n);
  }

 private:
  static void cpuRelax() LUMO_REALTIME {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }

  platform::CSpinLock mLock;  // guards mWrite and mCount
  int mWrite = 0;             // the half producers append to
  int mCount[2] = {0, 0};
  // What the producers' half holds, as last written under the lock; read without it.
  std::atomic<int> mQueued{0};
  std::atomic<int> mCopying[2] = {{0}, {0}};  // copies under way into each half
  MidiEventRecord mRecords[2][kCapacity];
};

}  // namespace framework
