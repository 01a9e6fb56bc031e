#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include "platform/x11_error_trap.h"

namespace platform {

namespace {

// A connection with live traps: what the handler reads is atomic; the rest belongs to the
// traps' side under gLock.
struct CSlot {
  std::atomic<Display*> display{nullptr};
  std::atomic<unsigned> errors{0};
  Display* owner = nullptr;  // null once the connection closed or the slot is free
  int traps = 0;
};

// Traps live on the stack of the UI thread, a few deep, on a few connections at once.
constexpr int kSlots = 64;
CSlot gSlots[kSlots];
std::mutex gLock;
int gLiveTraps = 0;
// Where the handler forwards the errors of other connections: never ours, nor one that was
// installed over ours (it chains back to ours).
std::atomic<XErrorHandler> gPrevious{nullptr};
// What our install replaced, put back when the last trap ends; the handler found over ours
// then.
XErrorHandler gReplaced = nullptr;
XErrorHandler gOver = nullptr;
// Set while the handler runs on this thread: a foreign handler that chains back to ours ends
// the chain there.
thread_local bool tHandling = false;

int handleError(Display* display, XErrorEvent* error) {
  bool ours = false;
  for (CSlot& slot : gSlots)
    if (display && slot.display.load(std::memory_order_acquire) == display) {
      slot.errors.fetch_add(1, std::memory_order_relaxed);
      ours = true;
    }
  if (ours || tHandling) return 0;
  const XErrorHandler previous = gPrevious.load(std::memory_order_acquire);
  if (!previous || previous == &handleError) return 0;
  tHandling = true;
  const int result = previous(display, error);
  tHandling = false;
  return result;
}

}  // namespace

CX11ErrorTrap::CX11ErrorTrap(Display* display) : mDisplay(display), mSlot(-1), mErrorsAtStart(0) {
  std::lock_guard<std::mutex> lock(gLock);
  int free = -1;
  for (int i = 0; i < kSlots && mSlot < 0; ++i) {
    if (display && gSlots[i].owner == display) mSlot = i;
    if (free < 0 && gSlots[i].traps == 0) free = i;
  }
  if (mSlot < 0 && display && free >= 0) {
    mSlot = free;
    gSlots[free].owner = display;
    gSlots[free].errors.store(0, std::memory_order_relaxed);
    gSlots[free].display.store(display, std::memory_order_release);
  }
  if (mSlot >= 0) {
    ++gSlots[mSlot].traps;
    mErrorsAtStart = gSlots[mSlot].errors.load(std::memory_order_relaxed);
  } else {
    mDisplay = nullptr;  // no slot tells this trap when the connection closes
  }
  if (gLiveTraps++ == 0) {
    // A plug-in that handed ours back, or whose handler that chains to ours is in front, leaves
    // the handler before ours where it was.
    const XErrorHandler was = XSetErrorHandler(&handleError);
    if (was != &handleError && was != gOver) gPrevious.store(was, std::memory_order_release);
    gReplaced = was != &handleError ? was : gPrevious.load(std::memory_order_relaxed);
  }
}

CX11ErrorTrap::~CX11ErrorTrap() {
  if (Display* display = open()) XSync(display, False);
  std::lock_guard<std::mutex> lock(gLock);
  if (mSlot >= 0 && --gSlots[mSlot].traps == 0) {
    gSlots[mSlot].display.store(nullptr, std::memory_order_release);
    gSlots[mSlot].owner = nullptr;
  }
  if (--gLiveTraps == 0) {
    // A handler installed over ours meanwhile stays; it may still chain to ours, which then
    // forwards to the one before.
    const XErrorHandler current = XSetErrorHandler(gReplaced);
    gOver = nullptr;
    if (current != &handleError) {
      XSetErrorHandler(current);
      gOver = current;
    }
  }
}

Display* CX11ErrorTrap::open() const {
  std::lock_guard<std::mutex> lock(gLock);
  return mDisplay && gSlots[mSlot].owner == mDisplay ? mDisplay : nullptr;
}

bool CX11ErrorTrap::failed() {
  if (Display* display = open()) XSync(display, False);
  return mSlot >= 0 && gSlots[mSlot].errors.load(std::memory_order_relaxed) != mErrorsAtStart;
}

void CX11ErrorTrap::closing(Display* display) {
  if (!display) return;
  std::lock_guard<std::mutex> lock(gLock);
  for (CSlot& slot : gSlots)
    if (slot.owner == display) {
      // The slot stays taken until its traps end; a new connection at the same address gets
      // another one.
      slot.display.store(nullptr, std::memory_order_release);
      slot.owner = nullptr;
    }
}

}  // namespace platform
