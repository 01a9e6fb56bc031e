// CPlugin: setParameter and getParameter over the whole index space, the settings the engine
// only stores and shows, and RefreshAll. Every setting that only the chunk remembers marks the
// project changed (the host hears of it on its next user-interface call).
#include "control/engine_util.h"
#include "control/plugin.h"

using namespace control;

void CPlugin::setParameter(int index, float value, int mode, bool storeInProgram) {
  const IndexPlace place = placeOf(index);
  if (place.range == Range::kNone) return;  // sent by no part of the system
  if (place.range != Range::Bypass && place.range != Range::SlotParam) {
    setEngineParameter(place, index, value);
    return;
  }
  // A program being applied locks every parameter write out, the engine's reaction included.
  if (mParameterLock.load(std::memory_order_acquire)) return;
  CPluginBase::setParameter(index, value, mode, storeInProgram);
  if (place.range == Range::Bypass) {
    setBypassSwitch(place.offset, value);
  } else {
    // The host moved this slot itself: it is not told of it again.
    moveSlot(place.offset, value, place.offset % kSlotsPerRow);
  }
}

void CPlugin::setEngineParameter(IndexPlace place, int index, float value) {
  const int i = place.offset;
  switch (rangeInfo(place.range).engine) {
    case EngineDoes::kNothing:
    case EngineDoes::kHostSwitch:
    case EngineDoes::kHostSlot:
      // The editor's own tags and the notices change nothing.
      return;
    case EngineDoes::kAnnounce:
      showParameter(ControlNumber, static_cast<float>(getControlNumber()));
      return;
    case EngineDoes::kLink: linkRow(i, value); return;
    case EngineDoes::kCommand: refreshAll(); return;
    case EngineDoes::kAssign:
      assignSlot(i, value);
      markProjectChanged();
      return;
    case EngineDoes::kMidiSetting:
      setMidiSetting(place, index, value);
      markProjectChanged();
      return;
    case EngineDoes::kProgram: {
      CHostedPlugin& plugin = mRows[i].plugin();
      if (plugin.GetNumPrograms() != 0) {
        plugin.SetProgram(static_cast<std::uint32_t>(choiceOf(value)));
        markProjectChanged();
      }
      showParameter(index, value);
      return;
    }
    case EngineDoes::kProcess: setRowOwnProcess(i, integerOf(value) != 0); return;
    case EngineDoes::kStore: break;
  }
  const std::int32_t n = integerOf(value);
  switch (place.range) {
    case Range::RowReceivesMidi:
      // Set by the engine itself when a row loads or unloads: not a change of the project.
      mRows[i].receivesMidi.set(static_cast<std::uint8_t>(n));
      showParameter(index, value);
      return;
    case Range::RowMidiSource: mRows[i].midiSource.set(n); break;
    case Range::RowMidiChannel:
      mRows[i].midiChannel.set(n > 16 ? 0 : n);
      applyMidiChannel(i);
      break;
    case Range::RowOnControl: mRows[i].onControl.set(n); break;
    case Range::ParallelMode: mParallelMode.set(n); break;
    case Range::Page: mPage.set(n); break;
    default: return;
  }
  markProjectChanged();
  showParameter(index, value);
}

float CPlugin::getParameter(int index, bool) {
  const IndexPlace place = placeOf(index);
  switch (place.range) {
    case Range::Bypass: return mRows[place.offset].bypassed.get() ? 1.0f : 0.0f;
    // Slots answer their host value for the display too: it is the value the host moves.
    case Range::SlotParam: return CPluginBase::getParameter(index, false);
    case Range::RowClient:
      return static_cast<float>(mRegistry.linkTable().link(getControlNumber(), place.offset));
    default: return 0.0f;
  }
}

void CPlugin::refreshAll() {
  refreshLinks();
  for (int r = 0; r < kRows; ++r) {
    Row& rw = mRows[r];
    for (int s = 0; s < kSlotsPerRow; ++s) {
      const int k = SlotOf(r, s);
      const SlotState& slot = rw.slots[s];
      if (slot.assigned.get()) {
        const std::int32_t param = slot.param.get();
        showParameter(SlotTarget(k), static_cast<float>(param + 1));
        showParameter(SlotParam(k),
                      slotValueOf(rw.plugin().GetParameter(static_cast<std::uint32_t>(param))));
      }
      showParameter(SlotMidiOn(k), static_cast<float>(slot.midiOn.get()));
      showParameter(SlotLearn(k), static_cast<float>(slot.learn.get()));
      showParameter(SlotMidiChannel(k), static_cast<float>(slot.midiChannel.get()));
      showParameter(SlotMidiCC(k), static_cast<float>(slot.midiCC.get()));
      showParameter(SlotCurve(k), static_cast<float>(slot.curve.get()));
      showParameter(SlotMin(k), slot.minimum.get());
      showParameter(SlotMax(k), slot.maximum.get());
    }
    showParameter(RowReceivesMidi(r), static_cast<float>(rw.receivesMidi.get()));
    showParameter(RowMidiSource(r), static_cast<float>(rw.midiSource.get()));
    showParameter(RowMidiChannel(r), static_cast<float>(rw.midiChannel.get()));
    showParameter(RowOnControl(r), static_cast<float>(rw.onControl.get()));
    showParameter(RowOwnProcess(r), static_cast<float>(rw.ownProcess.get()));
    showParameter(BypassMidiOn(r), static_cast<float>(rw.bypassMidiOn.get()));
    showParameter(BypassLearn(r), static_cast<float>(rw.bypassLearn.get()));
    showParameter(BypassMidiChannel(r), static_cast<float>(rw.bypassMidiChannel.get()));
    showParameter(BypassMidiCC(r), static_cast<float>(rw.bypassMidiCC.get()));
    showParameter(ParallelMode, static_cast<float>(mParallelMode.get()));
  }
  showParameter(Page, static_cast<float>(mPage.get()));
}
