// HubRecord and the commands of the hub library's entry DoLumoData. Shared by the hub library
// (hub/lumosys) and the binding that every plug-in object uses (hub/hub_binding.h).
//
// The record crosses the library boundary by value, so it is a plain struct whose layout is
// fixed per target and checked below. On 32-bit targets it is 11 signed 32-bit words. On
// 64-bit targets the two object words w9 and w10 are pointer-sized; w0..w8 stay 32-bit.
//
//   word   32-bit offset   64-bit offset
//   w0..w8  0..32            0..32
//   w9      36               40   (after 4 bytes of padding)
//   w10     40               48
//   size    44               56
#pragma once

#include <cstddef>
#include <cstdint>

// Calling convention of the entry: callee pops on 32-bit Windows (the record travels on the
// stack by value, the result through a hidden pointer); the platform's own elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define LUMO_HUB_CALL __stdcall
#else
#define LUMO_HUB_CALL
#endif

struct HubRecord {
  std::int32_t w0, w1, w2, w3, w4, w5, w6, w7, w8;
  std::intptr_t w9, w10;  // plug-in objects
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(HubRecord) == 44, "HubRecord is 11 words on 32-bit targets");
static_assert(offsetof(HubRecord, w9) == 36 && offsetof(HubRecord, w10) == 40,
              "object words follow w8 directly on 32-bit targets");
#else
static_assert(sizeof(HubRecord) == 56, "HubRecord has pointer-sized object words");
static_assert(offsetof(HubRecord, w9) == 40 && offsetof(HubRecord, w10) == 48,
              "object words are pointer-aligned on 64-bit targets");
#endif
static_assert(offsetof(HubRecord, w8) == 32, "w0..w8 are consecutive 32-bit words");

// The commands. set = 1 writes, 0 reads; a read returns the record with its value word filled.
enum HubCommand : int {
  HubVersion = 0,           // read only: w2 version
  HubClientCount = 2,       // w3
  HubControlCount = 3,      // w4
  HubClientSlotTaken = 4,   // w1 Client slot 0..127, w5 byte
  HubControlSlotTaken = 5,  // w1 Control slot 0..15, w6 byte
  HubClientOwner = 6,       // w1 Client number 0..127, w7 Control number or -1
  HubClientObject = 7,      // w1 Client slot, w9 plug-in object
  HubControlObject = 8,     // w1 Control slot, w10 plug-in object
  HubLock = 10,             // set 1 acquires the global lock, 0 releases
  HubClientLock = 11,       // w5 Client number; set 1 acquires, 0 releases
  HubClientLinked = 12,     // w5 Client number, w8 byte
  HubClientBusy = 13,       // w5 Client number, w8 byte
  // Read only; w2 the layout asked for (kHubSharedLayout, hub/hub_shared.h). A hub that has
  // that layout answers w0 kHubSharedMagic and w9 its HubShared; any other leaves the record
  // as it was, and its users stay with the commands above.
  HubSharedCells = 14,
};

constexpr std::int32_t kHubVersionValue = 0x10102;
constexpr int kHubMaxClients = 128;
constexpr int kHubMaxControls = 16;

extern "C" {
typedef HubRecord(LUMO_HUB_CALL* HubEntry)(int command, int set, HubRecord record);
}

// File name of the hub library; it lies beside the plug-in that loads it.
constexpr const char* kHubBaseName = "LumoSys";
constexpr const char* kHubEntryName = "DoLumoData";
