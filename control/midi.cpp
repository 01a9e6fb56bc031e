// CPlugin: the MIDI settings of slots, switches and rows (driving the CMidiMap), learning, and
// the MIDI that rows receive: the Control's own (RowMidiSource 1) or their Client's (2).
#include <cmath>
#include <cstring>

#include "control/engine_util.h"
#include "control/plugin.h"

using namespace control;

namespace {

constexpr int kCurvePositions = 12;  // menu positions 0..12; entry curve = 12 - position

int entryCurve(std::int32_t position) {
  if (position < 0) position = 0;
  if (position > kCurvePositions) position = kCurvePositions;
  return kCurvePositions - position;
}

}  // namespace

void CPlugin::setMidiSetting(int index, float value) {
  CMidiMap& map = *mMidiMap;
  const std::int32_t n = integerOf(value);
  int k;
  if ((k = indexIn(index, SlotMidiOn(0), kSlots)) >= 0) {
    mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow].midiOn.set(n);
    map.setEnabled(k, value >= 0.5f, false);
  } else if ((k = indexIn(index, SlotLearn(0), kSlots)) >= 0) {
    mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow].learn.set(n);
    map.setLearn(k, value >= 0.5f);
  } else if ((k = indexIn(index, SlotMidiChannel(0), kSlots)) >= 0) {
    mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow].midiChannel.set(n);
    map.setChannel(k, n);
  } else if ((k = indexIn(index, SlotMidiCC(0), kSlots)) >= 0) {
    mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow].midiCC.set(n);
    map.setController(k, n);
  } else if ((k = indexIn(index, SlotMin(0), kSlots)) >= 0) {
    // A bound that is not a number would reach the hosted parameter through the map.
    if (!std::isfinite(value)) return;
    SlotState& slot = mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow];
    const float limited = value > slot.maximum.get() ? slot.maximum.get() : value;
    slot.minimum.set(limited);
    map.setMinimum(k, limited);
    showParameter(index, limited);
    return;
  } else if ((k = indexIn(index, SlotMax(0), kSlots)) >= 0) {
    if (!std::isfinite(value)) return;
    SlotState& slot = mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow];
    const float limited = value < slot.minimum.get() ? slot.minimum.get() : value;
    slot.maximum.set(limited);
    map.setMaximum(k, limited);
    showParameter(index, limited);
    return;
  } else if ((k = indexIn(index, SlotCurve(0), kSlots)) >= 0) {
    mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow].curve.set(n);
    map.setCurve(k, entryCurve(n));
  } else if ((k = indexIn(index, BypassMidiOn(0), kRows)) >= 0) {
    mRows[k].bypassMidiOn.set(n);
    map.setEnabled(kSlots + k, value >= 0.5f, false);
  } else if ((k = indexIn(index, BypassLearn(0), kRows)) >= 0) {
    mRows[k].bypassLearn.set(n);
    map.setLearn(kSlots + k, value >= 0.5f);
  } else if ((k = indexIn(index, BypassMidiChannel(0), kRows)) >= 0) {
    mRows[k].bypassMidiChannel.set(n);
    map.setChannel(kSlots + k, n);
  } else if ((k = indexIn(index, BypassMidiCC(0), kRows)) >= 0) {
    mRows[k].bypassMidiCC.set(n);
    map.setController(kSlots + k, n);
  } else {
    return;
  }
  showParameter(index, value);
}

void CPlugin::applyMidiChannel(int r) {
  // The row's plug-in hears only its channel (0: every channel). The filter is the plug-in
  // object's own state, so it changes while nobody runs the row.
  const std::int32_t channel = mRows[r].midiChannel.get();
  CRowClosed closed(mRows[r].guard());
  mRows[r].plugin().SetMidiChannelFilter(
      static_cast<std::uint8_t>(channel >= 1 && channel <= 16 ? channel : 0));
}

void CPlugin::midiMoved(int index, float value) LUMO_REALTIME {
  if (index < 0 || index >= kHostParams) return;
  if (mParameterLock.load(std::memory_order_acquire)) return;
  storeParameter(index, value, 0, false);
  if (isBypassIndex(index)) {
    setBypassSwitch(index, value);
  } else {
    // Not the host's own move: the host hears of the moved slot too.
    moveSlot(index - SlotParam(0), value, -1);
  }
}

void CPlugin::midiLearned(int target, int channel, int controller) LUMO_REALTIME {
  // The map's entry holds the channel and controller already: the settings and the editor
  // follow it. Learning happens here, on the audio thread: the host hears of the new mapping
  // on its next user-interface call.
  markProjectChanged();
  if (target >= 0 && target < kSlots) {
    SlotState& slot = mRows[target / kSlotsPerRow].slots[target % kSlotsPerRow];
    slot.midiChannel.set(channel);
    slot.midiCC.set(controller);
    showFromAudio(SlotMidiChannel(target), static_cast<float>(channel));
    showFromAudio(SlotMidiCC(target), static_cast<float>(controller));
  } else if (target >= kSlots && target < kSlots + kRows) {
    Row& rw = mRows[target - kSlots];
    rw.bypassMidiChannel.set(channel);
    rw.bypassMidiCC.set(controller);
    showFromAudio(BypassMidiChannel(target - kSlots), static_cast<float>(channel));
    showFromAudio(BypassMidiCC(target - kSlots), static_cast<float>(controller));
  }
}

void CPlugin::handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME {
  if (!records || count <= 0) return;
  mMidiMap->feed(records, count);
  mMidiStore->publish(records, count);
}

void CPlugin::queueClientMidi(int clientNumber, const MidiEventRecord* records,
                              int count) LUMO_REALTIME {
  if (!records || count <= 0) return;
  const int r = clientRow(clientNumber);
  if (r < 0) return;
  // Only a row that takes its Client's MIDI keeps it; it reaches the plug-in on whichever
  // thread runs the row next, right before the row's audio.
  mRows[r].queueClientMidi(records, count);
}
