#include <windows.h>

#include "platform/thread_id.h"

namespace platform {

// The system's own number: the threads of a host are not the threading library's, which would
// make itself a record of each on first sight.
std::uint64_t currentThreadId() {
  return static_cast<std::uint64_t>(GetCurrentThreadId());
}

}  // namespace platform
