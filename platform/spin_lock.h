// A short spin lock over an atomic flag, the only kind of lock the audio path may take. It is
// held for a few stores and never across a call.
#pragma once

#include <atomic>

#include "platform/realtime.h"

namespace platform {

class CSpinLock {
 public:
  // Any thread; never blocks in the OS.
  void lock() LUMO_REALTIME {
    while (mFlag.exchange(true, std::memory_order_acquire)) {
      while (mFlag.load(std::memory_order_relaxed)) cpuRelax();
    }
  }
  bool tryLock() LUMO_REALTIME { return !mFlag.exchange(true, std::memory_order_acquire); }
  void unlock() LUMO_REALTIME { mFlag.store(false, std::memory_order_release); }

 private:
  static void cpuRelax() LUMO_REALTIME {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<bool> mFlag{false};
};

class CSpinScope {
 public:
  explicit CSpinScope(CSpinLock& lock) LUMO_REALTIME : mLock(lock) { mLock.lock(); }
  ~CSpinScope() LUMO_REALTIME { mLock.unlock(); }
  CSpinScope(const CSpinScope&) = delete;
  CSpinScope& operator=(const CSpinScope&) = delete;

 private:
  CSpinLock& mLock;
};

}  // namespace platform
