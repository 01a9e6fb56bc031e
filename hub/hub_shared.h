// HubShared: the hub's per-Client link cells (spin lock flag, linked, busy, owner) and its
// Control object table, in one fixed layout that the hub library and every binding compile.
//
// The hub keeps these cells itself and serves the commands HubClientOwner, HubControlObject,
// HubClientLock, HubClientLinked and HubClientBusy from them. A binding that obtained the
// table through HubSharedCells works on the same atomics directly, with the orderings those
// commands use (values: store release, load acquire; the lock: exchange acquire, store
// release), so an instance on either path sees what an instance on the other wrote.
//
// Layout (kHubSharedLayout 1), offsets per target:
//
//   field            32-bit   64-bit
//   magic..controls  0..16    0..16     five 32-bit words, then reserved to 64
//   controlObject    64       64        16 pointer-sized words, indexed by Control slot
//   client           128      192       128 cells of 64 bytes, indexed by Client number
//   size             8320     8384
//
//   cell: lock 0, linked 1, busy 2 (bytes), owner 4 (signed 32-bit), reserved to 64
//
// A new layout takes a new kHubSharedLayout; the hub answers only the layout it is asked for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "hub/hub_record.h"
#include "platform/realtime.h"

constexpr std::int32_t kHubSharedMagic = 0x4C756D53;
constexpr std::int32_t kHubSharedLayout = 1;

// One Client number's cells, on a cache line of its own: Clients play on their own threads.
struct alignas(64) HubClientCell {
  std::atomic<std::uint8_t> lock{0};  // 1 while held
  std::atomic<std::uint8_t> linked{0};
  std::atomic<std::uint8_t> busy{0};
  std::uint8_t reserved0 = 0;
  std::atomic<std::int32_t> owner{-1};  // Control number, -1 none
  std::uint8_t reserved[56] = {};

  // Any thread; spins, never blocks in the OS. Held for a few loads and stores only.
  void acquire() LUMO_REALTIME {
    while (lock.exchange(1, std::memory_order_acquire) != 0) {
      while (lock.load(std::memory_order_relaxed) != 0) cpuRelax();
    }
  }
  void release() LUMO_REALTIME { lock.store(0, std::memory_order_release); }

 private:
  static void cpuRelax() LUMO_REALTIME {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
};

struct alignas(64) HubShared {
  const std::int32_t magic = kHubSharedMagic;
  const std::int32_t layout = kHubSharedLayout;
  const std::int32_t size = static_cast<std::int32_t>(sizeof(HubShared));  // of the hub's build
  const std::int32_t clients = kHubMaxClients;
  const std::int32_t controls = kHubMaxControls;
  std::uint8_t reserved[44] = {};
  std::atomic<std::intptr_t> controlObject[kHubMaxControls] = {};
  HubClientCell client[kHubMaxClients];

  // Null for a number out of range.
  HubClientCell* cell(int number) LUMO_REALTIME {
    return number >= 0 && number < kHubMaxClients ? &client[number] : nullptr;
  }
  // Null for a slot out of range.
  std::atomic<std::intptr_t>* control(int slot) LUMO_REALTIME {
    return slot >= 0 && slot < kHubMaxControls ? &controlObject[slot] : nullptr;
  }

  // True when a table the hub handed out is one this build can work on.
  bool matchesThisBuild() const {
    return magic == kHubSharedMagic && layout == kHubSharedLayout &&
           size == static_cast<std::int32_t>(sizeof(HubShared)) && clients == kHubMaxClients &&
           controls == kHubMaxControls;
  }
};

static_assert(std::atomic<std::uint8_t>::is_always_lock_free &&
                  std::atomic<std::int32_t>::is_always_lock_free &&
                  std::atomic<std::intptr_t>::is_always_lock_free,
              "the cells are shared across modules: plain lock-free words only");
static_assert(sizeof(std::atomic<std::uint8_t>) == 1 && sizeof(std::atomic<std::int32_t>) == 4 &&
                  sizeof(std::atomic<std::intptr_t>) == sizeof(std::intptr_t),
              "an atomic cell is the size of its word");
static_assert(std::is_standard_layout<HubClientCell>::value &&
                  std::is_standard_layout<HubShared>::value,
              "the layout is fixed by the declaration order");
static_assert(sizeof(HubClientCell) == 64, "one cache line per Client number");
static_assert(offsetof(HubClientCell, lock) == 0 && offsetof(HubClientCell, linked) == 1 &&
                  offsetof(HubClientCell, busy) == 2 && offsetof(HubClientCell, owner) == 4,
              "cell fields at fixed offsets");
static_assert(offsetof(HubShared, size) == 8 && offsetof(HubShared, controls) == 16 &&
                  offsetof(HubShared, controlObject) == 64,
              "header words and the Control table at fixed offsets");
#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(HubShared, client) == 128 && sizeof(HubShared) == 8320, "32-bit layout");
#else
static_assert(offsetof(HubShared, client) == 192 && sizeof(HubShared) == 8384, "64-bit layout");
#endif
