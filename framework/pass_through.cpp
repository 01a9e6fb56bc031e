/*
 * Fills a block's output buffers from the inputs of the same index, or with zeros where there is
 * none. The float and double entry points and the format-driven one all end in the same template,
 * which makes one pass to copy and a second to clear.
 */
#include "framework/pass_through.h"

#include <cstddef>
#include <cstring>

namespace framework {

namespace {

// Sample formats as CPluginBase names them (framework/plugin_base.h).
constexpr int kFloat32 = 4;
constexpr int kFloat64 = 5;

template <typename Sample>
void passSamples(Sample* const* inputs, Sample* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME {
  if (!outputs || frames <= 0 || numOut <= 0) return;
  // Without an input array the count drops to 0, so nothing below reads through inputs.
  if (!inputs || numIn < 0) numIn = 0;
  const std::size_t bytes = sizeof(Sample) * static_cast<std::size_t>(frames);
  const int copied = numIn < numOut ? numIn : numOut;
  // Copies first: an output cleared below may be another channel's input buffer.
  for (int c = 0; c < copied; ++c) {
    if (!inputs[c] || !outputs[c] || inputs[c] == outputs[c]) continue;
    // memmove, because an input and an output buffer may overlap without being equal.
    std::memmove(outputs[c], inputs[c], bytes);
  }
  for (int c = 0; c < numOut; ++c) {
    if (!outputs[c]) continue;
    // The index test comes first, as inputs has no entry from numIn on. With 2 inputs and 4
    // outputs, channels 0 and 1 keep their copies and 2 and 3 are cleared.
    if (c < copied && inputs[c]) continue;
    std::memset(outputs[c], 0, bytes);
  }
}

}  // namespace

void passThrough(float* const* inputs, float* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME {
  passSamples(inputs, outputs, numIn, numOut, frames);
}

void passThrough(double* const* inputs, double* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME {
  passSamples(inputs, outputs, numIn, numOut, frames);
}

void passThroughBlock(void* const* inputs, void* const* outputs, int numIn, int numOut, int frames,
                      int format) LUMO_REALTIME {
  if (format == kFloat32) {
    passSamples(reinterpret_cast<float* const*>(inputs), reinterpret_cast<float* const*>(outputs),
                numIn, numOut, frames);
  } else if (format == kFloat64) {
    passSamples(reinterpret_cast<double* const*>(inputs), reinterpret_cast<double* const*>(outputs),
                numIn, numOut, frames);
  }
}

}  // namespace framework
