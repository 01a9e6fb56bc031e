#include "control/plugin.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/byte_layout.h"
#include "framework/chunk.h"
#include "framework/errors.h"
#include "framework/gui_editor.h"
#include "framework/param.h"
#include "framework/pass_through.h"
#include "framework/plugin_vst.h"
#include "framework/program.h"

namespace {

constexpr std::size_t kStateNumberOffset = 16;  // ControlNumber, written by getChunk
constexpr std::size_t kStateTotalOffset = 20;   // total chunk size, written by getChunk

// A failed allocation of the object itself answers null: the adapter reports the missing object.
CPluginBase* createControl(int inputs, int outputs) {
  return new (std::nothrow) CPlugin(inputs, outputs);
}

CEditorView* createControlEditor(PluginVST* adapter, CPluginBase* plugin, void* instance,
                                 int width, int height) {
  return new CGUIEditor(adapter, plugin, instance, width, height);
}

}  // namespace

const framework::PluginIdentity& controlIdentity() {
  static const framework::PluginIdentity identity{
      "LumoControl",
      CPlugin::kCaption,
      vst::fourCC('6', '3', '2', 'u'),
      vst::fourCC('z', '6', '5', '6'),
      CPlugin::kEditorWidth,
      CPlugin::kEditorHeight,
      createControl,
      framework::editorWindowsAvailable() ? createControlEditor : nullptr,
  };
  return identity;
}

CPlugin::CPlugin(int inputs, int outputs) {
  // First stage: everything this object makes itself.
  try {
    const framework::ChannelCounts counts = framework::resolveChannelCounts(inputs, outputs);
    mConfig.isInstrument = 0;
    setChannelCounts(counts.inputs, counts.outputs);
    mConfig.chunks = 1;
    mConfig.hasTail = 0;
    mConfig.reserved5 = 1;
    mConfig.canBypass = 0;
    mConfig.doublePrecision = 0;
    mConfig.receivesMidi = 1;

    buildParameters();
    mProgramBank.reset(new CProgramBank(mParamSet.get()));
    attachPrograms(mProgramBank.get());
    for (int i = 0; i < mParamSet->getNumParams(); ++i)
      mParamSet->getParam(i)->setValue(0.0f, CParamBase::kHostValue);
    allocateParameterFlags();

    mState.reset(new std::uint8_t[kStateSize]());
    framework::writeChunkHeader(mState.get(), kStateSize, kStateSize, kStateMagic);
    setMidiBlockMode(true);
  } catch (...) {
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaption, "CPlugin::CPlugin");
  }

  // Second stage: the hub and the other instances.
  try {
    connectHub();
  } catch (...) {
    framework::reportAndThrow(framework::kErrorInitInstance, kCaption, "CPlugin::CPlugin");
  }
}

CPlugin::~CPlugin() {
  // Unregistration and the release of the hub library go here, before the parameter set and
  // program bank are freed (members, below).
}

void CPlugin::connectHub() {
  // Load LumoSys beside the own module and check its version: on failure report error 4 with
  // "CPlugin::LoadDll" under kCaption and throw, which the caller turns into error 5. Then
  // register under the hub's global lock. Not bound yet: the instance runs on its own.
}

void CPlugin::buildParameters() {
  // Host parameters in array order: 8 bypass switches, then the 64 slots row by row. The index
  // table maps identifiers 0..63 to the slots (8..71) and 64..71 to the switches (0..7); the
  // engine identifiers 72..1862 keep their own numbers.
  char names[kHostParams][12];
  ParamSpec specs[kHostParams];
  for (int r = 0; r < kRows; ++r) {
    std::snprintf(names[r], sizeof(names[r]), "Bypass%02d", r + 1);
    specs[r] = ParamSpec{names[r], "OffOn", 0.0f, 1.0f, 0.0f, 0, kRows * kSlotsPerRow + r};
  }
  for (int k = 0; k < kRows * kSlotsPerRow; ++k) {
    char* name = names[kRows + k];
    std::snprintf(name, sizeof(names[0]), "P%02d_S%02d", k / kSlotsPerRow + 1,
                  k % kSlotsPerRow + 1);
    specs[kRows + k] = ParamSpec{name, "", 0.0f, 1.0f, 0.0f, 0, k};
  }
  mParamSet.reset(new CParamContainer(kIndexSpace, specs, kHostParams, kCaption));
  attachParameters(mParamSet.get());
}

bool CPlugin::getEffectName(char* text) {
  if (!text) return false;
  std::strcpy(text, "LumoControl");
  return true;
}

void CPlugin::getWindowSizeHint(int* width, int* height) {
  if (width) *width = kEditorWidth;
  if (height) *height = kEditorHeight;
}

double CPlugin::getSampleRate() {
  return mAdapter ? static_cast<double>(mAdapter->getSampleRate()) : 44100.0;
}

void CPlugin::setParameter(int index, float value, int mode, bool raw, bool storeInProgram) {
  if (index < 0 || index >= kHostParams) return;  // engine indices: the engine's
  if (mParameterLock.load(std::memory_order_acquire)) return;
  CPluginBase::setParameter(index, value, mode, raw, storeInProgram);
  if (index < kRows) {
    mBypassed[index] = value > 0.5f ? 1 : 0;
    showParameter(index, value);
  }
}

void CPlugin::setParameterValue(int index, float value, int mode, bool raw,
                                bool storeInProgram) {
  if (index < 0 || index >= kHostParams) return;
  CPluginBase::setParameterValue(index, value, mode, raw, storeInProgram);
  if (mAdapter && isParameterAutomatable(index)) mAdapter->notifyHostAutomation(index, value);
}

float CPlugin::getParameter(int index, bool plain) {
  if (index >= 0 && index < kRows) return mBypassed[index] ? 1.0f : 0.0f;
  if (index >= kRows && index < kHostParams) return CPluginBase::getParameter(index, false);
  (void)plain;
  return 0.0f;
}

int CPlugin::getChunk(void** data, bool) {
  if (!data) return 0;
  framework::CLayoutWriter state(mState.get(), kStateSize);
  state.i32(kStateNumberOffset, mControlNumber);
  state.u32(kStateTotalOffset, static_cast<std::uint32_t>(kStateSize));
  *data = mState.get();
  return static_cast<int>(kStateSize);
}

void CPlugin::onSuspendChanged(bool) {}

void CPlugin::processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                           int format, int) {
  if (numIn <= 0 || numOut <= 0 || numIn > 32 || numOut > 32 || format != kFormatFloat32) return;
  framework::passThrough(reinterpret_cast<float* const*>(inputs),
                         reinterpret_cast<float* const*>(outputs), numIn, numOut, frames);
}
