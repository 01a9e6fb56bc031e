// fx_delay: delays every channel by kDelayLatency samples and reports it as its initial delay;
// its tail is kDelayTail.
// With FX_LATE_LATENCY (fx_delay_late) the delay is reported only after kLateBlocks blocks, from
// inside processReplacing, as some real plug-ins do.
#include <cstring>
#include <vector>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CDelay : public CFixture {
 public:
  explicit CDelay(vst::HostCallback host)
      : CFixture(host, kDelayId, 1, 0, 2, 2), mLine(2 * kDelayLatency, 0.0f) {
#ifndef FX_LATE_LATENCY
    setInitialDelay(kDelayLatency);
#endif
  }

  vst::int32 getTailSize() override {
    return kDelayTail;
  }

  void resume() override {
    std::fill(mLine.begin(), mLine.end(), 0.0f);
    mPosition = 0;
    CFixture::resume();
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < 2; ++k) {
        float* line = &mLine[static_cast<std::size_t>(k) * kDelayLatency];
        float sample = in[k][i];  // read first: the host may process in place
        out[k][i] = line[mPosition];
        line[mPosition] = sample;
      }
      mPosition = (mPosition + 1) % kDelayLatency;
    }
#ifdef FX_LATE_LATENCY
    if (++mBlocks == kLateBlocks) {
      setInitialDelay(kDelayLatency);
      ioChanged();
    }
#endif
  }

 private:
  std::vector<float> mLine;  // kDelayLatency samples per channel
  int mPosition = 0;
#ifdef FX_LATE_LATENCY
  int mBlocks = 0;
#endif
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CDelay>(host); }
VST_MAIN_ALIAS()
