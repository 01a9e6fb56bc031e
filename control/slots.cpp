// CPlugin: the 64 parameter slots and the 8 bypass switches. A slot is assigned to one
// parameter of its row's plug-in; moving the slot moves that parameter, and a change that the
// plug-in reports on its own moves every slot of the row that follows the parameter, with the
// host told as automation.
#include <cstring>

#include "control/engine_util.h"
#include "control/plugin.h"
#include "framework/plugin_vst.h"
#include "platform/bounded_text.h"
#include "vst/realtime_unchecked.h"

using namespace control;

namespace {

// Slots follow hosted parameters 0..255: the editor offers no more names than that.
constexpr int kFollowableParams = 256;

}  // namespace

void CPlugin::setParameterValue(int index, float value, int mode, bool storeInProgram) {
  if (index < 0 || index >= kHostParams) return;
  CPluginBase::setParameterValue(index, value, mode, storeInProgram);
  if (mAdapter && isParameterAutomatable(index)) mAdapter->notifyHostAutomation(index, value);
}

void CPlugin::reportHostParameter(int index, float value) LUMO_REALTIME {
  if (index < 0 || index >= kHostParams) return;
  storeParameter(index, value, 0, false);
  if (mAdapter && isParameterAutomatable(index)) mAdapter->notifyHostAutomation(index, value);
}

void CPlugin::setBypassSwitch(int r, float value) LUMO_REALTIME {
  mRows[r].bypassed.set(value > 0.5f ? 1 : 0);  // exactly 0.5 is off
  showFromAudio(Bypass(r), value);
}

void CPlugin::showFromAudio(int index, float value) LUMO_REALTIME {
  LUMO_UNCHECKED_BEGIN  // overridable; the editor's notice behind it never blocks
      showParameter(index, value);
  LUMO_UNCHECKED_END
}

void CPlugin::assignSlot(int k, float value) {
  const int n = choiceOf(value);
  // Numbers beyond what a slot can follow are refused: nothing changes, nothing is shown.
  if (n < 0 || n > kFollowableParams) return;
  const int r = k / kSlotsPerRow;
  SlotState& slot = mRows[r].slots[k % kSlotsPerRow];
  slot.follows.set(-1);
  if (n == 0) {
    slot.assigned.set(0);
    slot.param.set(0);
  } else {
    slot.param.set(n - 1);
    slot.assigned.set(1);
    slot.follows.set(n - 1);
  }
  showParameter(SlotTarget(k), value);
  if (n == 0) return;
  // The slot takes the parameter's current value (0 without a plug-in or such a parameter),
  // and the host hears it.
  const float current =
      slotValueOf(mRows[r].plugin().GetParameter(static_cast<std::uint32_t>(n - 1)));
  setParameterValue(SlotParam(k), current, 0, false);
  showParameter(SlotParam(k), current);
}

void CPlugin::moveSlot(int k, float value, int unreported) LUMO_REALTIME {
  const int r = k / kSlotsPerRow;
  Row& rw = mRows[r];
  const SlotState& slot = rw.slots[k % kSlotsPerRow];
  if (!slot.assigned.get()) return;
  const std::int32_t param = slot.param.get();
  {
    // Moves come from the MIDI map on the audio thread too: stay out of a row that changes.
    CRowReading reading(rw.guard());
    if (!reading.inside() || !rw.plugin().IsLoaded()) return;
    rw.plugin().SetParameter(static_cast<std::uint32_t>(param), value);
  }
  followHostedParameter(r, param, value, unreported, false);
}

void CPlugin::hostedParameterChanged(int row, int parameter, float value) LUMO_REALTIME {
  followHostedParameter(row, parameter, value, -1, true);
}

void CPlugin::followHostedParameter(int row, int parameter, float value, int movedSlot,
                                    bool onlyChanged) LUMO_REALTIME {
  if (row < 0 || row >= kRows || parameter < 0 || parameter >= kFollowableParams) return;
  value = slotValueOf(value);
  Row& rw = mRows[row];
  for (int s = kSlotsPerRow - 1; s >= 0; --s) {
    SlotState& slot = rw.slots[s];
    if (slot.follows.get() != parameter) continue;
    const int index = SlotParam(SlotOf(row, s));
    slot.value.set(value);
    // The slot the host moved is not reported back to it as automation; nor, for a change the
    // plug-in reports, a slot that already holds the value (a plug-in echoing the host's move
    // from inside its own setParameter).
    const bool report = s != movedSlot && !(onlyChanged && storedHostValue(index) == value);
    if (report) reportHostParameter(index, value);
    showFromAudio(index, value);
  }
}

void CPlugin::hostedParameterGesture(int row, int parameter, bool begin) {
  if (row < 0 || row >= kRows || parameter < 0 || parameter >= kFollowableParams || !mAdapter)
    return;
  // The slots in the order followHostedParameter reports their automation.
  for (int s = kSlotsPerRow - 1; s >= 0; --s) {
    if (mRows[row].slots[s].follows.get() != parameter) continue;
    const int index = SlotParam(SlotOf(row, s));
    if (begin) {
      mAdapter->beginEdit(index);
    } else {
      mAdapter->endEdit(index);
    }
  }
}

void CPlugin::slotText(int r, int s, char* text, std::size_t size, const char* unassigned,
                       void (CHostedPlugin::*query)(std::uint32_t, char*, std::size_t)) {
  Row* rw = row(r);
  if (!rw || s < 0 || s >= kSlotsPerRow) {
    platform::copyBounded(text, size, "???");
    return;
  }
  const SlotState& slot = rw->slots[s];
  if (!slot.assigned.get()) {
    platform::copyBounded(text, size, unassigned);
    return;
  }
  if (text && size) text[0] = 0;
  // Hosts ask for these texts from any thread: a row that is being changed answers nothing.
  CRowReading reading(rw->guard());
  if (!reading.inside()) return;
  (rw->plugin().*query)(static_cast<std::uint32_t>(slot.param.get()), text, size);
}

bool CPlugin::isParameterSwitch(int index) {
  return isBypassIndex(index);
}

void CPlugin::getParameterDisplayText(int index, char* text, std::size_t size) {
  if (!isSlotIndex(index)) return CPluginBase::getParameterDisplayText(index, text, size);
  const int k = index - SlotParam(0);
  getParamDisplay(k / kSlotsPerRow, k % kSlotsPerRow, text, size);
}

void CPlugin::getParameterLabelText(int index, char* text, std::size_t size) {
  if (!isSlotIndex(index)) return CPluginBase::getParameterLabelText(index, text, size);
  const int k = index - SlotParam(0);
  getParamLabel(k / kSlotsPerRow, k % kSlotsPerRow, text, size);
}

void CPlugin::getParamDisplay(int r, int s, char* text, std::size_t size) {
  slotText(r, s, text, size, "-", &CHostedPlugin::GetParamDisplay);
}

void CPlugin::getParamLabel(int r, int s, char* text, std::size_t size) {
  slotText(r, s, text, size, "", &CHostedPlugin::GetParamLabel);
}
