// CPlugin: the two audio paths. Rows put on the Control's own track process the Control's
// input in its own processing call, one after another (serial) or side by side with their
// outputs averaged (parallel). Rows linked to a Client are processed in the Client's call
// (processClient). Neither path allocates for blocks of up to kWorkFrames frames, takes a lock
// or calls the system; a row that its guard refuses passes its audio through whole.
//
// The own track is built for one or two channels: every row is handed a pair (or one channel
// when the Control has one output), never more channel buffers than exist. Outputs beyond the
// pair pass their input through, as they do when no row is on the track, and outputs without an
// input of their own are silent. No row is ever handed the same buffers as input and output.
#include <cstring>
#include <new>

#include "control/plugin.h"
#include "framework/pass_through.h"
#include "framework/plugin_vst.h"
#include "vst/realtime_unchecked.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define LUMO_CONTROL_RTSAN 1
#endif
#endif

using namespace control;

namespace {

// Blocks longer than the working buffers are the one case in which the audio path allocates:
// temporary buffers for that call only.
float* allocateLongBlock(std::size_t floats) LUMO_REALTIME {
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_CONTROL_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  return new (std::nothrow) float[floats];
  LUMO_UNCHECKED_END
}

void freeLongBlock(float* block) LUMO_REALTIME {
  LUMO_UNCHECKED_BEGIN
#ifdef LUMO_CONTROL_RTSAN
  __rtsan::ScopedDisabler allowed;
#endif
  delete[] block;
  LUMO_UNCHECKED_END
}

// Whether any of the first `channels` buffers of a is also one of b's (or a holds one twice).
bool overlaps(float* const* a, float* const* b, int channels) LUMO_REALTIME {
  for (int i = 0; i < channels; ++i) {
    for (int j = 0; j < channels; ++j) {
      if (a[i] == b[j] || (i != j && a[i] == a[j])) return true;
    }
  }
  return false;
}

void copyChannel(float* to, const float* from, int frames) LUMO_REALTIME {
  if (to != from) std::memcpy(to, from, sizeof(float) * static_cast<std::size_t>(frames));
}

// The host of a Client's block, through the Client's table: asked while the Client's call runs,
// on its thread. A Client that offers none of these (an older one) answers 0.
class CClientHost final : public CHostedTransport {
 public:
  explicit CClientHost(const LumoInstanceTable* client) LUMO_REALTIME
      : mServices(tableHostServices(client)) {}
  vst::intptr askHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME override {
    LUMO_UNCHECKED_BEGIN  // the Client's library, and its host behind it
        switch (opcode) {
      case vst::audioMasterGetTime:
        return mServices.time ? reinterpret_cast<vst::intptr>(
                                    mServices.time(mServices.instance, static_cast<int>(value)))
                              : 0;
      case vst::audioMasterGetCurrentProcessLevel:
        return mServices.processLevel ? mServices.processLevel(mServices.instance) : 0;
      case vst::audioMasterGetAutomationState:
        return mServices.automationState ? mServices.automationState(mServices.instance) : 0;
      default: return 0;
    }
    LUMO_UNCHECKED_END
  }

 private:
  const ClientHostServices mServices;
};

}  // namespace

vst::intptr CPlugin::COwnHost::askHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME {
  switch (opcode) {
    case vst::audioMasterGetTime:
    case vst::audioMasterGetCurrentProcessLevel:
    case vst::audioMasterGetAutomationState:
      return mControl.mAdapter ? mControl.mAdapter->callHost(opcode, 0, value) : 0;
    default: return 0;
  }
}

void CPlugin::processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                           int format, int) LUMO_REALTIME {
  if (!outputs || frames <= 0) return;
  // 64-bit blocks never reach the rows (the Control does not declare double precision), nor
  // does a layout the own track is not built for: each passes what it can, the rest is silent.
  if (format != kFormatFloat32 || !inputs || numIn <= 0 || numOut <= 0 || numIn > kMaxChannels ||
      numOut > kMaxChannels) {
    framework::passThroughBlock(inputs, outputs, numIn, numOut, frames, format);
    return;
  }
  float* const* in = reinterpret_cast<float* const*>(inputs);
  float* const* out = reinterpret_cast<float* const*>(outputs);
  bool anyOnTrack = false;
  for (int r = 0; r < kRows && !anyOnTrack; ++r) anyOnTrack = mRows[r].onControl.get() != 0;
  if (!anyOnTrack) {
    framework::passThrough(in, out, numIn, numOut, frames);
    return;
  }
  processOwnTrack(in, out, numIn, numOut, frames);
}

void CPlugin::processOwnTrack(float* const* in, float* const* out, int numIn, int numOut,
                              int frames) LUMO_REALTIME {
  const int channels = numOut < 2 ? numOut : 2;
  std::size_t stride = static_cast<std::size_t>(kWorkFrames);
  float* base = mWork.get();
  float* temporary = nullptr;
  if (frames > kWorkFrames) {
    stride = static_cast<std::size_t>(frames);
    temporary = allocateLongBlock(4 * stride);
    if (!temporary) {
      framework::passThrough(in, out, numIn, numOut, frames);
      return;
    }
    base = temporary;
  }
  float* pair[2] = {base, base + stride};
  float* sum[2] = {base + 2 * stride, base + 3 * stride};
  float* dry[2] = {in[0], numIn >= 2 ? in[1] : in[0]};
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);

  const bool parallel = mParallelMode.get() != 0;
  if (parallel) {
    for (int c = 0; c < channels; ++c) std::memset(sum[c], 0, bytes);
  }

  // Serial rows hand the block on rather than working in place: the first reads the input,
  // then the two working pairs take turns, and the last writes the outputs when they are
  // buffers of their own. An effect fed one channel as two must not find its second input
  // already overwritten by its first output. (Whatever the rows' settings do meanwhile, the
  // block ends up in `current`, and from there in the outputs.)
  float* direct[2] = {out[0], channels > 1 ? out[1] : out[0]};
  int last = -1;
  for (int r = 0; r < kRows && !parallel; ++r) {
    if (mRows[r].onControl.get() && !mRows[r].bypassed.get()) last = r;
  }
  float** current = dry;
  int active = 0;
  for (int r = 0; r < kRows; ++r) {
    const Row& rw = mRows[r];
    if (!rw.onControl.get() || rw.bypassed.get()) continue;
    ++active;
    if (!parallel) {
      // A row without a plug-in leaves the block as it is.
      float** target = current == pair ? sum : pair;
      if (r == last && !overlaps(direct, current, channels)) target = direct;
      if (mRows[r].runOnTrack(current, target, channels, frames, *mMidiStore, mOwnHost))
        current = target;
      continue;
    }
    // Side by side: every row hears the Control's input. A row without a plug-in (or one that
    // is being changed) contributes the input itself.
    if (!mRows[r].runOnTrack(dry, pair, channels, frames, *mMidiStore, mOwnHost)) {
      for (int c = 0; c < channels; ++c) std::memcpy(pair[c], dry[c], bytes);
    }
    mRows[r].align(pair, channels, frames);
    for (int c = 0; c < channels; ++c) {
      float* s = sum[c];
      const float* a = pair[c];
      for (int i = 0; i < frames; ++i) s[i] += a[i];
    }
  }

  for (int c = 0; c < channels; ++c) {
    if (!parallel) {
      copyChannel(out[c], current[c], frames);
    } else if (active == 0) {
      copyChannel(out[c], dry[c], frames);  // every row bypassed: the input passes
    } else {
      const float gain = 1.0f / static_cast<float>(active);
      float* o = out[c];
      const float* s = sum[c];
      for (int i = 0; i < frames; ++i) o[i] = gain * s[i];
    }
  }
  // Outputs beyond the pair pass their own input through; those without one are silent.
  for (int c = channels; c < numOut; ++c) {
    if (c < numIn) {
      copyChannel(out[c], in[c], frames);
    } else {
      std::memset(out[c], 0, bytes);
    }
  }
  if (temporary) freeLongBlock(temporary);
}

// ---- services for Clients

void CPlugin::processClient(int clientNumber, void** inputs, void** outputs, int numIn, int numOut,
                            int frames, int format, const LumoInstanceTable* client) LUMO_REALTIME {
  if (!outputs || frames <= 0) return;
  // A 64-bit block passes through: the rows process 32-bit samples only.
  if (format != kFormatFloat32 || !inputs || numIn <= 0 || numOut <= 0 || numIn > kMaxChannels ||
      numOut > kMaxChannels) {
    framework::passThroughBlock(inputs, outputs, numIn, numOut, frames, format);
    return;
  }
  float** in = reinterpret_cast<float**>(inputs);
  float** out = reinterpret_cast<float**>(outputs);
  const int r = clientRow(clientNumber);
  CClientHost host(client);
  if (r < 0 || !mRows[r].runForClient(in, out, numIn, numOut, frames, *mMidiStore, host))
    framework::passThrough(in, out, numIn, numOut, frames);
}

int CPlugin::getClientRowState(int clientNumber) LUMO_REALTIME {
  const int r = clientRow(clientNumber);
  if (r < 0) return kClientRowNone;
  Row& rw = mRows[r];
  // In the order runForClient decides.
  if (rw.bypassed.get()) return kClientRowBypassed;
  if (rw.onControl.get()) return kClientRowOnControl;
  CRowReading reading(rw.guard());
  // A row being changed is refused for a moment only; it is told as it will be then.
  if (!reading.inside()) return kClientRowPlays;
  if (!rw.plugin().IsLoaded()) return kClientRowEmpty;
  // Loaded but not running: the Control's host has switched it off.
  if (!rw.plugin().IsRunning()) return kClientRowSwitchedOff;
  return kClientRowPlays;
}

int CPlugin::getClientTail(int clientNumber) LUMO_REALTIME {
  const int r = clientRow(clientNumber);
  return r < 0 ? 0 : mRows[r].tail();
}

int CPlugin::getClientLatency(int clientNumber) LUMO_REALTIME {
  const int r = clientRow(clientNumber);
  return r < 0 ? 0 : mRows[r].currentLatency();
}
