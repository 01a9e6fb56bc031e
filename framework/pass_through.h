// Writing a block's outputs when nothing processes them: each output that has an input of the
// same index gets a copy of it, every other output is silenced. No output keeps what the host's
// buffer held before the call.
#pragma once

#include "platform/realtime.h"

namespace framework {

// Copies input channel c to output channel c for every c below both counts (unless the two are
// the same buffer) and clears the outputs from numIn on, and those whose input is null. Null
// inputs (the whole array) silence every output; null outputs are skipped. Any channel count is
// taken, the counts above what a plug-in processes included. Audio thread.
void passThrough(float* const* inputs, float* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME;
void passThrough(double* const* inputs, double* const* outputs, int numIn, int numOut,
                 int frames) LUMO_REALTIME;

// The same for a block in either sample format (4: 32-bit float, 5: 64-bit float); another
// format is left alone, as nothing knows its sample size.
void passThroughBlock(void* const* inputs, void* const* outputs, int numIn, int numOut, int frames,
                      int format) LUMO_REALTIME;

}  // namespace framework
