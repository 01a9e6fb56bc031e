// The channel plan: how a hosted effect's input and output pins are fed from, and read into,
// the one or two channels that the Control hands a row. A pure function of the effect's pin
// counts and of what its pins answer, so that it can be tested as a table.
#pragma once

#include <cstdint>

#include "vst/aeffect.h"

// How a side's plan came about; the diagnostics report words each case differently.
enum class PlanSource {
  kNone,          // no plan: the effect cannot be hosted
  kDirect,        // 0/1 in with 1/2 out, or 2/2: taken as the effect reports it
  kNoChannels,    // an input side without pins, accepted as it is
  kStereoSearch,  // first stereo pin that has a partner after it
  kMonoSearch,    // first pin with a mono arrangement
  kFallback,      // no usable pin data: pin 0, mono for one pin, stereo for more
};

struct ChannelSidePlan {
  PlanSource source = PlanSource::kNone;
  std::int32_t firstPin = 0;  // effect pin at which the row's channels start
  std::int32_t channels = 0;  // channels the row exchanges with the effect on this side

  bool planned() const { return source != PlanSource::kNone; }
};

struct ChannelPlan {
  ChannelSidePlan input;
  ChannelSidePlan output;

  bool complete() const { return input.planned() && output.planned(); }
};

// Reads the properties of one pin into record (zeroed by the caller); true when the effect
// answered. `output` selects the side.
using PinQuery = bool (*)(void* context, bool output, std::int32_t pin,
                          vst::VstPinProperties* record);

// The largest pin count on either side that a row can feed; more is refused.
constexpr std::int32_t kMaxHostedPins = 256;

// Pins are queried only when direct acceptance does not apply, each into a fresh zeroed record.
// A side reporting more than kMaxHostedPins pins, or a negative count, gets no plan and no query.
ChannelPlan MakeChannelPlan(std::int32_t inputs, std::int32_t outputs, PinQuery query,
                            void* context);
