/*
 * Enters one instance in the hub and keeps its numbering and link table in step with the other
 * instances. Registering takes a slot, fetches a numbering block from a published instance, picks
 * a number, publishes the function table and broadcasts the changed block; closing withdraws the
 * entry and broadcasts again. Messages go through the hub to the target's table. Where both locks
 * are held, the hub lock is taken before mOwnLock, and broadcasts send a copy made under mOwnLock
 * after releasing it. The link hand-shake lets a Control detach a Client and wait for its current
 * call to end.
 */
#include "hub/instance_registry.h"

#include "framework/errors.h"
#include "framework/plugin_base.h"
#include "platform/library.h"
#include "platform/module_path.h"
#include "platform/ticks.h"

namespace {

// The message functions of every published table: the owner's overrides, with nothing thrown
// back into the sender.
int acceptPutCall(void* instance, void* message) noexcept {
  try {
    return static_cast<CPluginBase*>(instance)->acceptPut(message) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int answerGetCall(void* instance, void* message) noexcept {
  try {
    return static_cast<CPluginBase*>(instance)->answerGet(message) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

bool putTo(const LumoInstanceTable* target, void* message) {
  return target && target->acceptPut && target->acceptPut(target->instance, message) != 0;
}

bool getFrom(const LumoInstanceTable* target, void* message) {
  return target && target->answerGet && target->answerGet(target->instance, message) != 0;
}

}  // namespace

// The hub is given the address of mTable, so this object must stay where it is while it is
// registered.
CInstanceRegistry::CInstanceRegistry(CPluginBase* owner, InstanceKind kind)
    : mKind(kind), mTable() {
  mTable.size = static_cast<std::int32_t>(sizeof(LumoInstanceTable));
  mTable.version = kInstanceTableVersion;
  mTable.kind = kind == InstanceKind::kControl ? kInstanceTableControl : kInstanceTableClient;
  mTable.instance = owner;
  mTable.acceptPut = acceptPutCall;
  mTable.answerGet = answerGetCall;
}

// Takes over the service entries alone; size, version, kind, instance and the message functions
// stay as constructed, whatever services holds there. The stores are plain and others read the
// table through its pointer, so this belongs before open().
void CInstanceRegistry::setControlServices(const LumoInstanceTable& services) {
  mTable.clientLatency = services.clientLatency;
  mTable.queueClientMidi = services.queueClientMidi;
  mTable.processClient = services.processClient;
  mTable.clientParameterBase = services.clientParameterBase;
  mTable.getParameter = services.getParameter;
  mTable.setParameter = services.setParameter;
  mTable.rowPluginName = services.rowPluginName;
  mTable.clientTail = services.clientTail;
  mTable.clientRowState = services.clientRowState;
  mTable.processClientFrom = services.processClientFrom;
}

void CInstanceRegistry::setClientServices(const LumoInstanceTable& services) {
  mTable.hostTime = services.hostTime;
  mTable.hostProcessLevel = services.hostProcessLevel;
  mTable.hostAutomationState = services.hostAutomationState;
}

CInstanceRegistry::~CInstanceRegistry() {
  close();
}

const char* CInstanceRegistry::caption() const {
  return isControl() ? "Korvane: LumoControl" : "Korvane: LumoClient";
}

const char* CInstanceRegistry::loadDllText() const {
  return isControl() ? "CPlugin::LoadDll" : "CPluginClient::LoadDll";
}

// ---- set-up and shut-down

void CInstanceRegistry::open() {
  char own[2048];
  platform::getOwnModulePath(own, sizeof(own));
  openWith(hubPathBeside(own, platform::pathSeparator(), platform::libraryExtension()));
}

void CInstanceRegistry::openWith(const std::string& hubPath) {
  if (!mHub.loadFrom(hubPath, caption(), loadDllText())) {
    // Thrown as an int, so a handler for the enum type would not catch it. A hub that loads but
    // has no room does not throw: registration then sets mBlocked.
    throw static_cast<int>(framework::kErrorLibraryMissing);
  }
  registerInstance();
}

void CInstanceRegistry::close() {
  // Unregistering still writes to the hub and routes messages through it, so the library is let go
  // last.
  if (isRegistered()) unregisterInstance();
  mHub.release();
}

// ---- the hub's per-kind commands

int CInstanceRegistry::capacity() const {
  return isControl() ? hubmsg::kMaxControls : hubmsg::kMaxClients;
}

int CInstanceRegistry::otherCapacity() const {
  return isControl() ? hubmsg::kMaxClients : hubmsg::kMaxControls;
}

int CInstanceRegistry::ownCount() const {
  return isControl() ? mHub.controlCount() : mHub.clientCount();
}

void CInstanceRegistry::setOwnCount(int count) const {
  if (isControl()) {
    mHub.setControlCount(count);
  } else {
    mHub.setClientCount(count);
  }
}

bool CInstanceRegistry::ownSlotTaken(int slot) const {
  return isControl() ? mHub.controlSlotTaken(slot) : mHub.clientSlotTaken(slot);
}

void CInstanceRegistry::setOwnSlotTaken(int slot, bool taken) const {
  if (isControl()) {
    mHub.setControlSlotTaken(slot, taken);
  } else {
    mHub.setClientSlotTaken(slot, taken);
  }
}

const LumoInstanceTable* CInstanceRegistry::object(bool control, int slot) const {
  return readableTable(control ? mHub.controlObject(slot) : mHub.clientObject(slot));
}

void CInstanceRegistry::setOwnObject(int slot, const LumoInstanceTable* published) const {
  if (isControl()) {
    mHub.setControlObject(slot, published);
  } else {
    mHub.setClientObject(slot, published);
  }
}

int CInstanceRegistry::ownNumberAt(int slot) const {
  return isControl() ? mNumbering.controlNumber(slot) : mNumbering.clientNumber(slot);
}

void CInstanceRegistry::setOwnNumberAt(int slot, int number) {
  if (isControl()) {
    mNumbering.setControlNumber(slot, number);
  } else {
    mNumbering.setClientNumber(slot, number);
  }
}

int CInstanceRegistry::findOwnSlot(int number) const {
  return isControl() ? mNumbering.findControlSlot(number) : mNumbering.findClientSlot(number);
}

// ---- registration

bool CInstanceRegistry::requestNumbering(const LumoInstanceTable* target, int index,
                                         bool toControl) {
  unsigned char message[hubmsg::kNumberingSize];
  // The own block goes in first and the header second, since writeTo also fills the first 16
  // bytes. The target's answer then replaces the block in this buffer, and takeOver with true
  // keeps this instance's reserved word.
  mNumbering.writeTo(message, sizeof(message));
  hubmsg::writeHeader(
      message, sizeof(message),
      hubmsg::Header{hubmsg::kNumberingSize, hubmsg::kGetNumbering, index, toControl ? 1 : 0});
  if (!getFrom(target, message)) return false;
  // A block naming numbers out of range is not taken; the instance keeps its own.
  return mNumbering.takeOver(message, sizeof(message), true);
}

bool CInstanceRegistry::requestLinkTable(const LumoInstanceTable* target, int index) {
  unsigned char message[hubmsg::kLinkTableSize];
  mLinkTable.writeTo(message, sizeof(message));
  hubmsg::writeHeader(message, sizeof(message),
                      hubmsg::Header{hubmsg::kLinkTableSize, hubmsg::kGetLinkTable, index, 1});
  if (!getFrom(target, message)) return false;
  return mLinkTable.takeOver(message, sizeof(message));
}

void CInstanceRegistry::registerInstance() {
  // Held until the broadcast is done, so two instances registering at once cannot pick a slot or
  // number from the same state.
  CHubLockScope hubLock(mHub);
  mSlot.store(-1, std::memory_order_release);
  const int slots = capacity();
  if (ownCount() >= slots) {
    mBlocked.store(true, std::memory_order_release);
    return;
  }

  if (!takeSlotAndNumber()) return;
  putNumbering(true, true);
}

bool CInstanceRegistry::takeSlotAndNumber() {
  platform::CLockScope own(mOwnLock);
  const int slots = capacity();
  if (mHub.clientCount() == 0 && mHub.controlCount() == 0) {
    mHub.setClientCount(0);
    mHub.setControlCount(0);
  }
  const int count = ownCount() + 1;
  setOwnCount(count);
  int slot = -1;
  for (int i = 0; i < slots; ++i) {
    if (!ownSlotTaken(i)) {
      slot = i;
      setOwnSlotTaken(i, true);
      break;
    }
  }

  bool obtained = false;
  if (slot >= 0) {
    if (count >= 2) {
      for (int j = 0; j < slots && !obtained; ++j) {
        if (j == slot) continue;
        if (const LumoInstanceTable* other = object(isControl(), j)) {
          obtained = requestNumbering(other, j, isControl());
          // The result is not looked at: without an answer the Control keeps the link table it has
          // and still registers.
          if (obtained && isControl()) requestLinkTable(other, j);
          break;  // the first published one answers, or none does
        }
      }
    }
    // From the other kind: its first published slot. (Slot 0 alone is not enough: when its
    // instance has closed, a fresh block would wipe every other number of that kind.)
    const int otherCount = isControl() ? mHub.clientCount() : mHub.controlCount();
    if (!obtained && otherCount != 0) {
      for (int j = 0; j < otherCapacity(); ++j) {
        if (const LumoInstanceTable* other = object(!isControl(), j)) {
          obtained = requestNumbering(other, j, !isControl());
          break;
        }
      }
    }
    if (isControl() && (slot == 0 || obtained)) mNumbering.setReserved(slot);
  }

  // Slot 0 may go on without a fetched block and number from its own, where a newly constructed
  // list gives number 0. Any other slot needs one, as its own list may not show the numbers
  // already held.
  if (slot < 0 || (slot != 0 && !obtained)) {
    // No room, or no block to number from: stay out, and leave the hub as it was.
    if (slot >= 0) setOwnSlotTaken(slot, false);
    setOwnCount(count - 1);
    mNumber.store(0, std::memory_order_release);
    mBlocked.store(true, std::memory_order_release);
    return false;
  }

  // Numbers and slots are separate: with slots 0 and 1 holding 0 and 2, a newcomer in slot 2 gets
  // number 1. A full list gives -1 and the slot then stands in as the number, which keeps it in
  // range for the kind.
  int number =
      isControl() ? mNumbering.smallestFreeControlNumber() : mNumbering.smallestFreeClientNumber();
  if (number < 0) number = slot;
  setOwnNumberAt(slot, number);
  mNumber.store(number, std::memory_order_release);
  mSlot.store(slot, std::memory_order_release);
  mNumbering.setTailReserved(0);
  // Published after the number and slot are set, and mRegistered comes last: beginLinkedCall loads
  // it with acquire, so a thread that sees true also sees the number and the block stored before
  // it.
  setOwnObject(slot, &mTable);
  mRegistered.store(true, std::memory_order_release);
  return true;
}

void CInstanceRegistry::unregisterInstance() {
  CHubLockScope hubLock(mHub);
  const int slot = mSlot.load(std::memory_order_acquire);
  {
    platform::CLockScope own(mOwnLock);
    setOwnSlotTaken(slot, false);
    setOwnObject(slot, nullptr);
    const int count = ownCount();
    setOwnCount(count > 0 ? count - 1 : 0);
    mNumbering.setTailReserved(0);
    setOwnNumberAt(slot, -1);
  }
  // mSlot is still set here so that putNumbering leaves out this instance; it is cleared after the
  // broadcast. The others receive the list with this slot at -1, which makes the number free for a
  // later instance.
  putNumbering(true, true);
  mRegistered.store(false, std::memory_order_release);
  mSlot.store(-1, std::memory_order_release);
}

// ---- broadcasts

void CInstanceRegistry::putNumbering(bool ownKind, bool otherKind) {
  // Callers hold the hub lock. One buffer serves all targets: the header alone is rewritten for
  // each slot, which works because receivers copy what they take.
  unsigned char message[hubmsg::kNumberingSize];
  {
    platform::CLockScope own(mOwnLock);
    mNumbering.writeTo(message, sizeof(message));
  }
  const int self = mSlot.load(std::memory_order_acquire);
  for (int pass = 0; pass < 2; ++pass) {
    const bool toOwnKind = pass == 0;
    if (toOwnKind ? !ownKind : !otherKind) continue;
    // The kind of the targets in this pass: for a Client, pass 0 gives true == false, hence
    // Clients, and pass 1 gives false == false, hence Controls.
    const bool toControl = toOwnKind == isControl();
    const int slots = toControl ? hubmsg::kMaxControls : hubmsg::kMaxClients;
    for (int i = 0; i < slots; ++i) {
      // Slots are counted per kind, so a Client in slot 3 still writes to the Control in slot 3.
      if (toOwnKind && i == self) continue;
      hubmsg::writeHeader(
          message, sizeof(message),
          hubmsg::Header{hubmsg::kNumberingSize, hubmsg::kPutNumbering, i, toControl ? 1 : 0});
      routePut(message);
    }
  }
}

void CInstanceRegistry::putNumberingToAll() {
  CHubLockScope hubLock(mHub);
  putNumbering(true, true);
}

void CInstanceRegistry::putNumberingToControls() {
  CHubLockScope hubLock(mHub);
  putNumbering(isControl(), !isControl());
}

void CInstanceRegistry::putLinkTableToControls() {
  unsigned char message[hubmsg::kLinkTableSize];
  {
    platform::CLockScope own(mOwnLock);
    mLinkTable.writeTo(message, sizeof(message));
  }
  // A Client has no place among the Control slots; with its own slot here, the Control in the same
  // slot would be left out.
  const int self = isControl() ? mSlot.load(std::memory_order_acquire) : -1;
  for (int i = 0; i < hubmsg::kMaxControls; ++i) {
    if (i == self) continue;
    hubmsg::writeHeader(message, sizeof(message),
                        hubmsg::Header{hubmsg::kLinkTableSize, hubmsg::kPutLinkTable, i, 1});
    routePut(message);
  }
}

void CInstanceRegistry::sendRenumber(int mode, int oldNumber, int newNumber) {
  CHubLockScope hubLock(mHub);
  unsigned char message[hubmsg::kRenumberSize];
  // Unlike the broadcasts above, this one does not leave out the sender's own slot: it gets the
  // renumber as a message like the others, with mOwnLock free for the handling.
  for (int i = 0; i < capacity(); ++i) {
    hubmsg::writeRenumber(message, sizeof(message), i, isControl() ? 1 : 0, mode, oldNumber,
                          newNumber);
    routePut(message);
  }
}

// ---- messages

bool CInstanceRegistry::routePut(void* message) {
  if (!message) return true;
  // There is no size argument, so the caller must pass at least 16 readable bytes, and as many as
  // the header's size names. A null message counts as delivered.
  const hubmsg::Header header = hubmsg::readHeader(message, hubmsg::kHeaderSize);
  if (!hubmsg::isRoutable(header, true)) return false;
  return putTo(object(header.toControl == 1, header.index), message);
}

bool CInstanceRegistry::routeGet(void* message) {
  if (!message) return true;
  const hubmsg::Header header = hubmsg::readHeader(message, hubmsg::kHeaderSize);
  if (!hubmsg::isRoutable(header, false)) return false;
  return getFrom(object(header.toControl == 1, header.index), message);
}

bool CInstanceRegistry::addressedHere(const hubmsg::Header& header) const {
  // index is a slot, not a number: an instance in slot 2 with number 5 is addressed as 2.
  return isRegistered() && header.toControl == (isControl() ? 1 : 0) &&
         header.index == mSlot.load(std::memory_order_acquire);
}

bool CInstanceRegistry::answerGet(void* message) {
  if (!message) return true;
  const hubmsg::Header header = hubmsg::readHeader(message, hubmsg::kHeaderSize);
  if (header.size != hubmsg::sizeOfKind(header.kind) || !addressedHere(header)) return false;
  platform::CLockScope own(mOwnLock);
  if (header.kind == hubmsg::kGetNumbering) {
    // Overwrites the request, header included, with the words last stored in the own block.
    return mNumbering.writeTo(message, static_cast<std::size_t>(header.size));
  }
  if (header.kind == hubmsg::kGetLinkTable) {
    return mLinkTable.writeTo(message, static_cast<std::size_t>(header.size));
  }
  return false;
}

PutResult CInstanceRegistry::acceptPut(void* message) {
  if (!message) return PutResult::kAccepted;
  const hubmsg::Header header = hubmsg::readHeader(message, hubmsg::kHeaderSize);
  if (header.size != hubmsg::sizeOfKind(header.kind) || !addressedHere(header)) {
    return PutResult::kRefused;
  }
  switch (header.kind) {
    case hubmsg::kPutNumbering: {
      platform::CLockScope own(mOwnLock);
      return mNumbering.takeOver(message, static_cast<std::size_t>(header.size), true)
                 ? PutResult::kAccepted
                 : PutResult::kRefused;
    }
    case hubmsg::kPutLinkTable: {
      if (!isControl()) return PutResult::kAccepted;  // a Client keeps its zero table
      platform::CLockScope own(mOwnLock);
      return mLinkTable.takeOver(message, static_cast<std::size_t>(header.size))
                 ? PutResult::kLinkTableTaken
                 : PutResult::kRefused;
    }
    case hubmsg::kRenumber: return renumber(message);
    // Get kinds end here. So can an all-zero header, which passes the size test because sizeOfKind
    // gives 0 for kind 0.
    default: return PutResult::kRefused;
  }
}

PutResult CInstanceRegistry::renumber(const void* message) {
  // acceptPut has checked that the header names the renumber message's size.
  hubmsg::Renumber words{};
  if (!hubmsg::readRenumber(message, hubmsg::kRenumberSize, words)) return PutResult::kRefused;
  const std::int32_t mode = words.mode;
  const std::int32_t oldNumber = words.oldNumber;
  const std::int32_t newNumber = words.newNumber;
  const int numbers = capacity();
  if ((mode != hubmsg::kRenumberSet && mode != hubmsg::kRenumberSwap) || oldNumber < 0 ||
      oldNumber >= numbers || newNumber < 0 || newNumber >= numbers) {
    return PutResult::kRefused;
  }
  platform::CLockScope own(mOwnLock);
  const int i = findOwnSlot(oldNumber);
  if (i < 0) return PutResult::kAccepted;
  if (mode == hubmsg::kRenumberSet) {
    setOwnNumberAt(i, newNumber);
    if (i == mSlot.load(std::memory_order_acquire)) {
      mNumber.store(newNumber, std::memory_order_release);
    }
    return PutResult::kRenumbered;
  }
  // Both slots are looked up before either is written; after the first store a search could find
  // the wrong one. Swapping 0 and 2 in a list of 0, 1, 2 gives 2, 1, 0, and the instance that had
  // number 2 now has 0.
  const int d = findOwnSlot(newNumber);
  if (d < 0) return PutResult::kAccepted;
  setOwnNumberAt(d, oldNumber);
  setOwnNumberAt(i, newNumber);
  const int mine = mNumber.load(std::memory_order_acquire);
  if (mine == oldNumber) {
    mNumber.store(newNumber, std::memory_order_release);
  } else if (mine == newNumber) {
    mNumber.store(oldNumber, std::memory_order_release);
  }
  return PutResult::kRenumbered;
}

// ---- the link hand-shake

bool CInstanceRegistry::detachClient(int number, unsigned maxWaitMs) const {
  // Under the Client's spin lock, so that a Client's link check either ran before (and holds
  // busy, which the wait below sees) or runs after (and finds the link gone).
  mHub.lockClient(number);
  mHub.setClientLinked(number, false);
  mHub.unlockClient(number);
  const std::uint32_t start = platform::tickMs();
  // Busy is tested before the time, so with maxWaitMs 0 an idle Client still gives true. With 25
  // and steps of 10 ms the wait ends after about 30 ms. On false the link stays cleared.
  while (mHub.clientBusy(number)) {
    if (platform::tickMs() - start >= maxWaitMs) return false;
    platform::sleepMs(10);
  }
  return true;
}

// Waits without a limit, so the thread that is inside a linked call must not call this for its own
// number. linked is left alone, so a new call may start right after.
void CInstanceRegistry::waitClientOut(int number) const {
  if (number < 0 || number >= hubmsg::kMaxClients) return;
  while (mHub.clientBusy(number)) platform::sleepMs(1);
}

bool CInstanceRegistry::tellClientLink(int lastLink, int newLink, unsigned maxWaitMs) {
  // An unregistered Control has no number of its own to tell: it leaves every flag alone.
  if (!isControl() || !isRegistered()) return false;
  // Links are number + 1: going from 4 to 9 detaches Client 3, then Client 8, and gives Client 8
  // to this Control.
  if (newLink == lastLink) return true;
  bool idle = true;
  if (lastLink > 0 && lastLink <= hubmsg::kMaxClients) {
    idle = detachClient(lastLink - 1, maxWaitMs);
  }
  if (newLink > 0 && newLink <= hubmsg::kMaxClients) {
    const int n = newLink - 1;
    // The new Client may still be in a call to another Control, so it is detached too; on a
    // timeout its owner stays as it was and it is left unlinked.
    if (!detachClient(n, maxWaitMs)) return false;
    // Owner before linked: a Client that sees linked goes on to read owner, and must find the new
    // one.
    mHub.setClientOwner(n, number());
    mHub.setClientLinked(n, true);
  } else if (lastLink > 0 && lastLink <= hubmsg::kMaxClients) {
    mHub.setClientOwner(lastLink - 1, -1);
  }
  return idle;
}

namespace {

// The link check's access to one Client number's cells: through the hub's commands, or on the
// shared cells directly. Both take the same lock and flags with the same orderings.
class CCommandCells {
 public:
  CCommandCells(const CHubBinding& hub, int number) LUMO_REALTIME : mHub(hub), mNumber(number) {}
  void lock() const LUMO_REALTIME { mHub.lockClient(mNumber); }
  void unlock() const LUMO_REALTIME { mHub.unlockClient(mNumber); }
  bool linked() const LUMO_REALTIME { return mHub.clientLinked(mNumber); }
  bool busy() const LUMO_REALTIME { return mHub.clientBusy(mNumber); }
  void setBusy(bool busy) const LUMO_REALTIME { mHub.setClientBusy(mNumber, busy); }
  int owner() const LUMO_REALTIME { return mHub.clientOwner(mNumber); }
  const LumoInstanceTable* control(int slot) const LUMO_REALTIME {
    return mHub.controlObject(slot);
  }

 private:
  const CHubBinding& mHub;
  const int mNumber;
};

class CSharedCells {
 public:
  CSharedCells(HubShared& shared, HubClientCell& cell) LUMO_REALTIME : mShared(shared),
                                                                       mCell(cell) {}
  void lock() const LUMO_REALTIME { mCell.acquire(); }
  void unlock() const LUMO_REALTIME { mCell.release(); }
  bool linked() const LUMO_REALTIME { return mCell.linked.load(std::memory_order_acquire) != 0; }
  bool busy() const LUMO_REALTIME { return mCell.busy.load(std::memory_order_acquire) != 0; }
  void setBusy(bool busy) const LUMO_REALTIME {
    mCell.busy.store(busy ? 1 : 0, std::memory_order_release);
  }
  int owner() const LUMO_REALTIME { return mCell.owner.load(std::memory_order_acquire); }
  // slot comes from the numbering block's Control list: 0..15.
  const LumoInstanceTable* control(int slot) const LUMO_REALTIME {
    return reinterpret_cast<const LumoInstanceTable*>(
        mShared.controlObject[slot].load(std::memory_order_acquire));
  }

 private:
  HubShared& mShared;
  HubClientCell& mCell;
};

// Busy is taken under the Client's lock only when linked and not yet busy; a Control that is
// not found gives it back at once.
template <typename Cells>
const LumoInstanceTable* linkCheck(const Cells& cells,
                                   const CNumberingBlock& numbering) LUMO_REALTIME {
  cells.lock();
  bool linked = cells.linked();
  // A second call for the same number while the first runs gets no link, and leaves busy to the
  // first.
  if (linked && cells.busy()) {
    linked = false;
  } else if (linked) {
    // Set under the lock in which linked was read; outside it a Control could clear linked and
    // find busy still 0 in between.
    cells.setBusy(true);
  }
  cells.unlock();
  if (!linked) return nullptr;
  // owner is a number but the object table is indexed by slot, so the numbering block translates:
  // owner 1 held by Control slot 0 gives slot 0, and an owner of -1 finds no slot. This runs
  // outside the lock because a Control taking over this Client waits for busy to clear before it
  // writes owner.
  const int slot = numbering.findControlSlot(cells.owner());
  const LumoInstanceTable* control = slot >= 0 ? readableTable(cells.control(slot)) : nullptr;
  if (control && control->kind != kInstanceTableControl) control = nullptr;
  // Otherwise the next detachClient would wait out its limit for a call that is not running.
  if (!control) cells.setBusy(false);
  return control;
}

}  // namespace

// A non-null control means busy is held and endLinkedCall has to follow; until then a Control that
// detaches this Client waits, up to its limit. A null control needs no ending.
CInstanceRegistry::LinkedCall CInstanceRegistry::beginLinkedCall() {
  LinkedCall call;
  if (!mRegistered.load(std::memory_order_acquire)) return call;
  const int n = mNumber.load(std::memory_order_acquire);
  if (HubShared* shared = mHub.shared()) {
    HubClientCell* cell = shared->cell(n);
    if (!cell) return call;  // the hub has no cells for it: never linked
    call.control = linkCheck(CSharedCells(*shared, *cell), mNumbering);
  } else {
    call.control = linkCheck(CCommandCells(mHub, n), mNumbering);
  }
  // Kept in the call, as a renumber may change mNumber before endLinkedCall, which must clear the
  // cell that was taken.
  if (call.control) call.number = n;
  return call;
}

void CInstanceRegistry::endLinkedCall(const LinkedCall& call) {
  // Without a control this call holds no busy flag; clearing it here could release one that
  // another call took.
  if (!call.control) return;
  if (HubShared* shared = mHub.shared()) {
    // call.number had its cell at the check.
    shared->client[call.number].busy.store(0, std::memory_order_release);
  } else {
    mHub.setClientBusy(call.number, false);
  }
}
