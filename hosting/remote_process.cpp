// CRemoteHostedPlugin on the audio thread: each block through the row host inside the caller's
// call, with a deadline, and the MIDI for it.
#include <algorithm>
#include <cstring>

#include "hosting/remote_plugin.h"

using namespace rowchannel;

namespace {

// The answer is looked for in slices, so that a row host found dead by the reader ends the
// wait early.
constexpr std::uint32_t kWaitSliceMicros = 2000;
// A block may take this many times its own length before the row counts as stopped.
constexpr std::uint32_t kDeadlineBlocks = 8;
// Every field of the time record: the plug-in's question may change from block to block, and
// the row host has no way back to the host within the block.
constexpr vst::intptr kAllTimeFields =
    vst::kVstNanosValid | vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstBarsValid |
    vst::kVstCyclePosValid | vst::kVstTimeSigValid | vst::kVstSmpteValid | vst::kVstClockValid;

std::size_t bytesOf(std::int32_t frames) {
  return sizeof(float) * static_cast<std::size_t>(frames);
}

}  // namespace

void CRemoteHostedPlugin::PassThrough(float* const* inputs, float* const* outputs,
                                      std::int32_t inputCount, std::int32_t outputCount,
                                      std::int32_t offset, std::int32_t frames) LUMO_REALTIME {
  for (std::int32_t c = 0; c < outputCount; ++c) {
    if (!outputs[c]) continue;
    float* out = outputs[c] + offset;
    // One input feeds every output; a missing input is silence, never what was there before.
    const float* in = c < inputCount ? inputs[c] : (inputCount > 0 ? inputs[0] : nullptr);
    if (!in) {
      std::memset(out, 0, bytesOf(frames));
    } else if (in + offset != out) {
      std::memmove(out, in + offset, bytesOf(frames));
    }
  }
}

std::uint32_t CRemoteHostedPlugin::BlockDeadline(std::int32_t frames) LUMO_REALTIME {
  if (mFixedDeadline != 0) return mFixedDeadline;
  if (mFirstBlock.load(std::memory_order_relaxed)) return kFirstBlockDeadlineMicros;
  const float given = mDeadlineRate.load(std::memory_order_relaxed);
  const float rate = given > 0.0f ? given : 44100.0f;
  const double micros = static_cast<double>(frames) * 1.0e6 / static_cast<double>(rate) *
                        static_cast<double>(kDeadlineBlocks);
  if (micros <= kMinBlockDeadlineMicros) return kMinBlockDeadlineMicros;
  if (micros >= kMaxBlockDeadlineMicros) return kMaxBlockDeadlineMicros;
  return static_cast<std::uint32_t>(micros);
}

void CRemoteHostedPlugin::ProcessEvents(const MidiEventRecord* events,
                                        std::uint32_t count) LUMO_REALTIME {
  mEventsPending = false;
  if (!mLoaded.load(std::memory_order_acquire) || (mFlags & kMidi) == 0 ||
      mStop.load(std::memory_order_acquire) != 0) {
    return;
  }
  if (!events) count = 0;
  count = std::min(count, kMaxEvents);
  Block& block = mChannel.Shared()->block;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (mChannelFilter != 0 && (events[i].channel & 0x0F) + 1 != mChannelFilter) continue;
    block.events[kept++] = events[i];
  }
  block.eventCount = kept;
  mEventsPending = true;
}

void CRemoteHostedPlugin::Process(float** inputs, float** outputs, std::int32_t inputCount,
                                  std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME {
  if (!mLoaded.load(std::memory_order_acquire) || frames <= 0) return;
  if (!inputs || inputCount < 0) inputCount = 0;
  if (!outputs || outputCount < 0) outputCount = 0;
  if (inputCount > kMaxChannels || outputCount > kMaxChannels) {
    PassThrough(inputs, outputs, std::min(inputCount, kMaxChannels), outputCount, 0, frames);
    mEventsPending = false;
    return;
  }
  float* pieceIn[kMaxChannels];
  float* pieceOut[kMaxChannels];
  if (mStop.load(std::memory_order_acquire) == 0) AskBlockHost();
  for (std::int32_t done = 0; done < frames;) {
    const std::int32_t n = std::min(frames - done, kMaxFrames);
    if (mStop.load(std::memory_order_acquire) == 0) {
      WriteBlockHost(done);
      for (std::int32_t c = 0; c < inputCount; ++c)
        pieceIn[c] = inputs[c] ? inputs[c] + done : nullptr;
      for (std::int32_t c = 0; c < outputCount; ++c)
        pieceOut[c] = outputs[c] ? outputs[c] + done : nullptr;
      if (ProcessPiece(pieceIn, pieceOut, inputCount, outputCount, n)) {
        done += n;
        continue;
      }
    }
    // Stopped: this piece and the rest of the block pass through.
    PassThrough(inputs, outputs, inputCount, outputCount, done, frames - done);
    break;
  }
  mEventsPending = false;
}

void CRemoteHostedPlugin::AskBlockHost() LUMO_REALTIME {
  const vst::intptr time = AskHost(vst::audioMasterGetTime, kAllTimeFields);
  mBlockTimeGiven = time != 0;
  if (mBlockTimeGiven) {
    std::memcpy(&mBlockTime, reinterpret_cast<const void*>(time), sizeof(mBlockTime));
  }
  mBlockLevel = static_cast<std::int32_t>(AskHost(vst::audioMasterGetCurrentProcessLevel, 0));
  mBlockAutomationState = static_cast<std::int32_t>(AskHost(vst::audioMasterGetAutomationState, 0));
}

void CRemoteHostedPlugin::WriteBlockHost(std::int32_t offset) LUMO_REALTIME {
  BlockHost& host = mChannel.Shared()->block.host;
  host.timeGiven = mBlockTimeGiven ? 1u : 0u;
  host.processLevel = mBlockLevel;
  host.automationState = mBlockAutomationState;
  host.reserved = 0;
  vst::VstTimeInfo time = mBlockTimeGiven ? mBlockTime : vst::VstTimeInfo{};
  if (mBlockTimeGiven && offset > 0) {
    // A later piece of a long block starts that many frames on.
    time.samplePos += offset;
    if (time.sampleRate > 0.0) {
      const double seconds = offset / time.sampleRate;
      if ((time.flags & vst::kVstNanosValid) != 0) time.nanoSeconds += seconds * 1.0e9;
      if ((time.flags & vst::kVstPpqPosValid) != 0 && (time.flags & vst::kVstTempoValid) != 0)
        time.ppqPos += seconds * time.tempo / 60.0;
    }
  }
  static_assert(sizeof(time) == sizeof(host.time), "the record fills its words");
  std::memcpy(host.time, &time, sizeof(time));
}

bool CRemoteHostedPlugin::ProcessPiece(float** inputs, float** outputs, std::int32_t inputCount,
                                       std::int32_t outputCount,
                                       std::int32_t frames) LUMO_REALTIME {
  Block& block = mChannel.Shared()->block;
  std::uint32_t inputPresent = 0;
  for (std::int32_t c = 0; c < inputCount; ++c) {
    if (!inputs[c]) continue;
    inputPresent |= 1u << c;
    std::memcpy(block.input[c], inputs[c], bytesOf(frames));
  }
  // An output that is one of the caller's inputs (processing in place) or an earlier output is
  // the same buffer over there too. Every other output goes over with what it holds, so that a
  // block the plug-in does not write comes back as it was.
  std::int32_t alias[kMaxChannels];
  std::uint32_t outputPresent = 0;
  for (std::int32_t c = 0; c < outputCount; ++c) {
    alias[c] = -1;
    if (!outputs[c]) continue;
    outputPresent |= 1u << c;
    for (std::int32_t k = 0; k < inputCount && alias[c] < 0; ++k) {
      if (inputs[k] == outputs[c]) alias[c] = k;
    }
    for (std::int32_t k = 0; k < c && alias[c] < 0; ++k) {
      if (outputs[k] == outputs[c]) alias[c] = kMaxChannels + k;
    }
    block.outputAlias[c] = alias[c];
    if (alias[c] < 0) std::memcpy(block.output[c], outputs[c], bytesOf(frames));
  }
  block.frames = frames;
  block.inputCount = inputCount;
  block.outputCount = outputCount;
  block.inputPresent = inputPresent;
  block.outputPresent = outputPresent;
  block.eventsGiven = mEventsPending ? 1u : 0u;
  if (!mEventsPending) block.eventCount = 0;
  mEventsPending = false;  // the events go with the first piece only
  block.status = 0;
  block.automationCount = 0;

  const std::uint32_t request = ++mRequest;
  block.request.store(request, std::memory_order_release);
  mChannel.SignalRequest();

  const std::uint32_t deadline = BlockDeadline(frames);
  bool answered = false;
  for (std::uint32_t waited = 0; waited < deadline; waited += kWaitSliceMicros) {
    if (mChannel.WaitAnswerWithDeadline(request, std::min(kWaitSliceMicros, deadline - waited))) {
      answered = true;
      break;
    }
    if (mStop.load(std::memory_order_acquire) != 0) break;  // the reader found it gone
  }
  if (answered && block.status == kBlockSkipped) {
    // The row host was changing the plug-in: this piece passes through, the row plays on.
    PassThrough(inputs, outputs, inputCount, outputCount, 0, frames);
    return true;
  }
  if (!answered || block.status != kBlockProcessed) {
    MarkStopped(RowStop::kNotAnswering);
    return false;
  }
  mFirstBlock.store(false, std::memory_order_relaxed);

  for (std::int32_t c = 0; c < outputCount; ++c) {
    if (!outputs[c]) continue;
    std::int32_t from = c;
    while (alias[from] >= kMaxChannels) from = alias[from] - kMaxChannels;
    const float* result = alias[from] >= 0 ? block.input[alias[from]] : block.output[from];
    std::memcpy(outputs[c], result, bytesOf(frames));
  }
  const std::uint32_t automations = std::min(block.automationCount, kMaxAutomation);
  CHostedOwner* owner = GetOwner();
  for (std::uint32_t i = 0; i < automations; ++i) {
    const ParamChange change = block.automation[i];
    if (owner && change.index < static_cast<std::uint32_t>(mParamCount)) {
      owner->hostedParameterChanged(GetRow(), static_cast<int>(change.index), change.value);
    }
  }
  const std::int32_t delay = block.initialDelay;
  mLatency.store(delay > 0 ? delay : 0, std::memory_order_relaxed);
  return true;
}
