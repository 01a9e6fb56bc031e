// CHostedPlugin on the audio thread: one block through the effect, and the MIDI for it.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "hosting/hosted_plugin.h"
#include "vst/realtime_unchecked.h"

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
float* allocateLongBlock(std::size_t floats) LUMO_REALTIME {
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_HOSTING_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  return new (std::nothrow) float[floats]();
  LUMO_UNCHECKED_END
}

void freeLongBlock(float* block) LUMO_REALTIME {
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_HOSTING_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  delete[] block;
  LUMO_UNCHECKED_END
}

enum class OutputAdaptation { kNone, kMixDown, kCopyUp };

// The adaptations run in whole groups of kGroup samples through pointers that do not alias, a
// shape the compiler can turn into vector code at our optimisation level; the samples left over go
// one at a time. Every sample gets the same arithmetic either way (an add, then a halving, each
// rounded to float), so the results are the same whatever the vector width.
constexpr std::int32_t kGroup = 16;

// mix = (left + right) / 2; mix is neither input buffer (the two inputs may be one buffer).
inline void mixDownLoop(float* __restrict mix, const float* __restrict left,
                        const float* __restrict right, std::int32_t frames) LUMO_REALTIME {
  std::int32_t i = 0;
  for (; i + kGroup <= frames; i += kGroup) {
    for (std::int32_t k = 0; k < kGroup; ++k) mix[i + k] = (left[i + k] + right[i + k]) * 0.5f;
  }
  for (; i < frames; ++i) mix[i] = (left[i] + right[i]) * 0.5f;
}

// left = (left + right) / 2 in place; right is a different buffer.
inline void mixIntoLoop(float* __restrict left, const float* __restrict right,
                        std::int32_t frames) LUMO_REALTIME {
  std::int32_t i = 0;
  for (; i + kGroup <= frames; i += kGroup) {
    for (std::int32_t k = 0; k < kGroup; ++k) left[i + k] = (left[i + k] + right[i + k]) * 0.5f;
  }
  for (; i < frames; ++i) left[i] = (left[i] + right[i]) * 0.5f;
}

#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
// On 64-bit x86 the same loops also come in 256-bit vectors, chosen once when the library is
// loaded by what the processor has. 32-bit builds keep their one version: they may compute in
// the x87 unit, whose wider intermediates a vector version would not share. Windows builds keep
// it too: mingw's compiler cannot align the stack for 256-bit spills there.
#define LUMO_HOSTING_WIDE 1
__attribute__((target("avx2"))) void mixDownWide(float* __restrict mix,
                                                 const float* __restrict left,
                                                 const float* __restrict right,
                                                 std::int32_t frames) LUMO_REALTIME {
  mixDownLoop(mix, left, right, frames);
}
__attribute__((target("avx2"))) void mixIntoWide(float* __restrict left,
                                                 const float* __restrict right,
                                                 std::int32_t frames) LUMO_REALTIME {
  mixIntoLoop(left, right, frames);
}
bool detectWide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
const bool sWide = detectWide();
#endif

void mixDown(float* mix, const float* left, const float* right, std::int32_t frames) LUMO_REALTIME {
#ifdef LUMO_HOSTING_WIDE
  if (sWide) return mixDownWide(mix, left, right, frames);
#endif
  mixDownLoop(mix, left, right, frames);
}

void mixInto(float* left, const float* right, std::int32_t frames) LUMO_REALTIME {
#ifdef LUMO_HOSTING_WIDE
  if (sWide) return mixIntoWide(left, right, frames);
#endif
  mixIntoLoop(left, right, frames);
}

// A load from an address whose low 12 bits match, or nearly match, those of a store still in
// flight waits for that store as if it depended on it: a loop that reads one buffer and writes
// another that sits a few bytes past a multiple of 4 KiB from it runs many times slower. Hosts
// lay their channel buffers out as they like, so the adaptations' own buffers start where they
// keep clear of every buffer they are read against or written to, and a copy between two of
// the caller's buffers runs the way that does not stall.
constexpr std::uintptr_t kPageBits = 4095;
constexpr std::uintptr_t kClearance = 256;    // bytes, either side, modulo 4 KiB
constexpr std::int32_t kPlacementStep = 128;  // floats: eight starting points 512 bytes apart

bool clearOf(const float* place, const float* other) LUMO_REALTIME {
  if (!other) return true;
  const std::uintptr_t d =
      (reinterpret_cast<std::uintptr_t>(place) - reinterpret_cast<std::uintptr_t>(other)) &
      kPageBits;
  return d >= kClearance && d <= kPageBits + 1 - kClearance;
}

// Whether a sits just past b, modulo 4 KiB (a copy from b to a would stall).
bool justPast(const float* a, const float* b) LUMO_REALTIME {
  const std::uintptr_t d =
      (reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(b)) & kPageBits;
  return d != 0 && d < kClearance;
}

// Below this many frames a stalled block costs less than finding a place for it.
constexpr std::int32_t kPlacedFrames = 512;

// The first starting point in scratch that keeps clear of every buffer given. Each buffer
// rules out at most one of the eight points, so four never rule out all.
float* placeClear(std::int32_t frames, float* scratch, const float* a, const float* b,
                  const float* c = nullptr, const float* d = nullptr) LUMO_REALTIME {
  if (frames < kPlacedFrames) return scratch;
  for (std::int32_t k = 0; k < 8; ++k) {
    float* place = scratch + kPlacementStep * k;
    if (clearOf(place, a) && clearOf(place, b) && clearOf(place, c) && clearOf(place, d))
      return place;
  }
  return scratch;
}
static_assert(8 * kPlacementStep <= 1024, "the starting points lie within the room to spare");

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
  // clang-format off
  LUMO_UNCHECKED_BEGIN  // the plug-in's code, and the guard against what it throws
  try {
    effect->dispatcher(effect, vst::effProcessEvents, 0, 0, &mEventBlock, 0.0f);
  } catch (...) {
  }
  LUMO_UNCHECKED_END
  // clang-format on
}

void CHostedPlugin::Process(float** inputs, float** outputs, std::int32_t inputCount,
                            std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME {
  vst::AEffect* effect = mEffect;
  if (!effect) return;
  // The caller's channels are the effect's pins one to one: its own tables go to the effect.
  if (mPinsMatchPlan && frames >= 0 && effect->processReplacing && inputs && outputs &&
      inputCount == mProcessingInputs && outputCount == mProcessingOutputs &&
      (inputCount < 1 || inputs[0]) && (inputCount < 2 || inputs[1]) &&
      (outputCount < 1 || outputs[0]) && (outputCount < 2 || outputs[1])) {
    // clang-format off
    LUMO_UNCHECKED_BEGIN  // the plug-in's code, and the guard against what it throws
    try {
      effect->processReplacing(effect, inputs, outputs, frames);
    } catch (...) {
    }
    LUMO_UNCHECKED_END
    // clang-format on
    mEventCount = 0;
    return;
  }
  ProcessAdapted(inputs, outputs, inputCount, outputCount, frames);
}

void CHostedPlugin::ProcessAdapted(float** inputs, float** outputs, std::int32_t inputCount,
                                   std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME {
  vst::AEffect* effect = mEffect;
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
    if (length > std::numeric_limits<std::size_t>::max() / (4 * sizeof(float)) - kPlacementRoom) {
      mEventCount = 0;
      return;
    }
    const std::size_t room = static_cast<std::size_t>(kPlacementRoom);
    longBlock = allocateLongBlock(4 * length + 2 * room);
    if (!longBlock) {
      mEventCount = 0;
      return;
    }
    spare = longBlock;
    mix = longBlock + length + room;
    dummyInput = longBlock + 2 * (length + room);
    dummyOutput = dummyInput + length;
  }

  // Every pin starts on the dummy buffers (silence in, a sink out) and the caller's channels
  // then take theirs from the first pin: no pin ever sees a null buffer. Only the entries the
  // effect, the caller's channels or the adaptation below can reach are written, one by one: a
  // block of 32 frames costs less than clearing the tables would.
  float* in[kTableSize];
  float* out[kTableSize];
  const std::int32_t firstIn = mFirstInputPin;
  const std::int32_t firstOut = mFirstOutputPin;
  for (std::int32_t i = 0; i < mEffectInputs; ++i) in[i] = dummyInput;
  for (std::int32_t i = 0; i < mEffectOutputs; ++i) out[i] = dummyOutput;
  for (std::int32_t i = 0; i < inputCount && firstIn + i < kTableSize; ++i) {
    in[firstIn + i] = inputs[i] ? inputs[i] : dummyInput;
  }
  for (std::int32_t i = 0; i < outputCount && firstOut + i < kTableSize; ++i) {
    out[firstOut + i] = outputs[i] ? outputs[i] : dummyOutput;
  }

  bool call = true;
  OutputAdaptation adaptation = OutputAdaptation::kNone;
  if (inputCount != mProcessingInputs || outputCount != mProcessingOutputs) {
    if (outputCount == mProcessingOutputs) {
    } else if (outputCount == 1 && mProcessingOutputs == 2) {
      out[firstOut + 1] = placeClear(frames, spare, out[firstOut], nullptr);
      adaptation = OutputAdaptation::kMixDown;
    } else if (outputCount == 2 && mProcessingOutputs == 1) {
      adaptation = OutputAdaptation::kCopyUp;
    } else {
      call = false;
    }
    if (!call) {
    } else if (inputCount == 1 && mProcessingInputs == 2) {
      // One channel feeds both inputs. Processed in place, the effect would read its second
      // input after writing its first output over it: it reads a copy then.
      float* shared = in[firstIn];
      for (std::int32_t i = 0; i < outputCount; ++i) {
        if (outputs[i] == shared) {
          float* copy = placeClear(frames, mix, shared, nullptr);
          std::memcpy(copy, shared, static_cast<std::size_t>(frames) * sizeof(float));
          in[firstIn] = copy;
          break;
        }
      }
      in[firstIn + 1] = in[firstIn];
    } else if (inputCount == 2 && mProcessingInputs == 1) {
      // Mixed into a buffer of our own that the effect sees only as this input: the caller's
      // inputs may feed other rows after this one.
      const float* left = in[firstIn];
      const float* right = in[firstIn + 1];
      float* target = placeClear(frames, mix, left, right, outputCount > 0 ? outputs[0] : nullptr,
                                 outputCount > 1 ? outputs[1] : nullptr);
      mixDown(target, left, right, frames);
      in[firstIn] = target;
    }
  }

  // A copy-up from the effect's one output to the caller's second: a copy whose target sits
  // just past its source, modulo 4 KiB, stalls on every load, one the other way round does
  // not. Where the second buffer is no pin of the effect's, the effect writes whichever of the
  // two makes the copy run the fast way.
  float* from = out[firstOut];
  float* to = adaptation == OutputAdaptation::kCopyUp ? out[firstOut + 1] : nullptr;
  if (to && to != from && firstOut + 1 >= mEffectOutputs && from != dummyOutput &&
      to != dummyOutput && justPast(to, from)) {
    out[firstOut] = to;
    to = from;
    from = out[firstOut];
  }

  if (call) {
    // clang-format off
    LUMO_UNCHECKED_BEGIN  // the plug-in's code, and the guard against what it throws
    try {
      effect->processReplacing(effect, in, out, frames);
    } catch (...) {
    }
    LUMO_UNCHECKED_END
    // clang-format on
    if (adaptation == OutputAdaptation::kMixDown) {
      mixInto(out[firstOut], out[firstOut + 1], frames);
    } else if (to && to != from) {
      std::memcpy(to, from, static_cast<std::size_t>(frames) * sizeof(float));
    }
  }

  if (longBlock) freeLongBlock(longBlock);
  mEventCount = 0;
}
