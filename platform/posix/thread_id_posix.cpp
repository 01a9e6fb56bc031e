/*
 * Uses the pthread handle as the number, which may recur after a thread ends.
 */
#include <pthread.h>

#include "platform/thread_id.h"

namespace platform {

std::uint64_t currentThreadId() {
  return static_cast<std::uint64_t>(pthread_self());
}

}  // namespace platform
