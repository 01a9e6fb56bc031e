#include "client/plugin_client.h"

#include <cstring>
#include <new>

#include "client/editor_factory.h"
#include "framework/byte_layout.h"
#include "framework/chunk.h"
#include "framework/errors.h"
#include "framework/param.h"
#include "framework/pass_through.h"
#include "framework/plugin_vst.h"
#include "framework/program.h"

namespace {

// A failed allocation of the object itself answers null: the adapter reports the missing object.
CPluginBase* createClient(int inputs, int outputs) {
  return new (std::nothrow) CPluginClient(inputs, outputs);
}

// A Control answers the index of its first row's Client parameter; anything else (0 from a
// plug-in object without the service, or a value no index space reaches) is no Control.
constexpr int kMaxParameterBase = 1 << 20;

// The host services of the Client's published table: its own host, asked for the Control row
// that processes its block.
CPluginClient* clientOf(void* instance) LUMO_REALTIME {
  return static_cast<CPluginClient*>(static_cast<CPluginBase*>(instance));
}

const void* hostTimeCall(void* instance, int flags) noexcept LUMO_REALTIME {
  return reinterpret_cast<const void*>(
      clientOf(instance)->askOwnHost(vst::audioMasterGetTime, static_cast<vst::intptr>(flags)));
}

int hostProcessLevelCall(void* instance) noexcept LUMO_REALTIME {
  return static_cast<int>(
      clientOf(instance)->askOwnHost(vst::audioMasterGetCurrentProcessLevel, 0));
}

int hostAutomationStateCall(void* instance) noexcept LUMO_REALTIME {
  return static_cast<int>(clientOf(instance)->askOwnHost(vst::audioMasterGetAutomationState, 0));
}

LumoInstanceTable clientServices() {
  LumoInstanceTable table{};
  table.hostTime = hostTimeCall;
  table.hostProcessLevel = hostProcessLevelCall;
  table.hostAutomationState = hostAutomationStateCall;
  return table;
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
      createClientEditorView,
  };
  return identity;
}

CPluginClient::CPluginClient(int inputs, int outputs) : mRegistry(this, InstanceKind::kClient) {
  mRegistry.setClientServices(clientServices());
  // First stage: everything this object makes itself.
  try {
    const framework::ChannelCounts counts = framework::resolveChannelCounts(inputs, outputs);
    mConfig.isInstrument = 0;
    setChannelCounts(counts.inputs, counts.outputs);
    mConfig.chunks = 1;
    mConfig.hasTail = 1;  // the linked row may host a reverb or a delay: never claim silence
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

  // Second stage: the hub beside the own module, then registration (slot, number, numbering
  // block), or blocked when there is no room. A hub that is missing, lacks its entry or has
  // another version has been reported as error 4 by the registry.
  try {
    mRegistry.open();
  } catch (...) {
    mRegistry.close();
    framework::reportAndThrow(framework::kErrorInitInstance, kCaption,
                              "CPluginClient::CPluginClient");
  }
  mConstructing = false;
}

CPluginClient::~CPluginClient() {
  // While this object's message operations can still answer the broadcasts.
  mRegistry.close();
}

int CPluginClient::numberIndex() const {
  return mIndexTable ? static_cast<int>(mIndexTable[kNumberId]) : kNumberId;
}

// ---- identity and parameters

bool CPluginClient::getEffectName(char* text) {
  if (!text) return false;
  std::strcpy(text, "LumoClient");
  return true;
}

double CPluginClient::getSampleRate() {
  return mAdapter ? static_cast<double>(mAdapter->getSampleRate()) : 44100.0;
}

void CPluginClient::setParameter(int index, float value, int mode, bool storeInProgram) {
  if (index == numberIndex()) {
    showParameter(index, static_cast<float>(getNumber()));
    return;
  }
  CPluginBase::setParameter(index, value, mode, storeInProgram);
}

float CPluginClient::getParameter(int index, bool plain) {
  if (index == numberIndex()) return static_cast<float>(getNumber());
  return CPluginBase::getParameter(index, plain);
}

// ---- messages

bool CPluginClient::acceptPut(void* message) {
  switch (mRegistry.acceptPut(message)) {
    case PutResult::kRefused: return false;
    case PutResult::kRenumbered:
      setParameter(numberIndex(), static_cast<float>(getNumber()), 0, false);
      return true;
    case PutResult::kAccepted:
    case PutResult::kLinkTableTaken: return true;
  }
  return false;
}

// ---- programs and state

void CPluginClient::setProgram(int index) {
  if (index == 0 && mChunkRestored) return;
  CPluginBase::setProgram(index);
}

int CPluginClient::getChunk(void** data, bool) {
  if (!data || isBlocked()) return 0;
  framework::CLayoutWriter chunk(mChunk.get(), kChunkSize);
  chunk.i32(kChunkNumberOffset, getNumber());
  *data = mChunk.get();
  return static_cast<int>(kChunkSize);
}

int CPluginClient::setChunk(const void* data, int size, bool) {
  if (mConstructing || isBlocked() || !mRegistry.isRegistered() || !data) return 0;
  std::uint8_t incoming[kChunkSize];
  if (framework::readChunk(data, size, kChunkSize, kChunkMagic, incoming) !=
      framework::ChunkVerdict::kAccepted)
    return 0;
  // The saved number indexes the hub's per-number tables: one outside 0..127 is no chunk of
  // ours, and is refused before anything changes.
  const std::int32_t saved = framework::CLayoutReader(incoming, kChunkSize).i32(kChunkNumberOffset);
  if (saved < 0 || saved >= hubmsg::kMaxClients) return 0;
  std::memcpy(mChunk.get(), incoming, kChunkSize);
  mChunkRestored = true;
  takeSavedNumber(saved);
  return 1;
}

bool CPluginClient::unlinkRowOf(int number, RowLink* found) {
  const CHubBinding& hub = mRegistry.hub();
  const int slot = mRegistry.numbering().findControlSlot(hub.clientOwner(number));
  const LumoInstanceTable* control = slot >= 0 ? readableTable(hub.controlObject(slot)) : nullptr;
  if (!control || control->kind != kInstanceTableControl || !control->clientParameterBase ||
      !control->getParameter || !control->setParameter)
    return false;
  const int base = control->clientParameterBase(control->instance);
  if (base <= 0 || base > kMaxParameterBase) return false;
  for (int r = 0; r < hubmsg::kRows; ++r) {
    const float value = control->getParameter(control->instance, base + r);
    // Another instance's answer: only a link value (0..128) is turned into a number.
    if (!(value >= 0.0f && value <= static_cast<float>(hubmsg::kMaxClients))) continue;
    if (static_cast<int>(value + 0.1f) - 1 != number) continue;
    control->setParameter(control->instance, base + r, 0.0f);
    *found = RowLink{control, base + r, number};
    return true;
  }
  return false;
}

void CPluginClient::takeSavedNumber(int saved) {
  // Under the hub's global lock: no instance registers, unregisters or renumbers meanwhile,
  // and the Controls found here stay published until it is released. The link hand-shakes
  // that the Controls run inside it wait a bounded time for a busy Client, and no audio path
  // ever takes this lock, so a Client stuck in its block delays the restore but cannot hold
  // it for good.
  CHubLockScope hubLock(mRegistry.hub());
  const int current = getNumber();
  if (saved == current) return;
  const bool swap = mRegistry.numbering().findClientSlot(saved) >= 0;

  // The rows linking the current number and, on a swap, the saved one are unlinked first, so
  // that each Control sees its Client out of the row before the numbers move.
  RowLink rows[2];
  int count = 0;
  if (unlinkRowOf(current, &rows[count])) ++count;
  if (swap && unlinkRowOf(saved, &rows[count])) ++count;

  mRegistry.sendRenumber(swap ? hubmsg::kRenumberSwap : hubmsg::kRenumberSet, current, saved);
  mRegistry.putNumberingToControls();

  // Each row takes its number back, with the hand-shake for the Client that now carries it.
  for (int i = 0; i < count; ++i) {
    const LumoInstanceTable* control = rows[i].control;
    control->setParameter(control->instance, rows[i].index, static_cast<float>(rows[i].number + 1));
  }
}

// ---- processing

vst::intptr CPluginClient::askOwnHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME {
  PluginVST* adapter = getAdapter();
  return adapter ? adapter->callHost(opcode, 0, value) : 0;
}

void CPluginClient::handleMidiBlock(const MidiEventRecord* records, int count) {
  if (!records || count < 0) count = 0;
  if (count > kMidiQueueSize) count = kMidiQueueSize;
  if (count > 0)
    std::memcpy(mPending, records, sizeof(MidiEventRecord) * static_cast<std::size_t>(count));
  mPendingCount = count;
}

void CPluginClient::onSuspendChanged(bool suspended) {
  mPendingCount = 0;
  if (suspended || isBlocked()) return;
  const int numIn = mConfig.numInputs;
  const int numOut = mConfig.numOutputs;
  if (numIn == 0 || numOut == 0 || (numIn != numOut && numIn != 1)) return;
  int latency = 0;
  int tail = 0;
  const CInstanceRegistry::LinkedCall call = mRegistry.beginLinkedCall();
  if (call.control) {
    // What the Control keeps of the row: the host asks for the tail and the delay before the
    // first block, and they are right already then.
    if (call.control->clientLatency)
      latency = call.control->clientLatency(call.control->instance, call.number);
    if (const auto clientTail = tableClientTail(call.control))
      tail = clientTail(call.control->instance, call.number);
    mRegistry.endLinkedCall(call);
  }
  // Without a linked Control the block passes through: no delay or tail is left over from a
  // row the Client was linked to before.
  if (latency < 0) latency = 0;
  if (tail < 0) tail = 0;
  latestLatency.store(latency, std::memory_order_relaxed);
  latestTail.store(tail, std::memory_order_relaxed);
  if (latency != getLatency()) setLatency(latency);
}

void CPluginClient::onHostTurn() {
  if (isBlocked()) return;
  const int latency = latestLatency.load(std::memory_order_relaxed);
  if (latency != getLatency()) setLatency(latency);
}

int CPluginClient::getTailSize() {
  return latestTail.load(std::memory_order_relaxed);
}

void CPluginClient::processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                                 int format, int) {
  if (frames < 0) return;
  // A layout no Control row takes (no input, or more channels than a row is handed) passes
  // what it can; the other outputs are silent.
  const bool processable =
      numIn > 0 && numOut > 0 && numIn <= kMaxChannels && numOut <= kMaxChannels;
  if (processable && !isBlocked()) {
    // The number is taken once for the whole call: a renumber while the block runs must not
    // leave this number's busy flag raised, nor lower another's.
    const CInstanceRegistry::LinkedCall call = mRegistry.beginLinkedCall();
    // A Control whose table lacks the services is treated as absent: the block passes through.
    const LumoInstanceTable* control = call.control;
    if (control && control->queueClientMidi && control->processClient) {
      if (mPendingCount > 0) {
        control->queueClientMidi(control->instance, call.number, mPending, mPendingCount);
        mPendingCount = 0;
      }
      // A Control that can ask this Client's host about the block is told who calls.
      if (const auto from = tableProcessClientFrom(control)) {
        from(control->instance, call.number, inputs, outputs, numIn, numOut, frames, format,
             &mRegistry.table());
      } else {
        control->processClient(control->instance, call.number, inputs, outputs, numIn, numOut,
                               frames, format);
      }
      // The row's latency and tail every few blocks: a change is heard of soon enough, and
      // most blocks pay nothing for it.
      if (++mBlocksSinceAsked >= kAskEvery) {
        mBlocksSinceAsked = 0;
        if (control->clientLatency) {
          const int latency = control->clientLatency(control->instance, call.number);
          latestLatency.store(latency > 0 ? latency : 0, std::memory_order_relaxed);
        }
        const auto tail = tableClientTail(control);
        const int heard = tail ? tail(control->instance, call.number) : 0;
        latestTail.store(heard > 0 ? heard : 0, std::memory_order_relaxed);
      }
      mRegistry.endLinkedCall(call);
      mPendingCount = 0;
      return;
    }
    mRegistry.endLinkedCall(call);
  }
  // Not linked: nothing delays the block and nothing follows it; a new link is asked at once.
  latestLatency.store(0, std::memory_order_relaxed);
  latestTail.store(0, std::memory_order_relaxed);
  mBlocksSinceAsked = kAskEvery - 1;
  framework::passThroughBlock(inputs, outputs, numIn, numOut, frames, format);
  mPendingCount = 0;
}
