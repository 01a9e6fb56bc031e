// The host callback that every hosted plug-in calls. A plain function: the object is found
// through the effect, and nothing here keeps state of its own.
//
// What a row's plug-in is told, beyond the host version (2400, always):
//   - the sample rate and block size: the Control's, during the plug-in's entry point and its
//     effOpen too (the object is then the one loading now);
//   - its transport (audioMasterGetTime with the flags it asks), the process level and the
//     automation state: the answers of the host whose block the row processes now, asked for
//     this very call (a Client's host in a Client's block, the Control's host on the Control's
//     own track and outside any block);
//   - its parameter changes, and the gestures around them, become the moves and gestures of the
//     slots that follow them;
//   - audioMasterUpdateDisplay and audioMasterIOChanged make the Control read the row's names and
//     latency again on its next user-interface turn;
//   - the window size of its editor, the vendor and product texts, and the capabilities below.
// Everything else is answered with 0: no current plug-in identifier, no events taken from the
// plug-in (audioMasterProcessEvents), no latencies, language, directory or file selector.
#include <cstring>

#include "hosting/hosted_plugin.h"

namespace {

constexpr const char* kHostVendor = "Korvane";
constexpr const char* kHostProduct = "LumoHost";

CHostedPlugin* objectOf(vst::AEffect* effect) {
  if (!effect) return nullptr;
  auto* object = static_cast<CHostedPlugin*>(effect->user);
  // The user field is set only once effOpen has returned; a record that some other code
  // filled in is not taken for ours.
  if (!object || object->GetEffect() != effect) return nullptr;
  return object;
}

// What the Control does for a hosted plug-in, compared byte for byte (case counts):
//   "sendVstEvents", "sendVstMidiEvent"  it hands the row's MIDI to the plug-in
//   "sendVstTimeInfo"                    audioMasterGetTime answers with the block's transport
//   "supplyIdle"                         the editor gets its idle calls (every 20 ms)
//   "sizeWindow"                         audioMasterSizeWindow resizes the editor's window
// Not done, so answered 0: taking events from the plug-in ("receiveVstEvents",
// "receiveVstMidiEvent"), following changes of its channel counts ("acceptIOChanges": only its
// latency is read again), effStartProcess/effStopProcess ("startStopProcess"), offline
// processing, file selectors, shell plug-ins, "reportConnectionChanges".
bool hostCanDo(const char* text) {
  static const char* const kCapabilities[] = {"sendVstEvents", "sendVstMidiEvent",
                                              "sendVstTimeInfo", "supplyIdle", "sizeWindow"};
  if (!text) return false;
  for (const char* capability : kCapabilities) {
    if (std::strcmp(text, capability) == 0) return true;
  }
  return false;
}

void writeText(void* ptr, const char* text) {
  if (ptr) std::memcpy(ptr, text, std::strlen(text) + 1);
}

// The answers that need no object: the host's identity and capabilities. -1 for another opcode.
vst::intptr identityAnswer(vst::int32 opcode, void* ptr) {
  switch (opcode) {
    case vst::audioMasterVersion: return vst::kHostVersion;
    case vst::audioMasterGetVendorString: writeText(ptr, kHostVendor); return 1;
    case vst::audioMasterGetProductString: writeText(ptr, kHostProduct); return 1;
    case vst::audioMasterCanDo: return hostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
    default: return -1;
  }
}

}  // namespace

vst::intptr VST_CALL AudioMasterCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                         vst::intptr value, void* ptr, float opt) {
  const vst::intptr identity = identityAnswer(opcode, ptr);
  if (identity >= 0) return identity;
  CHostedPlugin* object = objectOf(effect);
  // Whatever the owner does with a notification, nothing is thrown back into the plug-in.
  try {
    if (!object) {
      // Inside the entry point or effOpen: the loading row answers its rate and block size,
      // and nothing else yet (a parameter report would reach slots of the row's last plug-in).
      CHostedPlugin* loading = CHostedPlugin::LoadingNow();
      if (!loading) return 0;
      if (opcode == vst::audioMasterGetSampleRate)
        return static_cast<vst::intptr>(loading->GetSampleRate());
      if (opcode == vst::audioMasterGetBlockSize) return loading->GetBlockSize();
      return 0;
    }
    switch (opcode) {
      case vst::audioMasterAutomate: object->ParameterAutomated(index, opt); return 0;
      case vst::audioMasterBeginEdit:
      case vst::audioMasterEndEdit:
        object->ParameterGesture(index, opcode == vst::audioMasterBeginEdit);
        return 1;
      case vst::audioMasterSizeWindow: object->SizeEditor(index, static_cast<int>(value)); return 1;
      case vst::audioMasterGetSampleRate: return static_cast<vst::intptr>(object->GetSampleRate());
      case vst::audioMasterGetBlockSize: return object->GetBlockSize();
      case vst::audioMasterGetTime:
      case vst::audioMasterGetCurrentProcessLevel:
      case vst::audioMasterGetAutomationState: return object->AskHost(opcode, value);
      case vst::audioMasterUpdateDisplay:
      case vst::audioMasterIOChanged: object->DisplayChanged(); return 1;
      default: return 0;
    }
  } catch (...) {
    return 0;
  }
}
