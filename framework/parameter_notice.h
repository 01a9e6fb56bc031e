// CParameterNotice: how a plug-in object tells its editor that a parameter's value changed. The
// editor implements it; the plug-in object holds the one it was given and nothing else of the
// editor or the adapter.
#pragma once

class CParameterNotice {
 public:
  // Any thread, audio threads included (MIDI control, a hosted plug-in's automation): an
  // implementation never blocks and never allocates here; an editor that lives on the UI
  // thread marks the index and applies it on its next tick.
  virtual void parameterChanged(int index, float value) = 0;

 protected:
  ~CParameterNotice() = default;
};
