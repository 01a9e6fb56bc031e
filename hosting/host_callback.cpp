// The host callback that every hosted plug-in calls. A plain function: the object is found
// through the effect, and nothing here keeps state of its own.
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

bool hostCanDo(const char* text) {
  static const char* const kCapabilities[] = {"supplyIdle", "sizeWindow", "sendVstEvents",
                                              "sendVstMidiEvent"};
  if (!text) return false;
  for (const char* capability : kCapabilities) {
    if (std::strcmp(text, capability) == 0) return true;
  }
  return false;
}

}  // namespace

vst::intptr VST_CALL AudioMasterCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                         vst::intptr value, void* ptr, float opt) {
  if (opcode == vst::audioMasterVersion) return vst::kHostVersion;
  CHostedPlugin* object = objectOf(effect);
  if (!object) return 0;
  // Whatever the owner does with a notification, nothing is thrown back into the plug-in.
  try {
    switch (opcode) {
      case vst::audioMasterAutomate:
        object->ParameterAutomated(index, opt);
        return 0;
      case vst::audioMasterSizeWindow:
        object->SizeEditor(index, static_cast<int>(value));
        return 1;
      case vst::audioMasterGetSampleRate:
        return static_cast<vst::intptr>(object->GetSampleRate());
      case vst::audioMasterGetBlockSize:
        return object->GetBlockSize();
      case vst::audioMasterGetAutomationState:
        return 0;
      case vst::audioMasterGetVendorString:
        if (ptr) std::memcpy(ptr, kHostVendor, std::strlen(kHostVendor) + 1);
        return 0;
      case vst::audioMasterGetProductString:
        if (ptr) std::memcpy(ptr, kHostProduct, std::strlen(kHostProduct) + 1);
        return 0;
      case vst::audioMasterCanDo:
        return hostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}
