/*
 * Turns MIDI messages into moves of slots and bypass switches. feed() reduces a message to a
 * controller number and a channel and offers it to every entry: a learning entry adopts both,
 * while an enabled entry that matches hands the value to apply(). There it is scaled to 0..1, bent
 * by the curve, spread over the entry's range and sent to the target. The value is also kept, so
 * that a changed bound can replay it.
 */
#include "control/midi_map.h"

#include <cmath>
#include <cstring>

namespace control {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// memcpy reads the bit pattern as a float without breaking the aliasing rules.
float floatFromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// 1/127 and 1/16383 as the single-precision values the map has always used.
const float kScale7 = floatFromBits(0x3c010204u);
const float kScale14 = floatFromBits(0x38800200u);
constexpr float kThird = 0.33333334f;

}  // namespace

// Curve 9 gives 1 + 3/3 = 2, curve 3 gives 1 / (1 + 3/3) = 0.5. The exponent is always positive,
// so inputs 0 and 1 keep their place.
float curveExponent(int curve) {
  // Worked out in double from the single-precision third and rounded once: this gives the
  // exponents the curve menu has always had (Log 6 is 0.33333331, not the float 1/3).
  const int d = curve - kLinearCurve;
  const double third = static_cast<double>(kThird);
  if (d > 0) return static_cast<float>(1.0 + static_cast<double>(d) * third);
  if (d < 0) return static_cast<float>(1.0 / (1.0 - static_cast<double>(d) * third));
  return 1.0f;
}

CMidiMap::CMidiMap(CMidiMapTarget* target) : mTarget(target) {}

void CMidiMap::setTarget(int e, int hostIndex) {
  if (valid(e)) mEntries[e].target.store(hostIndex, kRelaxed);
}

void CMidiMap::setCurve(int e, int curve) {
  if (valid(e)) mEntries[e].curve.store(static_cast<std::int16_t>(curve), kRelaxed);
}

void CMidiMap::setChannel(int e, int channel) {
  if (valid(e)) mEntries[e].channel.store(static_cast<std::uint8_t>(channel), kRelaxed);
}

void CMidiMap::setController(int e, int controller) {
  if (valid(e)) mEntries[e].controller.store(static_cast<std::uint8_t>(controller), kRelaxed);
}

void CMidiMap::setLearn(int e, bool on) {
  if (valid(e)) mEntries[e].learn.store(on ? 1 : 0, kRelaxed);
}

void CMidiMap::setEnabled(int e, bool on, bool applyNow) {
  if (!valid(e)) return;
  mEntries[e].enabled.store(on ? 1 : 0, kRelaxed);
  // The switch is stored first because apply() reads it: turning an entry off moves nothing.
  if (applyNow) apply(e, mEntries[e].last.load(kRelaxed), 0);
}

void CMidiMap::setMinimum(int e, float value) {
  if (!valid(e)) return;
  mEntries[e].minimum.store(value, kRelaxed);
  // Before any message the last value is 0, so an enabled entry moves to its minimum.
  apply(e, mEntries[e].last.load(kRelaxed), 0);
}

void CMidiMap::setMaximum(int e, float value) {
  if (!valid(e)) return;
  mEntries[e].maximum.store(value, kRelaxed);
  apply(e, mEntries[e].last.load(kRelaxed), 0);
}

void CMidiMap::feed(const MidiEventRecord* records, int count) LUMO_REALTIME {
  if (!records) return;
  for (int i = 0; i < count; ++i) {
    const MidiEventRecord& r = records[i];
    int controller;
    switch (r.status) {
      case 0xB0: controller = r.data1; break;
      case 0xE0: controller = kPitchBend; break;
      case 0xD0: controller = kChannelPressure; break;
      default: continue;
    }
    const int channel = (r.channel & 0x0F) + 1;
    // Walking downwards applies lower entries last: if two matching entries share a target, the
    // lower one has the final word.
    for (int e = kMidiMapEntries - 1; e >= 0; --e) {
      MidiMapEntry& m = mEntries[e];
      if (m.learn.load(kRelaxed)) {
        // Learn stays on: every following message of these kinds learns again.
        m.controller.store(static_cast<std::uint8_t>(controller), kRelaxed);
        m.channel.store(static_cast<std::uint8_t>(channel), kRelaxed);
        if (mTarget) mTarget->midiLearned(e, channel, controller);
        continue;
      }
      if (!m.enabled.load(kRelaxed) || m.controller.load(kRelaxed) != controller) continue;
      const int wanted = m.channel.load(kRelaxed);
      if (wanted != 0 && wanted != channel) continue;
      if (controller == kPitchBend)
        apply(e, r.data2, r.data1);
      else if (controller == kChannelPressure)
        apply(e, r.data1, 0);
      else
        apply(e, r.data2, 0);
    }
  }
}

void CMidiMap::apply(int e, int value, int lsb) LUMO_REALTIME {
  if (!valid(e)) return;
  MidiMapEntry& m = mEntries[e];
  float x = static_cast<float>(value) * kScale7;
  // A full bend, 127 and 127, gives 127 * 128 + 127 = 16383 and so 1.0.
  if (lsb != 0) x = static_cast<float>(value * 128 + lsb) * kScale14;
  const int curve = m.curve.load(kRelaxed);
  if (curve != kLinearCurve) x = std::pow(x, curveExponent(curve));
  if (m.enabled.load(kRelaxed) && mTarget) {
    const float lo = m.minimum.load(kRelaxed);
    const float hi = m.maximum.load(kRelaxed);
    // With range 0.2..0.8 and curve 9, value 64 gives 0.504 squared = 0.254, so 0.352 is sent.
    mTarget->midiMoved(m.target.load(kRelaxed), lo + (hi - lo) * x);
  }
  // Only seven bits are kept, so a replayed pitch bend lacks its fine part.
  m.last.store(static_cast<std::uint8_t>(value), kRelaxed);
}

}  // namespace control
