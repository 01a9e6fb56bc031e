// The Client's place among the instances of a process: slot and number at registration, the
// lists every other instance keeps, unregistration, the number identifier and renumbering.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/unit/client/client_test_support.h"

namespace {

using clienttest::CObservedClient;
using clienttest::makeClient;

class ClientRegistration : public clienttest::HubTest {};

TEST_F(ClientRegistration, FirstClientInAProcessTakesSlotZeroAndNumberZero) {
  auto client = makeClient();
  EXPECT_FALSE(client->isBlocked());
  EXPECT_EQ(client->getSlot(), 0);
  EXPECT_EQ(client->getNumber(), 0);
  EXPECT_EQ(hub.clientCount(), 1);
  EXPECT_EQ(hub.controlCount(), 0);
  EXPECT_TRUE(hub.clientSlotTaken(0));
  EXPECT_EQ(hub.clientObject(0), &client->registry().table());
  EXPECT_EQ(client->registry().numbering().clientNumber(0), 0);
  EXPECT_EQ(client->getParameter(CPluginClient::kNumberId, false), 0.0f);
}

// Opening and closing in turn: each new Client takes the first free slot and the smallest
// number that no Client holds, which need not be its slot.
TEST_F(ClientRegistration, NewClientTakesTheFirstFreeSlotAndTheSmallestFreeNumber) {
  std::map<std::string, std::unique_ptr<CObservedClient>> open;
  struct Step {
    const char* name;
    bool opens;
    int slot;    // expected, when opening
    int number;  // expected, when opening
  };
  const Step steps[] = {
      {"a", true, 0, 0}, {"b", true, 1, 1},  {"c", true, 2, 2},  {"a", false, 0, 0},
      {"d", true, 0, 0}, {"c", false, 0, 0}, {"b", false, 0, 0}, {"e", true, 1, 1},
      {"f", true, 2, 2}, {"d", false, 0, 0}, {"g", true, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.opens ? "open " : "close ") + s.name);
    if (!s.opens) {
      open.erase(s.name);
      continue;
    }
    auto client = makeClient();
    EXPECT_EQ(client->getSlot(), s.slot);
    EXPECT_EQ(client->getNumber(), s.number);
    open[s.name] = std::move(client);
  }
  EXPECT_EQ(hub.clientCount(), 3);
}

TEST_F(ClientRegistration, FreedSlotGetsTheSmallestFreeNumberNotItsOwnIndex) {
  auto a = makeClient();
  auto b = makeClient();
  ASSERT_EQ(clienttest::restore(*a, clienttest::clientChunk(5)), 1);  // a: slot 0, number 5
  b.reset();                                                          // frees slot 1, number 1
  auto c = makeClient();
  EXPECT_EQ(c->getSlot(), 1);
  EXPECT_EQ(c->getNumber(), 0);
  EXPECT_EQ(a->getNumber(), 5);
}

TEST_F(ClientRegistration, ClosingAClientFreesItsEntryInEveryOtherInstancesLists) {
  auto control = std::make_unique<CTestControl>();
  auto a = makeClient();
  auto b = makeClient();
  for (const CInstanceRegistry* r : clienttest::Registries{&control->registry(), &b->registry()}) {
    EXPECT_EQ(r->numbering().clientNumber(0), 0);
    EXPECT_EQ(r->numbering().clientNumber(1), 1);
  }
  a.reset();
  EXPECT_FALSE(hub.clientSlotTaken(0));
  EXPECT_EQ(hub.clientObject(0), nullptr);
  EXPECT_EQ(hub.clientCount(), 1);
  for (const CInstanceRegistry* r : clienttest::Registries{&control->registry(), &b->registry()}) {
    EXPECT_EQ(r->numbering().clientNumber(0), -1);
    EXPECT_EQ(r->numbering().clientNumber(1), 1);
    EXPECT_EQ(r->numbering().controlNumber(0), 0);
  }
}

TEST_F(ClientRegistration, ClientOpenedAfterAControlTakesTheNumberingFromIt) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  EXPECT_EQ(client->getSlot(), 0);
  EXPECT_EQ(client->getNumber(), 0);
  EXPECT_EQ(client->registry().numbering().controlNumber(0), control->number());
  EXPECT_EQ(control->registry().numbering().clientNumber(0), 0);
}

TEST_F(ClientRegistration, HundredTwentyNinthClientIsBlockedAndGivesAndTakesNoChunk) {
  std::vector<std::unique_ptr<CObservedClient>> clients;
  for (int i = 0; i < 128; ++i) {
    clients.push_back(makeClient());
    ASSERT_FALSE(clients.back()->isBlocked()) << i;
    ASSERT_EQ(clients.back()->getNumber(), i);
  }
  auto extra = makeClient();
  EXPECT_TRUE(extra->isBlocked());
  EXPECT_EQ(extra->getSlot(), -1);
  EXPECT_EQ(extra->getNumber(), 0);
  EXPECT_EQ(hub.clientCount(), 128);
  void* data = &data;
  EXPECT_EQ(extra->getChunk(&data, false), 0);
  EXPECT_EQ(clienttest::restore(*extra, clienttest::clientChunk(3)), 0);
  EXPECT_EQ(extra->getNumber(), 0);
  EXPECT_EQ(clients[3]->getNumber(), 3);  // no swap happened

  // A blocked Client leaves nothing to unregister: the registered ones keep their entries.
  extra.reset();
  EXPECT_EQ(hub.clientCount(), 128);
  EXPECT_EQ(hub.clientObject(0), &clients[0]->registry().table());
  EXPECT_EQ(clients[1]->registry().numbering().clientNumber(0), 0);
  clients.clear();
}

TEST_F(ClientRegistration, NumberIdentifierIgnoresTheValueAndShowsTheNumber) {
  auto a = makeClient();
  auto b = makeClient();
  b->clearShown();
  b->setParameter(CPluginClient::kNumberId, 77.0f, 0, true);
  ASSERT_EQ(b->shown().size(), 1u);
  EXPECT_EQ(b->shown()[0], std::make_pair(CPluginClient::kNumberId, 1.0f));
  EXPECT_EQ(b->getParameter(CPluginClient::kNumberId, false), 1.0f);
  EXPECT_EQ(b->getParameter(CPluginClient::kNumberId, true), 1.0f);
  EXPECT_EQ(b->getNumber(), 1);
}

// A renumber message reaches every Client; each one whose list changes announces its own
// (possibly new) number; a renumber that names a number nobody holds changes nothing.
TEST_F(ClientRegistration, RenumberMessageMovesTheNumberAndAnnouncesIt) {
  auto a = makeClient();
  auto b = makeClient();
  struct Case {
    int mode, oldNumber, newNumber;
    int a, b;        // numbers afterwards
    bool announced;  // a showed its number afterwards
  };
  const Case cases[] = {
      {0, 0, 7, 7, 1, true},   // a takes a free number
      {1, 7, 1, 1, 7, true},   // swap with b
      {0, 9, 3, 1, 7, false},  // nobody holds 9: nothing changes
      {1, 1, 9, 1, 7, false},  // swap with a number nobody holds: nothing
      {1, 1, 7, 7, 1, true},   // swap back
      {0, 1, 0, 7, 0, true},   // b moves; a's list follows and a announces its own 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.oldNumber) + " -> " +
                 std::to_string(c.newNumber));
    a->clearShown();
    a->registry().sendRenumber(c.mode, c.oldNumber, c.newNumber);
    EXPECT_EQ(a->getNumber(), c.a);
    EXPECT_EQ(b->getNumber(), c.b);
    EXPECT_EQ(a->registry().numbering().clientNumber(0), c.a);
    EXPECT_EQ(a->registry().numbering().clientNumber(1), c.b);
    EXPECT_EQ(b->registry().numbering().clientNumber(0), c.a);
    const auto shown = a->shown();
    if (c.announced) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), std::make_pair(CPluginClient::kNumberId, static_cast<float>(c.a)));
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

}  // namespace
