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

void CPlugin::setMidiSetting(IndexPlace place, int index, float value) {
  CMidiMap& map = *mMidiMap;
  const std::int32_t n = integerOf(value);
  const bool on = value >= 0.5f;
  // A slot's entry in the MIDI map is its number, a bypass switch's follows the 64 slots.
  const int k = place.offset;
  const int entry = rangeInfo(place.range).count == kSlots ? k : kSlots + k;
  SlotState* slot = entry < kSlots ? &mRows[k / kSlotsPerRow].slots[k % kSlotsPerRow] : nullptr;
  Row* rw = entry < kSlots ? nullptr : &mRows[k];
  switch (place.range) {
    case Range::SlotMidiOn: slot->midiOn.set(n); break;
    case Range::SlotLearn: slot->learn.set(n); break;
    case Range::SlotMidiChannel: slot->midiChannel.set(n); break;
    case Range::SlotMidiCC: slot->midiCC.set(n); break;
    case Range::SlotCurve: slot->curve.set(n); break;
    case Range::BypassMidiOn: rw->bypassMidiOn.set(n); break;
    case Range::BypassLearn: rw->bypassLearn.set(n); break;
    case Range::BypassMidiChannel: rw->bypassMidiChannel.set(n); break;
    case Range::BypassMidiCC: rw->bypassMidiCC.set(n); break;
    case Range::SlotMin:
    case Range::SlotMax: {
      // A bound that is not a number would reach the hosted parameter through the map. Each
      // bound is held on its side of the other.
      if (!std::isfinite(value)) return;
      const bool minimum = place.range == Range::SlotMin;
      const float other = minimum ? slot->maximum.get() : slot->minimum.get();
      const float limited =
          minimum ? (value > other ? other : value) : (value < other ? other : value);
      if (minimum) {
        slot->minimum.set(limited);
        map.setMinimum(entry, limited);
      } else {
        slot->maximum.set(limited);
        map.setMaximum(entry, limited);
      }
      showParameter(index, limited);
      return;
    }
    default: return;
  }
  switch (place.range) {
    case Range::SlotMidiOn:
    case Range::BypassMidiOn: map.setEnabled(entry, on, false); break;
    case Range::SlotLearn:
    case Range::BypassLearn: map.setLearn(entry, on); break;
    case Range::SlotMidiChannel:
    case Range::BypassMidiChannel: map.setChannel(entry, n); break;
    case Range::SlotMidiCC:
    case Range::BypassMidiCC: map.setController(entry, n); break;
    case Range::SlotCurve: map.setCurve(entry, entryCurve(n)); break;
    default: break;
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
