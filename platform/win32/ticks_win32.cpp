/*
 * Sleeps, and reads a millisecond count that wraps after about 49.7 days.
 */
#include <windows.h>

#include "platform/ticks.h"

namespace platform {

void sleepMs(unsigned milliseconds) { Sleep(milliseconds); }

std::uint32_t tickMs() { return static_cast<std::uint32_t>(GetTickCount()); }

}  // namespace platform
