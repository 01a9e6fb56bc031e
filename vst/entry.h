// Declares a library's VST 2.x entry points. A plug-in defines VSTPluginMain with
// VST_ENTRY_POINT and gets `main`, which older hosts look for, from VST_MAIN_ALIAS. Which of
// the two are exported is the build's choice (a .def file on Windows, a version script on
// Linux), so a library can also export only one of them.
#pragma once

#include "vst/aeffect.h"

#if defined(_WIN32)
#define VST_ENTRY_POINT extern "C" vst::AEffect* VST_CALL VSTPluginMain(vst::HostCallback host)
// On Windows the .def file maps `main` to VSTPluginMain.
#define VST_MAIN_ALIAS()
#else
#define VST_ENTRY_POINT \
  extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback host)
#define VST_MAIN_ALIAS()                                                                 \
  extern "C" __attribute__((visibility("default"))) vst::AEffect* vstMainAlias(          \
      vst::HostCallback host) __asm__("main");                                           \
  extern "C" vst::AEffect* vstMainAlias(vst::HostCallback host) { return VSTPluginMain(host); }
#endif
