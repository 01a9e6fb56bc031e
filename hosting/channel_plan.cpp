#include "hosting/channel_plan.h"

#include <cstring>

namespace {

bool queryPin(PinQuery query, void* context, bool output, std::int32_t pin,
              vst::VstPinProperties* record) {
  std::memset(record, 0, sizeof(*record));
  return query && query(context, output, pin, record);
}

// One side, once direct acceptance has not applied. An input side may have no pins; an output
// side without pins has nothing to give the row.
ChannelSidePlan planSide(std::int32_t count, bool output, PinQuery query, void* context) {
  ChannelSidePlan side;
  if (count < 0 || count > kMaxHostedPins) return side;
  if (count == 0) {
    if (!output) side.source = PlanSource::kNoChannels;
    return side;
  }

  vst::VstPinProperties record;
  // A stereo pin needs its partner: the last pin cannot start a pair.
  bool metStereo = false;
  for (std::int32_t pin = 0; pin < count; ++pin) {
    if (!queryPin(query, context, output, pin, &record)) continue;
    if ((record.flags & vst::kPinIsStereo) == 0) continue;
    metStereo = true;
    if (pin < count - 1) {
      side.source = PlanSource::kStereoSearch;
      side.firstPin = pin;
      side.channels = 2;
      return side;
    }
  }
  // An answered record left unfilled reads as mono.
  for (std::int32_t pin = 0; pin < count; ++pin) {
    if (!queryPin(query, context, output, pin, &record)) continue;
    if (record.arrangementType != vst::kSpeakerArrMono) continue;
    side.source = PlanSource::kMonoSearch;
    side.firstPin = pin;
    side.channels = metStereo ? 2 : 1;
    return side;
  }
  side.source = PlanSource::kFallback;
  side.firstPin = 0;
  side.channels = count == 1 ? 1 : 2;
  return side;
}

}  // namespace

ChannelPlan MakeChannelPlan(std::int32_t inputs, std::int32_t outputs, PinQuery query,
                            void* context) {
  ChannelPlan plan;
  const bool direct = ((inputs == 0 || inputs == 1) && (outputs == 1 || outputs == 2)) ||
                      (inputs == 2 && outputs == 2);
  if (direct) {
    plan.input = {PlanSource::kDirect, 0, inputs};
    plan.output = {PlanSource::kDirect, 0, outputs};
    return plan;
  }
  plan.input = planSide(inputs, false, query, context);
  plan.output = planSide(outputs, true, query, context);
  return plan;
}
