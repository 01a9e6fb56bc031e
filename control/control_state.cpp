/*
 * Converts a ControlSnapshot to the fixed block of the saved state and takes a whole chunk apart
 * again. Encoding writes the fixed block only, so the caller sets totalSize and rowBlockSize
 * beforehand and places the row blocks behind it. Decoding works on a copy of the fixed block,
 * settles its byte order, checks the framing, reads the fields, checks the sizes and only then
 * cuts out the row blocks. Both directions take their offsets from state_offset and share the
 * array lists below.
 */
#include "control/control_state.h"

#include <cstring>

#include "framework/byte_layout.h"
#include "framework/chunk.h"

namespace control {
namespace off = state_offset;

namespace {

// Field lists shared by both directions, so that writing and reading cannot drift apart.
template <typename Snapshot, typename Visit>
void visitIntArrays(Snapshot& s, Visit&& visit) {
  // Snapshot is deduced as const when encoding and as mutable when decoding, so one list serves
  // both. An array missing here is neither saved nor restored.
  visit(off::kLinks, s.links, kRows);
  visit(off::kRowOnControl, s.rowOnControl, kRows);
  visit(off::kRowMidiSource, s.rowMidiSource, kRows);
  visit(off::kRowMidiChannel, s.rowMidiChannel, kRows);
  visit(off::kSlotMidiOn, s.slotMidiOn, kSlots);
  visit(off::kSlotLearn, s.slotLearn, kSlots);
  visit(off::kSlotMidiChannel, s.slotMidiChannel, kSlots);
  visit(off::kSlotMidiCC, s.slotMidiCC, kSlots);
  visit(off::kSlotCurve, s.slotCurve, kSlots);
  visit(off::kBypassMidiOn, s.bypassMidiOn, kRows);
  visit(off::kBypassLearn, s.bypassLearn, kRows);
  visit(off::kBypassMidiChannel, s.bypassMidiChannel, kRows);
  visit(off::kBypassMidiCC, s.bypassMidiCC, kRows);
  visit(off::kRowOwnProcess, s.rowOwnProcess, kRows);
  visit(off::kRowHasChunk, s.rowHasChunk, kRows);
  visit(off::kRowBlockSize, s.rowBlockSize, kRows);
}

// Kept apart from the integers because the visitor takes a float pointer and uses the f32 calls.
template <typename Snapshot, typename Visit>
void visitFloatArrays(Snapshot& s, Visit&& visit) {
  visit(off::kSlotMin, s.slotMin, kSlots);
  visit(off::kSlotMax, s.slotMax, kSlots);
}

// Offsets are relative to at, the start of the record. Row 2 starts at 56 + 2 * 2152 = 4360, so
// its slotValue[3] lies at 4360 + 2120 + 12 = 6492.
void writeRow(framework::CLayoutWriter& w, std::size_t at, const RowRecord& row) {
  w.i32(at + off::kLoaded, row.loaded);
  w.i32(at + off::kBypassed, row.bypassed);
  w.text(at + off::kPath, kRowPathSize, row.path);
  for (int s = 0; s < kSlotsPerRow; ++s) {
    w.i32(at + off::kSlotAssigned + 4 * s, row.slotAssigned[s]);
    w.i32(at + off::kSlotParam + 4 * s, row.slotParam[s]);
    w.f32(at + off::kSlotValue + 4 * s, row.slotValue[s]);
  }
}

// Mirrors writeRow by hand: a field changed in one must be changed in the other.
void readRow(framework::CLayoutReader& r, std::size_t at, RowRecord* row) {
  row->loaded = r.i32(at + off::kLoaded);
  row->bypassed = r.i32(at + off::kBypassed);
  r.text(at + off::kPath, kRowPathSize, row->path, sizeof row->path);
  for (int s = 0; s < kSlotsPerRow; ++s) {
    row->slotAssigned[s] = r.i32(at + off::kSlotAssigned + 4 * s);
    row->slotParam[s] = r.i32(at + off::kSlotParam + 4 * s);
    row->slotValue[s] = r.f32(at + off::kSlotValue + 4 * s);
  }
}

}  // namespace

// Only values that differ from the member defaults are set; slotMin stays 0, which with a maximum
// of 1 gives the full range.
ControlSnapshot ControlSnapshot::initial() {
  ControlSnapshot s;
  for (int k = 0; k < kSlots; ++k) {
    s.slotCurve[k] = 6;
    s.slotMax[k] = 1.0f;
  }
  return s;
}

void encodeControlState(const ControlSnapshot& state, std::uint8_t* out) {
  // Clears the reserved area too, which no later write touches.
  std::memset(out, 0, kControlStateSize);
  framework::writeChunkHeader(out, kControlStateSize, kControlStateSize, kControlMagic);
  framework::CLayoutWriter w(out, kControlStateSize);
  const ControlSnapshot& s = state;
  w.i32(off::kControlNumber, s.controlNumber);
  w.i32(off::kTotalSize, s.totalSize);
  for (int r = 0; r < kRows; ++r) writeRow(w, off::kRowRecords + kRowRecordSize * r, s.rows[r]);
  w.i32(off::kPage, s.page);
  w.i32(off::kParallelMode, s.parallelMode);
  visitIntArrays(s, [&](std::size_t at, const std::int32_t* v, int n) {
    for (int i = 0; i < n; ++i) w.i32(at + 4 * i, v[i]);
  });
  visitFloatArrays(s, [&](std::size_t at, const float* v, int n) {
    for (int i = 0; i < n; ++i) w.f32(at + 4 * i, v[i]);
  });
}

ControlChunkVerdict decodeControlChunk(const void* data, std::int64_t size,
                                       DecodedControlChunk* out) {
  if (!data || size <= 0 || !out) return ControlChunkVerdict::kNoData;
  // Must precede the copy below, which reads kControlStateSize bytes whatever size says.
  if (size < static_cast<std::int64_t>(kControlStateSize)) return ControlChunkVerdict::kTooShort;

  // The fixed block, turned into this machine's byte order when it was written in the other.
  std::vector<std::uint8_t> fixed(static_cast<const std::uint8_t*>(data),
                                  static_cast<const std::uint8_t*>(data) + kControlStateSize);
  framework::CLayoutReader header(fixed.data(), fixed.size());
  const bool reversed = header.u32(framework::kChunkOrderOffset) != framework::kChunkByteOrderWord;
  if (reversed) framework::reverseWords(fixed.data(), fixed.size());

  framework::CLayoutReader r(fixed.data(), fixed.size());
  // The order word is tested again after the turn: data in neither byte order fails here.
  if (r.u32(framework::kChunkOrderOffset) != framework::kChunkByteOrderWord ||
      r.u32(framework::kChunkSizeOffset) != kControlStateSize ||
      r.i32(framework::kChunkMagicOffset) != kControlMagic ||
      !framework::isAcceptedChunkVersion(r.i32(framework::kChunkVersionOffset)))
    return ControlChunkVerdict::kBadFraming;

  DecodedControlChunk d;
  ControlSnapshot& s = d.state;
  s.controlNumber = r.i32(off::kControlNumber);
  s.totalSize = r.i32(off::kTotalSize);
  for (int row = 0; row < kRows; ++row)
    readRow(r, off::kRowRecords + kRowRecordSize * row, &s.rows[row]);
  s.page = r.i32(off::kPage);
  s.parallelMode = r.i32(off::kParallelMode);
  visitIntArrays(s, [&](std::size_t at, std::int32_t* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = r.i32(at + 4 * i);
  });
  visitFloatArrays(s, [&](std::size_t at, float* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = r.f32(at + 4 * i);
  });

  // The total must match both the size handed in and the sum of the row blocks.
  std::int64_t total = static_cast<std::int64_t>(kControlStateSize);
  for (int row = 0; row < kRows; ++row) {
    // A negative size would become a huge length in the cast to size_t below. The sum is 64-bit,
    // so eight large sizes cannot overflow it.
    if (s.rowBlockSize[row] < 0) return ControlChunkVerdict::kBadTotal;
    total += s.rowBlockSize[row];
  }
  // Blocks of 100 and 40 bytes need 50,104 + 140 = 50,244 in both places. This equality keeps the
  // copying below inside data.
  if (s.totalSize != size || total != size) return ControlChunkVerdict::kBadTotal;

  // Row blocks come from the caller's bytes, which were not turned; each copy is turned on its own
  // if needed.
  const std::uint8_t* at = static_cast<const std::uint8_t*>(data) + kControlStateSize;
  for (int row = 0; row < kRows; ++row) {
    const auto n = static_cast<std::size_t>(s.rowBlockSize[row]);
    d.rowBlock[row].assign(at, at + n);
    if (reversed && !s.rowHasChunk[row]) framework::reverseWords(d.rowBlock[row].data(), n);
    at += n;
  }
  *out = std::move(d);
  return ControlChunkVerdict::kAccepted;
}

}  // namespace control
