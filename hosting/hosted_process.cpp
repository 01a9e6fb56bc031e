// CHostedPlugin on the audio thread: one block through the effect, and the MIDI for it.
#include <cstring>
#include <limits>
#include <new>

#include "hosting/hosted_plugin.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define LUMO_HOSTING_RTSAN 1
#endif
#endif

namespace {

// A stereo pair may start at the last pin, so its partner entry lies one past the pins.
constexpr std::int32_t kTableSize = CHostedPlugin::kMaxPins + 2;

// Blocks longer than the object's buffers are the one case in which the audio path allocates:
// temporary buffers for that call only, zeroed, freed before Process returns.
float* allocateLongBlock(std::size_t floats) {
#ifdef LUMO_HOSTING_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  return new (std::nothrow) float[floats]();
}

void freeLongBlock(float* block) {
#ifdef LUMO_HOSTING_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  delete[] block;
}

enum class OutputAdaptation { kNone, kMixDown, kCopyUp };

// Entries of a pointer table in use: the effect's pins, the caller's channels from the first
// pin, and the pair that an adaptation touches.
std::int32_t tableReach(std::int32_t pins, std::int32_t first, std::int32_t channels) {
  std::int32_t reach = first + (channels > 2 ? channels : 2);
  if (pins > reach) reach = pins;
  return reach < kTableSize ? reach : kTableSize;
}

}  // namespace

void CHostedPlugin::ProcessEvents(const MidiEventRecord* events,
                                  std::uint32_t count) LUMO_REALTIME {
  mEventCount = 0;
  vst::AEffect* effect = mEffect;
  if (!effect || !mReceivesMidi || !effect->dispatcher) return;
  if (!events) count = 0;
  if (count > kMaxEvents) count = kMaxEvents;

  std::int32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const MidiEventRecord& record = events[i];
    if (mMidiChannelFilter != 0 && (record.channel & 0x0F) + 1 != mMidiChannelFilter) continue;
    vst::VstMidiEvent& event = mEvents[kept];
    std::memset(&event, 0, sizeof(event));
    event.type = vst::kVstMidiType;
    event.byteSize = static_cast<vst::int32>(sizeof(vst::VstMidiEvent));
    event.deltaFrames = record.deltaFrames;
    event.midiData[0] = static_cast<char>((record.status & 0xF0) | (record.channel & 0x0F));
    event.midiData[1] = static_cast<char>(record.data1 & 0x7F);
    event.midiData[2] = static_cast<char>(record.data2 & 0x7F);
    ++kept;
  }
  mEventCount = kept;
  mEventBlock.numEvents = kept;
  mEventBlock.reserved = 0;
  // The block goes out even when every record was filtered: the plug-in learns there is none.
  try {
    effect->dispatcher(effect, vst::effProcessEvents, 0, 0, &mEventBlock, 0.0f);
  } catch (...) {
  }
}

void CHostedPlugin::Process(float** inputs, float** outputs, std::int32_t inputCount,
                            std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME {
  vst::AEffect* effect = mEffect;
  if (!effect) return;
  if (frames < 0 || !effect->processReplacing) {
    mEventCount = 0;
    return;
  }
  if (!inputs || inputCount < 0) inputCount = 0;
  if (!outputs || outputCount < 0) outputCount = 0;

  float* spare = mSpareOutput;
  float* dummyInput = mDummyInput;
  float* dummyOutput = mDummyOutput;
  float* mix = mMonoMix;
  float* longBlock = nullptr;
  if (frames > kMaxBlock) {
    const std::size_t length = static_cast<std::size_t>(frames);
    if (length > std::numeric_limits<std::size_t>::max() / (4 * sizeof(float))) {
      mEventCount = 0;
      return;
    }
    longBlock = allocateLongBlock(4 * length);
    if (!longBlock) {
      mEventCount = 0;
      return;
    }
    spare = longBlock;
    dummyInput = longBlock + length;
    dummyOutput = longBlock + 2 * length;
    mix = longBlock + 3 * length;
  }

  // Only the entries that the effect, the caller's channels or the adaptation can reach are
  // cleared: clearing both whole tables would cost more than a short block.
  float* in[kTableSize];
  float* out[kTableSize];
  const std::int32_t firstIn = mFirstInputPin;
  const std::int32_t firstOut = mFirstOutputPin;
  const std::int32_t usedIn = tableReach(mEffectInputs, firstIn, inputCount);
  const std::int32_t usedOut = tableReach(mEffectOutputs, firstOut, outputCount);
  for (std::int32_t i = 0; i < usedIn; ++i) in[i] = nullptr;
  for (std::int32_t i = 0; i < usedOut; ++i) out[i] = nullptr;
  for (std::int32_t i = 0; i < inputCount && firstIn + i < usedIn; ++i) {
    in[firstIn + i] = inputs[i] ? inputs[i] : dummyInput;
  }
  for (std::int32_t i = 0; i < outputCount && firstOut + i < usedOut; ++i) {
    out[firstOut + i] = outputs[i] ? outputs[i] : dummyOutput;
  }

  bool call = true;
  OutputAdaptation adaptation = OutputAdaptation::kNone;
  if (inputCount != mProcessingInputs || outputCount != mProcessingOutputs) {
    if (inputCount == 1 && mProcessingInputs == 2) {
      // One channel feeds both inputs. Processed in place, the effect would read its second
      // input after writing its first output over it: it reads a copy then.
      float* shared = in[firstIn];
      for (std::int32_t i = 0; i < outputCount; ++i) {
        if (outputs[i] == shared) {
          std::memcpy(mix, shared, static_cast<std::size_t>(frames) * sizeof(float));
          in[firstIn] = mix;
          break;
        }
      }
      in[firstIn + 1] = in[firstIn];
    } else if (inputCount == 2 && mProcessingInputs == 1) {
      // Mixed into our own buffer: the caller's inputs may feed other rows after this one.
      const float* left = in[firstIn];
      const float* right = in[firstIn + 1];
      for (std::int32_t i = 0; i < frames; ++i) mix[i] = (left[i] + right[i]) * 0.5f;
      in[firstIn] = mix;
    }
    if (outputCount == mProcessingOutputs) {
    } else if (outputCount == 1 && mProcessingOutputs == 2) {
      out[firstOut + 1] = spare;
      adaptation = OutputAdaptation::kMixDown;
    } else if (outputCount == 2 && mProcessingOutputs == 1) {
      adaptation = OutputAdaptation::kCopyUp;
    } else {
      call = false;
    }
  }

  if (call) {
    // Pins the row does not feed read silence and write into the dummy output; no pin ever
    // sees a null buffer.
    for (std::int32_t i = 0; i < mEffectInputs; ++i) {
      if (!in[i]) in[i] = dummyInput;
    }
    for (std::int32_t i = 0; i < mEffectOutputs; ++i) {
      if (!out[i]) out[i] = dummyOutput;
    }
    try {
      effect->processReplacing(effect, in, out, frames);
    } catch (...) {
    }
    if (adaptation == OutputAdaptation::kMixDown) {
      float* left = out[firstOut];
      const float* right = out[firstOut + 1];
      for (std::int32_t i = 0; i < frames; ++i) left[i] = (left[i] + right[i]) * 0.5f;
    } else if (adaptation == OutputAdaptation::kCopyUp && out[firstOut + 1] != out[firstOut]) {
      std::memcpy(out[firstOut + 1], out[firstOut],
                  static_cast<std::size_t>(frames) * sizeof(float));
    }
  }

  if (longBlock) freeLongBlock(longBlock);
  mEventCount = 0;
}
