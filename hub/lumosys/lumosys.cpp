// LumoSys: the hub library. One table per loaded hub file, shared by every Control and Client
// in the process that loads that file: counts, slot flags, Client owners, published plug-in
// objects, the global lock, and per Client number a spin lock and the linked and busy flags.
// The owners, the Control objects and the per-Client cells are also handed out as one fixed
// layout (hub/hub_shared.h) for bindings that work on them directly.
//
// Nothing here is initialised by a call: a value written is what the next reader gets. Every
// command checks its slot or number; out of range, a read answers 0 (an owner -1, an object
// null) and a write changes nothing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "hub/hub_record.h"
#include "hub/hub_shared.h"

namespace {

// The global lock. Taken on user-interface threads only, recursively (registration calls into
// other instances, which may broadcast again). A release from a thread that does not hold it
// is ignored instead of corrupting the mutex.
class CGlobalLock {
 public:
  void acquire() {
    mMutex.lock();
    if (mDepth++ == 0) mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void release() {
    // Only the owner reads mDepth here, and only it stored its own id.
    if (mOwner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
    if (--mDepth == 0) mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
  }

 private:
  std::recursive_mutex mMutex;
  std::atomic<std::thread::id> mOwner{};
  int mDepth = 0;  // guarded by mMutex
};

struct HubState {
  std::atomic<std::int32_t> clientCount{0};
  std::atomic<std::int32_t> controlCount{0};
  std::atomic<std::uint8_t> clientSlotTaken[kHubMaxClients] = {};
  std::atomic<std::uint8_t> controlSlotTaken[kHubMaxControls] = {};
  std::atomic<std::intptr_t> clientObject[kHubMaxClients] = {};
  CGlobalLock globalLock;
  // Client owners, Control objects and per Client number the spin lock, linked and busy: the
  // table that bindings may also work on directly (HubSharedCells).
  HubShared shared;
};

HubState gHub;

bool inRange(std::int32_t index, int count) {
  return index >= 0 && index < count;
}

// Reads and writes of one word. Ordering: a published object or a flag is written with release
// and read with acquire, so that what the writer did before is visible to the reader.
template <typename T, typename V>
void access(int set, std::atomic<T>& cell, V& word) {
  if (set == 1) {
    cell.store(static_cast<T>(word), std::memory_order_release);
  } else {
    word = static_cast<V>(cell.load(std::memory_order_acquire));
  }
}

template <typename T, typename V>
void accessAt(int set, std::atomic<T>* cells, int count, std::int32_t index, V& word,
              V outOfRange) {
  if (inRange(index, count)) {
    access(set, cells[index], word);
  } else if (set != 1) {
    word = outOfRange;
  }
}

// A field of a Client number's cells; out of range as accessAt.
template <typename T, typename V>
void accessCell(int set, HubShared& shared, std::int32_t number,
                std::atomic<T> HubClientCell::*field, V& word, V outOfRange) {
  if (HubClientCell* cell = shared.cell(number)) {
    access(set, (*cell).*field, word);
  } else if (set != 1) {
    word = outOfRange;
  }
}

}  // namespace

// Windows exports through the module's .def file, which maps the plain name.
#if defined(_WIN32)
#define LUMOSYS_EXPORT
#else
#define LUMOSYS_EXPORT __attribute__((visibility("default")))
#endif

extern "C" LUMOSYS_EXPORT HubRecord LUMO_HUB_CALL DoLumoData(int command, int set,
                                                             HubRecord record) {
  if (set != 0 && set != 1) return record;
  HubState& hub = gHub;
  switch (command) {
    case HubVersion: record.w2 = kHubVersionValue; break;
    case HubClientCount: access(set, hub.clientCount, record.w3); break;
    case HubControlCount: access(set, hub.controlCount, record.w4); break;
    case HubClientSlotTaken:
      accessAt(set, hub.clientSlotTaken, kHubMaxClients, record.w1, record.w5, 0);
      break;
    case HubControlSlotTaken:
      accessAt(set, hub.controlSlotTaken, kHubMaxControls, record.w1, record.w6, 0);
      break;
    case HubClientOwner:
      accessCell(set, hub.shared, record.w1, &HubClientCell::owner, record.w7, -1);
      break;
    case HubClientObject:
      accessAt(set, hub.clientObject, kHubMaxClients, record.w1, record.w9, std::intptr_t{0});
      break;
    case HubControlObject:
      accessAt(set, hub.shared.controlObject, kHubMaxControls, record.w1, record.w10,
               std::intptr_t{0});
      break;
    case HubLock:
      if (set == 1) {
        hub.globalLock.acquire();
      } else {
        hub.globalLock.release();
      }
      break;
    case HubClientLock:
      if (HubClientCell* cell = hub.shared.cell(record.w5)) {
        if (set == 1) {
          cell->acquire();
        } else {
          cell->release();
        }
      }
      break;
    case HubClientLinked:
      accessCell(set, hub.shared, record.w5, &HubClientCell::linked, record.w8, 0);
      break;
    case HubClientBusy:
      accessCell(set, hub.shared, record.w5, &HubClientCell::busy, record.w8, 0);
      break;
    case HubSharedCells:
      // Only the layout asked for is handed out; a binding of another layout keeps to the
      // commands.
      if (set == 0 && record.w2 == kHubSharedLayout) {
        record.w0 = kHubSharedMagic;
        record.w9 = reinterpret_cast<std::intptr_t>(&hub.shared);
      }
      break;
    default: break;
  }
  return record;
}
