/*
 * Finds the hub library beside the plug-in's own module, accepts it only after a version query,
 * and then turns typed calls into exchanges of one small record with its single entry function. A
 * wrapper puts its slot or number in one field and its value in another, and reads the answer from
 * the field that command uses. Binding also tries to obtain the hub's shared cells; where a
 * wrapper supports them and they are there, it works on the atomics and skips the entry. A
 * successful load has to come first, since an unbound object has neither route.
 */
#include "hub/hub_binding.h"

#include <cstdint>
#include <cstring>

#include "framework/errors.h"
#include "platform/library.h"
#include "platform/module_path.h"
#include "vst/realtime_unchecked.h"

std::string hubPathBeside(const char* modulePath, char separator, const char* extension) {
  if (!modulePath || !extension) return std::string();
  const char* last = std::strrchr(modulePath, separator);
  if (!last) return std::string();
  // The + 1 keeps the separator: for "/a/b.so" and '/', the last separator is at offset 2, so
  // three characters, "/a/", are copied before the base name.
  std::string path(modulePath, static_cast<std::size_t>(last - modulePath) + 1);
  path += kHubBaseName;
  path += extension;
  return path;
}

bool CHubBinding::load(const char* caption, const char* failingText) {
  char own[2048];
  platform::getOwnModulePath(own, sizeof(own));
  return loadFrom(hubPathBeside(own, platform::pathSeparator(), platform::libraryExtension()),
                  caption, failingText);
}

bool CHubBinding::loadFrom(const std::string& path, const char* caption, const char* failingText) {
  // Dropping the old binding first means that a failed load leaves the object unbound, even if it
  // was bound before.
  release();
  void* library = path.empty() ? nullptr : platform::loadLibrary(path.c_str());
  HubEntry entry = nullptr;
  if (library) {
    // The entry comes back as a data pointer from the loader; it is the hub's function.
    entry = reinterpret_cast<HubEntry>(platform::findSymbol(library, kHubEntryName));
  }
  if (entry) {
    HubRecord query{};
    // The version must match exactly. Clearing entry sends a mismatch down the same failure branch
    // as a missing file or symbol, where the library is unloaded again.
    if (entry(HubVersion, 0, query).w2 != kHubVersionValue) entry = nullptr;
  }
  HubShared* shared = nullptr;
  if (entry) {
    // Only a hub that knows the command fills w0 and w9; one that does not returns the
    // record as it went, with both still 0.
    HubRecord query{};
    // The wanted layout goes out in w2, so a record that comes back untouched already passes the
    // w2 test below; only w0 and w9 prove that the hub answered.
    query.w2 = kHubSharedLayout;
    const HubRecord answer = entry(HubSharedCells, 0, query);
    if (answer.w0 == kHubSharedMagic && answer.w2 == kHubSharedLayout && answer.w9 != 0) {
      shared = reinterpret_cast<HubShared*>(answer.w9);
      // A layout that does not match costs only the direct route: the binding still succeeds and
      // the wrappers use the entry.
      if (!shared->matchesThisBuild()) shared = nullptr;
    }
  }
  if (!entry) {
    platform::freeLibrary(library);
    framework::reportError(framework::kErrorLibraryMissing, caption, failingText);
    return false;
  }
  // The members are set only once all checks have passed, so a failure never leaves a half-bound
  // object.
  mLibrary = library;
  mEntry = entry;
  mShared = shared;
  mPath = path;
  return true;
}

// The entry and the shared pointer both come from the library, so they are dropped before it is
// unloaded. The members are plain, not atomic: no other thread may be inside a wrapper at this
// point. A second call finds them null already.
void CHubBinding::release() {
  mShared = nullptr;
  mEntry = nullptr;
  platform::freeLibrary(mLibrary);
  mLibrary = nullptr;
  mPath.clear();
}

HubRecord CHubBinding::call(int command, int set, const HubRecord& record) const {
  // Returning the caller's record is what gives unbound reads their 0: the wrappers leave the
  // result field zeroed when they ask.
  if (!mEntry) return record;
  return mEntry(command, set, record);
}

// Differs from call() only in being declared for realtime use. HubLock, which can block, must stay
// on call().
HubRecord CHubBinding::callRealtime(int command, int set, const HubRecord& record) const {
  if (!mEntry) return record;
  LUMO_UNCHECKED_BEGIN  // the hub library's code: the commands that never block
  return mEntry(command, set, record);
  LUMO_UNCHECKED_END
}

namespace {

// Slot commands, and the owner command too, carry their index in w1; the per-Client lock and flag
// commands carry it in w5. So setClientOwner(7, 2) sends w1 = 7 and w7 = 2, while
// setClientLinked(7, true) sends w5 = 7 and w8 = 1.
HubRecord slotRecord(std::int32_t slot) LUMO_REALTIME {
  HubRecord r{};
  r.w1 = slot;
  return r;
}

HubRecord numberRecord(std::int32_t number) LUMO_REALTIME {
  HubRecord r{};
  r.w5 = number;
  return r;
}

// A flag of the shared cells, with the orderings of the hub's own commands; a number out of
// range reads 0 and is not written.
bool readFlag(const HubClientCell* cell,
              std::atomic<std::uint8_t> HubClientCell::*flag) LUMO_REALTIME {
  // The acquire pairs with the release in writeFlag: a thread that sees the flag set also sees
  // what the setter wrote before it.
  return cell && (cell->*flag).load(std::memory_order_acquire) != 0;
}

void writeFlag(HubClientCell* cell, std::atomic<std::uint8_t> HubClientCell::*flag,
               bool on) LUMO_REALTIME {
  if (cell) (cell->*flag).store(on ? 1 : 0, std::memory_order_release);
}

}  // namespace

int CHubBinding::version() const {
  // Unbound: 0, which no hub answers.
  return mEntry ? call(HubVersion, 0, HubRecord{}).w2 : 0;
}

int CHubBinding::clientCount() const {
  return call(HubClientCount, 0, HubRecord{}).w3;
}

void CHubBinding::setClientCount(int count) const {
  HubRecord r{};
  r.w3 = count;
  call(HubClientCount, 1, r);
}

int CHubBinding::controlCount() const {
  return call(HubControlCount, 0, HubRecord{}).w4;
}

void CHubBinding::setControlCount(int count) const {
  HubRecord r{};
  r.w4 = count;
  call(HubControlCount, 1, r);
}

bool CHubBinding::clientSlotTaken(int slot) const {
  // Here w5 is the answer, not the key as in numberRecord.
  return call(HubClientSlotTaken, 0, slotRecord(slot)).w5 != 0;
}

void CHubBinding::setClientSlotTaken(int slot, bool taken) const {
  HubRecord r = slotRecord(slot);
  r.w5 = taken ? 1 : 0;
  call(HubClientSlotTaken, 1, r);
}

bool CHubBinding::controlSlotTaken(int slot) const {
  return call(HubControlSlotTaken, 0, slotRecord(slot)).w6 != 0;
}

void CHubBinding::setControlSlotTaken(int slot, bool taken) const {
  HubRecord r = slotRecord(slot);
  r.w6 = taken ? 1 : 0;
  call(HubControlSlotTaken, 1, r);
}

int CHubBinding::clientOwner(int number) const {
  if (mShared) {
    const HubClientCell* cell = mShared->cell(number);
    return cell ? cell->owner.load(std::memory_order_acquire) : -1;
  }
  // Without this test an unbound object would give back the zeroed w7, which reads as owner 0
  // instead of no owner.
  if (!mEntry) return -1;
  return callRealtime(HubClientOwner, 0, slotRecord(number)).w7;
}

void CHubBinding::setClientOwner(int number, int controlNumber) const {
  if (mShared) {
    if (HubClientCell* cell = mShared->cell(number)) {
      cell->owner.store(controlNumber, std::memory_order_release);
    }
    return;
  }
  HubRecord r = slotRecord(number);
  r.w7 = controlNumber;
  call(HubClientOwner, 1, r);
}

// Client objects go through the entry even when the shared cells are bound, unlike Control
// objects. The pointer travels as an integer in w9, so 0 comes back as null.
const LumoInstanceTable* CHubBinding::clientObject(int slot) const {
  return reinterpret_cast<const LumoInstanceTable*>(
      callRealtime(HubClientObject, 0, slotRecord(slot)).w9);
}

void CHubBinding::setClientObject(int slot, const LumoInstanceTable* object) const {
  HubRecord r = slotRecord(slot);
  r.w9 = reinterpret_cast<std::intptr_t>(object);
  call(HubClientObject, 1, r);
}

const LumoInstanceTable* CHubBinding::controlObject(int slot) const {
  if (mShared) {
    const std::atomic<std::intptr_t>* cell = mShared->control(slot);
    return cell ? reinterpret_cast<const LumoInstanceTable*>(cell->load(std::memory_order_acquire))
                : nullptr;
  }
  return reinterpret_cast<const LumoInstanceTable*>(
      callRealtime(HubControlObject, 0, slotRecord(slot)).w10);
}

void CHubBinding::setControlObject(int slot, const LumoInstanceTable* object) const {
  if (mShared) {
    if (std::atomic<std::intptr_t>* cell = mShared->control(slot)) {
      // The release order makes a table filled in before this call visible to a thread that loads
      // the pointer in controlObject.
      cell->store(reinterpret_cast<std::intptr_t>(object), std::memory_order_release);
    }
    return;
  }
  HubRecord r = slotRecord(slot);
  r.w10 = reinterpret_cast<std::intptr_t>(object);
  call(HubControlObject, 1, r);
}

// For the lock commands the set argument means acquire (1) or release (0), not write or read. As
// the lock is recursive, each lock() needs its own unlock().
void CHubBinding::lock() const {
  call(HubLock, 1, HubRecord{});
}

void CHubBinding::unlock() const {
  call(HubLock, 0, HubRecord{});
}

void CHubBinding::lockClient(int number) const {
  if (mShared) {
    // A number without a cell locks nothing, and the matching unlockClient likewise does nothing.
    if (HubClientCell* cell = mShared->cell(number)) cell->acquire();
    return;
  }
  callRealtime(HubClientLock, 1, numberRecord(number));
}

void CHubBinding::unlockClient(int number) const {
  if (mShared) {
    if (HubClientCell* cell = mShared->cell(number)) cell->release();
    return;
  }
  callRealtime(HubClientLock, 0, numberRecord(number));
}

bool CHubBinding::clientLinked(int number) const {
  if (mShared) return readFlag(mShared->cell(number), &HubClientCell::linked);
  return callRealtime(HubClientLinked, 0, numberRecord(number)).w8 != 0;
}

// A single store that does not take the per-Client lock itself; a caller that tests a flag and
// then sets it must hold lockClient across both steps.
void CHubBinding::setClientLinked(int number, bool linked) const {
  if (mShared) {
    writeFlag(mShared->cell(number), &HubClientCell::linked, linked);
    return;
  }
  HubRecord r = numberRecord(number);
  r.w8 = linked ? 1 : 0;
  callRealtime(HubClientLinked, 1, r);
}

bool CHubBinding::clientBusy(int number) const {
  if (mShared) return readFlag(mShared->cell(number), &HubClientCell::busy);
  // The linked and busy commands both answer in w8; only the command tells them apart.
  return callRealtime(HubClientBusy, 0, numberRecord(number)).w8 != 0;
}

void CHubBinding::setClientBusy(int number, bool busy) const {
  if (mShared) {
    writeFlag(mShared->cell(number), &HubClientCell::busy, busy);
    return;
  }
  HubRecord r = numberRecord(number);
  r.w8 = busy ? 1 : 0;
  callRealtime(HubClientBusy, 1, r);
}
