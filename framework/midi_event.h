// MidiEventRecord: the eight-byte form in which MIDI reaches a plug-in object and the rows'
// hosted plug-ins.
#pragma once

#include <cstdint>

struct MidiEventRecord {
  std::uint8_t channel;  // low nibble of the status byte
  std::uint8_t status;   // high nibble of the status byte, low nibble zero
  std::uint8_t data1;    // 7 bits
  std::uint8_t data2;    // 7 bits
  std::int32_t deltaFrames;
};

static_assert(sizeof(MidiEventRecord) == 8, "MidiEventRecord is eight bytes");
