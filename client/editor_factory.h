// The Client deliverable's editor factory: the one thing of the editor that the plug-in's
// identity needs, so that the engine never sees the editor's classes.
#pragma once

class CEditorView;
class CPluginBase;
class PluginVST;

CEditorView* createClientEditorView(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance,
                                    int width, int height);
