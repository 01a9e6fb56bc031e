// Natively the word is a futex shared between the processes (not the private kind, which only
// works inside one process).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "platform/wake_word.h"
#include "vst/realtime_unchecked.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define LUMO_WAKE_RTSAN 1
#endif
#endif

namespace platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == 4 &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex is a plain 32-bit word");

CWakeWord::~CWakeWord() {
  Close();
}

bool CWakeWord::Create(std::atomic<std::uint32_t>* word, const char*) {
  mWord = word;
  return word != nullptr;
}

bool CWakeWord::Open(std::atomic<std::uint32_t>* word, const char*) {
  mWord = word;
  return word != nullptr;
}

void CWakeWord::Close() {
  mWord = nullptr;
}

// The futex calls are the one system call a row in another process makes on the audio path:
// the wake-up itself, and a wait that is bounded by its deadline.
void CWakeWord::Signal() LUMO_REALTIME {
  if (!mWord) return;
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_WAKE_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(mWord), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
          0);
  LUMO_UNCHECKED_END
}

bool CWakeWord::WaitChangeWithDeadline(std::uint32_t seen,
                                       std::uint32_t timeoutMicros) LUMO_REALTIME {
  if (!mWord) return false;
  if (mWord->load(std::memory_order_acquire) != seen) return true;
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_WAKE_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long end = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec +
                  static_cast<long long>(timeoutMicros) * 1000LL;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = end - (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (left <= 0) break;
    timespec wait{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    // Returns at once when the word no longer holds seen; spurious returns loop.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(mWord), FUTEX_WAIT, seen, &wait, nullptr,
            0);
    if (mWord->load(std::memory_order_acquire) != seen) return true;
  }
  LUMO_UNCHECKED_END
  return mWord->load(std::memory_order_acquire) != seen;
}

}  // namespace platform
