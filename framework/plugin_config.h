// PluginConfig: the ten configuration bytes a plug-in object gives the adapter.
#pragma once

#include <cstdint>

struct PluginConfig {
  std::uint8_t isInstrument;     // 0: synth flag and category
  std::uint8_t numInputs;        // 1
  std::uint8_t numOutputs;       // 2
  std::uint8_t chunks;           // 3: state saved as chunks
  std::uint8_t hasTail;          // 4: noTail is set when 0
  std::uint8_t reserved5;        // 5
  std::uint8_t canBypass;        // 6
  std::uint8_t doublePrecision;  // 7
  std::uint8_t receivesMidi;     // 8
  std::uint8_t reserved9;        // 9
};

static_assert(sizeof(PluginConfig) == 10, "PluginConfig is ten bytes");
