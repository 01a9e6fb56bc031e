// fx_badmagic: hands back a record that is not a VST 2.x effect. A host must not call it.
#include "tests/plugins/fixture_base.h"

namespace {
vst::AEffect sRecord{};
}

VST_ENTRY_POINT {
  (void)host;
  fixtures::journal(FX_NAME, "entry");
  sRecord.magic = vst::fourCC('N', 'o', 'p', 'e');
  return &sRecord;
}
VST_MAIN_ALIAS()
