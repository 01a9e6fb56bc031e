// The row guard and the MIDI store: the two things that keep the Control's threads apart
// without a lock.
#include "control/row_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "control/midi_store.h"

namespace {

using control::CControlMidiStore;
using control::CRowGuard;

TEST(RowGuard, OneProcessorAtATimeAndReadersAlongside) {
  CRowGuard guard;
  ASSERT_TRUE(guard.enterProcessor());
  // Both calls come from one thread, so the guard refuses by its state and not by who is asking.
  EXPECT_FALSE(guard.enterProcessor()) << "a second thread may not run the same row";
  ASSERT_TRUE(guard.enterReader());
  ASSERT_TRUE(guard.enterReader());
  // Each successful enter is paired with one leave; two readers inside need two.
  guard.leaveReader();
  guard.leaveReader();
  guard.leaveProcessor();
  ASSERT_TRUE(guard.enterReader());
  EXPECT_TRUE(guard.enterProcessor()) << "readers never keep a processor out";
  guard.leaveProcessor();
  guard.leaveReader();
}

TEST(RowGuard, ClosedRowRefusesEveryoneUntilOpened) {
  CRowGuard guard;
  guard.close();
  EXPECT_TRUE(guard.isClosed());
  // A refused enter leaves nothing to give back: no leave follows, and the row can still be
  // entered after open.
  EXPECT_FALSE(guard.enterProcessor());
  EXPECT_FALSE(guard.enterReader());
  guard.open();
  ASSERT_TRUE(guard.enterProcessor());
  guard.leaveProcessor();
}

// The latency turn, reached from inside a load, closed the row again and opened it at its end:
// the load went on with audio threads let back into the row it was changing.
TEST(RowGuard, NestedCloseKeepsTheRowClosedUntilTheOutermostEnds) {
  CRowGuard guard;
  {
    // The object closes the row when built and opens it when its scope ends. Closings nest: ending
    // the inner one leaves the outer one in force, and only the end of the outer scope lets anyone
    // in.
    control::CRowClosed outer(guard);
    {
      control::CRowClosed inner(guard);
      EXPECT_FALSE(guard.enterProcessor());
    }
    EXPECT_TRUE(guard.isClosed());
    EXPECT_FALSE(guard.enterProcessor());
    EXPECT_FALSE(guard.enterReader());
  }
  EXPECT_FALSE(guard.isClosed());
  ASSERT_TRUE(guard.enterProcessor());
  guard.leaveProcessor();
}

TEST(RowGuard, ClosingWaitsUntilEveryoneInsideHasLeft) {
  CRowGuard guard;
  ASSERT_TRUE(guard.enterProcessor());
  ASSERT_TRUE(guard.enterReader());
  std::atomic<bool> left{false};
  std::thread inside([&] {
    // The pause gives close() time to start waiting while both holds are still taken. If close()
    // starts later than that, the test still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Set before either hold is given back, so a close() that waited properly must find it true.
    left.store(true);
    guard.leaveReader();
    guard.leaveProcessor();
  });
  // The holds were taken on this thread but are given back on the other one. Without that helper
  // close() would wait here for its own thread.
  guard.close();
  EXPECT_TRUE(left.load()) << "close returned while the row was still in use";
  // The helper uses guard and left by reference, so it has to end before they go out of scope.
  inside.join();
  guard.open();
}

// The tag travels in the channel field, so a reader can tell which publish a record came from. The
// data byte is masked to seven bits while the last field keeps the full index.
std::vector<MidiEventRecord> block(int count, int tag) {
  std::vector<MidiEventRecord> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    records[i] = {static_cast<std::uint8_t>(tag), 0x90, static_cast<std::uint8_t>(i & 0x7f), 1, i};
  return records;
}

TEST(ControlMidiStore, EachRowClaimsTheNewestBlockOnce) {
  CControlMidiStore store;
  const auto first = block(3, 1), second = block(5, 2);
  ASSERT_TRUE(store.publish(first.data(), 3));
  // A newer block replaces the one before it for rows that have not claimed yet: row 4 gets the
  // five records with tag 2 and not the three with tag 1.
  ASSERT_TRUE(store.publish(second.data(), 5));
  int seen = -1, tag = -1;
  auto take = [&](const MidiEventRecord* r, int n) {
    seen = n;
    tag = r[0].channel;
  };
  EXPECT_TRUE(store.claim(4, take));
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(tag, 2);
  EXPECT_FALSE(store.claim(4, take)) << "a block reaches a row once";
  EXPECT_TRUE(store.claim(0, take)) << "every row gets its own claim";
  // Drops the pending block for row 1 alone; clearAll below does the same for the rows that are
  // left, such as row 2.
  store.clearPending(1);
  EXPECT_FALSE(store.claim(1, take));
  store.clearAll();
  EXPECT_FALSE(store.claim(2, take));
  EXPECT_FALSE(store.claim(8, take));
}

TEST(ControlMidiStore, BlockBeingReadIsNeverOverwritten) {
  CControlMidiStore store;
  const auto first = block(4, 1);
  const auto later = block(4, 9);
  ASSERT_TRUE(store.publish(first.data(), 4));
  // The deliveries run inside the store's real-time calls: they only note what they see.
  bool held = false;
  int published = 0;
  int read[4] = {};
  int readCount = 0;
  store.claim(0, [&](const MidiEventRecord* r, int n) LUMO_REALTIME {
    // While this row reads, the Control's thread publishes more blocks; they go round the
    // other buffers.
    for (int i = 0; i < 3; ++i) published += store.publish(later.data(), 4) ? 1 : 0;
    held = true;
    // Read only after the three publishes, so a buffer that had been written over would show tag 9
    // here instead of 1.
    for (int i = 0; i < n && i < 4; ++i) read[i] = r[i].channel;
    readCount = n;
  });
  // Shows that the delivery ran at all, since the other checks rest on what it noted.
  EXPECT_TRUE(held);
  EXPECT_EQ(published, 3);
  ASSERT_EQ(readCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read[i], 1) << i;
  // More than a block holds: only the first kMidiRecords are stored.
  const auto huge = block(control::kMidiRecords + 10, 3);
  // A block that is too long is cut and not refused: publish still answers true.
  ASSERT_TRUE(store.publish(huge.data(), static_cast<int>(huge.size())));
  int seen = 0;
  store.claim(1, [&](const MidiEventRecord*, int n) { seen = n; });
  EXPECT_EQ(seen, control::kMidiRecords);
}

TEST(ClientMidiQueue, KeepsWhatArrivedUntilTheRowRuns) {
  control::CClientMidiQueue queue;
  const auto a = block(2, 1), b = block(3, 2);
  // push answers how many records it kept. Unlike the store, the queue adds to what is waiting
  // instead of replacing it.
  EXPECT_EQ(queue.push(a.data(), 2), 2);
  EXPECT_EQ(queue.push(b.data(), 3), 3);
  int tags[8] = {};
  int tagCount = 0;
  // tagCount runs on between deliveries, so the check holds whether the records come in one piece
  // or several, as long as they keep their order of arrival.
  EXPECT_TRUE(queue.take([&](const MidiEventRecord* r, int n) LUMO_REALTIME {
    for (int i = 0; i < n && tagCount < 8; ++i) tags[tagCount++] = r[i].channel;
  }));
  EXPECT_EQ(std::vector<int>(tags, tags + tagCount), (std::vector<int>{1, 1, 2, 2, 2}));
  // Taking empties the queue, and false means there was nothing to hand over.
  EXPECT_FALSE(queue.take([](const MidiEventRecord*, int) {}));
  queue.push(a.data(), 2);
  queue.clear();
  EXPECT_FALSE(queue.take([](const MidiEventRecord*, int) {}));
  const auto huge = block(control::kMidiRecords + 1, 4);
  // The one record that does not fit is dropped, and the queue is then full, so the next push
  // keeps 0.
  EXPECT_EQ(queue.push(huge.data(), static_cast<int>(huge.size())), control::kMidiRecords);
  EXPECT_EQ(queue.push(a.data(), 2), 0);
}

}  // namespace
