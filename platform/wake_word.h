// A wake-up between two processes over a 32-bit word in shared memory: one side changes the word
// and signals; the other waits, with a deadline, until the word differs from what it last saw.
// Natively the word itself is the futex; on Windows a named event (the name given here) carries
// the signal and the word says what changed.
//
// Each word has one waiter. Signal and the waits are the only system calls of a row that runs in
// another process; every wait has a deadline, and a wait never outlasts it by more than the
// system's timer resolution.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/realtime.h"

namespace platform {

class CWakeWord {
 public:
  CWakeWord() = default;
  ~CWakeWord();
  CWakeWord(const CWakeWord&) = delete;
  CWakeWord& operator=(const CWakeWord&) = delete;

  // Binds the word (which lives in shared memory) and makes (Create) or opens (Open) the
  // system's object for it. name is unique per word and per segment.
  bool Create(std::atomic<std::uint32_t>* word, const char* name);
  bool Open(std::atomic<std::uint32_t>* word, const char* name);
  void Close();

  std::atomic<std::uint32_t>* Word() const { return mWord; }

  // Any thread, the audio thread too: wakes the waiter after the word was changed.
  void Signal() LUMO_REALTIME;
  // Waits until the word differs from seen, for at most timeoutMicros; true when it differs.
  // Any thread, the audio thread too (the wait is bounded by the deadline).
  bool WaitChangeWithDeadline(std::uint32_t seen, std::uint32_t timeoutMicros) LUMO_REALTIME;

 private:
  std::atomic<std::uint32_t>* mWord = nullptr;
  [[maybe_unused]] void* mEvent = nullptr;  // Windows: the named event
};

}  // namespace platform
