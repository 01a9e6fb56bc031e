// CPlugin: setParameter and getParameter over the whole index space, the settings the engine
// only stores and shows, and RefreshAll. Every setting that only the chunk remembers marks the
// project changed (the host hears of it on its next user-interface call).
#include "control/engine_util.h"
#include "control/plugin.h"

using namespace control;

void CPlugin::setParameter(int index, float value, int mode, bool storeInProgram) {
  if (index < 0 || index >= kIndexSpace) return;
  if (index < kHostParams) {
    // A program being applied locks every parameter write out, the engine's reaction included.
    if (mParameterLock.load(std::memory_order_acquire)) return;
    CPluginBase::setParameter(index, value, mode, storeInProgram);
    if (isBypassIndex(index)) {
      setBypassSwitch(index, value);
    } else {
      // The host moved this slot itself: it is not told of it again.
      moveSlot(index - SlotParam(0), value, (index - SlotParam(0)) % kSlotsPerRow);
    }
    return;
  }
  setEngineParameter(index, value);
}

void CPlugin::setEngineParameter(int index, float value) {
  int i;
  if ((i = indexIn(index, RowProgram(0), kRows)) >= 0) {
    CHostedPlugin& plugin = mRows[i].plugin();
    if (plugin.GetNumPrograms() != 0) {
      plugin.SetProgram(static_cast<std::uint32_t>(choiceOf(value)));
      markProjectChanged();
    }
    showParameter(index, value);
  } else if ((i = indexIn(index, SlotTarget(0), kSlots)) >= 0) {
    assignSlot(i, value);
    markProjectChanged();
  } else if (index == ControlNumber) {
    showParameter(ControlNumber, static_cast<float>(getControlNumber()));
  } else if ((i = indexIn(index, RowClient(0), kRows)) >= 0) {
    linkRow(i, value);
  } else if (index == RefreshAll) {
    refreshAll();
  } else if (indexIn(index, SlotMidiOn(0), BypassMidiCC(kRows - 1) + 1 - SlotMidiOn(0)) >= 0) {
    setMidiSetting(index, value);
    markProjectChanged();
  } else if ((i = indexIn(index, RowReceivesMidi(0), kRows)) >= 0) {
    mRows[i].receivesMidi.set(static_cast<std::uint8_t>(integerOf(value)));
    showParameter(index, value);
  } else if ((i = indexIn(index, RowMidiSource(0), kRows)) >= 0) {
    mRows[i].midiSource.set(integerOf(value));
    markProjectChanged();
    showParameter(index, value);
  } else if ((i = indexIn(index, RowMidiChannel(0), kRows)) >= 0) {
    const std::int32_t channel = integerOf(value);
    mRows[i].midiChannel.set(channel > 16 ? 0 : channel);
    applyMidiChannel(i);
    markProjectChanged();
    showParameter(index, value);
  } else if (index == Page) {
    mPage.set(integerOf(value));
    markProjectChanged();
    showParameter(index, value);
  } else if ((i = indexIn(index, RowOnControl(0), kRows)) >= 0) {
    mRows[i].onControl.set(integerOf(value));
    markProjectChanged();
    showParameter(index, value);
  } else if (index == ParallelMode) {
    mParallelMode.set(integerOf(value));
    markProjectChanged();
    showParameter(index, value);
  } else if ((i = indexIn(index, RowOwnProcess(0), kRows)) >= 0) {
    setRowOwnProcess(i, integerOf(value) != 0);
  }
  // Every other index (the editor's own tags, the notices) changes nothing.
}

float CPlugin::getParameter(int index, bool) {
  if (isBypassIndex(index)) return mRows[index].bypassed.get() ? 1.0f : 0.0f;
  // Slots answer their host value for the display too: it is the value the host moves.
  if (isSlotIndex(index)) return CPluginBase::getParameter(index, false);
  const int r = indexIn(index, RowClient(0), kRows);
  if (r >= 0) return static_cast<float>(mRegistry.linkTable().link(getControlNumber(), r));
  return 0.0f;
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
