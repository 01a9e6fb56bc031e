// CGUIEditor: the editor object that the adapter creates for each instance and keeps for the
// instance's whole life. It knows the adapter and the plug-in object, holds the editor size and
// the repaint period, opens and closes its window (CGUIWindow) inside the host's window, is the
// listener of every widget, and carries the forwarders between an editor and the plug-in
// framework. The Control's and the Client's editors derive from it and build their pages in
// buildGui.
//
// UI thread, except parameterChanged, which hosts may call from any thread (a derived editor
// only marks widgets there).
#pragma once

#include <cstdint>
#include <memory>

#include "framework/editor_view.h"
#include "gui/geometry.h"

class CPluginBase;
class PluginVST;

namespace gui {

class CCanvas;
class CGUIWindow;
class CNativeWindow;

class CGUIEditor : public CEditorView {
 public:
  static constexpr int kFrameworkAreaWords = 16384;  // 65,536 bytes
  // The refresh-all operations fill the first half of the framework area.
  static constexpr int kRefreshBufferWords = 8192;

  // kind is handed to the window and not interpreted. The stored editor size of the plug-in
  // object, when it has one, replaces width and height.
  CGUIEditor(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance, int width, int height,
             int kind = 0);
  ~CGUIEditor() override;  // closes the window if open
  CGUIEditor(const CGUIEditor&) = delete;
  CGUIEditor& operator=(const CGUIEditor&) = delete;

  // ---- the window
  // (0, 0, window width, window height) while a window exists, else (0, 0, width, height).
  virtual CRect getRect() const;
  virtual CCanvas* getCanvas() const;
  virtual CGUIWindow* getWindow() const { return mWindow.get(); }
  // The window's timer period; 100 without a window.
  virtual float getRepaintPeriod() const;
  // The period the next window gets (300 after construction).
  void setRepaintPeriod(float ms) { mRepaintPeriod = ms; }

  // ---- CEditorView
  void getSize(int* width, int* height) override;
  // Takes a stored size from the plug-in object first, then width and height when both are
  // above 0; creates a new window inside parentWindow and builds the GUI. False, and closed,
  // when the window cannot be made. An editor already open is closed first.
  bool open(void* parentWindow, int width, int height) override;
  void close() override;
  bool isOpen() const override { return mOpen; }
  // Hands the host's idle call to the window (the X11 window runs its events and ticks there).
  void idle() override;
  void parameterChanged(int index, float value) override;  // hook: empty
  // Natively the editor opens only on the host kit's headless window: the adapter does not
  // announce it to hosts.
  bool announcesEditor() const override;

  virtual void onOpened();   // hook: after a successful open
  virtual void onClosing();  // hook: at the start of close, window still there
  // Hook: at the start of every timer tick of the open window, before it paints (UI thread).
  virtual void onTick();
  // Hook: creates the images, pages, panels and widgets while the window opens.
  virtual void buildGui();
  // Hook: a widget with this tag reports a new value.
  virtual void valueChanged(int tag, float value);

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
  void setParameterValue(int index, float value, int mode, bool storeInProgram);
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
  int getKind() const { return mKind; }
  int getParameterCount() const { return mParameterCount; }

 protected:
  // The back end's window for the next open (tests and tools may hand in their own).
  virtual std::unique_ptr<CNativeWindow> createBackEndWindow();
  // Walks up from the own window, resizing the host's windows to fit (Windows).
  virtual void resizeHostWindows(int width, int height);

 private:
  bool refreshAll(int kind, int count);

  std::unique_ptr<std::int32_t[]> mFrameworkArea;
  PluginVST* mAdapter;
  CPluginBase* mPlugin;
  void* mModuleInstance;
  int mKind;
  int mWidth;
  int mHeight;
  int mParameterCount = 0;
  float mRepaintPeriod = 300.0f;
  bool mOpen = false;
  std::unique_ptr<CGUIWindow> mWindow;
};

}  // namespace gui
