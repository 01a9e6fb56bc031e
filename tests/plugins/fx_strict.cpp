// fx_strict: an effect that holds its hosts to the interface's order, as many real plug-ins
// silently assume it: its working buffer exists only between resume and suspend, and a program
// is never switched while a block is being processed. A block processed while it is suspended
// is counted and comes out as NaN (where a plug-in that freed its buffers in suspend would read
// freed memory); a program switch during a block is counted.
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CStrict : public CFixture {
 public:
  explicit CStrict(vst::HostCallback host) : CFixture(host, kStrictId, kStrictPrograms, 1, 2, 2) {}

  vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float opt) override {
    if (opcode == vst::effVendorSpecific && index == kCmdSuspendedBlocks)
      return mSuspendedBlocks.load(std::memory_order_acquire);
    if (opcode == vst::effVendorSpecific && index == kCmdProgramsDuringBlocks)
      return mProgramsDuringBlocks.load(std::memory_order_acquire);
    // No indexed names: a host that lists the programs has to switch through them.
    if (opcode == vst::effGetProgramNameIndexed) return 0;
    if (opcode == vst::effSetProgram && mInBlock.load(std::memory_order_acquire))
      mProgramsDuringBlocks.fetch_add(1, std::memory_order_acq_rel);
    return CFixture::dispatcher(opcode, index, value, ptr, opt);
  }

  void resume() override {
    mBuffer.assign(2, 0.0f);
    mRunning.store(true, std::memory_order_release);
    CFixture::resume();
  }
  void suspend() override {
    mRunning.store(false, std::memory_order_release);
    std::vector<float>().swap(mBuffer);
    CFixture::suspend();
  }

 protected:
  void render(float** in, float** out, int frames) override {
    mInBlock.store(true, std::memory_order_release);
    const bool running = mRunning.load(std::memory_order_acquire);
    if (!running) mSuspendedBlocks.fetch_add(1, std::memory_order_acq_rel);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < frames; ++i) out[k][i] = running ? in[k][i] : nan;
    }
    mInBlock.store(false, std::memory_order_release);
  }

 private:
  std::vector<float> mBuffer;  // exists only while resumed
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mInBlock{false};
  std::atomic<int> mSuspendedBlocks{0};
  std::atomic<int> mProgramsDuringBlocks{0};
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT {
  return fixtures::createFixture<fixtures::CStrict>(host);
}
VST_MAIN_ALIAS()
