// fx_gain and its channel variants: out[k] = in[k % inputs] * 2 * Gain, in float and double.
#include <cstdio>

#include "tests/plugins/fixture_base.h"

#ifndef FX_INPUTS
// A default for the plain fixture; a variant defines its own channel counts and id in the build.
#define FX_INPUTS 2
#endif
#ifndef FX_OUTPUTS
#define FX_OUTPUTS 2
#endif
#ifndef FX_ID
#define FX_ID kGainId
#endif

namespace fixtures {
namespace {

class CGain : public CFixture {
 public:
  explicit CGain(vst::HostCallback host) : CFixture(host, FX_ID, 1, 1, FX_INPUTS, FX_OUTPUTS) {
    setParameter(0, kGainDefault);
    canDoubleReplacing(true);
  }

  void getParameterName(vst::int32, char* text) override { std::snprintf(text, 8, "Gain"); }
  void getParameterLabel(vst::int32, char* text) override { std::snprintf(text, 8, "x"); }
  // Shows the factor rather than the raw parameter: 0.5 reads "1.000". The size of 8 leaves seven
  // characters and the terminator.
  void getParameterDisplay(vst::int32, char* text) override {
    std::snprintf(text, 8, "%.3f", static_cast<double>(factor()));
  }

 protected:
  void render(float** in, float** out, int frames) override { apply(in, out, frames); }
  void renderDouble(double** in, double** out, int frames) override { apply(in, out, frames); }

 private:
  float factor() const { return 2.0f * param(0); }

  template <class Sample>
  void apply(Sample** in, Sample** out, int frames) {
    // Read once per call, so the gain is constant within a block.
    const Sample gain = static_cast<Sample>(factor());
    for (int k = 0; k < outputs(); ++k) {
      // With fewer inputs than outputs the inputs repeat: two inputs feed four outputs as 0, 1, 0,
      // 1. With none, the output is a constant 1 * gain, which also avoids the modulo by zero.
      const Sample* source = inputs() > 0 ? in[k % inputs()] : nullptr;
      for (int i = 0; i < frames; ++i) out[k][i] = (source ? source[i] : Sample(1)) * gain;
    }
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CGain>(host); }
VST_MAIN_ALIAS()
