// fx_oddrecord: an effect written without any base class, with the oddities real libraries
// have: its AEffect is allocated only up to `future` (a host touching those bytes reads past
// the allocation), `object` and `process` are null, and processDoubleReplacing is set although
// the flag does not declare it. Its state lives just before the record.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

struct State {
  float level;
};
constexpr std::size_t kStateBytes = 16;  // keeps the record pointer-aligned
static_assert(sizeof(State) <= kStateBytes, "state fits before the record");
constexpr std::size_t kRecordBytes = offsetof(vst::AEffect, future);

State* stateOf(vst::AEffect* effect) {
  return reinterpret_cast<State*>(reinterpret_cast<char*>(effect) - kStateBytes);
}

vst::intptr VST_CALL dispatch(vst::AEffect* effect, vst::int32 opcode, vst::int32, vst::intptr,
                              void* ptr, float) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case vst::effOpen: journal(FX_NAME, "open"); return 0;
    case vst::effClose:
      journal(FX_NAME, "close");
      unregisterInstance(effect);
      std::free(stateOf(effect));
      return 0;
    case vst::effGetEffectName:
    case vst::effGetProductString:
      if (text) std::strcpy(text, FX_NAME);
      return 1;
    case vst::effGetVendorString:
      if (text) std::strcpy(text, kVendor);
      return 1;
    case vst::effGetVendorVersion: return kVendorVersion;
    case vst::effGetPlugCategory: return vst::kCategoryEffect;
    case vst::effGetVstVersion: return vst::kHostVersion;
    default: return 0;
  }
}

void VST_CALL processFloat(vst::AEffect*, float** in, float** out, vst::int32 frames) {
  for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(float) * frames);
}

void VST_CALL processDouble(vst::AEffect*, double** in, double** out, vst::int32 frames) {
  for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(double) * frames);
}

void VST_CALL setParameter(vst::AEffect* effect, vst::int32 index, float value) {
  if (index == 0) stateOf(effect)->level = value;
}

float VST_CALL getParameter(vst::AEffect* effect, vst::int32 index) {
  return index == 0 ? stateOf(effect)->level : 0.0f;
}

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT {
  using namespace fixtures;
  (void)host;
  journal(FX_NAME, "entry");
  auto* block = static_cast<char*>(std::calloc(1, kStateBytes + kRecordBytes));
  if (!block) return nullptr;
  auto* effect = reinterpret_cast<vst::AEffect*>(block + kStateBytes);
  effect->magic = vst::kEffectMagic;
  effect->dispatcher = &dispatch;
  effect->setParameter = &setParameter;
  effect->getParameter = &getParameter;
  effect->numPrograms = 1;
  effect->numParams = 1;
  effect->numInputs = 2;
  effect->numOutputs = 2;
  effect->flags = vst::kFlagCanReplacing;
  effect->ioRatio = 1.0f;
  effect->uniqueID = kOddRecordId;
  effect->version = 1;
  effect->processReplacing = &processFloat;
  effect->processDoubleReplacing = &processDouble;
  stateOf(effect)->level = 1.0f;
  registerInstance(effect);
  return effect;
}
VST_MAIN_ALIAS()
