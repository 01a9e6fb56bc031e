#include "rowhost/row_server.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hosting/row_messages.h"
#include "platform/child_process.h"
#include "vst/realtime_unchecked.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define LUMO_ROWHOST_RTSAN 1
#endif
#endif

using namespace rowchannel;

namespace {

// How long a reply may wait for room in the ring: the Control's reader keeps it drained.
constexpr unsigned kSendDeadlineMs = 10000;
// How long the main thread waits for a message before it looks after the editor and parent.
constexpr unsigned kMessageWaitMs = 10;
// How long the processing thread waits for a block before it looks whether to stop.
constexpr std::uint32_t kBlockWaitMicros = 20000;

// Set on the processing thread: what the plug-in reports from there goes with the block.
thread_local bool tProcessing = false;

}  // namespace

CRowServer::CRowServer(CRowChannel& channel)
    : mChannel(channel), mPlugin(std::make_unique<CHostedPlugin>(0, this)) {
  mProcessing = std::thread([this] { ProcessingLoop(); });
}

CRowServer::~CRowServer() {
  mQuit.store(true, std::memory_order_release);
  if (mProcessing.joinable()) mProcessing.join();
  mPlugin->Unload();
}

int CRowServer::Run() {
  platform::CProcessWatch control;
  control.Open(mChannel.Shared()->header.controlProcess);
  int code = 1;
  for (;;) {
    Message message;
    bool broken = false;
    if (mChannel.Receive(&message, kMessageWaitMs, &broken)) {
      ApplyParams(true);
      if (!Handle(message)) {
        code = 0;
        break;
      }
    } else if (broken) {
      break;
    } else {
      // Parameter changes also arrive while no block runs.
      ApplyParams(false);
    }
    PumpUserInterface();
    if (!control.IsAlive()) break;
  }
  mQuit.store(true, std::memory_order_release);
  if (mProcessing.joinable()) mProcessing.join();
  mPlugin->Unload();
  return code;
}

void CRowServer::ApplyParams(bool wait) {
  if (wait) {
    mParamLock.lock();
  } else if (!mParamLock.tryLock()) {
    return;
  }
  ParamChange* scratch = mParamScratch[tProcessing ? 1 : 0];
  const std::uint32_t n = mChannel.TakeParams(scratch, kParamQueueSize);
  mParamLock.unlock();
  for (std::uint32_t i = 0; i < n; ++i) mPlugin->SetParameter(scratch[i].index, scratch[i].value);
}

void CRowServer::ProcessingLoop() {
  tProcessing = true;
  // A request that came before this thread started is one not yet answered.
  std::uint32_t answered = mChannel.Shared()->block.answer.load(std::memory_order_acquire);
  while (!mQuit.load(std::memory_order_acquire)) {
    const std::uint32_t request = mChannel.Shared()->block.request.load(std::memory_order_acquire);
    if (request == answered) {
      mChannel.WaitRequestWithDeadline(answered, kBlockWaitMicros);
      continue;
    }
    ProcessBlock(request);
    answered = request;
  }
}

void CRowServer::ProcessBlock(std::uint32_t request) {
  Block& block = mChannel.Shared()->block;
  // Every field is read once, then checked: the Control's memory is not ours to trust.
  const std::int32_t frames = block.frames;
  const std::int32_t inputCount = block.inputCount;
  const std::int32_t outputCount = block.outputCount;
  const std::uint32_t inputPresent = block.inputPresent;
  const std::uint32_t outputPresent = block.outputPresent;
  const std::uint32_t eventCount = block.eventCount;
  const bool eventsGiven = block.eventsGiven != 0;
  const bool sane = frames > 0 && frames <= kMaxFrames && inputCount >= 0 &&
                    inputCount <= kMaxChannels && outputCount >= 0 && outputCount <= kMaxChannels &&
                    eventCount <= kMaxEvents;
  if (!sane) {
    block.status = kBlockRefused;
    mChannel.SignalAnswer(request);
    return;
  }
  float* inputs[kMaxChannels] = {};
  float* outputs[kMaxChannels] = {};
  for (std::int32_t c = 0; c < inputCount; ++c) {
    inputs[c] = (inputPresent >> c) & 1u ? block.input[c] : nullptr;
  }
  for (std::int32_t c = 0; c < outputCount; ++c) {
    const std::int32_t alias = block.outputAlias[c];
    if (!((outputPresent >> c) & 1u)) {
      outputs[c] = nullptr;
    } else if (alias >= 0 && alias < inputCount) {
      outputs[c] = block.input[alias];
    } else if (alias >= kMaxChannels && alias - kMaxChannels < c) {
      outputs[c] = outputs[alias - kMaxChannels];
    } else {
      outputs[c] = block.output[c];
    }
  }
  // The main thread may be changing the plug-in (a request of a Control out of step, or one
  // that does not keep its blocks away meanwhile): the block passes through then.
  mInBlock.store(true, std::memory_order_seq_cst);
  if (mPluginClosed.load(std::memory_order_seq_cst)) {
    mInBlock.store(false, std::memory_order_release);
    block.status = kBlockSkipped;
    mChannel.SignalAnswer(request);
    return;
  }
  ApplyParams(false);
  mBlockAutomation.store(0, std::memory_order_relaxed);
  mBlockByMessage = false;
  mBlockHost.Take(block.host);
  mPlugin->SetProcessingHost(&mBlockHost);
  if (eventsGiven) mPlugin->ProcessEvents(block.events, eventCount);
  mPlugin->Process(inputs, outputs, inputCount, outputCount, frames);
  mPlugin->SetProcessingHost(nullptr);
  block.initialDelay = mPlugin->GetInitialDelay();
  block.automationCount = mBlockAutomation.load(std::memory_order_relaxed);
  block.status = kBlockProcessed;
  mInBlock.store(false, std::memory_order_release);
  mChannel.SignalAnswer(request);
}

void CRowServer::hostedParameterChanged(int, int parameter, float value) LUMO_REALTIME {
  bool processing = false;
  LUMO_UNCHECKED_BEGIN  // a thread-local flag: read, never made
      processing = tProcessing;
  LUMO_UNCHECKED_END
  if (processing && !mBlockByMessage) {
    // With the block: the Control reports it on its audio thread, as an in-process row does.
    const std::uint32_t n = mBlockAutomation.load(std::memory_order_relaxed);
    if (n >= kMaxAutomation) return;
    mChannel.Shared()->block.automation[n] =
        ParamChange{static_cast<std::uint32_t>(parameter), value};
    mBlockAutomation.store(n + 1, std::memory_order_relaxed);
    return;
  }
  // Any other thread of this process (the editor's, a chunk being set): a message.
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_ROWHOST_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  SendAutomation(parameter, value);
  LUMO_UNCHECKED_END
}

void CRowServer::hostedParameterGesture(int, int parameter, bool begin) {
  // Whichever thread the plug-in reports from, the processing thread's included: messages.
#ifdef LUMO_ROWHOST_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  if (tProcessing && !mBlockByMessage) {
    // The automation kept with the block so far goes ahead of the gesture, and the rest of the
    // block's automation follows it on the same ring.
    const std::uint32_t n =
        std::min(mBlockAutomation.load(std::memory_order_relaxed), kMaxAutomation);
    for (std::uint32_t i = 0; i < n; ++i) {
      const ParamChange change = mChannel.Shared()->block.automation[i];
      SendAutomation(static_cast<int>(change.index), change.value);
    }
    mBlockAutomation.store(0, std::memory_order_relaxed);
    mBlockByMessage = true;
  }
  SendGesture(parameter, begin);
}

void CRowServer::SendGesture(int parameter, bool begin) {
  CMessageWriter w;
  w.I32(parameter);
  w.U32(begin ? 1u : 0u);
  SendEvent(kGesture, w.Data().data(), w.Size());
}

void CRowServer::CBlockHost::Take(const BlockHost& shared) LUMO_REALTIME {
  // Read once, then checked: the Control's memory is not ours to trust.
  const std::uint32_t given = shared.timeGiven;
  const std::int32_t level = shared.processLevel;
  const std::int32_t automation = shared.automationState;
  mTimeGiven = given == 1u;
  if (mTimeGiven) {
    static_assert(sizeof(mTime) == sizeof(shared.time), "the record fills its words");
    std::memcpy(&mTime, shared.time, sizeof(mTime));
  }
  const bool levelKnown =
      level >= vst::kVstProcessLevelUnknown && level <= vst::kVstProcessLevelOffline;
  const bool automationKnown =
      automation >= vst::kVstAutomationUnsupported && automation <= vst::kVstAutomationReadWrite;
  mProcessLevel = levelKnown ? level : vst::kVstProcessLevelUnknown;
  mAutomationState = automationKnown ? automation : vst::kVstAutomationUnsupported;
}

vst::intptr CRowServer::CBlockHost::askHost(vst::int32 opcode, vst::intptr) LUMO_REALTIME {
  switch (opcode) {
    case vst::audioMasterGetTime: return mTimeGiven ? reinterpret_cast<vst::intptr>(&mTime) : 0;
    case vst::audioMasterGetCurrentProcessLevel: return mProcessLevel;
    case vst::audioMasterGetAutomationState: return mAutomationState;
    default: return 0;
  }
}

void CRowServer::SendAutomation(int parameter, float value) {
  CMessageWriter w;
  w.I32(parameter);
  w.F32(value);
  SendEvent(kAutomate, w.Data().data(), w.Size());
}

void CRowServer::editorStateChanged(int, int open) {
  CMessageWriter w;
  w.I32(open);
  SendEvent(kEditorState, w.Data().data(), w.Size());
}

double CRowServer::hostedSampleRate() {
  return mRate.load(std::memory_order_relaxed);
}

void CRowServer::Reply(const Message& request, const void* payload, std::uint32_t size) {
  std::lock_guard<std::mutex> hold(mSendLock);
  mChannel.Send(request.type, request.id, payload, size, kSendDeadlineMs);
}

void CRowServer::SendEvent(std::uint32_t type, const void* payload, std::uint32_t size) {
  std::lock_guard<std::mutex> hold(mSendLock);
  mChannel.Send(type, 0, payload, size, kSendDeadlineMs);
}

CRowServer::CPluginClosed::CPluginClosed(CRowServer& server) : mServer(server) {
  mServer.mPluginClosed.store(true, std::memory_order_seq_cst);
  // Waits for a block that runs now; a plug-in that never returns from it costs the Control its
  // request's deadline, after which it ends this process.
  while (mServer.mInBlock.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

CRowServer::CPluginClosed::~CPluginClosed() {
  mServer.mPluginClosed.store(false, std::memory_order_release);
}

bool CRowServer::Handle(const Message& message) {
  // What changes the plug-in keeps blocks away meanwhile, as the Control's row guard does.
  std::unique_ptr<CPluginClosed> closed;
  if (message.type == kLoad || message.type == kUnload || message.type == kSetChunk ||
      message.type == kProgramNames) {
    closed = std::make_unique<CPluginClosed>(*this);
  }
  CMessageReader in(message.payload);
  CMessageWriter out;
  CHostedPlugin& plugin = *mPlugin;
  switch (message.type) {
    case kLoad: {
      const std::string path = in.Text();
      const bool diagnostics = in.U32() != 0;
      const float rate = in.F32();
      const std::int32_t blockSize = in.I32();
      const std::string name = in.Text();
      if (!in.Ok()) {
        out.I32(kHostedLibraryFailed);
        out.Text("The row host got a damaged request.");
        break;
      }
      mRate.store(rate > 0.0f ? rate : 44100.0f, std::memory_order_relaxed);
      plugin.SetBlockSize(blockSize);
      plugin.SetName(name.c_str());
      const int code = plugin.Load(path.c_str(), diagnostics);
      out.I32(code);
      out.Text(plugin.GetLibraryError());
      vst::AEffect* effect = plugin.GetEffect();
      std::uint32_t flags = 0;
      if (plugin.ReceivesMidi()) flags |= 1u;
      if (plugin.IsInstrument()) flags |= 2u;
      if (plugin.HasChunks()) flags |= 4u;
      if (effect && (effect->flags & vst::kFlagHasEditor)) flags |= 8u;
      out.U32(flags);
      out.I32(plugin.GetNumParams());
      out.I32(plugin.GetNumPrograms());
      out.I32(plugin.GetProcessingInputs());
      out.I32(plugin.GetProcessingOutputs());
      out.I32(plugin.GetEffectInputs());
      out.I32(plugin.GetEffectOutputs());
      out.I32(plugin.GetFirstInputPin());
      out.I32(plugin.GetFirstOutputPin());
      out.I32(plugin.GetInitialDelay());
      out.I32(effect ? effect->uniqueID : 0);
      out.U32(plugin.IsRunning() ? 1u : 0u);
      break;
    }
    case kUnload: plugin.Unload(); break;
    case kSetName: plugin.SetName(in.Text().c_str()); break;
    case kParamNames: {
      auto list = std::make_unique<HostedParamNameList>();
      plugin.GetParamNames(list.get());
      out.U32(list->count);
      out.Bytes(list->name, static_cast<std::uint32_t>(sizeof(list->name)));
      break;
    }
    case kProgramNames: {
      auto list = std::make_unique<HostedProgramNameList>();
      plugin.GetProgramNames(list.get());
      out.U32(list->count);
      out.Bytes(list->name, static_cast<std::uint32_t>(sizeof(list->name)));
      break;
    }
    case kSetProgram: plugin.SetProgram(in.U32()); break;
    case kGetProgram: out.U32(plugin.GetProgram()); break;
    case kGetParameter: out.F32(plugin.GetParameter(in.U32())); break;
    case kParamLabel:
    case kParamDisplay: {
      const std::uint32_t index = in.U32();
      char text[CHostedPlugin::kTextScratchSize] = {};
      if (message.type == kParamLabel) {
        plugin.GetParamLabel(index, text, sizeof(text));
      } else {
        plugin.GetParamDisplay(index, text, sizeof(text));
      }
      out.Text(text);
      break;
    }
    case kSuspend: plugin.Suspend(); break;
    case kResume:
      plugin.Resume();
      out.U32(plugin.IsRunning() ? 1u : 0u);
      break;
    case kSetBlockSize: plugin.SetBlockSize(in.I32()); break;
    case kSetSampleRate: {
      const float rate = in.F32();
      if (rate > 0.0f) mRate.store(rate, std::memory_order_relaxed);
      plugin.SetSampleRate(rate);
      break;
    }
    case kGetChunk: {
      void* data = nullptr;
      const std::int32_t size = plugin.GetChunk(&data, in.U32() != 0);
      const bool fits = size > 0 && data && static_cast<std::uint32_t>(size) <= kMaxMessage - 16;
      out.Bytes(fits ? data : nullptr, fits ? static_cast<std::uint32_t>(size) : 0);
      break;
    }
    case kSetChunk: {
      const bool preset = in.U32() != 0;
      const std::uint8_t* bytes = nullptr;
      const std::uint32_t size = in.Bytes(&bytes, kMaxMessage);
      out.I32(in.Ok() ? plugin.SetChunk(bytes, static_cast<std::int32_t>(size), preset) : 0);
      break;
    }
    case kTailSize: out.I32(plugin.GetTailSize()); break;
    case kIdentity: {
      char text[256];
      const bool name = plugin.GetEffectName(text, sizeof(text));
      out.U32(name ? 1u : 0u);
      out.Text(text);
      const bool vendor = plugin.GetVendorString(text, sizeof(text));
      out.U32(vendor ? 1u : 0u);
      out.Text(text);
      const bool product = plugin.GetProductString(text, sizeof(text));
      out.U32(product ? 1u : 0u);
      out.Text(text);
      break;
    }
    case kOpenEditor: out.I32(plugin.OpenEditor(in.U32() != 0)); break;
    case kCloseEditor: plugin.CloseEditor(); break;
    case kSetEditorPosition: {
      const std::int32_t x = in.I32();
      const std::int32_t y = in.I32();
      plugin.SetEditorPosition(x, y);
      break;
    }
    case kQuit: Reply(message, nullptr, 0); return false;
    default:
      // An unknown request still gets its (empty) reply, so that the Control does not wait.
      break;
  }
  closed.reset();
  Reply(message, out.Data().data(), out.Size());
  return true;
}
