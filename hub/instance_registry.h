// CInstanceRegistry: one plug-in object's membership in the process-wide registry of Controls
// and Clients. The plug-in object owns one, made with itself and its kind; it binds the hub,
// takes a slot and a number, keeps the numbering block and the link table, serves the four
// instance messages, and carries the link hand-shake over the hub's per-Client flags.
//
// Locks: registration, unregistration and numbering broadcasts run under the hub's global lock;
// whole-block copies run under the registry's own lock (never held while another instance is
// called, except by registration, which holds the global lock too). The audio-thread link check
// takes only the hub's per-Client spin lock.
#pragma once

#include <atomic>
#include <string>

#include "hub/hub_binding.h"
#include "hub/instance_messages.h"
#include "hub/instance_table.h"
#include "platform/realtime.h"
#include "platform/recursive_lock.h"

class CPluginBase;

enum class InstanceKind { kControl, kClient };

// What acceptPut did, so that the plug-in object can follow up from its override.
enum class PutResult {
  kRefused,         // wrong kind, size, target or content; nothing changed: answer false
  kAccepted,        // taken (or nothing to do): answer true
  kLinkTableTaken,  // a Control took a link table over: it refreshes its links, answers true
  kRenumbered,      // the numbering changed: the instance announces number(), answers true
};

class CInstanceRegistry {
 public:
  static constexpr unsigned kDefaultLinkWaitMs = 2000;

  // owner is the plug-in object that answers for this registry. What the hub publishes is
  // the registry's table (hub/instance_table.h), whose handle is owner; its message functions
  // call owner's acceptPut and answerGet.
  CInstanceRegistry(CPluginBase* owner, InstanceKind kind);
  // A Control, before open(): the Control's services in its published table (the service
  // fields of services are taken; the rest is the registry's).
  void setControlServices(const LumoInstanceTable& services);
  // A Client, before open(): its host services in its published table (hostTime and the rest).
  void setClientServices(const LumoInstanceTable& services);
  // The table this instance publishes.
  const LumoInstanceTable& table() const { return mTable; }
  // Closes when the owner did not; the owner should close from its own destructor, while its
  // message overrides can still run.
  ~CInstanceRegistry();
  CInstanceRegistry(const CInstanceRegistry&) = delete;
  CInstanceRegistry& operator=(const CInstanceRegistry&) = delete;

  // ---- UI thread: the owner's construction and destruction
  // The second construction stage: binds the hub beside the own module, then registers. When
  // the hub is missing, lacks its entry or has another version, reports error 4 with
  // "CPlugin::LoadDll" or "CPluginClient::LoadDll" under the product caption and throws the
  // int 4; the plug-in object's constructor then reports error 5 and throws on.
  void open();
  // The same with an explicit hub file.
  void openWith(const std::string& hubPath);
  // Unregisters (unless blocked) and releases the hub. Safe to call twice.
  void close();

  // ---- any thread
  InstanceKind kind() const { return mKind; }
  bool isRegistered() const { return mRegistered.load(std::memory_order_acquire); }
  // No room at registration: the Control's disabled flag, the Client's blocked flag.
  bool isBlocked() const { return mBlocked.load(std::memory_order_acquire); }
  int slot() const { return mSlot.load(std::memory_order_acquire); }  // -1 unless registered
  int number() const LUMO_REALTIME { return mNumber.load(std::memory_order_acquire); }
  CHubBinding& hub() { return mHub; }
  const CNumberingBlock& numbering() const { return mNumbering; }
  // The Control edits its own rows here; Clients keep it all zero.
  CLinkTable& linkTable() { return mLinkTable; }

  // Caption and text of this kind's hub error.
  const char* caption() const;
  const char* loadDllText() const;

  // ---- the four message operations; the owner's overrides forward to these
  // Null messages answer true. A message that is not routable (kind, size, toControl, index)
  // or whose target is not published answers false; otherwise the target's own answer.
  bool routePut(void* message);
  bool routeGet(void* message);
  // A message not addressed to this registered instance is refused.
  bool answerGet(void* message);
  PutResult acceptPut(void* message);

  // ---- broadcasts (UI thread)
  // Kind 2 to every other slot of the own kind and every slot of the other kind.
  void putNumberingToAll();
  // Kind 2 to every Control slot.
  void putNumberingToControls();
  // Kind 4 to every other Control slot (link-table changes, sent without the global lock).
  void putLinkTableToControls();
  // Kind 3 to every slot of the own kind, this one included; run under the global lock.
  void sendRenumber(int mode, int oldNumber, int newNumber);

  // ---- the link hand-shake
  // Control, UI thread: tells the hub that a row's link moves from lastLink to newLink (Client
  // number + 1, 0 none). A Client that loses the link is waited for until it is out of its
  // call into the Control, so that the Control may then change or destroy the row; a Client
  // that gains it is waited for before owner and linked are written. Each wait is bounded by
  // maxWaitMs (10 ms polls); false when a Client stayed busy (a gained link is then not set),
  // and false without any change from a Client or an unregistered (disabled) Control.
  bool tellClientLink(int lastLink, int newLink, unsigned maxWaitMs = kDefaultLinkWaitMs);
  // Control, UI thread, before it frees what a Client can be running: waits without bound
  // until Client number is out of its call (a Client whose bounded wait ran out is still inside).
  void waitClientOut(int number) const;

  // Client, audio thread: the link check. A linked Control whose table this build can read
  // comes back with the busy flag of number held; call endLinkedCall with the result when done
  // with it. A Control that is not published, or publishes a table of a size or version this
  // build does not know, counts as absent (control null).
  struct LinkedCall {
    const LumoInstanceTable* control = nullptr;
    int number = -1;
  };
  LinkedCall beginLinkedCall() LUMO_REALTIME;
  void endLinkedCall(const LinkedCall& call) LUMO_REALTIME;

 private:
  bool isControl() const { return mKind == InstanceKind::kControl; }
  int capacity() const;
  int otherCapacity() const;
  int ownCount() const;
  void setOwnCount(int count) const;
  bool ownSlotTaken(int slot) const;
  void setOwnSlotTaken(int slot, bool taken) const;
  // The published table of a slot when this build can read it, else null.
  const LumoInstanceTable* object(bool control, int slot) const LUMO_REALTIME;
  void setOwnObject(int slot, const LumoInstanceTable* object) const;
  int ownNumberAt(int slot) const;
  void setOwnNumberAt(int slot, int number);
  int findOwnSlot(int number) const;

  void registerInstance();
  // Under the own lock: slot, block, number, publication. False when blocked.
  bool takeSlotAndNumber();
  void unregisterInstance();
  bool requestNumbering(const LumoInstanceTable* target, int index, bool toControl);
  bool requestLinkTable(const LumoInstanceTable* target, int index);
  void putNumbering(bool ownKind, bool otherKind);
  bool addressedHere(const hubmsg::Header& header) const;
  PutResult renumber(const void* message);
  // Clears linked under the Client's spin lock, then waits for busy to clear.
  bool detachClient(int number, unsigned maxWaitMs) const;

  const InstanceKind mKind;
  LumoInstanceTable mTable;
  CHubBinding mHub;
  platform::CRecursiveLock mOwnLock;  // registration, unregistration, whole-block copies
  CNumberingBlock mNumbering;
  CLinkTable mLinkTable;
  std::atomic<int> mSlot{-1};
  std::atomic<int> mNumber{0};
  std::atomic<bool> mRegistered{false};
  std::atomic<bool> mBlocked{false};
};
