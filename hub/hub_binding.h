// CHubBinding: one plug-in object's handle on the hub library LumoSys, loaded from the folder of
// the plug-in's own module, with a typed wrapper for each hub command.
//
// Every wrapper is safe on an unbound object: reads answer 0 (an owner -1, an object null) and
// writes do nothing. Slots and numbers are checked by the hub itself.
//
// When the hub hands out its shared cells (HubSharedCells, asked once at bind time), the
// wrappers for owners, Control objects, the per-Client lock and the linked and busy flags work
// on those atomics directly, and the audio path may take them through shared(). The commands
// serve the very same cells, so bindings on either path agree. A hub that does not answer the
// command keeps every wrapper on the entry.
#pragma once

#include <cstddef>
#include <string>

#include "hub/hub_record.h"
#include "hub/hub_shared.h"
#include "platform/realtime.h"

struct LumoInstanceTable;

// The hub's full file name beside modulePath: everything up to and including the last
// separator, then "LumoSys" and extension. Empty when modulePath holds no separator (the hub is
// never looked for on the search path).
std::string hubPathBeside(const char* modulePath, char separator, const char* extension);

class CHubBinding {
 public:
  CHubBinding() = default;
  ~CHubBinding() { release(); }
  CHubBinding(const CHubBinding&) = delete;
  CHubBinding& operator=(const CHubBinding&) = delete;

  // ---- UI thread, construction and destruction
  // Binds the hub beside the own module. On failure (no such file, no entry, another version)
  // reports error 4 with failingText under caption and returns false; nothing stays loaded.
  bool load(const char* caption, const char* failingText);
  // The same for an explicit file.
  bool loadFrom(const std::string& path, const char* caption, const char* failingText);
  void release();
  bool isLoaded() const { return mEntry != nullptr; }
  const std::string& path() const { return mPath; }
  // Leaves the shared cells and goes through the entry for every command, as with a hub that
  // does not hand them out. Before any other thread uses the binding.
  void useCommandsOnly() { mShared = nullptr; }

  // ---- any thread: the hub's shared cells, null when bound without them (or unbound)
  HubShared* shared() const LUMO_REALTIME { return mShared; }

  // ---- any thread: the raw entry (record returned unchanged when unbound)
  HubRecord call(int command, int set, const HubRecord& record) const;

  // ---- UI thread (registration runs under lock())
  int version() const;
  int clientCount() const;
  void setClientCount(int count) const;
  int controlCount() const;
  void setControlCount(int count) const;
  bool clientSlotTaken(int slot) const;
  void setClientSlotTaken(int slot, bool taken) const;
  bool controlSlotTaken(int slot) const;
  void setControlSlotTaken(int slot, bool taken) const;
  void setClientOwner(int number, int controlNumber) const;
  // The instances' published tables (hub/instance_table.h), by slot.
  void setClientObject(int slot, const LumoInstanceTable* object) const;
  void setControlObject(int slot, const LumoInstanceTable* object) const;
  // The global lock; blocks until acquired; recursive.
  void lock() const;
  void unlock() const;

  // ---- any thread, audio threads included: never blocks in the OS
  int clientOwner(int number) const LUMO_REALTIME;
  // As published; read them through readableTable() before use.
  const LumoInstanceTable* clientObject(int slot) const LUMO_REALTIME;
  const LumoInstanceTable* controlObject(int slot) const LUMO_REALTIME;
  // The per-Client-number spin lock; held for a few hub calls, never across a call elsewhere.
  void lockClient(int number) const LUMO_REALTIME;
  void unlockClient(int number) const LUMO_REALTIME;
  bool clientLinked(int number) const LUMO_REALTIME;
  void setClientLinked(int number, bool linked) const LUMO_REALTIME;
  bool clientBusy(int number) const LUMO_REALTIME;
  void setClientBusy(int number, bool busy) const LUMO_REALTIME;

 private:
  // The entry for the commands that never block: objects, owners, the per-Client lock, flags.
  HubRecord callRealtime(int command, int set, const HubRecord& record) const LUMO_REALTIME;

  void* mLibrary = nullptr;
  HubEntry mEntry = nullptr;
  HubShared* mShared = nullptr;
  std::string mPath;
};

// Holds the hub's global lock for a scope (it is recursive: broadcasts made inside take it
// again).
class CHubLockScope {
 public:
  explicit CHubLockScope(const CHubBinding& hub) : mHub(hub) { mHub.lock(); }
  ~CHubLockScope() { mHub.unlock(); }
  CHubLockScope(const CHubLockScope&) = delete;
  CHubLockScope& operator=(const CHubLockScope&) = delete;

 private:
  const CHubBinding& mHub;
};
