// The shared segment and its message channel: what each side does with what the other wrote,
// the other being old, broken or hostile. The row host's server runs here on a thread of this
// process, on the same segment.
#include "hosting/row_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "hosting/row_messages.h"
#include "platform/shared_memory.h"
#include "rowhost/row_server.h"
#include "tests/unit/hosting/hosting_test_support.h"

using namespace rowchannel;

namespace {

TEST(RowMessages, ReaderNeverReadsPastThePayload) {
  CMessageWriter w;
  w.U32(7);
  w.Text("abc");
  const std::vector<std::uint8_t> payload = w.Data();
  for (std::size_t cut = 0; cut < payload.size(); ++cut) {
    CMessageReader in(payload.data(), cut);
    in.U32();
    in.Text();
    EXPECT_FALSE(in.Ok()) << "cut at " << cut;
  }
  CMessageReader whole(payload);
  EXPECT_EQ(whole.U32(), 7u);
  EXPECT_EQ(whole.Text(), "abc");
  EXPECT_TRUE(whole.Ok());
  // A counted block longer than the reader allows fails it, and it stays failed.
  CMessageReader strict(payload);
  strict.U32();
  EXPECT_EQ(strict.Text(2), "");
  EXPECT_FALSE(strict.Ok());
  EXPECT_EQ(strict.U32(), 0u);
}

TEST(RowChannel, MessagesLargerThanTheRingArriveWhole) {
  CRowChannel control;
  ASSERT_TRUE(control.Create());
  CRowChannel row;
  ASSERT_TRUE(row.Attach(control.Name().c_str()));
  ASSERT_TRUE(control.WaitAttachedWithDeadline(1000));
  std::vector<std::uint8_t> big(3 * kRingSize + 17);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  Message got;
  bool broken = false;
  std::thread reader([&] { row.Receive(&got, 5000, &broken); });
  EXPECT_TRUE(control.Send(kSetChunk, 9, big.data(), static_cast<std::uint32_t>(big.size()), 5000));
  reader.join();
  EXPECT_FALSE(broken);
  EXPECT_EQ(got.type, static_cast<std::uint32_t>(kSetChunk));
  EXPECT_EQ(got.id, 9u);
  EXPECT_TRUE(got.payload == big);
}

TEST(RowChannel, ReceiverRefusesWhatCannotBeAMessage) {
  CRowChannel control;
  ASSERT_TRUE(control.Create());
  CRowChannel row;
  ASSERT_TRUE(row.Attach(control.Name().c_str()));
  Ring& ring = control.Shared()->toRow;
  Message got;
  bool broken = false;

  // A size beyond the largest message.
  const MessageHead huge{kLoad, 1, kMaxMessage + 1};
  std::memcpy(ring.data, &huge, sizeof(huge));
  ring.written.store(sizeof(huge));
  EXPECT_FALSE(row.Receive(&got, 100, &broken));
  EXPECT_TRUE(broken);

  // A writer's counter further ahead than the ring holds.
  ring.read.store(0);
  ring.written.store(kRingSize + 100);
  EXPECT_FALSE(row.Receive(&got, 100, &broken));
  EXPECT_TRUE(broken);
}

TEST(RowChannel, SegmentOfAnotherVersionIsNotAttached) {
  CRowChannel control;
  ASSERT_TRUE(control.Create());
  control.Shared()->header.version = kVersion + 1;
  CRowChannel row;
  EXPECT_FALSE(row.Attach(control.Name().c_str()));
  control.Shared()->header.version = kVersion;
  control.Shared()->header.segmentSize = 4096;
  EXPECT_FALSE(row.Attach(control.Name().c_str()));
  EXPECT_FALSE(row.Attach("/lumo-row-no-such-segment"));
}

// The server on a thread of its own, and the Control's side of the segment.
class ServedRow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(control.Create());
    ASSERT_TRUE(row.Attach(control.Name().c_str()));
    server = std::make_unique<CRowServer>(row);
    serving = std::thread([this] { code = server->Run(); });
  }
  void TearDown() override {
    Request(kQuit, CMessageWriter());
    if (serving.joinable()) serving.join();
    EXPECT_EQ(code, 0) << "the server ended on quit";
  }
  Message Request(std::uint32_t type, const CMessageWriter& w) {
    Message reply;
    bool broken = false;
    EXPECT_TRUE(control.Send(type, ++id, w.Data().data(), w.Size(), 2000));
    while (control.Receive(&reply, 5000, &broken) && reply.id != id) {
    }
    EXPECT_EQ(reply.id, id);
    return reply;
  }
  // Asks for one block with the given (possibly nonsense) fields; the status of the answer.
  std::uint32_t Block(std::int32_t frames, std::int32_t inputs, std::int32_t outputs,
                      std::uint32_t events) {
    rowchannel::Block& b = control.Shared()->block;
    b.frames = frames;
    b.inputCount = inputs;
    b.outputCount = outputs;
    b.inputPresent = 3;
    b.outputPresent = 3;
    b.eventCount = events;
    b.eventsGiven = events ? 1 : 0;
    for (std::int32_t& alias : b.outputAlias) alias = -1;
    b.status = 0;
    const std::uint32_t request = ++seq;
    b.request.store(request);
    control.SignalRequest();
    EXPECT_TRUE(control.WaitAnswerWithDeadline(request, 2000000));
    return b.status;
  }
  CRowChannel control;
  CRowChannel row;
  std::unique_ptr<CRowServer> server;
  std::thread serving;
  int code = -1;
  std::uint32_t id = 0;
  std::uint32_t seq = 0;
};

TEST_F(ServedRow, BlocksWithNonsenseFieldsAreRefusedAndOthersProcessed) {
  CMessageWriter load;
  load.Text(hostingtest::libraryPath("fx_gain"));
  load.U32(0);
  load.F32(48000.0f);
  load.I32(64);
  load.Text("fx_gain");
  Message reply = Request(kLoad, load);
  CMessageReader in(reply.payload);
  EXPECT_EQ(in.I32(), kHostedOk);

  struct Case {
    std::int32_t frames, inputs, outputs;
    std::uint32_t events;
    std::uint32_t status;
  };
  const Case cases[] = {
      {64, 2, 2, 0, kBlockProcessed},
      {kMaxFrames + 1, 2, 2, 0, kBlockRefused},
      {0, 2, 2, 0, kBlockRefused},
      {-5, 2, 2, 0, kBlockRefused},
      {64, kMaxChannels + 1, 2, 0, kBlockRefused},
      {64, 2, -1, 0, kBlockRefused},
      {64, 2, 2, kMaxEvents + 1, kBlockRefused},
      {kMaxFrames, 2, 2, kMaxEvents, kBlockProcessed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Block(c.frames, c.inputs, c.outputs, c.events), c.status)
        << c.frames << " frames, " << c.inputs << " in, " << c.outputs << " out";
  }
}

TEST_F(ServedRow, DamagedOrUnknownRequestsGetAnAnswer) {
  CMessageWriter shortLoad;
  shortLoad.U32(1000);  // a text length with no text after it
  Message reply = Request(kLoad, shortLoad);
  CMessageReader in(reply.payload);
  EXPECT_EQ(in.I32(), kHostedLibraryFailed);
  EXPECT_EQ(Request(777, CMessageWriter()).payload.size(), 0u);
  // Requests on an empty row answer as an empty CHostedPlugin does.
  CMessageWriter index;
  index.U32(5);
  Message value = Request(kGetParameter, index);
  CMessageReader v(value.payload);
  EXPECT_EQ(v.F32(), 0.0f);
  EXPECT_TRUE(v.Ok());
}

}  // namespace
