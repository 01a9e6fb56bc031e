// The hub library itself, driven through a binding as every plug-in object drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "hub/hub_binding.h"
#include "hub/hub_record.h"
#include "hub/hub_shared.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "test_instance.h"

namespace {

// Tests here work on a table that bindings of the same file share, so what a test writes outlives
// the call that wrote it. Tests that store a value put the initial one back, because others expect
// to find the cells clear.
class HubLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is on only while the hub loads. Whatever was shown then stays in boxes, and the
    // first test checks that it is empty.
    platform::setMessageBoxHook([this](const char*, const char* text) { boxes.push_back(text); });
    ASSERT_TRUE(hub.load("caption", "text"));
    platform::setMessageBoxHook({});
  }

  // The second argument of call chooses the direction: 0 reads and 1 writes. The record goes in by
  // value and the answer comes back as a new one.
  HubRecord read(int command, HubRecord r) const { return hub.call(command, 0, r); }
  void write(int command, HubRecord r) const { hub.call(command, 1, r); }

  CHubBinding hub;
  std::vector<std::string> boxes;
};

// Which word a command keys on and which it carries, and the value it starts with.
struct CellCase {
  const char* name;
  int command;
  // Pointers to members let one loop drive commands that use different words of the record. The
  // same word can be a key for one command and a value for another: w5 is the value of
  // ClientSlotTaken and the key of ClientLinked.
  std::int32_t HubRecord::*key;  // null: no key
  int keyCount;
  // Exactly one of value32 and valuePtr is set in each row; valueOf and recordFor test value32 and
  // otherwise use valuePtr without a check.
  std::int32_t HubRecord::*value32;
  std::intptr_t HubRecord::*valuePtr;
  std::intptr_t initial;
  // Has to differ from initial, or a write that was lost would go unnoticed.
  std::intptr_t sample;
};

// The order of the rows matters, as kLinkCells further down picks rows 4, 6, 7 and 8 by index. The
// two object rows use samples near the ends of the pointer range, so on a 64-bit build a value cut
// to 32 bits on its way would not compare equal.
const CellCase kCells[] = {
    {"ClientCount", HubClientCount, nullptr, 0, &HubRecord::w3, nullptr, 0, 37},
    {"ControlCount", HubControlCount, nullptr, 0, &HubRecord::w4, nullptr, 0, 11},
    {"ClientSlotTaken", HubClientSlotTaken, &HubRecord::w1, 128, &HubRecord::w5, nullptr, 0, 1},
    {"ControlSlotTaken", HubControlSlotTaken, &HubRecord::w1, 16, &HubRecord::w6, nullptr, 0, 1},
    {"ClientOwner", HubClientOwner, &HubRecord::w1, 128, &HubRecord::w7, nullptr, -1, 15},
    {"ClientObject", HubClientObject, &HubRecord::w1, 128, nullptr, &HubRecord::w9, 0,
     static_cast<std::intptr_t>(sizeof(void*) == 8 ? INTPTR_MAX - 0x1234 : 0x7ffe1230)},
    {"ControlObject", HubControlObject, &HubRecord::w1, 16, nullptr, &HubRecord::w10, 0,
     static_cast<std::intptr_t>(sizeof(void*) == 8 ? INTPTR_MIN + 0x4321 : -0x7ffe1230)},
    {"ClientLinked", HubClientLinked, &HubRecord::w5, 128, &HubRecord::w8, nullptr, 0, 1},
    {"ClientBusy", HubClientBusy, &HubRecord::w5, 128, &HubRecord::w8, nullptr, 0, 1},
};

std::intptr_t valueOf(const CellCase& c, const HubRecord& r) {
  return c.value32 ? r.*(c.value32) : r.*(c.valuePtr);
}

// Words other than the key and the value stay zero. For a command without a key the key argument
// is dropped.
HubRecord recordFor(const CellCase& c, std::int32_t key, std::intptr_t value) {
  HubRecord r{};
  if (c.key) r.*(c.key) = key;
  if (c.value32) {
    r.*(c.value32) = static_cast<std::int32_t>(value);
  } else {
    r.*(c.valuePtr) = value;
  }
  return r;
}

}  // namespace

TEST_F(HubLibrary, AnswersItsVersionAndIsFoundBesideTheProgram) {
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(hub.version(), 0x10102);
  const std::string name = std::string("LumoSys") + platform::libraryExtension();
  ASSERT_GT(hub.path().size(), name.size());
  EXPECT_EQ(hub.path().substr(hub.path().size() - name.size()), name);
}

// For a command without a key, last is 0 and the loop runs twice on the same cell, which works
// because each pass ends by restoring the initial value. For 128 keys it visits 0 and 127, with 1
// and 126 as the neighbours.
TEST_F(HubLibrary, EveryCellStartsClearAndReadsBackWhatWasWrittenAtItsOwnKeyOnly) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(c.name);
    const std::int32_t last = c.key ? c.keyCount - 1 : 0;
    for (std::int32_t key : {std::int32_t{0}, last}) {
      // The value word goes in as 99, which is no cell's initial value. A hub that handed the
      // record back unread would therefore answer 99 and fail.
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 99))), c.initial);
      write(c.command, recordFor(c, key, c.sample));
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 0))), c.sample);
      if (c.key) {
        // The neighbour keeps its value.
        const std::int32_t other = key == 0 ? 1 : last - 1;
        EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, other, 0))), c.initial);
      }
      // The next pass, the following rows and the other tests all count on finding this cell at
      // its initial value.
      write(c.command, recordFor(c, key, c.initial));
    }
  }
}

TEST_F(HubLibrary, KeysOutOfRangeAreNeitherStoredNorRead) {
  for (const CellCase& c : kCells) {
    if (!c.key) continue;
    SCOPED_TRACE(c.name);
    for (std::int32_t key : {-1, c.keyCount, 1000, INT_MIN, INT_MAX}) {
      write(c.command, recordFor(c, key, c.sample));
      // The read carries the sample in its value word and must still answer the initial value, so
      // the word is overwritten even when the key is refused. ClientOwner with key 128 is sent 15
      // and answers -1.
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, c.sample))), c.initial) << key;
    }
    // A key that was clamped or wrapped instead of refused, such as 128 turned into 127 or 0,
    // would have left the sample in one of these end cells.
    for (std::int32_t key : {0, c.keyCount - 1}) {
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 0))), c.initial) << key;
    }
  }
}

TEST_F(HubLibrary, UnknownCommandsAndSetValuesReturnTheRecordUnchanged) {
  HubRecord r{};
  r.w2 = 5;
  r.w3 = 6;
  for (int command : {1, 9, 15, -1, 1000}) EXPECT_EQ(hub.call(command, 0, r).w2, 5);
  EXPECT_EQ(hub.call(HubVersion, 2, r).w2, 5);
  // Here w3, the word that carries the client count, is 6. Were a set value of 7 taken for a
  // write, the count below would be 6 and not 0.
  hub.call(HubClientCount, 7, r);
  EXPECT_EQ(hub.clientCount(), 0);
}

// Loading a file that is already loaded yields the same module with the same data, so each binding
// here writes one cell and the other one reads it.
TEST_F(HubLibrary, BindingsOfTheSameFileShareOneTable) {
  CHubBinding second;
  ASSERT_TRUE(second.loadFrom(hub.path(), "caption", "text"));
  hub.setControlCount(3);
  second.setClientOwner(17, 9);
  EXPECT_EQ(second.controlCount(), 3);
  EXPECT_EQ(hub.clientOwner(17), 9);
  hub.setControlCount(0);
  second.setClientOwner(17, -1);
}

// The main thread takes the lock twice. If the stray release counted, the main thread's first
// unlock would free the lock, and the other thread would get in during the pause and set otherIn.
TEST_F(HubLibrary, GlobalLockIsRecursiveExcludesOtherThreadsAndIgnoresStrayReleases) {
  std::atomic<bool> otherIn{false};
  hub.lock();
  hub.lock();
  std::thread stray([&] { hub.unlock(); });  // not the holder: no effect
  stray.join();
  std::thread other([&] {
    hub.lock();
    otherIn.store(true);
    hub.unlock();
  });
  hub.unlock();
  // The pause can only let a fault slip by, never cause a false failure: if the other thread has
  // not yet started, otherIn is false as expected.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a wrong entry
  EXPECT_FALSE(otherIn.load());                                // still held once
  hub.unlock();
  other.join();
  EXPECT_TRUE(otherIn.load());
}

TEST_F(HubLibrary, ClientLockExcludesContendingThreadsPerNumberOnEitherPath) {
  // Plain counters guarded only by the hub's per-Client lock, taken on the shared cells by half
  // the threads and through the command by the others; ThreadSanitizer sees any gap.
  CHubBinding commands;
  ASSERT_TRUE(commands.loadFrom(hub.path(), "caption", "text"));
  commands.useCommandsOnly();
  ASSERT_NE(hub.shared(), nullptr);
  // Has to be even, since the threads are halved by path here and split by odd and even between
  // the two Client numbers.
  constexpr int kThreads = 6;
  constexpr int kRounds = 4000;
  long counters[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 to 2 use the shared cells and 3 to 5 the command. Odd threads take number 127
      // and even ones 0, so number 0 is contended by threads 0, 2 and 4 and number 127 by 1, 3 and
      // 5. Both paths meet on each number and must respect each other's lock.
      const CHubBinding& binding = t < kThreads / 2 ? hub : commands;
      const int n = t % 2 ? 127 : 0;
      for (int i = 0; i < kRounds; ++i) {
        binding.lockClient(n);
        ++counters[n ? 1 : 0];
        // The toggle is a read followed by a separate write, so it is correct only while the lock
        // is held. Three threads of 4000 rounds make 12000 toggles per number, which brings the
        // flag back to false.
        binding.setClientBusy(n, !binding.clientBusy(n));
        binding.unlockClient(n);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counters[0], long{kThreads / 2} * kRounds);
  EXPECT_EQ(counters[1], long{kThreads / 2} * kRounds);
  EXPECT_FALSE(hub.clientBusy(0));  // toggled an even number of times
  EXPECT_FALSE(hub.clientBusy(127));
}

// The caller names the layout it was built for in w2. On an exact match the answer holds the magic
// in w0 and the table's address in w9; otherwise both words stay at the zero they were sent with.
TEST_F(HubLibrary, HandsOutItsSharedCellsOnlyForTheLayoutAskedForOnRead) {
  HubRecord ask{};
  ask.w2 = kHubSharedLayout;
  const HubRecord answer = read(HubSharedCells, ask);
  EXPECT_EQ(answer.w0, kHubSharedMagic);
  EXPECT_EQ(answer.w2, kHubSharedLayout);
  ASSERT_NE(answer.w9, 0);
  auto* table = reinterpret_cast<HubShared*>(answer.w9);
  EXPECT_TRUE(table->matchesThisBuild());
  // The binding works on this very table, not on a copy.
  EXPECT_EQ(table, hub.shared());

  for (std::int32_t layout : {0, kHubSharedLayout + 1, -1}) {
    HubRecord other{};
    other.w2 = layout;
    const HubRecord unchanged = read(HubSharedCells, other);
    EXPECT_EQ(unchanged.w0, 0) << layout;
    EXPECT_EQ(unchanged.w9, 0) << layout;
  }
  // The same request sent as a write hands out nothing, even though its layout is the right one.
  const HubRecord written = hub.call(HubSharedCells, 1, ask);
  EXPECT_EQ(written.w0, 0);
  EXPECT_EQ(written.w9, 0);
}

namespace {

// A cell of the link hand-shake and the three ways to it: the hub's command, the binding's
// wrapper, and the shared table itself.
enum class Way { kCommand, kWrapper, kTable };

// The lambdas below capture nothing, so they convert to these plain function pointers. The binding
// is passed to each call, which lets one table of cells serve several hubs.
struct LinkCell {
  CellCase command;
  std::intptr_t (*get)(const CHubBinding&, int key);
  void (*set)(const CHubBinding&, int key, std::intptr_t value);
  std::intptr_t (*getCell)(HubShared&, int key);
  void (*setCell)(HubShared&, int key, std::intptr_t value);
};

// Copies rows out of kCells, which is defined earlier in this same file and so is initialised
// first. Inserting or moving a row there shifts these indices and would pair a command with the
// wrong accessors.
const LinkCell kLinkCells[] = {
    {kCells[4], [](const CHubBinding& h, int k) -> std::intptr_t { return h.clientOwner(k); },
     [](const CHubBinding& h, int k, std::intptr_t v) { h.setClientOwner(k, static_cast<int>(v)); },
     [](HubShared& t, int k) -> std::intptr_t { return t.client[k].owner.load(); },
     [](HubShared& t, int k, std::intptr_t v) {
       // Direct access to the table has no range check, so the two cell functions may be called
       // only with keys inside the array.
       t.client[k].owner.store(static_cast<std::int32_t>(v));
     }},
    {kCells[6],
     [](const CHubBinding& h, int k) {
       return reinterpret_cast<std::intptr_t>(h.controlObject(k));
     },
     [](const CHubBinding& h, int k, std::intptr_t v) {
       // The sample is a made-up address that points to no object; the tests only store it and
       // compare it.
       h.setControlObject(k, reinterpret_cast<const LumoInstanceTable*>(v));
     },
     [](HubShared& t, int k) { return t.controlObject[k].load(); },
     [](HubShared& t, int k, std::intptr_t v) { t.controlObject[k].store(v); }},
    {kCells[7], [](const CHubBinding& h, int k) -> std::intptr_t { return h.clientLinked(k); },
     [](const CHubBinding& h, int k, std::intptr_t v) { h.setClientLinked(k, v != 0); },
     [](HubShared& t, int k) -> std::intptr_t { return t.client[k].linked.load(); },
     [](HubShared& t, int k, std::intptr_t v) {
       t.client[k].linked.store(static_cast<std::uint8_t>(v));
     }},
    {kCells[8], [](const CHubBinding& h, int k) -> std::intptr_t { return h.clientBusy(k); },
     [](const CHubBinding& h, int k, std::intptr_t v) { h.setClientBusy(k, v != 0); },
     [](HubShared& t, int k) -> std::intptr_t { return t.client[k].busy.load(); },
     [](HubShared& t, int k, std::intptr_t v) {
       t.client[k].busy.store(static_cast<std::uint8_t>(v));
     }},
};

// The table way dereferences hub.shared() unchecked, so callers may ask for it only on a hub that
// handed out its table. The same holds for set.
std::intptr_t get(Way way, const LinkCell& c, const CHubBinding& hub, int key) {
  switch (way) {
    case Way::kCommand:
      return valueOf(c.command, hub.call(c.command.command, 0, recordFor(c.command, key, 0)));
    case Way::kWrapper: return c.get(hub, key);
    case Way::kTable: return c.getCell(*hub.shared(), key);
  }
  return 0;
}

void set(Way way, const LinkCell& c, const CHubBinding& hub, int key, std::intptr_t value) {
  switch (way) {
    case Way::kCommand: hub.call(c.command.command, 1, recordFor(c.command, key, value)); break;
    case Way::kWrapper: c.set(hub, key, value); break;
    case Way::kTable: c.setCell(*hub.shared(), key, value); break;
  }
}

const char* nameOf(Way way) {
  return way == Way::kCommand ? "command" : way == Way::kWrapper ? "wrapper" : "table";
}

}  // namespace

TEST(HubCells, WhatOneWayWritesEveryOtherWayReads) {
  // This build's hub hands out its table: the wrappers work on it. A hub without the command
  // keeps the wrappers on the entry.
  struct HubCase {
    const char* file;
    bool table;
  };
  for (const HubCase& h : {HubCase{"LumoSys", true}, HubCase{"HubWithoutSharedCells", false}}) {
    CHubBinding hub;
    ASSERT_TRUE(hub.loadFrom(binFile(h.file), "caption", "text"));
    // Has to be an ASSERT: the table way is added below on the strength of h.table, and with a
    // null table it would dereference a null pointer.
    ASSERT_EQ(hub.shared() != nullptr, h.table) << h.file;
    std::vector<Way> ways = {Way::kCommand, Way::kWrapper};
    if (h.table) ways.push_back(Way::kTable);
    for (const LinkCell& c : kLinkCells) {
      for (int key : {0, c.command.keyCount - 1}) {
        for (Way writer : ways) {
          // With a table there are three ways and so six ordered pairs of writer and reader;
          // without one there are two.
          for (Way reader : ways) {
            if (reader == writer) continue;
            SCOPED_TRACE(std::string(h.file) + " " + c.command.name + "[" + std::to_string(key) +
                         "] " + nameOf(writer) + " -> " + nameOf(reader));
            set(writer, c, hub, key, c.command.sample);
            EXPECT_EQ(get(reader, c, hub, key), c.command.sample);
            const int neighbour = key == 0 ? 1 : key - 1;
            EXPECT_EQ(get(reader, c, hub, neighbour), c.command.initial);
            set(writer, c, hub, key, c.command.initial);
            // Clearing is checked across the ways as well, and it leaves the cell ready for the
            // next pair.
            EXPECT_EQ(get(reader, c, hub, key), c.command.initial);
          }
        }
      }
    }
  }
}

TEST(HubCells, WrappersIgnoreKeysOutOfRangeOnTheTableAsTheCommandsDo) {
  CHubBinding hub;
  ASSERT_TRUE(hub.load("caption", "text"));
  ASSERT_NE(hub.shared(), nullptr);
  for (const LinkCell& c : kLinkCells) {
    SCOPED_TRACE(c.command.name);
    for (int key : {-1, c.command.keyCount, INT_MIN, INT_MAX}) {
      // The binding holds the table here, so the wrapper has to check the key itself; an unchecked
      // INT_MAX would index far outside the array.
      c.set(hub, key, c.command.sample);
      EXPECT_EQ(c.get(hub, key), c.command.initial) << key;
    }
    for (int key : {0, c.command.keyCount - 1}) EXPECT_EQ(c.get(hub, key), c.command.initial);
  }
  hub.lockClient(-1);  // nothing to take, nothing to wait for
  hub.unlockClient(128);
}

// An unbound binding answers what a clear table would: -1 for an owner, and zero, null or false
// for the rest. The lock calls have to return even though there is no hub to lock.
TEST(HubBindingUnbound, AnswersDefaultsAndChangesNothing) {
  CHubBinding hub;
  EXPECT_FALSE(hub.isLoaded());
  EXPECT_EQ(hub.version(), 0);
  hub.setClientCount(4);
  hub.lock();
  hub.unlock();
  hub.lockClient(3);
  hub.unlockClient(3);
  EXPECT_EQ(hub.clientCount(), 0);
  EXPECT_EQ(hub.clientOwner(3), -1);
  EXPECT_EQ(hub.controlObject(0), nullptr);
  EXPECT_FALSE(hub.clientLinked(3));
}
