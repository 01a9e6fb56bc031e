// fx_params12: twelve parameters with distinct defaults and no chunks, so that a host saves
// their values; out = in * 2 * parameter 0.
#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CParams : public CFixture {
 public:
  explicit CParams(vst::HostCallback host)
      : CFixture(host, kParamsId, 1, kParamsCount, 2, 2) {
    for (int i = 0; i < kParamsCount; ++i) setParameter(i, paramsDefault(i));
  }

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
