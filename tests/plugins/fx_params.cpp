// fx_params12: twelve parameters with distinct defaults and no chunks, so that a host saves
// their values; out = in * 2 * parameter 0. Built as fx_params12_steps (FX_PARAM_STEPS) every
// value it is given is rounded to the nearest of kParamSteps steps, as plug-ins with stepped
// controls do.
#include <cmath>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CParams : public CFixture {
 public:
  explicit CParams(vst::HostCallback host)
      : CFixture(host, kParamsId, 1, kParamsCount, 2, 2) {
    for (int i = 0; i < kParamsCount; ++i) setParameter(i, paramsDefault(i));
  }

#ifdef FX_PARAM_STEPS
  void setParameter(vst::int32 index, float value) override {
    CFixture::setParameter(index, std::round(value * kParamSteps) / kParamSteps);
  }
#endif

 protected:
  void render(float** in, float** out, int frames) override {
    const float gain = 2.0f * param(0);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain;
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CParams>(host); }
VST_MAIN_ALIAS()
