// The Control deliverable's editor factory: the one thing of the editor that the plug-in's
// identity needs, so that the engine never sees the editor's classes.
#pragma once

class CEditorView;
class CPluginBase;
class PluginVST;

CEditorView* createControlEditorView(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance,
                                     int width, int height);
