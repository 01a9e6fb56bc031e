// The base of the well-behaved fixtures: identity, atomic parameters, the journal, the test
// commands, and the counters that those commands answer from (fixtures.h describes them).
#pragma once

#include <atomic>
#include <memory>

#include "tests/plugins/fixtures.h"
#include "vst/effect_base.h"
#include "vst/entry.h"

#if !defined(FX_NAME) && !defined(FX_SHARED_BASE)
#error "FX_NAME names the fixture library"
#endif

namespace fixtures {

// The library's own name; every fixture library defines it once (the build generates it).
const char* libraryName();

// UI thread only. Appends "LIBRARY TEXT" to the journal when the environment names one.
void journal(const char* library, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Registers every instance of this library for LumoFixtureEffect.
void registerInstance(vst::AEffect* effect);
void unregisterInstance(vst::AEffect* effect);

class CFixture : public vst::CVstEffect {
 public:
  CFixture(vst::HostCallback host, vst::int32 uniqueId, int numPrograms, int numParams,
           int inputs, int outputs);
  ~CFixture() override;

  // Journals the user-interface opcodes, answers the test commands, then the usual dispatch.
  vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float opt) override;

  // Audio thread: count, then render.
  void processReplacing(float** inputs, float** outputs, vst::int32 frames) final;
  void processDoubleReplacing(double** inputs, double** outputs, vst::int32 frames) final;
  vst::int32 processEvents(vst::VstEvents* events) override;

  // Any thread.
  void setParameter(vst::int32 index, float value) override;
  float getParameter(vst::int32 index) override;

  void getParameterName(vst::int32 index, char* text) override;
  void getParameterDisplay(vst::int32 index, char* text) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  vst::int32 getVendorVersion() override { return kVendorVersion; }
  vst::int32 getPlugCategory() override { return vst::kCategoryEffect; }

 protected:
  // Audio thread; never allocates.
  virtual void render(float** inputs, float** outputs, int frames) = 0;
  virtual void renderDouble(double**, double**, int) {}

  int inputs() const { return mEffect.numInputs; }
  int outputs() const { return mEffect.numOutputs; }
  float param(int index) const { return mParams[index].load(std::memory_order_relaxed); }
  bool validParam(vst::int32 index) const { return index >= 0 && index < mEffect.numParams; }
  // The events of the last effProcessEvents call that no render has taken yet.
  int takePendingEvents(const vst::VstMidiEvent** events);

 private:
  vst::intptr command(vst::int32 command, vst::intptr value, void* ptr, float opt);

  std::unique_ptr<std::atomic<float>[]> mParams;
  std::unique_ptr<vst::VstMidiEvent[]> mEvents;
  std::atomic<int> mEventCalls{0};
  std::atomic<int> mLastEventCount{0};
  std::atomic<int> mKeptEvents{0};
  std::atomic<int> mPendingEvents{0};
  std::atomic<int> mProcessCalls{0};
  std::atomic<int> mDoubleCalls{0};
  std::atomic<int> mLargestBlock{0};
  std::atomic<int> mEditIdleCalls{0};
};

// The entry point's work: journal, create, register.
template <class Fixture>
vst::AEffect* createFixture(vst::HostCallback host) {
  journal(libraryName(), "entry");
  auto* fixture = new Fixture(host);
  return fixture->getAeffect();
}

}  // namespace fixtures
