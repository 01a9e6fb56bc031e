// fx_noreplacing: an old-style effect with only the accumulating process, which adds its input
// to what the outputs already hold.
#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CNoReplacing : public CFixture {
 public:
  explicit CNoReplacing(vst::HostCallback host) : CFixture(host, kNoReplacingId, 1, 0, 2, 2) {
    canProcessReplacing(false);
    mEffect.processReplacing = nullptr;
    mEffect.processDoubleReplacing = nullptr;
    mEffect.process = &accumulate;
  }

 protected:
  void render(float**, float**, int) override {}

 private:
  static void VST_CALL accumulate(vst::AEffect*, float** in, float** out, vst::int32 frames) {
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < frames; ++i) out[k][i] += in[k][i];
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CNoReplacing>(host); }
VST_MAIN_ALIAS()
