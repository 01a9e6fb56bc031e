// fx_midirec: takes MIDI and renders each event of the last effProcessEvents call as a marker
// at its frame on both outputs; everything else is silence.
#include <algorithm>
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CMidiRecorder : public CFixture {
 public:
  explicit CMidiRecorder(vst::HostCallback host) : CFixture(host, kMidiRecorderId, 1, 0, 2, 2) {}

  vst::int32 canDo(const char* text) override {
    return std::strcmp(text, "receiveVstEvents") == 0 ||
                   std::strcmp(text, "receiveVstMidiEvent") == 0
               ? 1
               : 0;
  }

 protected:
  void render(float**, float** out, int frames) override {
    for (int k = 0; k < 2; ++k) std::fill(out[k], out[k] + frames, 0.0f);
    const vst::VstMidiEvent* events = nullptr;
    int count = takePendingEvents(&events);
    for (int i = 0; i < count; ++i) {
      const vst::VstMidiEvent& e = events[i];
      int frame = std::min(std::max(e.deltaFrames, 0), frames - 1);
      float marker = midiMarker(static_cast<unsigned char>(e.midiData[0]),
                                static_cast<unsigned char>(e.midiData[1]),
                                static_cast<unsigned char>(e.midiData[2]));
      out[0][frame] = marker;
      out[1][frame] = marker;
    }
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CMidiRecorder>(host); }
VST_MAIN_ALIAS()
