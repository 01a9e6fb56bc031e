// CGUIEditor: the editor object that the adapter creates for each instance and keeps for the
// instance's whole life. It knows the adapter and the plug-in object, holds the editor size,
// opens and closes its window inside the host's window, and carries the forwarders between an
// editor and the plug-in framework. The Control's and the Client's editors derive from it.
//
// The window itself is the seam below (createSystemWindow ...): on Windows a child window of
// the editor's size (gui_editor_win32.cpp); elsewhere there is none and opening fails.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/editor_view.h"

class CPluginBase;
class PluginVST;

namespace framework {
// True where editors have windows (Windows); the deliverables create no editor elsewhere.
bool editorWindowsAvailable();
}  // namespace framework

class CGUIEditor : public CEditorView {
 public:
  static constexpr int kFrameworkAreaWords = 16384;  // 65,536 bytes
  // The refresh-all operations fill the first half of the framework area.
  static constexpr int kRefreshBufferWords = 8192;

  // UI thread. kind is stored for the window and not interpreted.
  CGUIEditor(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance, int width, int height,
             int kind = 0);
  ~CGUIEditor() override;  // closes the window if open
  CGUIEditor(const CGUIEditor&) = delete;
  CGUIEditor& operator=(const CGUIEditor&) = delete;

  // ---- CEditorView (UI thread)
  void getSize(int* width, int* height) override;
  // Takes a stored size from the plug-in object first, then width and height when both are
  // above 0; then creates the window inside parentWindow.
  bool open(void* parentWindow, int width, int height) override;
  void close() override;
  bool isOpen() const override { return mOpen; }
  void parameterChanged(int index, float value) override;  // hook: empty

  virtual void onOpened();   // hook: after a successful open
  virtual void onClosing();  // hook: at the start of close, window still there

  // ---- size
  // Changes the editor's size: the own window, then the host (sizeWindow); a host that refuses
  // gets its windows resized by hand (Windows). Nothing at all happens for the current size.
  virtual void setEditorSize(int width, int height, bool redraw, double intervalMs, int count);
  // The plug-in object's stored editor size; taken as the editor's size when both are above 0.
  virtual void getStoredSize(int* width, int* height);

  // ---- framework forwarders
  virtual void setParameterFlags(int index, int flags);
  virtual int getParameterFlags(int index);
  virtual void setParameterFromEditor(int index, float value);
  void setParameterValue(int index, float value, int mode, bool raw, bool storeInProgram);
  void* copyDataBlockOut(void* buffer);
  void* copyDataBlockIn(void* buffer);
  // The plug-in object's message hooks, called only with a message (null answers true).
  bool editorMessage(void* message);
  bool editorQuery(void* message);
  bool editorNotify(void* message);
  // A record {16, 4, index, value bits} is reported as parameterChanged(index, value); true
  // when it was one.
  bool reportParameterMessage(const void* record);
  // Fetch every host parameter's value (or every identifier's) from the plug-in object and
  // report each through parameterChanged. False when the plug-in object refused or the count
  // does not fit the buffer.
  bool refreshAllParameters();
  bool refreshAllValues();
  // The second half of the framework area.
  std::int32_t* getFrameworkArea() { return mFrameworkArea.get() + kFrameworkAreaWords / 2; }
  // Start and end a host automation gesture for an automatable host parameter.
  virtual bool beginEdit(int tag);
  virtual bool endEdit(int tag);

  PluginVST* getAdapter() const { return mAdapter; }
  CPluginBase* getPlugin() const { return mPlugin; }
  void* getModuleInstance() const { return mModuleInstance; }
  void* getSystemWindow() const { return mSystemWindow; }
  int getKind() const { return mKind; }

 protected:
  // ---- the window seam (UI thread)
  virtual bool createSystemWindow(void* parentWindow);
  virtual void destroySystemWindow();
  // The window takes a new size: it stores it and applies it on its own time. The system window
  // is not resized here (a host that refuses to resize gets the walk below).
  virtual void setWindowSize(int width, int height);
  virtual void requestFullRedraw();
  virtual void scheduleRedraws(double intervalMs, int count);
  // Walks up from the own window, resizing the host's windows to fit (see host_window.h).
  virtual void resizeHostWindows(int width, int height);

  void* mSystemWindow = nullptr;

 private:
  bool refreshAll(int kind, int count);

  std::unique_ptr<std::int32_t[]> mFrameworkArea;
  PluginVST* mAdapter;
  CPluginBase* mPlugin;
  void* mModuleInstance;
  int mKind;
  int mWidth;
  int mHeight;
  bool mOpen = false;
};
