// LumoControl's exported entry points.
#include "control/plugin.h"
#include "framework/plugin_entry.h"
#include "vst/entry.h"

VST_ENTRY_POINT {
  return framework::pluginMain(host, controlIdentity());
}
VST_MAIN_ALIAS()
