// fx_twoentries: VSTPluginMain and main are different functions that create different
// effects, so a host's choice between them shows.
#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CEntry : public CFixture {
 public:
  CEntry(vst::HostCallback host, vst::int32 id) : CFixture(host, id, 1, 0, 2, 2) {}

 protected:
  void render(float** in, float** out, int frames) override {
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < frames; ++i) out[k][i] = in[k][i];
  }
};

vst::AEffect* create(vst::HostCallback host, vst::int32 id) {
  journal(FX_NAME, "entry");
  return (new CEntry(host, id))->getAeffect();
}

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::create(host, fixtures::kTwoEntriesVstPluginMainId); }

#if defined(_WIN32)
// The .def file exports this as main.
extern "C" vst::AEffect* VST_CALL fxSecondEntry(vst::HostCallback host) {
  return fixtures::create(host, fixtures::kTwoEntriesMainId);
}
#else
extern "C" __attribute__((visibility("default"))) vst::AEffect* fxSecondEntry(
    vst::HostCallback host) __asm__("main");
extern "C" vst::AEffect* fxSecondEntry(vst::HostCallback host) {
  return fixtures::create(host, fixtures::kTwoEntriesMainId);
}
#endif
