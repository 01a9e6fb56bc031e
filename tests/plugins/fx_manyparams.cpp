// fx_manyparams: kManyParams parameters whose names are kManyParamName characters long, written
// whole into the name query: more names than a host's list holds, each longer than its field.
#include <cstring>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CManyParams : public CFixture {
 public:
  explicit CManyParams(vst::HostCallback host)
      : CFixture(host, kManyParamsId, 1, kManyParams, 2, 2) {}

  void getParameterName(vst::int32 index, char* text) override {
    const std::string name = manyParamName(index);
    std::memcpy(text, name.c_str(), name.size() + 1);
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int c = 0; c < 2; ++c) std::memcpy(out[c], in[c], sizeof(float) * static_cast<std::size_t>(frames));
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CManyParams>(host); }
VST_MAIN_ALIAS()
