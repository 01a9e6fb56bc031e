// Sleeping and a millisecond tick count. Never on the audio path.
#pragma once

#include <cstdint>

namespace platform {

void sleepMs(unsigned milliseconds);
// Milliseconds from an arbitrary start; wraps after about 49 days.
std::uint32_t tickMs();

}  // namespace platform
