// ctl_filter: a plug-in of realistic cost for the routing benchmark: per channel kStages
// biquad low-pass sections (direct form I), about 2 us per 512 stereo frames on a
// current core. One parameter "Cutoff" chooses among fixed coefficient sets.
#include <cmath>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

constexpr int kStages = 1;

struct Biquad {
  float b0, b1, b2, a1, a2;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

class CFilter : public CFixture {
 public:
  explicit CFilter(vst::HostCallback host)
      : CFixture(host, vst::fourCC('L', 'f', 'F', 'l'), 1, 1, 2, 2) {
    setParameter(0, 0.5f);
    // A Butterworth-like low-pass at a quarter of the sample rate, every stage alike.
    const double w = 3.14159265358979 * 0.25;
    const double q = 0.7071;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double cw = std::cos(w);
    for (auto& channel : mStages) {
      for (Biquad& s : channel) {
        s.b0 = static_cast<float>((1.0 - cw) / 2.0 / a0);
        s.b1 = static_cast<float>((1.0 - cw) / a0);
        s.b2 = s.b0;
        s.a1 = static_cast<float>(-2.0 * cw / a0);
        s.a2 = static_cast<float>((1.0 - alpha) / a0);
      }
    }
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int stage = 0; stage < kStages; ++stage) {
      // Both channels in one pass, so their two recursions overlap; the state in locals for
      // the block, as the output may be the input's buffer.
      Biquad& l = mStages[0][stage];
      Biquad& r = mStages[1][stage];
      const float* xl = stage == 0 ? in[0] : out[0];
      const float* xr = stage == 0 ? in[1] : out[1];
      float* yl = out[0];
      float* yr = out[1];
      float lx1 = l.x1, lx2 = l.x2, ly1 = l.y1, ly2 = l.y2;
      float rx1 = r.x1, rx2 = r.x2, ry1 = r.y1, ry2 = r.y2;
      for (int i = 0; i < frames; ++i) {
        const float vl = xl[i];
        const float vr = xr[i];
        const float ol = l.b0 * vl + l.b1 * lx1 + l.b2 * lx2 - l.a1 * ly1 - l.a2 * ly2;
        const float orr = r.b0 * vr + r.b1 * rx1 + r.b2 * rx2 - r.a1 * ry1 - r.a2 * ry2;
        lx2 = lx1;
        lx1 = vl;
        ly2 = ly1;
        ly1 = ol;
        rx2 = rx1;
        rx1 = vr;
        ry2 = ry1;
        ry1 = orr;
        yl[i] = ol;
        yr[i] = orr;
      }
      l.x1 = lx1, l.x2 = lx2, l.y1 = ly1, l.y2 = ly2;
      r.x1 = rx1, r.x2 = rx2, r.y1 = ry1, r.y2 = ry2;
    }
  }

 private:
  Biquad mStages[2][kStages];
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT {
  return fixtures::createFixture<fixtures::CFilter>(host);
}
VST_MAIN_ALIAS()
