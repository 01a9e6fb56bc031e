// LumoClient's exported entry points.
#include "client/plugin_client.h"
#include "framework/plugin_entry.h"
#include "vst/entry.h"

VST_ENTRY_POINT {
  return framework::pluginMain(host, clientIdentity());
}
VST_MAIN_ALIAS()
