// On Windows an auto-reset event per word carries the signal. A signal that finds no waiter
// stays set and makes the next wait return at once; the waiter then looks at the word again.
#include <windows.h>

#include "platform/wake_word.h"
#include "vst/realtime_unchecked.h"

namespace platform {

CWakeWord::~CWakeWord() {
  Close();
}

bool CWakeWord::Create(std::atomic<std::uint32_t>* word, const char* name) {
  Close();
  if (!word || !name) return false;
  // Auto-reset and unset at first. If the name already exists, this opens the existing event.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
  if (!event) return false;
  // Only the address is kept: the word must outlive its use here.
  mWord = word;
  mEvent = event;
  return true;
}

bool CWakeWord::Open(std::atomic<std::uint32_t>* word, const char* name) {
  Close();
  if (!word || !name) return false;
  // SetEvent needs the modify right, the wait needs SYNCHRONIZE.
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
  if (!event) return false;
  mWord = word;
  mEvent = event;
  return true;
}

void CWakeWord::Close() {
  if (mEvent) CloseHandle(static_cast<HANDLE>(mEvent));
  mEvent = nullptr;
  mWord = nullptr;
}

void CWakeWord::Signal() LUMO_REALTIME {
  if (!mEvent) return;
  LUMO_UNCHECKED_BEGIN
  SetEvent(static_cast<HANDLE>(mEvent));
  LUMO_UNCHECKED_END
}

bool CWakeWord::WaitChangeWithDeadline(std::uint32_t seen,
                                       std::uint32_t timeoutMicros) LUMO_REALTIME {
  if (!mWord || !mEvent) return false;
  // The word decides and the event only wakes: a change that came before the call returns at once,
  // without a system call.
  if (mWord->load(std::memory_order_acquire) != seen) return true;
  LUMO_UNCHECKED_BEGIN
  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  // Time is counted from the one start, so a wake that finds the word unchanged does not extend
  // the deadline.
  const long long total = static_cast<long long>(timeoutMicros);
  for (;;) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const long long elapsed = (now.QuadPart - start.QuadPart) * 1000000LL / frequency.QuadPart;
    const long long left = total - elapsed;
    if (left <= 0) break;
    // Rounded up: 1500 microseconds left wait 2 ms, and 1 waits 1 ms. Rounded down, the last
    // fraction would wait 0 ms and spin.
    const DWORD ms = static_cast<DWORD>((left + 999) / 1000);
    WaitForSingleObject(static_cast<HANDLE>(mEvent), ms);
    if (mWord->load(std::memory_order_acquire) != seen) return true;
  }
  LUMO_UNCHECKED_END
  return mWord->load(std::memory_order_acquire) != seen;
}

}  // namespace platform
