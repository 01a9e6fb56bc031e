#include "framework/pass_through.h"

#include <cstring>

namespace framework {

void passThrough(float* const* inputs, float* const* outputs, int numIn, int numOut, int frames) {
  if (!inputs || !outputs || frames <= 0) return;
  const int channels = numIn < numOut ? numIn : numOut;
  for (int c = 0; c < channels; ++c) {
    if (!inputs[c] || !outputs[c] || inputs[c] == outputs[c]) continue;
    std::memmove(outputs[c], inputs[c], sizeof(float) * static_cast<std::size_t>(frames));
  }
}

}  // namespace framework
