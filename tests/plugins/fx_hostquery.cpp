// fx_hostquery: asks its host what a tempo-synced effect asks, where such effects ask it, and
// keeps every answer for the test to read (fixtures.h).
#include <cstdio>
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

void readTime(vst::intptr answer, HostTime* time) {
  const auto* info = reinterpret_cast<const vst::VstTimeInfo*>(answer);
  *time = HostTime{};
  if (!info) return;
  time->answered = 1;
  time->samplePos = info->samplePos;
  time->sampleRate = info->sampleRate;
  time->ppqPos = info->ppqPos;
  time->tempo = info->tempo;
  time->flags = info->flags;
}

// The answers during the entry point, before the effect exists for the host.
HostAnswers gEntryAnswers{};

class CHostQuery : public CFixture {
 public:
  explicit CHostQuery(vst::HostCallback host) : CFixture(host, kHostQueryId, 1, 1, 2, 2) {
    mAnswers = gEntryAnswers;
  }

  void open() override {
    mAnswers.openRate = callHost(vst::audioMasterGetSampleRate);
    mAnswers.openBlock = callHost(vst::audioMasterGetBlockSize);
  }

  vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float opt) override {
    if (opcode == vst::effVendorSpecific) {
      switch (index) {
        case kCmdHostAnswers:
          if (!ptr) return 0;
          askIdentity();
          std::memcpy(ptr, &mAnswers, sizeof(mAnswers));
          return 1;
        case kCmdAutomate:
          // The editor's gesture: what the knob shows is asked of the host as it turns.
          readTime(callHost(vst::audioMasterGetTime, 0, kHostQueryTimeFlags),
                   &mAnswers.gestureTime);
          mAnswers.gestureLevel = callHost(vst::audioMasterGetCurrentProcessLevel);
          mAnswers.gestureAutomation = callHost(vst::audioMasterGetAutomationState);
          break;
        case kCmdRename:
          mRenamed = true;
          return callHost(value == 1 ? vst::audioMasterIOChanged : vst::audioMasterUpdateDisplay);
        default: break;
      }
    }
    return CFixture::dispatcher(opcode, index, value, ptr, opt);
  }

  void getParameterName(vst::int32, char* text) override {
    std::snprintf(text, 8, "%s", mRenamed ? "Renamed" : "Time");
  }

  // For a host in another process, which the commands do not reach: parameter 0's label is
  // asked on the thread its editor runs on and does the editor's gesture (kCmdAutomate to 0.5).
  void getParameterLabel(vst::int32 index, char* text) override {
    text[0] = 0;
    if (index == 0) dispatcher(vst::effVendorSpecific, kCmdAutomate, 0, nullptr, 0.5f);
  }

  // And its display reads back the answers (kHostQueryDisplayFormat).
  void getParameterDisplay(vst::int32 index, char* text) override {
    if (index != 0) return CFixture::getParameterDisplay(index, text);
    std::snprintf(text, kHostQueryDisplaySize, kHostQueryDisplayFormat, mAnswers.blockTime.answered,
                  mAnswers.blockTime.samplePos, mAnswers.blockTime.ppqPos, mAnswers.blockTime.tempo,
                  static_cast<int>(mAnswers.blockLevel), static_cast<int>(mAnswers.blockAutomation),
                  mAnswers.gestureTime.answered, mAnswers.gestureTime.tempo,
                  static_cast<int>(mAnswers.gestureLevel),
                  static_cast<int>(mAnswers.gestureAutomation));
  }

 protected:
  void render(float** in, float** out, int frames) override {
    readTime(callHost(vst::audioMasterGetTime, 0, kHostQueryTimeFlags), &mAnswers.blockTime);
    mAnswers.blockLevel = callHost(vst::audioMasterGetCurrentProcessLevel);
    mAnswers.blockAutomation = callHost(vst::audioMasterGetAutomationState);
    ++mAnswers.blocks;
    for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(float) * frames);
  }

 private:
  void askIdentity() {
    std::memset(mAnswers.vendor, 0, sizeof(mAnswers.vendor));
    std::memset(mAnswers.product, 0, sizeof(mAnswers.product));
    mAnswers.vendorAnswer = callHost(vst::audioMasterGetVendorString, 0, 0, mAnswers.vendor);
    mAnswers.productAnswer = callHost(vst::audioMasterGetProductString, 0, 0, mAnswers.product);
    char timeInfo[] = "sendVstTimeInfo";
    mAnswers.timeCanDo = callHost(vst::audioMasterCanDo, 0, 0, timeInfo);
    mAnswers.vendor[sizeof(mAnswers.vendor) - 1] = 0;
    mAnswers.product[sizeof(mAnswers.product) - 1] = 0;
  }

  HostAnswers mAnswers{};
  bool mRenamed = false;
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT {
  using namespace fixtures;
  // Many effects size their buffers while they are built, before the host knows them.
  gEntryAnswers = HostAnswers{};
  gEntryAnswers.entryRate = host(nullptr, vst::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
  gEntryAnswers.entryBlock = host(nullptr, vst::audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
  return createFixture<CHostQuery>(host);
}
VST_MAIN_ALIAS()
