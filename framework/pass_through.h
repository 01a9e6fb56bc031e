// Copying a block's inputs to its outputs, the plug-ins' answer when nothing processes them.
#pragma once

#include "platform/realtime.h"

namespace framework {

// Copies input channel c to output channel c for every c below both counts, unless the two
// are the same buffer; other outputs and null channels are left alone. Audio thread.
void passThrough(float* const* inputs, float* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME;

}  // namespace framework
