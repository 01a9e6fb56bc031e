#include "control/row_guard.h"

#include "platform/ticks.h"

namespace control {

void CRowGuard::close() {
  mCloses.fetch_add(1, std::memory_order_relaxed);
  mWord.fetch_or(kClosed, std::memory_order_acq_rel);
  // Whoever is inside finishes its block; a refused entrant's brief step in and out is waited
  // out the same way.
  while ((mWord.load(std::memory_order_acquire) & ~kClosed) != 0) platform::sleepMs(1);
}

void CRowGuard::open() {
  // An inner close's open leaves the row as the outer close holds it.
  if (mCloses.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  mWord.fetch_and(~kClosed, std::memory_order_release);
}

}  // namespace control
