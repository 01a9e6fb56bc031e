// fx_strict: an effect that holds its hosts to the interface's order, as many real plug-ins
// silently assume it: its working buffer exists only between resume and suspend, and a program
// is never switched while a block is being processed. A block processed while it is suspended
// is counted and comes out as NaN (where a plug-in that freed its buffers in suspend would read
// freed memory); a program switch during a block is counted. Every step out of the hosts' order
// is counted too: switched on or off before effOpen, off without having been on, on twice, a
// rate or block size changed or the effect closed while it is on.
//
// Built as fx_strict_chunks (FX_STRICT_CHUNKS) it also keeps its state as a program chunk and
// reads a chunk handed to it as a C string, one byte past its end, as some real plug-ins do; a
// chunk without a zero byte there is counted.
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CStrict : public CFixture {
 public:
  explicit CStrict(vst::HostCallback host) : CFixture(host, kStrictId, kStrictPrograms, 1, 2, 2) {
#ifdef FX_STRICT_CHUNKS
    programsAreChunks(true);
#endif
  }

  vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float opt) override {
    if (opcode == vst::effVendorSpecific && index == kCmdSuspendedBlocks)
      return mSuspendedBlocks.load(std::memory_order_acquire);
    if (opcode == vst::effVendorSpecific && index == kCmdProgramsDuringBlocks)
      return mProgramsDuringBlocks.load(std::memory_order_acquire);
    if (opcode == vst::effVendorSpecific && index == kCmdOrderFaults) return mOrderFaults;
    if (opcode == vst::effVendorSpecific && index == kCmdUnterminatedChunks)
      return mUnterminatedChunks;
    checkOrder(opcode, value, ptr);
    // No indexed names: a host that lists the programs has to switch through them.
    if (opcode == vst::effGetProgramNameIndexed) return 0;
    if (opcode == vst::effSetProgram && mInBlock.load(std::memory_order_acquire))
      mProgramsDuringBlocks.fetch_add(1, std::memory_order_acq_rel);
    return CFixture::dispatcher(opcode, index, value, ptr, opt);
  }

#ifdef FX_STRICT_CHUNKS
  vst::int32 getChunk(void** data, bool) override {
    *data = mChunk;
    return static_cast<vst::int32>(std::strlen(mChunk));
  }
  vst::int32 setChunk(void*, vst::int32, bool) override {
    return 1;
  }
#endif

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
  // UI thread: the hosts' order of the calls that switch, prepare and close the effect.
  void checkOrder(vst::int32 opcode, vst::intptr value, void* ptr) {
    const bool on = mRunning.load(std::memory_order_acquire);
    switch (opcode) {
      case vst::effOpen: mOpened = true; break;
      case vst::effMainsChanged:
        if (!mOpened || (value == 0 && !on) || (value != 0 && on)) ++mOrderFaults;
        break;
      case vst::effSetSampleRate:
      case vst::effSetBlockSize:
      case vst::effClose:
        if (on) ++mOrderFaults;
        break;
      case vst::effSetChunk:
        // The chunk read as a C string: the byte after its end.
        if (ptr && value >= 0 && static_cast<const char*>(ptr)[value] != 0) ++mUnterminatedChunks;
        break;
      default: break;
    }
  }

#ifdef FX_STRICT_CHUNKS
  char mChunk[17] = "strict and whole";  // the chunk's 16 bytes, none of them zero
#endif
  bool mOpened = false;
  int mOrderFaults = 0;
  int mUnterminatedChunks = 0;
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
