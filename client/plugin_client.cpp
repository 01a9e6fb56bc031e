#include "client/plugin_client.h"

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

// A failed allocation of the object itself answers null: the adapter reports the missing object.
CPluginBase* createClient(int inputs, int outputs) {
  return new (std::nothrow) CPluginClient(inputs, outputs);
}

CEditorView* createClientEditor(PluginVST* adapter, CPluginBase* plugin, void* instance,
                                int width, int height) {
  return new CGUIEditor(adapter, plugin, instance, width, height);
}

}  // namespace

const framework::PluginIdentity& clientIdentity() {
  static const framework::PluginIdentity identity{
      "LumoClient",
      CPluginClient::kCaption,
      vst::fourCC('f', '1', '8', '4'),
      vst::fourCC('y', '4', '6', 'e'),
      CPluginClient::kEditorWidth,
      CPluginClient::kEditorHeight,
      createClient,
      framework::editorWindowsAvailable() ? createClientEditor : nullptr,
  };
  return identity;
}

CPluginClient::CPluginClient(int inputs, int outputs) {
  // First stage: everything this object makes itself.
  try {
    const framework::ChannelCounts counts = framework::resolveChannelCounts(inputs, outputs);
    mConfig.isInstrument = 0;
    setChannelCounts(counts.inputs, counts.outputs);
    mConfig.chunks = 1;
    mConfig.hasTail = 0;
    mConfig.canBypass = 0;
    mConfig.doublePrecision = 0;
    mConfig.receivesMidi = 1;

    mParamSet.reset(new CParamContainer(kIds, nullptr, 0, kCaption));
    attachParameters(mParamSet.get());
    mProgramBank.reset(new CProgramBank(mParamSet.get()));
    attachPrograms(mProgramBank.get());
    if (!mChunkRestored) CPluginBase::setProgram(0);

    mChunk.reset(new std::uint8_t[kChunkSize]());
    framework::writeChunkHeader(mChunk.get(), kChunkSize, kChunkSize, kChunkMagic);
    setMidiBlockMode(true);
    setMidiRawMode(true);
  } catch (...) {
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaption,
                              "CPluginClient::CPluginClient");
  }

  // Second stage: the hub and the other instances.
  try {
    connectHub();
  } catch (...) {
    framework::reportAndThrow(framework::kErrorInitInstance, kCaption,
                              "CPluginClient::CPluginClient");
  }
  mConstructing = false;
}

CPluginClient::~CPluginClient() {
  // Unregistration (unless blocked) and the release of the hub library go here.
}

void CPluginClient::connectHub() {
  // Load LumoSys beside the own module and check its version: on failure report error 4 with
  // "CPluginClient::LoadDll" under kCaption and throw, which the caller turns into error 5.
  // Then register under the hub's global lock (slot, number, numbering block), or become
  // blocked when there is no room. Not bound yet: the instance runs on its own as number 0.
}

int CPluginClient::numberIndex() const {
  return mIndexTable ? static_cast<int>(mIndexTable[kNumberId]) : kNumberId;
}

bool CPluginClient::getEffectName(char* text) {
  if (!text) return false;
  std::strcpy(text, "LumoClient");
  return true;
}

double CPluginClient::getSampleRate() {
  return mAdapter ? static_cast<double>(mAdapter->getSampleRate()) : 44100.0;
}

void CPluginClient::setParameter(int index, float value, int mode, bool raw,
                                 bool storeInProgram) {
  if (index == numberIndex()) {
    showParameter(index, static_cast<float>(mNumber));
    return;
  }
  CPluginBase::setParameter(index, value, mode, raw, storeInProgram);
}

float CPluginClient::getParameter(int index, bool plain) {
  if (index == numberIndex()) return static_cast<float>(mNumber);
  return CPluginBase::getParameter(index, plain);
}

void CPluginClient::setProgram(int index) {
  if (index == 0 && mChunkRestored) return;
  CPluginBase::setProgram(index);
}

int CPluginClient::getChunk(void** data, bool) {
  if (!data || mBlocked) return 0;
  framework::CLayoutWriter chunk(mChunk.get(), kChunkSize);
  chunk.i32(kChunkNumberOffset, mNumber);
  *data = mChunk.get();
  return static_cast<int>(kChunkSize);
}

int CPluginClient::setChunk(const void* data, int size, bool) {
  if (mConstructing || mBlocked || !data) return 0;
  if (framework::readChunk(data, size, kChunkSize, kChunkMagic, mChunk.get()) !=
      framework::ChunkVerdict::kAccepted)
    return 0;
  mChunkRestored = true;
  // The saved number (word 4) is taken back through the hub: renumbering with the other
  // Clients and relinking the Control rows. Until the hub is bound the number stays.
  return 1;
}

void CPluginClient::handleMidiBlock(const MidiEventRecord* records, int count) {
  if (!records || count < 0) count = 0;
  if (count > kMidiQueueSize) count = kMidiQueueSize;
  if (count > 0)
    std::memcpy(mPending, records, sizeof(MidiEventRecord) * static_cast<std::size_t>(count));
  mPendingCount = count;
}

void CPluginClient::onSuspendChanged(bool) { mPendingCount = 0; }

void CPluginClient::processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                                 int format, int) {
  if (numIn <= 0 || numOut <= 0 || numIn > kMaxChannels || numOut > kMaxChannels) return;
  // Not linked to a Control: the block passes through (32-bit float only).
  if (format == kFormatFloat32)
    framework::passThrough(reinterpret_cast<float* const*>(inputs),
                           reinterpret_cast<float* const*>(outputs), numIn, numOut, frames);
  mPendingCount = 0;
}
