// The instance table's readers: which tables of earlier versions are still read, and which of
// their services a reader then finds.
#include "hub/instance_table.h"

#include <gtest/gtest.h>

namespace {

// Only gives someTime a valid address to return; its value is not read.
const int kRecord = 0;
const void* someTime(void*, int) noexcept LUMO_REALTIME {
  return &kRecord;
}
int someLevel(void*) noexcept LUMO_REALTIME {
  return 2;
}
void someProcessFrom(void*, int, void**, void**, int, int, int, int,
                     const LumoInstanceTable*) noexcept LUMO_REALTIME {}

// Fills in the services whatever the version, so a null from a reader comes from its checks on
// version, size and kind and not from an empty field.
LumoInstanceTable tableOf(std::int32_t version, std::int32_t size, std::int32_t kind) {
  LumoInstanceTable table{};
  table.version = version;
  table.size = size;
  table.kind = kind;
  table.processClientFrom = someProcessFrom;
  table.hostTime = someTime;
  table.hostProcessLevel = someLevel;
  table.hostAutomationState = someLevel;
  return table;
}

TEST(InstanceTable, VersionsTwoThreeAndFourAreReadEachWithTheServicesItsVersionHas) {
  constexpr std::int32_t kFull = static_cast<std::int32_t>(sizeof(LumoInstanceTable));
  struct Case {
    const char* what;
    std::int32_t version, size;
    // The processFrom flag also stands for the three host services, because version 4 is the only
    // version here that yields either.
    bool readable, processFrom;
  };
  // Version and size must fit together: a known version with another version's size is refused,
  // and so is an unknown version with a larger size.
  const Case cases[] = {
      {"version 4", 4, kFull, true, true},
      {"version 3", 3, kInstanceTableVersion3Size, true, false},
      {"version 2", 2, kInstanceTableVersion2Size, true, false},
      {"version 3 with version 4's size", 3, kFull, false, false},
      {"version 4 with version 3's size", 4, kInstanceTableVersion3Size, false, false},
      {"version 5", 5, kFull + 8, false, false},
  };
  for (const Case& c : cases) {
    const LumoInstanceTable control = tableOf(c.version, c.size, kInstanceTableControl);
    EXPECT_EQ(readableTable(&control) != nullptr, c.readable) << c.what;
    // For an unreadable table this passes null on, so the second reader has to answer null with
    // null.
    EXPECT_EQ(tableProcessClientFrom(readableTable(&control)) != nullptr, c.processFrom) << c.what;
    // A Client's host services: only from a readable version 4 Client.
    const LumoInstanceTable client = tableOf(c.version, c.size, kInstanceTableClient);
    const ClientHostServices services = tableHostServices(&client);
    EXPECT_EQ(services.time != nullptr, c.processFrom) << c.what;
    EXPECT_EQ(services.processLevel != nullptr, c.processFrom) << c.what;
    EXPECT_EQ(services.automationState != nullptr, c.processFrom) << c.what;
    // The Control's table has its host service fields filled too, so it is the kind that withholds
    // them.
    EXPECT_EQ(tableHostServices(&control).time, nullptr) << c.what << ": a Control has none";
  }
  EXPECT_EQ(tableHostServices(nullptr).time, nullptr);
}

}  // namespace
