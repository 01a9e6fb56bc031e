// fx_longnames: every text it is asked for runs far past what the interface promises, and pin
// labels fill their fields with no terminator: what a host's scratch buffers must absorb.
#include <cstring>
#include <string>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

// Copies the whole text and its terminator with no regard for the room at out, so the caller's
// buffer must hold text.size() + 1 bytes.
void write(char* out, char first, int length) {
  std::string text = longText(first, length);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

class CLongNames : public CFixture {
 public:
  // Two programs, two parameters, two inputs and two outputs; the index checks and the render loop
  // below repeat that 2 as a literal and have to change with it.
  explicit CLongNames(vst::HostCallback host) : CFixture(host, kLongNamesId, 2, 2, 2, 2) {}

  bool getEffectName(char* name) override { write(name, 'E', kLongEffectName); return true; }
  bool getVendorString(char* text) override { write(text, 'V', kLongVendor); return true; }
  bool getProductString(char* text) override { write(text, 'P', kLongProduct); return true; }
  void getParameterName(vst::int32, char* text) override { write(text, 'N', kLongParamName); }
  void getParameterLabel(vst::int32, char* text) override { write(text, 'L', kLongParamText); }
  void getParameterDisplay(vst::int32, char* text) override { write(text, 'D', kLongParamText); }
  void getProgramName(char* name) override { write(name, 'G', kLongProgramText); }
  // Both programs answer with the same text as getProgramName. An index outside 0 and 1 returns
  // false and leaves the buffer untouched.
  bool getProgramNameIndexed(vst::int32, vst::int32 index, char* text) override {
    if (index < 0 || index >= 2) return false;
    write(text, 'G', kLongProgramText);
    return true;
  }
  bool getInputProperties(vst::int32 index, vst::VstPinProperties* pin) override {
    return fill(index, pin, 'I');
  }
  bool getOutputProperties(vst::int32 index, vst::VstPinProperties* pin) override {
    return fill(index, pin, 'O');
  }

 protected:
  void render(float** in, float** out, int frames) override {
    for (int k = 0; k < 2; ++k) std::memcpy(out[k], in[k], sizeof(float) * frames);
  }

 private:
  // Serves inputs and outputs alike, which differ only in the first letter passed on to longText
  // for the label. A bad index returns false before anything in pin is written.
  static bool fill(vst::int32 index, vst::VstPinProperties* pin, char first) {
    if (index < 0 || index >= 2) return false;
    std::string label = longText(first, sizeof(pin->label));
    // Copies exactly the size of the field, so no terminator follows; a reader has to stop at the
    // field's size.
    std::memcpy(pin->label, label.data(), sizeof(pin->label));
    std::string shortLabel = longText('s', sizeof(pin->shortLabel));
    std::memcpy(pin->shortLabel, shortLabel.data(), sizeof(pin->shortLabel));
    pin->flags = vst::kPinIsActive | vst::kPinIsStereo;
    pin->arrangementType = vst::kSpeakerArrStereo;
    return true;
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CLongNames>(host); }
VST_MAIN_ALIAS()
