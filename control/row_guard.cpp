#include "control/row_guard.h"

#include "platform/ticks.h"

namespace control {

void CRowGuard::close() {
  mWord.fetch_or(kClosed, std::memory_order_acq_rel);
  // Whoever is inside finishes its block; a refused entrant's brief step in and out is waited
  // out the same way.
  while ((mWord.load(std::memory_order_acquire) & ~kClosed) != 0) platform::sleepMs(1);
}

}  // namespace control
