// The Control's parameter index space: host parameters 0..71 and the engine indices 72..1870,
// which never reach the host. Call sites use these helpers, never bare numbers.
#pragma once

namespace control {

constexpr int kRows = 8;
constexpr int kSlotsPerRow = 8;
constexpr int kSlots = kRows * kSlotsPerRow;
constexpr int kHostParams = 72;
constexpr int kIndexSpace = 1871;
constexpr int kMaxControls = 16;
constexpr int kMaxClients = 128;

// Host parameters.
constexpr int Bypass(int r) {
  return r;
}
constexpr int SlotParam(int k) {
  return 8 + k;
}
constexpr int SlotOf(int row, int slot) {
  return kSlotsPerRow * row + slot;
}
constexpr bool isBypassIndex(int i) {
  return i >= 0 && i < 8;
}
constexpr bool isSlotIndex(int i) {
  return i >= 8 && i < kHostParams;
}

// Engine indices.
constexpr int ControlNumber = 72;
constexpr int ParallelMode = 79;
constexpr int RowOnControl(int r) {
  return 80 + r;
}
constexpr int RowReceivesMidi(int r) {
  return 88 + r;
}
constexpr int RowMidiSource(int r) {
  return 96 + r;
}
constexpr int RowMidiChannel(int r) {
  return 104 + r;
}
constexpr int RowClient(int r) {
  return 112 + r;
}
// n = 1..128: Client number n - 1 may be chosen in row r.
constexpr int ClientAvailable(int r, int n) {
  return 224 + 129 * r + n;
}
constexpr int RowPluginMenu(int r) {
  return 1256 + r;
}
constexpr int RowEditor(int r) {
  return 1264 + r;
}
constexpr int RowProgram(int r) {
  return 1280 + r;
}
constexpr int SlotTarget(int k) {
  return 1288 + k;
}
constexpr int RowCleared(int r) {
  return 1352 + r;
}
constexpr int RefreshAll = 1360;
constexpr int RowRefresh = 1361;
constexpr int SlotMidiOn(int k) {
  return 1366 + k;
}
constexpr int SlotLearn(int k) {
  return 1430 + k;
}
constexpr int SlotMidiChannel(int k) {
  return 1494 + k;
}
constexpr int SlotMidiCC(int k) {
  return 1558 + k;
}
constexpr int SlotMin(int k) {
  return 1622 + k;
}
constexpr int SlotMax(int k) {
  return 1686 + k;
}
constexpr int SlotCurve(int k) {
  return 1750 + k;
}
constexpr int BypassMidiOn(int r) {
  return 1814 + r;
}
constexpr int BypassLearn(int r) {
  return 1822 + r;
}
constexpr int BypassMidiChannel(int r) {
  return 1830 + r;
}
constexpr int BypassMidiCC(int r) {
  return 1838 + r;
}
constexpr int Page = 1862;
// 1: row r's plug-in runs in a process of its own (the row host); 0: in the Control's process.
constexpr int RowOwnProcess(int r) {
  return 1863 + r;
}

// First index of a range of `count` indices starting at `base`, or -1 when i is outside it.
constexpr int indexIn(int i, int base, int count) {
  return (i >= base && i < base + count) ? i - base : -1;
}

static_assert(SlotCurve(63) == 1813);
static_assert(BypassMidiCC(7) == 1845);
static_assert(ClientAvailable(7, 128) == 1255);
static_assert(RowOwnProcess(7) + 1 == kIndexSpace);

}  // namespace control
