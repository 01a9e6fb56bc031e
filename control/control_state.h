// The Control's saved state: the fixed 50,104-byte block followed by the row plug-ins' state
// blocks. This file holds the one description of the layout and turns a ControlSnapshot into
// bytes and back; the engine fills the snapshot from its live settings and applies a decoded
// one.
//
//   offset  size        content
//        0  16          chunk header: 1, 50,104, 'LmCt', version
//       16  4           ControlNumber
//       20  4           total chunk size: 50,104 + the row blocks
//       24  8 x 4       per row: linked Client number + 1, 0 none
//       56  8 x 2152    per row: RowRecord (below)
//    17272  4           Page
//    17276  8 x 4       RowOnControl
//    17308  8 x 4       RowMidiSource
//    17340  8 x 4       RowMidiChannel
//    17372  64 x 4      SlotMidiOn          17628  64 x 4  SlotLearn
//    17884  64 x 4      SlotMidiChannel     18140  64 x 4  SlotMidiCC
//    18396  64 x 4      SlotCurve (menu position, 6 = linear)
//    18652  64 x 4      SlotMin (float)     18908  64 x 4  SlotMax (float)
//    19164  8 x 4       BypassMidiOn        19196  8 x 4   BypassLearn
//    19228  8 x 4       BypassMidiChannel   19260  8 x 4   BypassMidiCC
//    19292  4           ParallelMode
//    19296  8 x 4       RowOwnProcess (in the reserved area of earlier versions, which wrote
//                       zero there: their rows run in the Control's process)
//    19328  30,712      reserved, zero
//    50040  8 x 4       per row: 1 when its block is the plug-in's own chunk
//    50072  8 x 4       per row: byte size of its block, 0 none
//
// RowRecord (2152 bytes): loaded, bypassed, path (2048 bytes, terminated), slotAssigned[8],
// slotParam[8], slotValue[8] (float).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/engine_index.h"

namespace control {

constexpr std::size_t kControlStateSize = 50104;
constexpr std::size_t kRowRecordSize = 2152;
constexpr std::size_t kRowPathSize = 2048;
constexpr std::int32_t kControlMagic = ('L' << 24) | ('m' << 16) | ('C' << 8) | 't';

namespace state_offset {
constexpr std::size_t kControlNumber = 16;
constexpr std::size_t kTotalSize = 20;
constexpr std::size_t kLinks = 24;
constexpr std::size_t kRowRecords = 56;
constexpr std::size_t kPage = 17272;
constexpr std::size_t kRowOnControl = 17276;
constexpr std::size_t kRowMidiSource = 17308;
constexpr std::size_t kRowMidiChannel = 17340;
constexpr std::size_t kSlotMidiOn = 17372;
constexpr std::size_t kSlotLearn = 17628;
constexpr std::size_t kSlotMidiChannel = 17884;
constexpr std::size_t kSlotMidiCC = 18140;
constexpr std::size_t kSlotCurve = 18396;
constexpr std::size_t kSlotMin = 18652;
constexpr std::size_t kSlotMax = 18908;
constexpr std::size_t kBypassMidiOn = 19164;
constexpr std::size_t kBypassLearn = 19196;
constexpr std::size_t kBypassMidiChannel = 19228;
constexpr std::size_t kBypassMidiCC = 19260;
constexpr std::size_t kParallelMode = 19292;
constexpr std::size_t kRowOwnProcess = 19296;
constexpr std::size_t kReserved = 19328;
constexpr std::size_t kRowHasChunk = 50040;
constexpr std::size_t kRowBlockSize = 50072;

// Within a RowRecord.
constexpr std::size_t kLoaded = 0;
constexpr std::size_t kBypassed = 4;
constexpr std::size_t kPath = 8;
constexpr std::size_t kSlotAssigned = 2056;
constexpr std::size_t kSlotParam = 2088;
constexpr std::size_t kSlotValue = 2120;
}  // namespace state_offset

static_assert(state_offset::kRowRecords + kRows * kRowRecordSize == state_offset::kPage);
static_assert(state_offset::kRowOwnProcess + kRows * 4 == state_offset::kReserved);
static_assert(state_offset::kReserved + 30712 == state_offset::kRowHasChunk);
static_assert(state_offset::kRowBlockSize + kRows * 4 == kControlStateSize);
static_assert(state_offset::kSlotValue + kSlotsPerRow * 4 == kRowRecordSize);

struct RowRecord {
  std::int32_t loaded = 0;
  std::int32_t bypassed = 0;
  char path[kRowPathSize] = {};
  std::int32_t slotAssigned[kSlotsPerRow] = {};
  std::int32_t slotParam[kSlotsPerRow] = {};
  float slotValue[kSlotsPerRow] = {};
};

// Everything the fixed block carries, as plain values.
struct ControlSnapshot {
  std::int32_t controlNumber = 0;
  std::int32_t totalSize = static_cast<std::int32_t>(kControlStateSize);
  std::int32_t links[kRows] = {};
  RowRecord rows[kRows];
  std::int32_t page = 0;
  std::int32_t rowOnControl[kRows] = {};
  std::int32_t rowMidiSource[kRows] = {};
  std::int32_t rowMidiChannel[kRows] = {};
  std::int32_t slotMidiOn[kSlots] = {};
  std::int32_t slotLearn[kSlots] = {};
  std::int32_t slotMidiChannel[kSlots] = {};
  std::int32_t slotMidiCC[kSlots] = {};
  std::int32_t slotCurve[kSlots] = {};
  float slotMin[kSlots] = {};
  float slotMax[kSlots] = {};
  std::int32_t bypassMidiOn[kRows] = {};
  std::int32_t bypassLearn[kRows] = {};
  std::int32_t bypassMidiChannel[kRows] = {};
  std::int32_t bypassMidiCC[kRows] = {};
  std::int32_t parallelMode = 0;
  std::int32_t rowOwnProcess[kRows] = {};
  std::int32_t rowHasChunk[kRows] = {};
  std::int32_t rowBlockSize[kRows] = {};

  // The state of a new Control: linear curves and a full range for every slot.
  static ControlSnapshot initial();
};

// Writes the fixed block (header included) into out, which holds kControlStateSize bytes.
void encodeControlState(const ControlSnapshot& state, std::uint8_t* out);

// A chunk taken apart: the fixed block and a copy of each row's block.
struct DecodedControlChunk {
  ControlSnapshot state;
  std::vector<std::uint8_t> rowBlock[kRows];
};

enum class ControlChunkVerdict {
  kAccepted,
  kNoData,
  kTooShort,
  kBadFraming,  // byte order, fixed size, magic or version
  kBadTotal,    // the total does not match the size handed in or the row blocks
};

// Checks a chunk as the host hands it back and decodes it; out is left untouched when the
// chunk is refused. A chunk written on a machine of the other byte order is read with its
// fixed block and its parameter-value blocks turned round; a plug-in's own chunk is opaque and
// passes unchanged.
ControlChunkVerdict decodeControlChunk(const void* data, std::int64_t size,
                                       DecodedControlChunk* out);

}  // namespace control
