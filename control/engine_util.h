// How the engine turns a setting's float value into an integer: by truncation, with 0.1 added
// first for numbered choices (a program, a slot's parameter, a Client number). Values outside
// the int range are held at its ends and NaN reads as the lowest int, so that no conversion is
// ever undefined and no such value passes a range check.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/realtime.h"

namespace control {

inline std::int32_t integerOf(float value) LUMO_REALTIME {
  constexpr float kLow = -2147483648.0f;  // exactly representable
  constexpr float kHigh = 2147483648.0f;  // first float past INT32_MAX
  if (!(value >= kLow)) return std::numeric_limits<std::int32_t>::min();  // NaN included
  if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

inline std::int32_t choiceOf(float value) LUMO_REALTIME {
  return integerOf(value + 0.1f);
}

// A slot's host value from a hosted parameter's: held in 0..1 whatever the plug-in reports (some
// report unscaled values), NaN read as 0. The plug-in keeps its own value.
inline float slotValueOf(float value) LUMO_REALTIME {
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

}  // namespace control
