// The Client's status: its text as a pure function of the status record, and the query that
// fills the record from the hub's cells, the Client's numbering block and the owning Control's
// link table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "client/client_status.h"
#include "tests/unit/client/client_test_support.h"

namespace {

using client::ClientStatus;
using client::LinkState;

// ---- the text

ClientStatus linked(int control, int row, const char* name = nullptr) {
  ClientStatus s;
  s.state = LinkState::kLinked;
  s.controlNumber = control;
  s.row = row;
  if (name) {
    s.nameKnown = true;
    std::snprintf(s.name, sizeof(s.name), "%s", name);
  }
  return s;
}
ClientStatus linkedAs(LinkState state, int control, int row) {
  ClientStatus s = linked(control, row, "Gain");
  s.state = state;
  return s;
}
ClientStatus waiting(int number) {
  ClientStatus s;
  s.state = LinkState::kWaiting;
  s.number = number;
  return s;
}

TEST(ClientStatusText, SaysWhatTheClientIsConnectedToWithNumbersFromOne) {
  ClientStatus alone;
  alone.number = 9;
  const struct {
    ClientStatus status;
    const char* text;
  } cases[] = {
      {linked(1, 2, "ZamComp"), "Linked to LumoControl 2, row 3: ZamComp"},
      {linked(0, 0, "A"), "Linked to LumoControl 1, row 1: A"},
      {linked(15, 7, "Gain"), "Linked to LumoControl 16, row 8: Gain"},
      {linked(3, 4, ""), "Linked to LumoControl 4, row 5: no plug-in loaded"},
      {linked(3, 4), "Linked to LumoControl 4, row 5"},
      {linked(3, -1, "Gain"), "Linked to LumoControl 4"},
      {linked(0, 1, "1234567890123456789012345678901234567890"),
       "Linked to LumoControl 1, row 2: 1234567890123456789012345678901234567890"},
      {linked(0, 1, "12345678901234567890123456789012345678901"),
       "Linked to LumoControl 1, row 2: 1234567890123456789012345678901234567..."},
      {linkedAs(LinkState::kSwitchedOff, 1, 2),
       "LumoControl 2 is switched off: this track plays dry"},
      {linkedAs(LinkState::kBypassed, 1, 2),
       "LumoControl 2, row 3 is bypassed: this track plays dry"},
      {linkedAs(LinkState::kBypassed, 1, -1), "LumoControl 2 is bypassed: this track plays dry"},
      {linkedAs(LinkState::kOnControlTrack, 0, 7),
       "LumoControl 1, row 8 is on the Control's track: this track plays dry"},
      {waiting(4), "Not linked: choose 5 in a LumoControl row's Client menu"},
      {waiting(0), "Not linked: choose 1 in a LumoControl row's Client menu"},
      {waiting(127), "Not linked: choose 128 in a LumoControl row's Client menu"},
      {alone, "No LumoControl in this process"},
  };
  for (const auto& c : cases) EXPECT_EQ(client::statusText(c.status), c.text);
}

TEST(ClientStatusText, AnUnterminatedNameIsCutAtItsField) {
  ClientStatus s = linked(0, 0, "");
  std::memset(s.name, 'x', sizeof(s.name));
  const std::string text = client::statusText(s);
  EXPECT_EQ(text.size(),
            std::string("Linked to LumoControl 1, row 1: ").size() + ClientStatus::kShownNameChars);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
}

// ---- the query

class ClientStatusQuery : public clienttest::HubTest {};

TEST_F(ClientStatusQuery, FollowsControlsAndTheirRows) {
  auto other = clienttest::makeClient();
  auto c = clienttest::makeClient();
  ASSERT_EQ(c->getNumber(), 1);
  EXPECT_EQ(client::queryStatus(*c).state, LinkState::kAlone);

  auto first = std::make_unique<CTestControl>();
  auto second = std::make_unique<CTestControl>();
  EXPECT_EQ(client::queryStatus(*c), waiting(1));

  second->rowNames[6] = "ZamComp";
  second->setParameter(CTestControl::kClientBase + 6, 2.0f, 0, false);
  first->setParameter(CTestControl::kClientBase + 0, 1.0f, 0, false);
  EXPECT_EQ(client::queryStatus(*c), [] {
    ClientStatus s = linked(1, 6, "ZamComp");
    s.number = 1;
    return s;
  }());
  EXPECT_EQ(client::statusText(client::queryStatus(*c)), "Linked to LumoControl 2, row 7: ZamComp");
  EXPECT_EQ(client::statusText(client::queryStatus(*other)),
            "Linked to LumoControl 1, row 1: no plug-in loaded");

  // The row moves to another Client: this one waits again, and the other Control stays.
  second->setParameter(CTestControl::kClientBase + 6, 0.0f, 0, false);
  EXPECT_EQ(client::queryStatus(*c), waiting(1));
  first.reset();
  EXPECT_EQ(client::queryStatus(*other), waiting(0));
  second.reset();
  EXPECT_EQ(client::queryStatus(*c).state, LinkState::kAlone);
}

// The status line said "Linked to LumoControl 1, row 1: ..." while the track played dry: it
// follows what the row does with the track, query by query (the editor asks on every tick).
TEST_F(ClientStatusQuery, SaysWhenTheLinkedRowLetsTheTrackPlayDry) {
  auto c = clienttest::makeClient();
  auto control = std::make_unique<CTestControl>();
  control->rowNames[2] = "Gain";
  control->setParameter(CTestControl::kClientBase + 2, 1.0f, 0, false);
  const struct {
    int rowState;
    const char* text;
  } cases[] = {
      {kClientRowPlays, "Linked to LumoControl 1, row 3: Gain"},
      {kClientRowSwitchedOff, "LumoControl 1 is switched off: this track plays dry"},
      {kClientRowBypassed, "LumoControl 1, row 3 is bypassed: this track plays dry"},
      {kClientRowOnControl, "LumoControl 1, row 3 is on the Control's track: this track plays dry"},
      {kClientRowEmpty, "Linked to LumoControl 1, row 3: Gain"},
      {kClientRowPlays, "Linked to LumoControl 1, row 3: Gain"},
  };
  for (const auto& k : cases) {
    control->rowState[2] = k.rowState;
    EXPECT_EQ(client::statusText(client::queryStatus(*c)), k.text) << k.rowState;
  }
  // Gone: the host removed the Control.
  control->rowState[2] = kClientRowBypassed;
  control.reset();
  EXPECT_EQ(client::statusText(client::queryStatus(*c)), "No LumoControl in this process");
}

// A Control of version 3 has no row state: its Clients show as linked.
TEST_F(ClientStatusQuery, ControlWithoutTheRowStateShowsAsLinked) {
  auto c = clienttest::makeClient();
  auto control = std::make_unique<CTestControl>();
  control->setParameter(CTestControl::kClientBase + 0, 1.0f, 0, false);
  control->rowState[0] = kClientRowBypassed;
  const int slot = control->registry().slot();
  LumoInstanceTable older = control->registry().table();
  older.version = 3;
  older.size = kInstanceTableVersion3Size;
  older.clientRowState = nullptr;
  hub.setControlObject(slot, &older);
  EXPECT_EQ(client::queryStatus(*c).state, LinkState::kLinked);
  hub.setControlObject(slot, &control->registry().table());
  EXPECT_EQ(client::queryStatus(*c).state, LinkState::kBypassed);
}

// A Control whose table does not offer row names, or answers with a name that fills its field
// without a terminator.
TEST_F(ClientStatusQuery, RowNamesAreTakenOnlyAsTheControlOffersThem) {
  auto c = clienttest::makeClient();
  auto quiet = std::make_unique<CTestControl>(false);
  quiet->setParameter(CTestControl::kClientBase + 3, 1.0f, 0, false);
  EXPECT_EQ(client::statusText(client::queryStatus(*c)), "Linked to LumoControl 1, row 4");
  quiet->setParameter(CTestControl::kClientBase + 3, 0.0f, 0, false);
  quiet.reset();

  auto wordy = std::make_unique<CTestControl>();
  wordy->rowNames[0] = std::string(200, 'n');
  wordy->setParameter(CTestControl::kClientBase + 0, 1.0f, 0, false);
  const ClientStatus s = client::queryStatus(*c);
  EXPECT_EQ(strnlen(s.name, sizeof(s.name)), sizeof(s.name) - 1);
  EXPECT_EQ(client::statusText(s),
            "Linked to LumoControl 1, row 1: " + std::string(37, 'n') + "...");
}

// The hub's flags can run ahead of the tables: a Control that is linking sets the flag and the
// owner before its row, and a Control that left the numbering is no Control to the Client.
TEST_F(ClientStatusQuery, FlagsAheadOfTheTablesAreShownAsTheClientProcesses) {
  auto c = clienttest::makeClient();
  auto control = std::make_unique<CTestControl>();
  const int n = c->getNumber();

  hub.setClientOwner(n, control->number());
  hub.setClientLinked(n, true);
  ClientStatus s = client::queryStatus(*c);
  EXPECT_EQ(s.state, LinkState::kLinked);
  EXPECT_EQ(s.row, -1);
  EXPECT_EQ(client::statusText(s), "Linked to LumoControl 1");

  hub.setClientOwner(n, 9);  // no Control has number 9
  EXPECT_EQ(client::queryStatus(*c), waiting(n));
  hub.setClientLinked(n, false);
  hub.setClientOwner(n, -1);
}

}  // namespace
