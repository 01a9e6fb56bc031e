// The link hand-shake over the hub's per-Client lock and flags: a Control pointing a row at a
// Client, and the Client's link check on its audio thread. Every case runs with both sides on
// the hub's shared cells, with a hub that does not hand them out, and with one side on the
// shared cells and the other on the commands.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "test_instance.h"

namespace {

struct HubAccess {
  const char* name;
  const char* hubFile;
  bool controlsOnCommands;
  bool clientsOnCommands;
};

const HubAccess kAccess[] = {
    {"SharedCells", "LumoSys", false, false},
    {"HubWithoutSharedCells", "HubWithoutSharedCells", false, false},
    {"ControlsOnCommands", "LumoSys", true, false},
    {"ClientsOnCommands", "LumoSys", false, true},
};

class LinkHandshake : public ::testing::TestWithParam<HubAccess> {
 protected:
  void SetUp() override {
    const HubAccess& access = GetParam();
    const std::string path = binFile(access.hubFile);
    ASSERT_TRUE(hub.loadFrom(path, "c", "t"));
    controlA = make(InstanceKind::kControl);
    controlB = make(InstanceKind::kControl);
    clients[0] = make(InstanceKind::kClient);
    clients[1] = make(InstanceKind::kClient);
    const bool shared = std::string(access.hubFile) == "LumoSys";
    ASSERT_EQ(hub.shared() != nullptr, shared);
    ASSERT_EQ(controlA->registry().hub().shared() != nullptr, shared && !access.controlsOnCommands);
    ASSERT_EQ(clients[0]->registry().hub().shared() != nullptr,
              shared && !access.clientsOnCommands);
  }

  std::unique_ptr<CTestInstance> make(InstanceKind kind) {
    auto instance = std::make_unique<CTestInstance>(kind, binFile(GetParam().hubFile));
    const bool onCommands = kind == InstanceKind::kControl ? GetParam().controlsOnCommands
                                                           : GetParam().clientsOnCommands;
    if (onCommands) instance->registry().hub().useCommandsOnly();
    return instance;
  }

  void TearDown() override {
    for (int n = 0; n < 2; ++n) {
      hub.setClientLinked(n, false);
      hub.setClientBusy(n, false);
      hub.setClientOwner(n, -1);
    }
  }

  CHubBinding hub;
  std::unique_ptr<CTestInstance> controlA, controlB;
  std::unique_ptr<CTestInstance> clients[2];
};

}  // namespace

TEST_P(LinkHandshake, HubFlagsFollowTheRowsLink) {
  CInstanceRegistry& b = controlB->registry();
  ASSERT_EQ(b.number(), 1);
  struct Step {
    int lastLink, newLink;
    bool linked0, linked1;
    int owner0, owner1;
  };
  const Step steps[] = {
      {0, 1, true, false, 1, -1},     // link Client 0
      {1, 1, true, false, 1, -1},     // unchanged: nothing to do
      {1, 2, false, true, 1, 1},      // move to Client 1; Client 0 keeps its last owner
      {2, 0, false, false, 1, -1},    // unlink
      {0, 129, false, false, 1, -1},  // no such Client: nothing
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.lastLink) + " -> " + std::to_string(s.newLink));
    EXPECT_TRUE(b.tellClientLink(s.lastLink, s.newLink));
    EXPECT_EQ(hub.clientLinked(0), s.linked0);
    EXPECT_EQ(hub.clientLinked(1), s.linked1);
    EXPECT_EQ(hub.clientOwner(0), s.owner0);
    EXPECT_EQ(hub.clientOwner(1), s.owner1);
  }
}

TEST_P(LinkHandshake, OnlyARegisteredControlTellsTheHubALink) {
  InstanceList more;
  while (hub.controlCount() < 16) more.push_back(make(InstanceKind::kControl));
  CTestInstance disabled(InstanceKind::kControl, binFile(GetParam().hubFile));
  ASSERT_TRUE(disabled.registry().isBlocked());
  EXPECT_FALSE(disabled.registry().tellClientLink(0, 1));
  EXPECT_FALSE(clients[0]->registry().tellClientLink(0, 1));
  EXPECT_FALSE(hub.clientLinked(0));
  EXPECT_EQ(hub.clientOwner(0), -1);
  ASSERT_TRUE(controlA->registry().tellClientLink(0, 1));
  EXPECT_FALSE(disabled.registry().tellClientLink(1, 0));
  EXPECT_TRUE(hub.clientLinked(0));
  EXPECT_EQ(hub.clientOwner(0), controlA->registry().number());
}

TEST_P(LinkHandshake, LinkCheckFindsTheOwnerThroughTheNumberingAndHoldsBusy) {
  CInstanceRegistry& client = clients[1]->registry();
  EXPECT_EQ(client.beginLinkedCall().control, nullptr);  // not linked

  ASSERT_TRUE(controlB->registry().tellClientLink(0, 2));
  CInstanceRegistry::LinkedCall call = client.beginLinkedCall();
  ASSERT_NE(call.control, nullptr);
  EXPECT_EQ(call.control, &controlB->registry().table());
  EXPECT_EQ(call.control->instance, static_cast<CPluginBase*>(controlB.get()));
  EXPECT_EQ(call.number, 1);
  EXPECT_TRUE(hub.clientBusy(1));
  EXPECT_EQ(client.beginLinkedCall().control, nullptr);  // already busy: not again
  client.endLinkedCall(call);
  EXPECT_FALSE(hub.clientBusy(1));

  // An owner that no registered Control carries: processed as not linked, busy not kept.
  hub.setClientOwner(1, 9);
  EXPECT_EQ(client.beginLinkedCall().control, nullptr);
  EXPECT_FALSE(hub.clientBusy(1));
}

TEST_P(LinkHandshake, ClientThatStaysBusyIsGivenUpAndNotLinked) {
  hub.setClientBusy(0, true);
  EXPECT_FALSE(controlA->registry().tellClientLink(0, 1, 30));
  EXPECT_FALSE(hub.clientLinked(0));
  EXPECT_EQ(hub.clientOwner(0), -1);
}

TEST_P(LinkHandshake, ClientIsNeverInsideAControlAfterItsLinkWasTakenAway) {
  // The Client's audio thread runs link checks without pause while the user-interface thread
  // moves its link between the two Controls. A Control that has unlinked the Client must not
  // have it inside, then or later.
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::atomic<int> violations{0};
  CInstanceRegistry& client = clients[0]->registry();
  std::thread audio([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      CInstanceRegistry::LinkedCall call = client.beginLinkedCall();
      if (!call.control) continue;
      auto* control =
          static_cast<CTestInstance*>(static_cast<CPluginBase*>(call.control->instance));
      control->inside.fetch_add(1);
      if (!control->accepting.load()) violations.fetch_add(1);
      for (int spin = 0; spin < 50; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
      control->inside.fetch_sub(1);
      client.endLinkedCall(call);
      calls.fetch_add(1);
    }
  });
  for (int round = 0; round < 200; ++round) {
    CTestInstance& control = round % 2 ? *controlA : *controlB;
    control.accepting.store(true);
    if (!control.registry().tellClientLink(0, 1)) {
      ADD_FAILURE() << "link not taken in round " << round;
      break;
    }
    const int seen = calls.load();
    while (calls.load() < seen + 2) std::this_thread::yield();
    EXPECT_TRUE(control.registry().tellClientLink(1, 0));
    EXPECT_EQ(control.inside.load(), 0);
    control.accepting.store(false);
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_GE(calls.load(), 400);
}

INSTANTIATE_TEST_SUITE_P(HubAccess, LinkHandshake, ::testing::ValuesIn(kAccess),
                         [](const ::testing::TestParamInfo<HubAccess>& param) {
                           return std::string(param.param.name);
                         });
