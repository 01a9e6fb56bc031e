// The library entry point shared by both deliverables: read the channel counts from the
// module's own file name, build the plug-in object, then the adapter, and hand the host the
// adapter's effect record. Each deliverable names its product, identifiers and factories in a
// PluginIdentity and defines VSTPluginMain (vst/entry.h) as a call to pluginMain.
#pragma once

#include "vst/aeffect.h"

class CPluginBase;
class CEditorView;
class PluginVST;

namespace framework {

struct PluginIdentity {
  const char* productName;         // "LumoControl": the name key is this followed by "_"
  const char* caption;             // "Korvane: LumoControl": the deliverable's set-up error caption
  vst::int32 uniqueId;             // the default identifier
  vst::int32 uniqueIdOneInOneOut;  // with exactly one input and one output
  int editorWidth;
  int editorHeight;
  // Builds the plug-in object from the parsed counts (-1 where the name gives none). Reports
  // its own failures and throws; answers null when the object itself cannot be allocated (the
  // adapter then reports the missing object).
  CPluginBase* (*createPlugin)(int inputs, int outputs);
  // Builds the editor object; null where the deliverable has no editor (native builds). May
  // throw or return null on failure.
  CEditorView* (*createEditor)(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance,
                               int width, int height);
};

struct ChannelCounts {
  int inputs;
  int outputs;
};

// The counts a module file name sets: in the file name part of path (after the last '\' or
// '/'), the last occurrence of productName + "_", followed by a decimal count, "in_", a decimal
// count and "out", before extension (".dll", ".so"; case-sensitive). Anything else gives -1
// for a count that cannot be read; the output count is read only when the input count was.
ChannelCounts parseChannelCounts(const char* path, const char* productName, const char* extension);

// The counts a plug-in object takes from parsed ones: 2 and 2 when either is negative (not
// given) or does not fit a configuration byte.
ChannelCounts resolveChannelCounts(int inputs, int outputs);

// Steps of the entry point for a module at modulePath. Null when the host is older than VST 2
// or anything fails (the failing code has shown its message box). Never throws.
vst::AEffect* createEffect(vst::HostCallback host, const PluginIdentity& identity,
                           const char* modulePath);

// The entry point proper: createEffect with the own module's path.
vst::AEffect* pluginMain(vst::HostCallback host, const PluginIdentity& identity);

}  // namespace framework
