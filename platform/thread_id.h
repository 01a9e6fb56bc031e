// Which thread is running: a number that tells threads apart while they live. No allocation,
// no lock, no wait: callable from any thread, whichever the host made.
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t currentThreadId();

}  // namespace platform
