// What tests know about the probe library (probe_plugin.cpp): its file names and commands.
#pragma once

#include "vst/aeffect.h"

namespace probe {

// Dispatcher effVendorSpecific with index = the command; each answers a counter.
constexpr vst::int32 kCmdInputQueries = vst::fourCC('P', 'r', 'b', 'I');   // effGetInputProperties
constexpr vst::int32 kCmdOutputQueries = vst::fourCC('P', 'r', 'b', 'O');  // effGetOutputProperties
constexpr vst::int32 kCmdProcessCalls = vst::fourCC('P', 'r', 'b', 'P');   // processReplacing

}  // namespace probe
