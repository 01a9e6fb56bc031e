// CMidiMap: MIDI controllers driving the Control's 64 slots and 8 bypass switches. Each entry
// has a channel, a controller (0..127, 128 pitch bend, 129 channel pressure), an on switch, a
// learn switch, a range and a response curve.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/midi_event.h"
#include "platform/realtime.h"

namespace control {

// What the map drives: the Control's slots and switches. midiMoved runs on the audio thread
// that feeds the map; midiLearned on whichever thread applies a learned message.
class CMidiMapTarget {
 public:
  // hostIndex takes value as if the host had set it, and the host is told.
  virtual void midiMoved(int hostIndex, float value) LUMO_REALTIME = 0;
  // An entry in learn mode took the message's channel and controller.
  virtual void midiLearned(int entry, int channel, int controller) LUMO_REALTIME = 0;

 protected:
  ~CMidiMapTarget() = default;
};

constexpr int kMidiMapEntries = 72;  // 0..63 slots, 64..71 bypass switches
constexpr int kLinearCurve = 6;
constexpr int kPitchBend = 128;
constexpr int kChannelPressure = 129;

// Exponent of entry curve c (0..12; 6 linear), in single precision.
float curveExponent(int curve);

// Every field is a single relaxed store: setters run on the UI thread while feed() reads them
// on the audio thread, and a message seeing the old or the new value of one field is fine.
struct MidiMapEntry {
  std::atomic<float> minimum{0.0f};
  std::atomic<float> maximum{1.0f};
  std::atomic<std::int32_t> target{0};
  std::atomic<std::int16_t> curve{kLinearCurve};
  std::atomic<std::uint8_t> channel{0};  // 0 any, 1..16
  std::atomic<std::uint8_t> controller{0};
  std::atomic<std::uint8_t> enabled{0};
  std::atomic<std::uint8_t> learn{0};
  std::atomic<std::uint8_t> last{0};  // last 7-bit value applied
};

class CMidiMap {
 public:
  // The map drives target->midiMoved and reports learned controllers to
  // target->midiLearned.
  explicit CMidiMap(CMidiMapTarget* target);

  // UI thread. Each ignores an entry number outside 0..71.
  void setTarget(int e, int hostIndex);
  void setCurve(int e, int curve);
  void setChannel(int e, int channel);
  void setController(int e, int controller);
  void setLearn(int e, bool on);
  void setEnabled(int e, bool on, bool applyNow);
  // Store, then apply the entry's last value: a mapped slot jumps into its new range at once.
  void setMinimum(int e, float value);
  void setMaximum(int e, float value);

  // Audio thread: every control change, pitch bend and channel pressure message drives the
  // matching entries; other messages are ignored.
  void feed(const MidiEventRecord* records, int count) LUMO_REALTIME;
  // value: 7-bit value (pitch bend: most significant seven bits); lsb: least significant
  // seven bits of a pitch bend, 0 otherwise.
  void apply(int e, int value, int lsb) LUMO_REALTIME;

  const MidiMapEntry& entry(int e) const { return mEntries[e]; }

 private:
  static bool valid(int e) { return e >= 0 && e < kMidiMapEntries; }
  CMidiMapTarget* mTarget;
  MidiMapEntry mEntries[kMidiMapEntries];
};

}  // namespace control
