/*
 * Sleeps with nanosleep and counts from the monotonic clock, which setting the system time does
 * not move.
 */
#include <time.h>

#include "platform/ticks.h"

namespace platform {

void sleepMs(unsigned milliseconds) {
  timespec t{static_cast<time_t>(milliseconds / 1000),
             static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted sleep leaves the remaining time in t, so the loop continues with that.
  while (nanosleep(&t, &t) != 0) {
  }
}

std::uint32_t tickMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(t.tv_sec) * 1000ULL +
                                    static_cast<unsigned long long>(t.tv_nsec) / 1000000ULL);
}

}  // namespace platform
