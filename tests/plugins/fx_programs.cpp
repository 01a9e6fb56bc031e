// fx_programs: kManyPrograms programs named by programName(), one of them far longer than the
// interface's 24 characters. With FX_NO_INDEXED_NAMES (fx_programs_noindex) it does not answer
// effGetProgramNameIndexed, so a host must select each program to read its name.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

class CPrograms : public CFixture {
 public:
  explicit CPrograms(vst::HostCallback host) : CFixture(host, kProgramsId, kManyPrograms, 2, 2, 2) {
    setProgram(0);
    CFixture::setParameter(1, 0.5f);
  }

  void setProgram(vst::int32 index) override {
    if (index < 0 || index >= kManyPrograms) return;
    mCurProgram = index;
    CFixture::setParameter(0, static_cast<float>(index) / (kManyPrograms - 1));
  }
  void getProgramName(char* name) override { write(name, programName(mCurProgram)); }
  bool getProgramNameIndexed(vst::int32, vst::int32 index, char* text) override {
#ifdef FX_NO_INDEXED_NAMES
    (void)index;
    (void)text;
    return false;
#else
    if (index < 0 || index >= kManyPrograms) return false;
    write(text, programName(index));
    return true;
#endif
  }
  void getParameterName(vst::int32 index, char* text) override {
    std::snprintf(text, 8, "%s", index == 0 ? "Program" : "Value");
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(float) * frames);
  }

 private:
  // Whole, as such plug-ins do: the long name runs far past the 24 bytes promised.
  static void write(char* out, const std::string& text) {
    std::memcpy(out, text.c_str(), text.size() + 1);
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CPrograms>(host); }
VST_MAIN_ALIAS()
