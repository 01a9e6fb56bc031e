// fx_filter: two cascaded low-pass biquads per channel, an effect of realistic cost.
#include <atomic>
#include <cmath>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CFilter : public CFixture {
 public:
  explicit CFilter(vst::HostCallback host) : CFixture(host, kFilterId, 1, 1, 2, 2) {
    setParameter(0, 0.5f);
  }

  // Only raises a flag. The coefficients are computed in render, so they cannot change in the
  // middle of a block.
  void setParameter(vst::int32 index, float value) override {
    CFixture::setParameter(index, value);
    mDirty.store(true, std::memory_order_release);
  }

 protected:
  void render(float** in, float** out, int frames) override {
    // The flag is cleared before the parameter is read: a change arriving during design raises it
    // again and the next block picks it up.
    if (mDirty.exchange(false, std::memory_order_acq_rel)) design(param(0));
    for (int c = 0; c < 2; ++c) {
      const float* x = in[c];
      float* y = out[c];
      for (int i = 0; i < frames; ++i) {
        float v = x[i];
        for (int s = 0; s < kStages; ++s) v = mStage[c][s].run(v, mCoeff);
        y[i] = v;
      }
    }
  }

 private:
  static constexpr int kStages = 2;
  struct Coefficients {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  struct Stage {
    float z1 = 0, z2 = 0;
    // z1 and z2 carry the history from sample to sample and across blocks; design leaves them
    // alone. z1 must be updated before z2, because it needs the previous z2.
    float run(float x, const Coefficients& k) {
      const float y = k.b0 * x + z1;
      z1 = k.b1 * x - k.a1 * y + z2;
      z2 = k.b2 * x - k.a2 * y;
      return y;
    }
  };

  // A Butterworth low-pass at 40 Hz .. 16 kHz (at 44.1 kHz), exponentially over the parameter.
  void design(float cutoff) {
    // Parameter 0 gives 40 Hz, 0.5 gives 40 * 20 = 800 Hz and 1 gives 16000 Hz.
    const double hz = 40.0 * std::pow(400.0, static_cast<double>(cutoff));
    const double w = 2.0 * 3.14159265358979 * hz / 44100.0;
    const double alpha = std::sin(w) / (2.0 * 0.70710678);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    // Dividing by a0 here lets run() do without it. With b1 twice b0, a constant input passes at
    // gain 1.
    mCoeff.b0 = static_cast<float>((1.0 - cw) / 2.0 / a0);
    mCoeff.b1 = static_cast<float>((1.0 - cw) / a0);
    mCoeff.b2 = mCoeff.b0;
    mCoeff.a1 = static_cast<float>(-2.0 * cw / a0);
    mCoeff.a2 = static_cast<float>((1.0 - alpha) / a0);
  }

  std::atomic<bool> mDirty{true};
  Coefficients mCoeff;
  Stage mStage[2][kStages];
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CFilter>(host); }
VST_MAIN_ALIAS()
