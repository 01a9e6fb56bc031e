// The Control's parameter index space: host parameters 0..71 and the engine indices from 72 on,
// which never reach the host. Every range is one line of the table below: its name, first
// index, count, what the engine does with it and what the editor shows for it. The table makes
// the helpers call sites use (RowClient(r), SlotTarget(k), Page ...; never bare numbers), the
// size of the space, and the lookup from an index to its range that the engine's dispatch and
// the editor switch on.
#pragma once

#include <cstdint>

namespace control {

constexpr int kRows = 8;
constexpr int kSlotsPerRow = 8;
constexpr int kSlots = kRows * kSlotsPerRow;
constexpr int kHostParams = 72;
constexpr int kMaxControls = 16;
constexpr int kMaxClients = 128;
constexpr int kClientAvailableStride = kMaxClients + 1;  // per row: n = 1..128, 0 unused
constexpr int kClientGroupsPerRow = 13;                  // the client menu's submenus

// What the engine does with a value sent to an index of the range.
enum class EngineDoes : std::uint8_t {
  kNothing,      // the editor's own tags and the notices: nothing changes
  kHostSwitch,   // a row's bypass switch (host parameter)
  kHostSlot,     // a slot's value, moving its hosted parameter (host parameter)
  kAnnounce,     // the value is ignored; the engine shows its own
  kStore,        // stored as an integer and shown back
  kLink,         // links the row to a Client, through the hub's hand-shake
  kProgram,      // selects a program of the row's plug-in
  kAssign,       // assigns the slot to a hosted parameter
  kCommand,      // runs a command (reports every setting)
  kMidiSetting,  // a MIDI setting of a slot or a bypass switch
  kProcess,      // moves the row's plug-in into a process of its own or back
};

// What the editor shows for the range.
enum class EditorShows : std::uint8_t {
  kNothing,
  kToggle,    // a two-state button
  kMenu,      // a menu's selection
  kNumber,    // a typed number
  kRangeEnd,  // a slot's minimum or maximum, drag and text
  kSlot,      // a slot's value: display text, unit, fader and knob
  kTab,       // a page tab (its own page's stays on; the others switch the page)
  kNotice,    // reacts to what the engine reports (editor windows, rows cleared, availability)
  kPage,      // the shown page and the window size
};

// clang-format off
// X(name, first, count, what the engine does, what the editor shows); ONE: a range of one index
#define LUMO_ENGINE_RANGES(X, ONE)                                                    \
  X(Bypass,            0,    kRows,                          kHostSwitch,  kToggle)   \
  X(SlotParam,         8,    kSlots,                         kHostSlot,    kSlot)     \
  ONE(ControlNumber,   72,                                   kAnnounce,    kNothing)  \
  X(MainTabs,          75,   4,                              kNothing,     kTab)      \
  ONE(ParallelMode,    79,                                   kStore,       kToggle)   \
  X(RowOnControl,      80,   kRows,                          kStore,       kToggle)   \
  X(RowReceivesMidi,   88,   kRows,                          kStore,       kNotice)   \
  X(RowMidiSource,     96,   kRows,                          kStore,       kMenu)     \
  X(RowMidiChannel,    104,  kRows,                          kStore,       kNumber)   \
  X(RowClient,         112,  kRows,                          kLink,        kMenu)     \
  X(RowClientGroup,    120,  kRows * kClientGroupsPerRow,    kNothing,     kMenu)     \
  X(ClientAvailable,   224,  kRows * kClientAvailableStride, kNothing,     kNotice)   \
  X(RowPluginMenu,     1256, kRows,                          kNothing,     kMenu)     \
  X(RowEditor,         1264, kRows,                          kNothing,     kToggle)   \
  X(RowProgram,        1280, kRows,                          kProgram,     kMenu)     \
  X(SlotTarget,        1288, kSlots,                         kAssign,      kMenu)     \
  X(RowCleared,        1352, kRows,                          kNothing,     kNotice)   \
  ONE(RefreshAll,      1360,                                 kCommand,     kNothing)  \
  ONE(RowRefresh,      1361,                                 kNothing,     kNotice)   \
  X(MidiTabs,          1362, 4,                              kNothing,     kTab)      \
  X(SlotMidiOn,        1366, kSlots,                         kMidiSetting, kToggle)   \
  X(SlotLearn,         1430, kSlots,                         kMidiSetting, kToggle)   \
  X(SlotMidiChannel,   1494, kSlots,                         kMidiSetting, kNumber)   \
  X(SlotMidiCC,        1558, kSlots,                         kMidiSetting, kNumber)   \
  X(SlotMin,           1622, kSlots,                         kMidiSetting, kRangeEnd) \
  X(SlotMax,           1686, kSlots,                         kMidiSetting, kRangeEnd) \
  X(SlotCurve,         1750, kSlots,                         kMidiSetting, kMenu)     \
  X(BypassMidiOn,      1814, kRows,                          kMidiSetting, kToggle)   \
  X(BypassLearn,       1822, kRows,                          kMidiSetting, kToggle)   \
  X(BypassMidiChannel, 1830, kRows,                          kMidiSetting, kNumber)   \
  X(BypassMidiCC,      1838, kRows,                          kMidiSetting, kNumber)   \
  X(KnobsTabs,         1846, 4,                              kNothing,     kTab)      \
  X(KnobsEditor,       1850, kRows,                          kNothing,     kToggle)   \
  X(AboutTabs,         1858, 4,                              kNothing,     kTab)      \
  ONE(Page,            1862,                                 kStore,       kPage)    \
  X(RowOwnProcess,     1863, kRows,                          kProcess,     kNotice)
// clang-format on

// The ranges by name; kNone for an index that no range holds.
enum class Range : std::uint8_t {
#define LUMO_RANGE_ID(name, first, count, engine, editor) name,
#define LUMO_RANGE_ID_ONE(name, first, engine, editor) name,
  LUMO_ENGINE_RANGES(LUMO_RANGE_ID, LUMO_RANGE_ID_ONE)
#undef LUMO_RANGE_ID
#undef LUMO_RANGE_ID_ONE
      kCount,
  kNone = 0xff,
};
constexpr int kRangeCount = static_cast<int>(Range::kCount);

struct RangeInfo {
  const char* name;
  int first;
  int count;
  EngineDoes engine;
  EditorShows editor;
};

constexpr RangeInfo kRanges[kRangeCount] = {
#define LUMO_RANGE_SPEC(name, first, count, engine, editor) \
  {#name, first, count, EngineDoes::engine, EditorShows::editor},
#define LUMO_RANGE_SPEC_ONE(name, first, engine, editor) \
  {#name, first, 1, EngineDoes::engine, EditorShows::editor},
    LUMO_ENGINE_RANGES(LUMO_RANGE_SPEC, LUMO_RANGE_SPEC_ONE)
#undef LUMO_RANGE_SPEC
#undef LUMO_RANGE_SPEC_ONE
};

constexpr const RangeInfo& rangeInfo(Range range) {
  return kRanges[static_cast<int>(range)];
}

// One past the highest index of any range.
constexpr int indexSpaceSize() {
  int end = 0;
  for (const RangeInfo& r : kRanges) end = r.first + r.count > end ? r.first + r.count : end;
  return end;
}
constexpr int kIndexSpace = indexSpaceSize();

// The helpers: Name(i) = first index of the range + i, and for a range laid out row by row
// Name(r, i) = index i of row r (SlotTarget(r, s), ClientAvailable(r, n)); a range of one
// index is a constant.
#define LUMO_RANGE_HELPER(name, first, count, engine, editor) \
  constexpr int name(int i) {                                 \
    return (first) + i;                                       \
  }                                                           \
  constexpr int name(int row, int i) {                        \
    return (first) + ((count) / kRows) * row + i;             \
  }
#define LUMO_RANGE_HELPER_ONE(name, first, engine, editor) inline constexpr int name = first;
LUMO_ENGINE_RANGES(LUMO_RANGE_HELPER, LUMO_RANGE_HELPER_ONE)
#undef LUMO_RANGE_HELPER
#undef LUMO_RANGE_HELPER_ONE

constexpr int SlotOf(int row, int slot) {
  return kSlotsPerRow * row + slot;
}
constexpr bool isBypassIndex(int i) {
  return i >= Bypass(0) && i < Bypass(kRows);
}
constexpr bool isSlotIndex(int i) {
  return i >= SlotParam(0) && i < SlotParam(kSlots);
}

// An index's range, in one load.
namespace index_helpers {
struct RangeMap {
  Range of[kIndexSpace];
};
constexpr RangeMap makeRangeMap() {
  RangeMap map{};
  for (int i = 0; i < kIndexSpace; ++i) map.of[i] = Range::kNone;
  for (int r = 0; r < kRangeCount; ++r) {
    for (int i = 0; i < kRanges[r].count; ++i) map.of[kRanges[r].first + i] = static_cast<Range>(r);
  }
  return map;
}
// Whether any two ranges share an index.
constexpr bool rangesOverlap() {
  for (int a = 0; a < kRangeCount; ++a) {
    for (int b = a + 1; b < kRangeCount; ++b) {
      const RangeInfo& x = kRanges[a];
      const RangeInfo& y = kRanges[b];
      if (x.first < y.first + y.count && y.first < x.first + x.count) return true;
    }
  }
  return false;
}
inline constexpr RangeMap kRangeMap = makeRangeMap();
}  // namespace index_helpers

struct IndexPlace {
  Range range;
  int offset;  // the index within its range (the row, the slot, the tab ...)
};
constexpr IndexPlace placeOf(int index) {
  if (index < 0 || index >= kIndexSpace) return {Range::kNone, -1};
  const Range range = index_helpers::kRangeMap.of[index];
  if (range == Range::kNone) return {Range::kNone, -1};
  return {range, index - rangeInfo(range).first};
}

static_assert(!index_helpers::rangesOverlap(), "two ranges of the index space overlap");
static_assert(SlotParam(kSlots) == kHostParams);
static_assert(SlotCurve(63) == 1813);
static_assert(BypassMidiCC(7) == 1845);
static_assert(ClientAvailable(7, 128) == 1255);  // ClientAvailable(r, n): n = 1..128
static_assert(SlotTarget(7, 7) == SlotTarget(63));
static_assert(RowOwnProcess(7) + 1 == kIndexSpace);
static_assert(kIndexSpace == 1871);

}  // namespace control
