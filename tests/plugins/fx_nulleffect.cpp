// fx_nulleffect: an entry point that creates nothing.
#include "tests/plugins/fixture_base.h"

VST_ENTRY_POINT {
  (void)host;
  fixtures::journal(FX_NAME, "entry");
  return nullptr;
}
VST_MAIN_ALIAS()
