// Registration, unregistration and the instance messages, with many test instances in one
// process sharing the real hub library from bin/.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/byte_layout.h"
#include "hub/instance_messages.h"
#include "test_instance.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The writer is given the block's size along with its data, so the offset counts bytes from the
// start of the whole message, header included.
void putWord(Bytes& block, std::size_t offset, std::int32_t value) {
  framework::CLayoutWriter(block.data(), block.size()).i32(offset, value);
}

// The copy starts zeroed and is as long as a whole numbering message: 16 bytes of header, one
// reserved word, 128 Client words, 16 Control words and a last word, so 16 + 4 + 512 + 64 + 4 =
// 600.
Bytes numberingOf(CTestInstance& instance) {
  Bytes bytes(600);
  instance.registry().numbering().writeTo(bytes.data(), bytes.size());
  return bytes;
}

// Works like numberingOf for the link table, whose message is 528 bytes: the 16-byte header and
// 512 bytes of entries.
Bytes linksOf(CTestInstance& instance) {
  Bytes bytes(528);
  instance.registry().linkTable().writeTo(bytes.data(), bytes.size());
  return bytes;
}

// The part of the numbering block every instance must agree on: both lists and the last word.
Bytes sharedPart(CTestInstance& instance) {
  Bytes bytes = numberingOf(instance);
  // The first 20 bytes are the header and the reserved word. A Control keeps its own slot in that
  // word, so it differs between instances whose numbering is otherwise equal.
  return Bytes(bytes.begin() + 20, bytes.end());
}

// Checks the blocks of the given registered instances against each other and against the
// instances themselves: each holds its number at its slot, and no number is held twice.
void expectAgreement(const std::vector<CTestInstance*>& live) {
  CTestInstance* first = nullptr;
  for (CTestInstance* instance : live) {
    // A blocked instance has no slot and takes no part in the numbering, so its block is not held
    // against the others.
    if (!instance->registry().isRegistered()) continue;
    if (!first) {
      first = instance;
    } else {
      // Comparing each block with the first one is enough, since equality carries over between
      // them. A mismatch leaves this helper at once, so the checks below run only when one block
      // can speak for all, but the calling test goes on.
      ASSERT_EQ(sharedPart(*instance), sharedPart(*first))
          << "slot " << instance->registry().slot() << " of "
          << (instance->isControl() ? "Controls" : "Clients");
    }
  }
  if (!first) return;
  const CNumberingBlock& block = first->registry().numbering();
  for (CTestInstance* instance : live) {
    if (!instance->registry().isRegistered()) continue;
    const int slot = instance->registry().slot();
    // Slots are counted separately for each kind, so the same slot index is looked up in the list
    // of the instance's own kind.
    const int held = instance->isControl() ? block.controlNumber(slot) : block.clientNumber(slot);
    EXPECT_EQ(held, instance->registry().number());
  }
  // There is one set per kind because a Client and a Control may both hold number 0. A negative
  // entry marks a slot that lists nobody and is passed over.
  std::set<int> clients, controls;
  for (int s = 0; s < 128; ++s) {
    const int n = block.clientNumber(s);
    if (n >= 0) {
      EXPECT_TRUE(clients.insert(n).second) << "Client number " << n << " twice";
    }
  }
  for (int s = 0; s < 16; ++s) {
    const int n = block.controlNumber(s);
    if (n >= 0) {
      EXPECT_TRUE(controls.insert(n).second) << "Control number " << n << " twice";
    }
  }
}

// The hub's state belongs to the process and not to a test, so the fixture demands an empty hub
// before each test and checks that it is empty again afterwards. Tests open instances through it,
// and it owns them until they are closed.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(hub.load("c", "t"));
    ASSERT_EQ(hub.clientCount(), 0);
    ASSERT_EQ(hub.controlCount(), 0);
  }

  void TearDown() override {
    // The instances must be destroyed before the hub is looked at, because their slots are given
    // back when they go. Left to the fixture's destructor, that would happen only after these
    // checks.
    instances.clear();
    // Everything closed: the hub is as it started.
    EXPECT_EQ(hub.clientCount(), 0);
    EXPECT_EQ(hub.controlCount(), 0);
    for (int s = 0; s < 128; ++s) {
      EXPECT_FALSE(hub.clientSlotTaken(s)) << s;
      EXPECT_EQ(hub.clientObject(s), nullptr) << s;
    }
    for (int s = 0; s < 16; ++s) {
      EXPECT_FALSE(hub.controlSlotTaken(s)) << s;
      EXPECT_EQ(hub.controlObject(s), nullptr) << s;
    }
  }

  // The reference stays good while the list grows, since the list holds pointers and the instance
  // itself does not move. It ends when the instance is closed or the list is cleared.
  CTestInstance& open(InstanceKind kind) {
    instances.push_back(std::make_unique<CTestInstance>(kind));
    return *instances.back();
  }

  // Destroys the instance, so the caller's reference is dead afterwards, and later entries move
  // down by one index. The instance must be in the list, as the search result is erased without a
  // check for the end.
  void close(CTestInstance& instance) {
    instances.erase(std::find_if(instances.begin(), instances.end(),
                                 [&](const auto& p) { return p.get() == &instance; }));
  }

  std::vector<CTestInstance*> live() const {
    std::vector<CTestInstance*> list;
    for (const auto& p : instances) list.push_back(p.get());
    return list;
  }

  // Agreement, and the hub's counts and objects match the registered instances.
  void expectConsistent() {
    expectAgreement(live());
    int clients = 0, controls = 0;
    for (const auto& p : instances) {
      CInstanceRegistry& r = p->registry();
      // Blocked instances stay in the list but must not be counted, because the hub gave them no
      // slot.
      if (!r.isRegistered()) continue;
      (p->isControl() ? controls : clients)++;
      // The hub hands out the very address of the instance's table, so pointers are compared here
      // and not contents.
      EXPECT_EQ(p->isControl() ? hub.controlObject(r.slot()) : hub.clientObject(r.slot()),
                &r.table());
    }
    EXPECT_EQ(hub.clientCount(), clients);
    EXPECT_EQ(hub.controlCount(), controls);
    if (instances.empty()) return;
    // Nothing is listed that is not registered.
    CTestInstance* any = nullptr;
    // Whichever registered instance is found will do, since expectAgreement has already compared
    // the blocks. If all are blocked there is no numbering to count.
    for (const auto& p : instances) {
      if (p->registry().isRegistered()) any = p.get();
    }
    if (!any) return;
    int listedClients = 0, listedControls = 0;
    for (int s = 0; s < 128; ++s) listedClients += any->registry().numbering().clientNumber(s) >= 0;
    for (int s = 0; s < 16; ++s)
      listedControls += any->registry().numbering().controlNumber(s) >= 0;
    // Each registered instance was found at its slot above, so equal totals leave no room for an
    // entry left behind by a closed one.
    EXPECT_EQ(listedClients, clients);
    EXPECT_EQ(listedControls, controls);
  }

  // Declared before the instances, so that members destroyed in reverse order let go of the
  // instances first.
  CHubBinding hub;
  InstanceList instances;
};

// One round of a test that runs for both kinds: the kind under test, the opposite kind as a
// bystander, and the number of slots the tested kind has.
struct KindCase {
  const char* name;
  InstanceKind kind;
  InstanceKind other;
  int capacity;
};

const KindCase kKinds[] = {
    {"Controls", InstanceKind::kControl, InstanceKind::kClient, 16},
    {"Clients", InstanceKind::kClient, InstanceKind::kControl, 128},
};

}  // namespace

TEST_F(Registry, FirstInstanceOfTheProcessTakesSlotZeroAndNumberZero) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    CTestInstance& first = open(k.kind);
    EXPECT_TRUE(first.registry().isRegistered());
    EXPECT_FALSE(first.registry().isBlocked());
    EXPECT_EQ(first.registry().slot(), 0);
    EXPECT_EQ(first.registry().number(), 0);
    expectConsistent();
    // Closing it leaves the hub empty, so the Client of the second round is again the first
    // instance of the process.
    close(first);
  }
}

TEST_F(Registry, FullKindRegistersInOrderAndTheNextInstanceIsBlockedButStillBuilt) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    open(k.other);  // the other kind hears of every registration too
    for (int i = 0; i < k.capacity; ++i) {
      CTestInstance& instance = open(k.kind);
      ASSERT_TRUE(instance.registry().isRegistered()) << i;
      EXPECT_EQ(instance.registry().slot(), i);
      EXPECT_EQ(instance.registry().number(), i);
      expectConsistent();
    }
    // The front instance is the one of the other kind, so this also shows that a refused
    // registration does not reach bystanders.
    const Bytes before = numberingOf(*instances.front());
    CTestInstance& extra = open(k.kind);
    EXPECT_TRUE(extra.registry().isBlocked());
    EXPECT_FALSE(extra.registry().isRegistered());
    // A blocked instance reports slot -1 but number 0, so the number alone does not tell it from a
    // registered instance.
    EXPECT_EQ(extra.registry().slot(), -1);
    EXPECT_EQ(extra.registry().number(), 0);
    EXPECT_EQ(numberingOf(*instances.front()), before);
    expectConsistent();

    close(extra);  // a blocked instance does not unregister
    EXPECT_EQ(numberingOf(*instances.front()), before);
    expectConsistent();

    // A freed slot is taken again.
    close(*instances[5]);
    // Index 0 is the other kind's instance, so index 5 was the one with slot 4 and number 4. All
    // other slots and numbers are held, which leaves only these two to hand out.
    CTestInstance& again = open(k.kind);
    EXPECT_TRUE(again.registry().isRegistered());
    EXPECT_EQ(again.registry().slot(), 4);
    EXPECT_EQ(again.registry().number(), 4);
    expectConsistent();
    // The next round fills the other kind to its capacity, so everything from this round has to be
    // gone first.
    instances.clear();
  }
}

TEST_F(Registry, ReopenedInstanceTakesTheFreedSlotAndTheSmallestFreeNumber) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    open(k.other);
    CTestInstance& a = open(k.kind);
    CTestInstance& b = open(k.kind);
    open(k.kind);
    a.registry().sendRenumber(hubmsg::kRenumberSet, 0, 5);  // a: slot 0, number 5
    // A renumber message reaches only instances of the sender's kind. Without this put the
    // bystander would keep the old number and the agreement check would fail.
    a.registry().putNumberingToAll();
    ASSERT_EQ(a.registry().number(), 5);
    expectConsistent();

    close(b);  // slot 1, number 1
    expectConsistent();
    CTestInstance& d = open(k.kind);
    // The three instances held 5, 1 and 2, and closing b leaves 5 and 2. Slot 1 is free and 0 is
    // the smallest free number, so slot and number now differ.
    EXPECT_EQ(d.registry().slot(), 1);
    EXPECT_EQ(d.registry().number(), 0);
    expectConsistent();

    close(a);  // slot 0, number 5
    CTestInstance& e = open(k.kind);
    // Closing a frees slot 0 and number 5, with 0 and 2 still held. The new instance therefore
    // gets slot 0 and number 1, not the number that was just given up.
    EXPECT_EQ(e.registry().slot(), 0);
    EXPECT_EQ(e.registry().number(), 1);
    expectConsistent();
    instances.clear();
  }
}

TEST_F(Registry, EveryInstanceHoldsTheSameNumberingThroughAMixedSequence) {
  // The fixed seed makes the sequence the same on each run, so a failing step can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the range is applied.
    return (seed >> 8) % range;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    // Below six instances a step always opens. From six on it closes one in about a third of the
    // steps, picked at random so that gaps appear anywhere in the slots.
    if (instances.size() < 6 || next(3) != 0) {
      open(next(4) == 0 ? InstanceKind::kControl : InstanceKind::kClient);
    } else {
      close(*instances[next(static_cast<std::uint32_t>(instances.size()))]);
    }
    // Brings the list back to at most 40 instances after each step.
    if (instances.size() > 40)
      close(*instances[next(static_cast<std::uint32_t>(instances.size()))]);
    expectConsistent();
  }
}

TEST_F(Registry, JoiningAfterTheOtherKindsSlotZeroClosedKeepsThatKindsNumbers) {
  // Regression: a block fetched only from slot 0 of the other kind was missed when that slot
  // had closed, and the newcomer's fresh block then wiped the other kind's numbers everywhere.
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    CTestInstance& first = open(k.other);
    CTestInstance& second = open(k.other);
    close(first);
    CTestInstance& newcomer = open(k.kind);
    ASSERT_TRUE(newcomer.registry().isRegistered());
    const CNumberingBlock& seen = newcomer.registry().numbering();
    const int listed =
        k.kind == InstanceKind::kControl ? seen.clientNumber(1) : seen.controlNumber(1);
    // The second instance registered while slot 0 was taken, so it sits in slot 1 with number 1,
    // and the newcomer must list it there.
    EXPECT_EQ(listed, second.registry().number());
    expectConsistent();
    CTestInstance& third = open(k.other);
    EXPECT_EQ(third.registry().number(), 0);  // number 0 is free again; number 1 is not reused
    expectConsistent();
    instances.clear();
  }
}

TEST_F(Registry, ControlKeepsItsSlotInTheReservedWordAndTakesTheFirstControlsLinkTable) {
  CTestInstance& a = open(InstanceKind::kControl);
  CTestInstance& client = open(InstanceKind::kClient);
  a.registry().linkTable().setLink(a.registry().number(), 2, 7);
  CTestInstance& b = open(InstanceKind::kControl);
  // The link was set only in the first Control's own table and never sent, so the second Control
  // can have it only by fetching that table while registering.
  EXPECT_EQ(b.registry().linkTable().link(a.registry().number(), 2), 7);
  EXPECT_EQ(linksOf(b), linksOf(a));
  EXPECT_EQ(a.registry().numbering().reserved(), 0);  // kept over the put from b
  EXPECT_EQ(b.registry().numbering().reserved(), 1);
  EXPECT_EQ(b.registry().numbering().tailReserved(), 0);

  // A link change goes to every other Control, which refreshes; a Client keeps its zero table.
  b.registry().linkTable().setLink(b.registry().number(), 0, 9);
  b.registry().putLinkTableToControls();
  // The sender is left out of its own put: the other Control refreshes once, the sender not at
  // all.
  EXPECT_EQ(a.linkRefreshes.load(), 1);
  EXPECT_EQ(b.linkRefreshes.load(), 0);
  EXPECT_EQ(a.registry().linkTable().link(b.registry().number(), 0), 9);
  Bytes table = linksOf(b);
  hubmsg::writeHeader(table.data(), table.size(), hubmsg::Header{528, hubmsg::kPutLinkTable, 0, 0});
  // This addresses Client slot 0 with a valid link table. The put is accepted, yet the check below
  // shows that the Client stores nothing of it.
  EXPECT_TRUE(a.routePut(table.data()));
  EXPECT_EQ(linksOf(client), Bytes(528, 0));
}

TEST_F(Registry, MalformedMessagesAreRefusedAndChangeNothing) {
  CTestInstance& control = open(InstanceKind::kControl);
  CTestInstance& client0 = open(InstanceKind::kClient);
  CTestInstance& client1 = open(InstanceKind::kClient);
  // Gives the Control's table an entry that is not zero. The link table messages below carry
  // zeros, so one that was wrongly accepted would show as a change.
  control.registry().linkTable().setLink(0, 1, 2);

  struct Case {
    const char* name;
    std::int32_t size, kind, index, toControl;
    // Offset 0 can stand for no patch because it lies in the header, which the case already sets
    // through its own four fields.
    std::size_t patchOffset;  // 0: none
    std::int32_t patchValue;
    // Slot 1 and Control slot 0 are both occupied, so routing would deliver these messages to
    // their rightful targets. Only a direct call shows that the receiver checks the address
    // itself.
    bool direct;  // handed straight to client0's acceptPut instead of routed
  };
  // The values sit just outside their ranges where they can: Client slots and numbers end at 127,
  // Control slots at 15. Link entries count from 1 with 0 for no link, so 128 means Client number
  // 127 and 129 means nobody.
  const Case cases[] = {
      {"numbering put with the link table's size", 528, 2, 0, 0, 0, 0, false},
      {"link table put with the numbering size", 600, 4, 0, 1, 0, 0, false},
      {"renumber one byte short", 27, 3, 0, 0, 0, 0, false},
      {"unknown kind", 600, 6, 0, 0, 0, 0, false},
      {"get kind as a put", 600, 1, 0, 0, 0, 0, false},
      {"toControl 2", 600, 2, 0, 2, 0, 0, false},
      {"Client slot 128", 600, 2, 128, 0, 0, 0, false},
      {"Control slot 16", 600, 2, 16, 1, 0, 0, false},
      {"empty Client slot", 600, 2, 7, 0, 0, 0, false},
      {"addressed to another slot", 600, 2, 1, 0, 0, 0, true},
      {"addressed to a Control", 600, 2, 0, 1, 0, 0, true},
      {"Client number 128 in the block", 600, 2, 0, 0, hubmsg::clientNumberOffset(9), 128, false},
      {"Control number -5 in the block", 600, 2, 0, 0, hubmsg::controlNumberOffset(3), -5, false},
      {"link entry 129", 528, 4, 0, 1, hubmsg::linkOffset(4, 4), 129, false},
      {"renumber mode 2", 28, 3, 0, 0, hubmsg::kModeOffset, 2, false},
      {"renumber to 128", 28, 3, 0, 0, hubmsg::kNewNumberOffset, 128, false},
      {"renumber from -1", 28, 3, 0, 0, hubmsg::kOldNumberOffset, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> before;
    for (CTestInstance* p : live()) {
      before.push_back(numberingOf(*p));
      before.push_back(linksOf(*p));
    }
    // The buffer has the full 600 bytes even when the header states a smaller size.
    Bytes message(600, 0);
    // Starts from a numbering that is really in use, so that a refusal comes from the one thing
    // the case changes.
    client0.registry().numbering().writeTo(message.data(), message.size());
    // Changing number 0 to 3 is a valid request that would move client0 if it got through.
    if (c.kind == 3) {
      putWord(message, hubmsg::kModeOffset, 0);
      putWord(message, hubmsg::kOldNumberOffset, 0);
      putWord(message, hubmsg::kNewNumberOffset, 3);
    }
    // Numbering words left in the body could be bad link entries and cause the refusal on their
    // own. Zero entries are valid.
    if (c.kind == 4) std::fill(message.begin() + 16, message.end(), 0);
    hubmsg::writeHeader(message.data(), message.size(),
                        hubmsg::Header{c.size, c.kind, c.index, c.toControl});
    // The patch comes last, so neither the body nor the header can overwrite it.
    if (c.patchOffset) putWord(message, c.patchOffset, c.patchValue);
    const bool answer =
        c.direct ? client0.acceptPut(message.data()) : control.routePut(message.data());
    EXPECT_FALSE(answer);
    std::vector<Bytes> after;
    for (CTestInstance* p : live()) {
      after.push_back(numberingOf(*p));
      after.push_back(linksOf(*p));
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(client0.registry().number(), 0);
    EXPECT_EQ(client1.registry().number(), 1);
    for (CTestInstance* p : live()) {
      EXPECT_EQ(p->announcements.load(), 0);
      EXPECT_EQ(p->linkRefreshes.load(), 0);
    }
  }
}

TEST_F(Registry, GetsToEmptyOrWrongTargetsLeaveTheMessageAsItWas) {
  CTestInstance& control = open(InstanceKind::kControl);
  open(InstanceKind::kClient);
  struct Case {
    std::int32_t size, kind, index, toControl;
  };
  const Case cases[] = {
      {600, 1, 3, 0},  // empty Client slot
      {528, 5, 1, 1},  // empty Control slot
      {600, 5, 0, 1},  // link-table get with the numbering size
      {528, 1, 0, 0},  // numbering get with the link-table size
      {600, 2, 0, 0},  // a put is no get
      {600, 1, 0, 3},  // no such target kind
  };
  for (const Case& c : cases) {
    // The filler differs from what a block would hold, so even a partly written answer shows up in
    // the comparison.
    Bytes message(600, 0xAB);
    hubmsg::writeHeader(message.data(), message.size(),
                        hubmsg::Header{c.size, c.kind, c.index, c.toControl});
    const Bytes before = message;
    EXPECT_FALSE(control.routeGet(message.data())) << c.kind << " " << c.index;
    EXPECT_EQ(message, before);
  }
  // The same message to a published target is answered with its whole block.
  Bytes message(600, 0xAB);
  hubmsg::writeHeader(message.data(), message.size(), hubmsg::Header{600, 1, 0, 0});
  EXPECT_TRUE(control.routeGet(message.data()));
  // The answer comes from the Client while the comparison uses the Control's block, which works
  // because the part from byte 20 on is common to both.
  EXPECT_EQ(Bytes(message.begin() + 20, message.end()), sharedPart(control));
}

TEST_F(Registry, NullMessagesAreAcceptedWithoutEffect) {
  CTestInstance& client = open(InstanceKind::kClient);
  const Bytes before = numberingOf(client);
  // True here means there was nothing to refuse, unlike the false that a malformed message gets.
  // It holds for the routed calls and for the handlers called directly.
  EXPECT_TRUE(client.routePut(nullptr));
  EXPECT_TRUE(client.routeGet(nullptr));
  EXPECT_TRUE(client.answerGet(nullptr));
  EXPECT_TRUE(client.acceptPut(nullptr));
  EXPECT_EQ(numberingOf(client), before);
}

TEST_F(Registry, RenumberSetsOrSwapsOnlyWhenItsNumbersAreFound) {
  struct Case {
    const char* name;
    // Mode 0 sets and mode 1 swaps. The Clients start with 0, 1 and 2, so swapping 0 and 2 gives
    // 2, 1, 0, while swapping 0 and 9 changes nothing because nobody holds 9.
    int mode, oldNumber, newNumber;
    int expected[3];  // numbers of the three Clients afterwards
    bool announced;
  };
  const Case cases[] = {
      {"set a held number to a free one", 0, 1, 7, {0, 7, 2}, true},
      {"set own number", 0, 0, 4, {4, 1, 2}, true},
      {"set a number nobody holds", 0, 9, 3, {0, 1, 2}, false},
      {"swap two held numbers", 1, 0, 2, {2, 1, 0}, true},
      {"swap with a free number", 1, 0, 9, {0, 1, 2}, false},
      {"swap from a free number", 1, 9, 0, {0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestInstance& control = open(InstanceKind::kControl);
    CTestInstance* clients[3] = {&open(InstanceKind::kClient), &open(InstanceKind::kClient),
                                 &open(InstanceKind::kClient)};
    // The first Client sends in each case, also when the number to change belongs to another one.
    clients[0]->registry().sendRenumber(c.mode, c.oldNumber, c.newNumber);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(clients[i]->registry().number(), c.expected[i]) << i;
      // A renumber that takes effect is announced once by each Client, including the sender and
      // those whose number stayed the same.
      EXPECT_EQ(clients[i]->announcements.load(), c.announced ? 1 : 0) << i;
      if (c.announced) {
        EXPECT_EQ(clients[i]->announced.load(), c.expected[i]) << i;
      }
    }
    EXPECT_EQ(control.announcements.load(), 0);  // renumbering stays within its kind
    // The Control has not heard of the renumbering, so it needs the block before the agreement
    // check can pass.
    clients[0]->registry().putNumberingToControls();
    expectConsistent();
    instances.clear();
  }
}

TEST_F(Registry, InstancesOpenedAndClosedOnManyThreadsKeepTheRegistryConsistent) {
  std::mutex liveMutex;
  // Holds only instances that are fully built and not yet being destroyed, and is guarded by
  // liveMutex.
  std::set<CTestInstance*> liveSet;
  std::atomic<bool> stop{false};
  std::atomic<int> checks{0};
  // The checker looks while holding the global lock, when no registration is half done.
  std::thread checker([&] {
    while (!stop.load()) {
      hub.lock();
      {
        std::lock_guard<std::mutex> guard(liveMutex);
        // Only agreement is checked here. The hub may already count an instance that its worker
        // has not yet added to the set, so comparing counts would fail at random.
        expectAgreement(std::vector<CTestInstance*>(liveSet.begin(), liveSet.end()));
      }
      hub.unlock();
      checks.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      InstanceList mine;
      for (int i = 0; i < 24; ++i) {
        // A thread has at most four instances open, of which at most two are Controls, so eight
        // threads stay within the 16 Control slots.
        const InstanceKind kind = (t + i) % 3 == 0 ? InstanceKind::kControl : InstanceKind::kClient;
        // Built before liveMutex is taken. The checker takes the hub's lock first and liveMutex
        // second, so a worker waiting for the hub while holding liveMutex could deadlock with it.
        auto instance = std::make_unique<CTestInstance>(kind);
        {
          std::lock_guard<std::mutex> guard(liveMutex);
          liveSet.insert(instance.get());
        }
        mine.push_back(std::move(instance));
        if (mine.size() > 3) {
          {
            std::lock_guard<std::mutex> guard(liveMutex);
            // Taken out of the set before it is destroyed below, outside the mutex, so the checker
            // cannot be left with a dead pointer.
            liveSet.erase(mine.front().get());
          }
          mine.erase(mine.begin());
        }
      }
      std::lock_guard<std::mutex> guard(liveMutex);
      // Each thread hands over its last three instances, 24 in all, of which 8 are Controls. The
      // pointer is erased from the set before the move empties it, and the mutex also guards the
      // fixture's list.
      for (auto& p : mine) {
        liveSet.erase(p.get());
        instances.push_back(std::move(p));
      }
    });
  }
  for (auto& w : workers) w.join();
  // The checker is stopped only after the workers are done, so it runs throughout the opening and
  // closing.
  stop.store(true);
  checker.join();
  EXPECT_GT(checks.load(), 0);
  expectConsistent();
}
