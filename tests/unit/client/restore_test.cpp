// The Client's chunk: what it saves, what it refuses, and the restore that takes the saved
// number back, swapping with the Client that holds it and relinking the Control rows that
// pointed to either number.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "tests/unit/client/client_test_support.h"

namespace {

using clienttest::Bytes;
using clienttest::clientChunk;
using clienttest::makeClient;
using clienttest::restore;
using clienttest::savedChunk;
using clienttest::wordOf;

// It has to be non-zero, since a fresh Client saves 0 in the words after the number, and its four
// bytes all differ, so a wrong byte order shows as well.
constexpr std::int32_t kMarker = 0x4d61726b;  // a reserved word the restore must keep

// Byte offset 20 is word 5 (20 / 4), the first word after the number. The chunk is taken by value,
// so the caller's copy stays unmarked, and it must be at least 24 bytes long.
Bytes withMarker(Bytes chunk) {
  framework::CLayoutWriter(chunk.data(), chunk.size()).i32(20, kMarker);
  return chunk;
}

class ClientChunk : public clienttest::HubTest {};

// Client b is the second one made, so it holds number 1 and word 4 must be 1. A number of 0 could
// not be told from an unwritten word.
TEST_F(ClientChunk, SavesAFramedChunkWithTheCurrentNumberInWordFour) {
  auto a = makeClient();
  auto b = makeClient();
  Bytes saved = savedChunk(*b);
  ASSERT_EQ(saved.size(), 4116u);
  EXPECT_EQ(wordOf(saved.data(), 0), 1);
  EXPECT_EQ(wordOf(saved.data(), 1), 4116);
  EXPECT_EQ(wordOf(saved.data(), 2), vst::fourCC('L', 'u', 'm', 'o'));
  EXPECT_EQ(wordOf(saved.data(), 3), 0x10102);
  EXPECT_EQ(wordOf(saved.data(), 4), 1);
  // 4116 bytes are 1029 words, so this runs over everything behind the five header words. ASSERT
  // stops at the first non-zero word instead of reporting up to 1024 of them.
  for (std::size_t w = 5; w < 1029; ++w) ASSERT_EQ(wordOf(saved.data(), w), 0) << w;

  // The number is written when the chunk is asked for, not when the Client was made.
  a->registry().sendRenumber(1, 0, 1);
  // Mode 1 swapped the holders of 0 and 1, so b now saves 0 and a saves 1, although neither was
  // restored in between.
  EXPECT_EQ(wordOf(savedChunk(*b).data(), 4), 0);
  EXPECT_EQ(wordOf(savedChunk(*a).data(), 4), 1);
}

// The other Client holds number 0, and many of the refused chunks name 0. If one of them were
// accepted by mistake, the two Clients would swap and both number checks would fail.
TEST_F(ClientChunk, RefusedChunkChangesNeitherTheNumberNorTheStoredChunk) {
  auto other = makeClient();
  auto client = makeClient();
  ASSERT_EQ(client->getNumber(), 1);
  // Restoring the number the Client already has puts the marker into its stored chunk without
  // moving anything. The refused chunks carry no marker, so a refusal that still overwrote the
  // stored bytes would show in the comparison with the chunk saved here.
  ASSERT_EQ(restore(*client, withMarker(clientChunk(1))), 1);
  const Bytes before = savedChunk(*client);

  struct Case {
    const char* what;
    Bytes chunk;
  };
  // Number, version and magic are all valid here, so the size alone can be the reason for the
  // refusal.
  auto resized = [](std::size_t size) {
    return clientChunk(0, 0x10102, CPluginClient::kChunkMagic, size);
  };
  // The sizes lie one byte to either side of 4116, at its double, and at 16 bytes, which ends just
  // before word 4. Numbers run from 0 to 127, so 128 and -1 are the nearest values outside. The
  // reversed entries check that version and number are still tested once the byte order has been
  // turned round.
  const Case cases[] = {
      {"4115 bytes", resized(4115)},
      {"4117 bytes", resized(4117)},
      {"8232 bytes", resized(8232)},
      {"16 bytes", resized(16)},
      {"another magic", clientChunk(0, 0x10102, vst::fourCC('L', 'm', 'C', 't'))},
      {"version 0x10103", clientChunk(0, 0x10103)},
      {"version 0x10001", clientChunk(0, 0x10001)},
      {"version 0", clientChunk(0, 0)},
      {"version 0x20102", clientChunk(0, 0x20102)},
      {"reversed version 0x10103", clienttest::reversedWords(clientChunk(0, 0x10103))},
      {"number 128", clientChunk(128)},
      {"number -1", clientChunk(-1)},
      {"number 1000", clientChunk(1000)},
      {"number INT_MIN", clientChunk(INT_MIN)},
      {"number INT_MAX", clientChunk(INT_MAX)},
      {"reversed number 128", clienttest::reversedWords(clientChunk(128))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(restore(*client, c.chunk), 0);
    EXPECT_EQ(client->getNumber(), 1);
    EXPECT_EQ(other->getNumber(), 0);
    EXPECT_EQ(savedChunk(*client), before);
  }
  const Bytes valid = clientChunk(0);
  // Each of these calls has one bad argument: a null pointer with the right size, then valid data
  // with a size of zero and a negative one.
  EXPECT_EQ(client->setChunk(nullptr, 4116, false), 0);
  EXPECT_EQ(client->setChunk(valid.data(), 0, false), 0);
  EXPECT_EQ(client->setChunk(valid.data(), -4116, false), 0);
  EXPECT_EQ(client->getNumber(), 1);
  EXPECT_EQ(savedChunk(*client), before);
}

// Each pass makes its own Client and closes it at the end of the pass, so number 3 is free every
// time and the Client always starts from 0.
TEST_F(ClientChunk, AcceptedVersionsInEitherByteOrderRestoreTheNumberWithANormalisedHeader) {
  for (std::int32_t version : {0x10000, 0x10100, 0x10101, 0x10102}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (reversed ? " reversed" : ""));
      auto client = makeClient();
      Bytes chunk = withMarker(clientChunk(3, version));
      // The marker is set before the words are reversed, so it is reversed with them. Finding it
      // in native order in the saved chunk shows that the words behind the header were converted
      // too.
      if (reversed) chunk = clienttest::reversedWords(chunk);
      ASSERT_EQ(restore(*client, chunk), 1);
      EXPECT_EQ(client->getNumber(), 3);
      const Bytes saved = savedChunk(*client);
      EXPECT_EQ(wordOf(saved.data(), 0), 1);
      EXPECT_EQ(wordOf(saved.data(), 1), 4116);
      EXPECT_EQ(wordOf(saved.data(), 2), CPluginClient::kChunkMagic);
      // The version is the current one whichever was read: a chunk that came in as 0x10000 is
      // saved as 0x10102.
      EXPECT_EQ(wordOf(saved.data(), 3), 0x10102);
      EXPECT_EQ(wordOf(saved.data(), 4), 3);
      EXPECT_EQ(wordOf(saved.data(), 5), kMarker);
    }
  }
}

class ClientRestore : public clienttest::HubTest {};

// The inner scope stands for an earlier session: five Clients take 0 to 4, the last one is saved,
// and all are closed at the brace. Only the bytes survive, so number 4 is free again when the
// fresh Client restores it.
TEST_F(ClientRestore, FreshClientRestoringAFreeNumberTakesItAndEveryListFollows) {
  Bytes saved;
  {
    std::vector<std::unique_ptr<clienttest::CObservedClient>> session;
    for (int i = 0; i < 5; ++i) session.push_back(makeClient());
    saved = savedChunk(*session[4]);
  }
  ASSERT_EQ(wordOf(saved.data(), 4), 4);

  auto control = std::make_unique<CTestControl>();
  auto fresh = makeClient();
  auto other = makeClient();
  ASSERT_EQ(fresh->getNumber(), 0);
  fresh->clearShown();
  EXPECT_EQ(restore(*fresh, saved), 1);
  EXPECT_EQ(fresh->getNumber(), 4);
  EXPECT_EQ(other->getNumber(), 1);
  ASSERT_FALSE(fresh->shown().empty());
  EXPECT_EQ(fresh->shown().back(), std::make_pair(CPluginClient::kNumberId, 4.0f));
  // The lists are indexed by slot, not by number. The fresh Client stays in slot 0 while its
  // number goes from 0 to 4, and slot 1 keeps number 1.
  for (const CInstanceRegistry* r :
       clienttest::Registries{&fresh->registry(), &other->registry(), &control->registry()}) {
    EXPECT_EQ(r->numbering().clientNumber(0), 4);
    EXPECT_EQ(r->numbering().clientNumber(1), 1);
  }
  EXPECT_TRUE(control->calls.empty());  // no row linked either number
  // The next Client numbers around it.
  auto next = makeClient();
  // Numbers 4 and 1 are held, so the smallest free one is 0, which the restored Client gave up.
  EXPECT_EQ(next->getNumber(), 0);
}

TEST_F(ClientRestore, RestoringTheOwnNumberTouchesNoControl) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  // A row's value is the linked number plus one, with 0 for no link, so 1.0 links number 0. The
  // log is cleared afterwards so that it holds only what the restore sends.
  control->setParameter(CTestControl::kClientBase + 2, 1.0f, 0, false);
  control->calls.clear();
  EXPECT_EQ(restore(*client, clientChunk(0)), 1);
  EXPECT_EQ(client->getNumber(), 0);
  EXPECT_TRUE(control->calls.empty());
  EXPECT_EQ(control->link(2), 1);
}

TEST_F(ClientRestore, ModeZeroUnlinksTheOldNumbersRowAndSetsItBack) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  const int row = CTestControl::kClientBase + 2;
  control->setParameter(row, 1.0f, 0, false);  // row 2 links number 0
  control->calls.clear();
  EXPECT_EQ(restore(*client, clientChunk(6)), 1);
  EXPECT_EQ(client->getNumber(), 6);
  using Call = std::pair<int, float>;
  // The row is first set to 0 and then back to its old value 1, so the Control sees the link
  // dropped and made again around the renumbering.
  EXPECT_EQ(control->calls, (std::vector<Call>{{row, 0.0f}, {row, 1.0f}}));
  // The row keeps its number, which nobody carries now.
  EXPECT_EQ(control->link(2), 1);
  EXPECT_TRUE(hub.clientLinked(0));
  EXPECT_EQ(hub.clientOwner(0), control->number());
  // Links belong to numbers, not to Clients: the Client that moved to 6 leaves its link behind and
  // is not linked under its new number.
  EXPECT_FALSE(hub.clientLinked(6));
}

// Client a (number 0) restores number 2, which Client c holds. Row 4 linked a's number 0 and
// row 1 linked c's number 2, in one Control or in two: both rows keep their numbers, so row 1
// now reaches a and row 4 reaches c.
struct SwapCase {
  const char* name;
  bool twoControls;
};

class ClientRestoreSwap : public clienttest::HubTest,
                          public ::testing::WithParamInterface<SwapCase> {};

// Client b holds number 1 only so that c gets 2, and it must come through the swap unchanged. With
// one Control, both rows live in p and the single call log also shows their order; with two, each
// log shows only its own row.
TEST_P(ClientRestoreSwap, TwoClientsSwapAndTheRowsOfBothNumbersAreRelinked) {
  auto p = std::make_unique<CTestControl>();
  auto q = GetParam().twoControls ? std::make_unique<CTestControl>() : nullptr;
  CTestControl& ofCurrent = q ? *q : *p;
  auto a = makeClient();
  auto b = makeClient();
  auto c = makeClient();
  ASSERT_EQ(c->getNumber(), 2);
  const int rowOfSaved = CTestControl::kClientBase + 1;
  const int rowOfCurrent = CTestControl::kClientBase + 4;
  // The values are number plus one: 3.0 links number 2, held by c, and 1.0 links number 0, held by
  // a.
  p->setParameter(rowOfSaved, 3.0f, 0, false);
  ofCurrent.setParameter(rowOfCurrent, 1.0f, 0, false);
  p->calls.clear();
  if (q) q->calls.clear();

  EXPECT_EQ(restore(*a, clientChunk(2)), 1);
  EXPECT_EQ(a->getNumber(), 2);
  EXPECT_EQ(c->getNumber(), 0);
  EXPECT_EQ(b->getNumber(), 1);
  for (const CInstanceRegistry* r :
       clienttest::Registries{&a->registry(), &b->registry(), &p->registry()}) {
    EXPECT_EQ(r->numbering().clientNumber(0), 2);
    EXPECT_EQ(r->numbering().clientNumber(2), 0);
  }

  using Call = std::pair<int, float>;
  // Each Control hears only about its own row. The order between the two Controls is not checked,
  // since they keep separate logs.
  if (q) {
    EXPECT_EQ(q->calls, (std::vector<Call>{{rowOfCurrent, 0.0f}, {rowOfCurrent, 1.0f}}));
    EXPECT_EQ(p->calls, (std::vector<Call>{{rowOfSaved, 0.0f}, {rowOfSaved, 3.0f}}));
  } else {
    // The old number's row first, then the saved one's; set back in the same order.
    EXPECT_EQ(
        p->calls,
        (std::vector<Call>{
            {rowOfCurrent, 0.0f}, {rowOfSaved, 0.0f}, {rowOfCurrent, 1.0f}, {rowOfSaved, 3.0f}}));
  }
  EXPECT_EQ(p->link(1), 3);
  EXPECT_EQ(ofCurrent.link(4), 1);
  EXPECT_TRUE(hub.clientLinked(0));
  EXPECT_TRUE(hub.clientLinked(2));
  // The owners are the same as before the swap, because each row was set back to the number it had
  // linked.
  EXPECT_EQ(hub.clientOwner(2), p->number());
  EXPECT_EQ(hub.clientOwner(0), ofCurrent.number());
}

// The generator's strings become the end of each test's name, so they must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Controls, ClientRestoreSwap,
                         ::testing::Values(SwapCase{"OneControl", false},
                                           SwapCase{"TwoControls", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A Control whose answers are no link values: a base of 0 (a plug-in object without the Client
// services, whose indices 0..7 would be other parameters), or values that are no number.
class CStrangeControl : public CTestControl {
 public:
  // With the defaults below, both overrides behave like the ordinary test Control, so a test can
  // link a row first and switch to the odd answers afterwards.
  int getClientParameterBase() override { return base; }
  float getParameter(int index, bool plain) override {
    // The fixed answer is given for every index, whether or not it belongs to a row.
    if (useAnswer) return answer;
    return CTestControl::getParameter(index, plain);
  }
  int base = kClientBase;
  bool useAnswer = false;
  float answer = 0.0f;
};

// The restore must still succeed and move the number to 9 in every case; only the relinking is
// left out.
TEST_F(ClientRestore, ControlAnswersThatAreNoLinkValueLeaveEveryRowAlone) {
  struct Case {
    const char* what;
    int base;
    bool useAnswer;
    float answer;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Adding a row to INT_MAX would overflow an int, and converting NaN, infinity or a float beyond
  // the int range to int is undefined in C++, so such answers have to be rejected before any
  // arithmetic or conversion.
  const Case cases[] = {
      // Every index answers 1.0, which reads as number 0: only the base keeps the Client off
      // parameters that are no row links.
      {"base 0", 0, true, 1.0f},
      {"base -112", -112, true, 1.0f},
      {"base INT_MAX", INT_MAX, true, 1.0f},
      {"NaN", CTestControl::kClientBase, true, std::numeric_limits<float>::quiet_NaN()},
      {"infinity", CTestControl::kClientBase, true, inf},
      {"-1e30", CTestControl::kClientBase, true, -1e30f},
      {"4294967297", CTestControl::kClientBase, true, 4294967297.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = std::make_unique<CStrangeControl>();
    auto client = makeClient();
    control->setParameter(CTestControl::kClientBase, 1.0f, 0, false);
    // The link is made while the Control still answers normally. Without a registered owner for
    // number 0 the restore would have no reason to ask this Control, and the case would pass
    // without testing anything.
    ASSERT_EQ(hub.clientOwner(0), control->number());
    control->base = c.base;
    control->useAnswer = c.useAnswer;
    control->answer = c.answer;
    control->calls.clear();
    EXPECT_EQ(restore(*client, clientChunk(9)), 1);
    EXPECT_EQ(client->getNumber(), 9);
    EXPECT_TRUE(control->calls.empty());
    // Both objects are destroyed at the end of the pass, so the normal answers are put back first
    // and teardown does not meet the odd ones.
    control->base = CTestControl::kClientBase;
    control->useAnswer = false;
  }
}

TEST_F(ClientRestore, OwnerThatNoRegisteredControlCarriesIsSkipped) {
  auto control = std::make_unique<CTestControl>();
  auto client = makeClient();
  control->setParameter(CTestControl::kClientBase, 1.0f, 0, false);
  // The linked flag and the Control's row stay as they were; only the owner now names 11, which no
  // Control has. The empty log shows that the restore goes by the owner and does not search other
  // Controls for a matching row.
  hub.setClientOwner(0, 11);
  control->calls.clear();
  EXPECT_EQ(restore(*client, clientChunk(3)), 1);
  EXPECT_EQ(client->getNumber(), 3);
  EXPECT_TRUE(control->calls.empty());
}

}  // namespace
