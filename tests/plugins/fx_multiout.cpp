// fx_multiout: four inputs that answer no pin properties and six outputs that do: pins 0-1
// with an empty arrangement, 2-3 stereo, 4-5 mono. Each output carries the first input pair
// and its own pin mark, so a host's choice of pins shows in what it hears.
#include <cstdio>
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CMultiOut : public CFixture {
 public:
  explicit CMultiOut(vst::HostCallback host)
      : CFixture(host, kMultiOutId, 1, 0, kMultiOutInputs, kMultiOutOutputs) {}

  bool getInputProperties(vst::int32, vst::VstPinProperties*) override { return false; }

  bool getOutputProperties(vst::int32 index, vst::VstPinProperties* pin) override {
    if (index < 0 || index >= kMultiOutOutputs) return false;
    std::snprintf(pin->label, sizeof(pin->label), "Out %d", static_cast<int>(index) + 1);
    // Eight characters and no terminator, as some plug-ins write them.
    char shortLabel[16];
    std::snprintf(shortLabel, sizeof(shortLabel), "Output%02d", static_cast<int>(index) + 1);
    std::memcpy(pin->shortLabel, shortLabel, sizeof(pin->shortLabel));
    if (index < kMultiOutFirstStereo) {
      pin->flags = vst::kPinIsActive;
      pin->arrangementType = vst::kSpeakerArrEmpty;
    } else if (index < kMultiOutFirstStereo + 2) {
      pin->flags = vst::kPinIsActive | vst::kPinIsStereo;
      pin->arrangementType = vst::kSpeakerArrStereo;
    } else {
      pin->flags = vst::kPinIsActive;
      pin->arrangementType = vst::kSpeakerArrMono;
    }
    return true;
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int k = 0; k < kMultiOutOutputs; ++k) {
      const float mark = static_cast<float>(k + 1) * kPinMark;
      const float* source = in[k % 2];
      for (int i = 0; i < frames; ++i) out[k][i] = source[i] + mark;
    }
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CMultiOut>(host); }
VST_MAIN_ALIAS()
