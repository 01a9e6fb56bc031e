// fx_crash, fx_hang, fx_exit: fx_gain's sound until their kFailBlock-th processReplacing call,
// in which they fail as a faulty plug-in does: a write through a null pointer, a loop that never
// ends, or an exit of the whole process.
#include <cstdlib>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CFailing : public CFixture {
 public:
  explicit CFailing(vst::HostCallback host) : CFixture(host, kFailingId, 1, 1, 2, 2) {}

 protected:
  void render(float** in, float** out, int frames) override {
    if (++mBlocks == kFailBlock) fail();
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < frames; ++i) out[k][i] = in[k][i];
    }
  }

 private:
  static void fail() {
#if defined(FX_FAIL_CRASH)
    volatile int* nowhere = nullptr;
    *nowhere = 1;
#elif defined(FX_FAIL_HANG)
    // Busy, without a system call: a sleep would be stopped by RealtimeSanitizer first.
    volatile unsigned spin = 0;
    for (;;) spin = spin + 1;
#elif defined(FX_FAIL_EXIT)
    std::_Exit(0);
#else
#error "FX_FAIL_CRASH, FX_FAIL_HANG or FX_FAIL_EXIT says how the fixture fails"
#endif
  }
  int mBlocks = 0;
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT {
  return fixtures::createFixture<fixtures::CFailing>(host);
}
VST_MAIN_ALIAS()
