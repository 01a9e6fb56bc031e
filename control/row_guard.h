// CRowGuard: keeps the audio threads away from a row's hosted plug-in while the user interface
// thread loads, unloads or reconfigures it, without ever blocking an audio thread.
//
// One atomic word per row: bit 31 is set while the row is closed, bits 16..30 count processors
// (a thread running the row's audio), bits 0..15 count readers (a thread that only reads from
// or sets a parameter of the plug-in). Entering is one fetch_add; an entrant that finds the row
// closed, or a processor that finds another processor inside, takes its step back and is
// refused. So at most one thread at a time runs a row's audio (the Control's own track and a
// Client may both reach for a row whose place is being switched), while readers never stand in
// a processor's way. Different rows are entered independently.
//
// Closing raises the closed bit and waits, in short sleeps, until everyone inside has left.
// Closes nest: a row closed again while it is closed (the latency turn reached from inside a
// load) stays closed until the outermost close ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/realtime.h"

namespace control {

class CRowGuard {
 public:
  // Audio threads (any thread). A refused processor passes the row's audio through whole.
  bool enterProcessor() LUMO_REALTIME {
    const std::uint32_t before = mWord.fetch_add(kProcessor, std::memory_order_acquire);
    if ((before & (kClosed | kProcessors)) == 0) return true;
    mWord.fetch_sub(kProcessor, std::memory_order_release);
    return false;
  }
  void leaveProcessor() LUMO_REALTIME { mWord.fetch_sub(kProcessor, std::memory_order_release); }

  bool enterReader() LUMO_REALTIME {
    const std::uint32_t before = mWord.fetch_add(kReader, std::memory_order_acquire);
    if ((before & kClosed) == 0) return true;
    mWord.fetch_sub(kReader, std::memory_order_release);
    return false;
  }
  void leaveReader() LUMO_REALTIME { mWord.fetch_sub(kReader, std::memory_order_release); }

  // UI thread: refuse new entrants, then wait until the row is empty. Every close is matched by
  // one open; the row lets entrants in again at the open of the outermost close.
  void close();
  void open();

  // For tests and diagnostics.
  bool isClosed() const { return (mWord.load(std::memory_order_relaxed) & kClosed) != 0; }

 private:
  static constexpr std::uint32_t kClosed = 0x80000000u;
  static constexpr std::uint32_t kProcessor = 0x00010000u;
  static constexpr std::uint32_t kProcessors = 0x7fff0000u;
  static constexpr std::uint32_t kReader = 0x00000001u;

  std::atomic<std::uint32_t> mWord{0};
  std::atomic<int> mCloses{0};  // closes not yet ended by their open
};

// Holds a row closed for a scope (UI thread).
class CRowClosed {
 public:
  explicit CRowClosed(CRowGuard& guard) : mGuard(guard) { mGuard.close(); }
  ~CRowClosed() { mGuard.open(); }
  CRowClosed(const CRowClosed&) = delete;
  CRowClosed& operator=(const CRowClosed&) = delete;

 private:
  CRowGuard& mGuard;
};

// A processor's or reader's stay in a row, for a scope (audio threads).
template <bool kProcessorKind>
class CRowEntry {
 public:
  explicit CRowEntry(CRowGuard& guard) LUMO_REALTIME
      : mGuard(guard),
        mInside(kProcessorKind ? guard.enterProcessor() : guard.enterReader()) {}
  ~CRowEntry() LUMO_REALTIME {
    if (!mInside) return;
    if (kProcessorKind) {
      mGuard.leaveProcessor();
    } else {
      mGuard.leaveReader();
    }
  }
  CRowEntry(const CRowEntry&) = delete;
  CRowEntry& operator=(const CRowEntry&) = delete;
  bool inside() const LUMO_REALTIME { return mInside; }

 private:
  CRowGuard& mGuard;
  const bool mInside;
};

using CRowProcessing = CRowEntry<true>;
using CRowReading = CRowEntry<false>;

}  // namespace control
