// fx_hostcalls: asks its host questions before the host has stored anything about it, from
// inside the entry point and inside effOpen, and writes every answer to the journal.
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

// The effect may be null, as in the first question of the entry point. The answer is widened to
// long long because the width of intptr depends on the platform, while %lld does not.
void askNumber(vst::HostCallback host, vst::AEffect* effect, const char* where, const char* what,
               vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0, void* ptr = nullptr,
               float opt = 0.0f) {
  vst::intptr answer = host(effect, opcode, index, value, ptr, opt);
  journal(FX_NAME, "host %s %s %lld", where, what, static_cast<long long>(answer));
}

void askText(vst::HostCallback host, vst::AEffect* effect, const char* where, const char* what,
             vst::int32 opcode) {
  char text[vst::kTextScratch];
  // A host that writes nothing is thus journalled as an empty text, and the last byte is set again
  // after the call in case the host filled the buffer to its end.
  std::memset(text, 0, sizeof(text));
  host(effect, opcode, 0, 0, text, 0.0f);
  text[sizeof(text) - 1] = 0;
  journal(FX_NAME, "host %s %s \"%s\"", where, what, text);
}

class CHostCalls : public CFixture {
 public:
  explicit CHostCalls(vst::HostCallback host) : CFixture(host, kHostCallsId, 1, 1, 2, 2) {}

  void open() override {
    vst::HostCallback host = getHostCallback();
    if (!host) return;
    vst::AEffect* self = getAeffect();
    askNumber(host, self, "open", "version", vst::audioMasterVersion);
    askNumber(host, self, "open", "rate", vst::audioMasterGetSampleRate);
    askNumber(host, self, "open", "block", vst::audioMasterGetBlockSize);
    askText(host, self, "open", "vendor", vst::audioMasterGetVendorString);
    askText(host, self, "open", "product", vst::audioMasterGetProductString);
    // A local array, because the pointer argument is a non-const void*, to which a string literal
    // does not convert.
    char sizeWindow[] = "sizeWindow";
    askNumber(host, self, "open", "canDo", vst::audioMasterCanDo, 0, 0, sizeWindow);
    // Tells the host that parameter 0 is now 0.25 without setting it in the effect itself.
    askNumber(host, self, "open", "automate", vst::audioMasterAutomate, 0, 0, nullptr, 0.25f);
    askNumber(host, self, "open", "ioChanged", vst::audioMasterIOChanged);
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(float) * frames);
  }
};

}  // namespace
}  // namespace fixtures

// Builds the effect by hand instead of through createFixture, since the questions must fall
// between construction and return. The first is asked with no effect at all, the others with a
// pointer the host has not yet been given by the return value.
VST_ENTRY_POINT {
  using namespace fixtures;
  journal(FX_NAME, "entry");
  askNumber(host, nullptr, "entry", "nullVersion", vst::audioMasterVersion);
  vst::AEffect* effect = (new CHostCalls(host))->getAeffect();
  askNumber(host, effect, "entry", "version", vst::audioMasterVersion);
  askNumber(host, effect, "entry", "rate", vst::audioMasterGetSampleRate);
  askText(host, effect, "entry", "product", vst::audioMasterGetProductString);
  return effect;
}
VST_MAIN_ALIAS()
