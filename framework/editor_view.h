// CEditorView: what the adapter and the plug-in objects need of an editor object. The GUI
// toolkit's editor (CGUIEditor) implements it; the framework never depends on the toolkit.
#pragma once

#include "framework/parameter_notice.h"

// The editor is also the plug-in object's CParameterNotice (parameterChanged).
class CEditorView : public CParameterNotice {
 public:
  virtual ~CEditorView() = default;

  // UI thread.
  virtual void getSize(int* width, int* height) = 0;
  // Opens the editor's window inside parent. width and height -1 keep the current size.
  virtual bool open(void* parentWindow, int width, int height) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The host's idle call while the editor is open (effEditIdle, UI thread).
  virtual void idle() {}
  // A parameter's value changed (host, program change or the plug-in object itself).
  void parameterChanged(int index, float value) override = 0;
  // False for an editor that opens only for a host that asks for it by other means (the host
  // kit's headless window): the adapter then does not report an editor to hosts.
  virtual bool announcesEditor() const { return true; }
};
