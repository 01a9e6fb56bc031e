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
#include "platform/library.h"
#include "platform/message_box.h"

namespace {

class HubLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxHook([this](const char*, const char* text) { boxes.push_back(text); });
    ASSERT_TRUE(hub.load("caption", "text"));
    platform::setMessageBoxHook({});
  }

  HubRecord read(int command, HubRecord r) const { return hub.call(command, 0, r); }
  void write(int command, HubRecord r) const { hub.call(command, 1, r); }

  CHubBinding hub;
  std::vector<std::string> boxes;
};

// Which word a command keys on and which it carries, and the value it starts with.
struct CellCase {
  const char* name;
  int command;
  std::int32_t HubRecord::*key;  // null: no key
  int keyCount;
  std::int32_t HubRecord::*value32;
  std::intptr_t HubRecord::*valuePtr;
  std::intptr_t initial;
  std::intptr_t sample;
};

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

TEST_F(HubLibrary, EveryCellStartsClearAndReadsBackWhatWasWrittenAtItsOwnKeyOnly) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(c.name);
    const std::int32_t last = c.key ? c.keyCount - 1 : 0;
    for (std::int32_t key : {std::int32_t{0}, last}) {
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 99))), c.initial);
      write(c.command, recordFor(c, key, c.sample));
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 0))), c.sample);
      if (c.key) {
        // The neighbour keeps its value.
        const std::int32_t other = key == 0 ? 1 : last - 1;
        EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, other, 0))), c.initial);
      }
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
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, c.sample))), c.initial) << key;
    }
    for (std::int32_t key : {0, c.keyCount - 1}) {
      EXPECT_EQ(valueOf(c, read(c.command, recordFor(c, key, 0))), c.initial) << key;
    }
  }
}

TEST_F(HubLibrary, UnknownCommandsAndSetValuesReturnTheRecordUnchanged) {
  HubRecord r{};
  r.w2 = 5;
  r.w3 = 6;
  for (int command : {1, 9, 14, -1, 1000}) EXPECT_EQ(hub.call(command, 0, r).w2, 5);
  EXPECT_EQ(hub.call(HubVersion, 2, r).w2, 5);
  hub.call(HubClientCount, 7, r);
  EXPECT_EQ(hub.clientCount(), 0);
}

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
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a wrong entry
  EXPECT_FALSE(otherIn.load());                                // still held once
  hub.unlock();
  other.join();
  EXPECT_TRUE(otherIn.load());
}

TEST_F(HubLibrary, ClientLockExcludesContendingThreadsPerNumber) {
  // Plain counters guarded only by the hub's per-Client lock; ThreadSanitizer sees any gap.
  constexpr int kThreads = 6;
  constexpr int kRounds = 4000;
  long counters[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int n = t % 2 ? 127 : 0;
      for (int i = 0; i < kRounds; ++i) {
        hub.lockClient(n);
        ++counters[n ? 1 : 0];
        hub.setClientBusy(n, !hub.clientBusy(n));
        hub.unlockClient(n);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counters[0], long{kThreads / 2} * kRounds);
  EXPECT_EQ(counters[1], long{kThreads / 2} * kRounds);
  EXPECT_FALSE(hub.clientBusy(0));  // toggled an even number of times
  EXPECT_FALSE(hub.clientBusy(127));
}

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
