// CControlEditor: the Control's editor. Four pages (Main, MIDI, Knobs, About) through which the
// user links rows to Clients, loads a plug-in into each row, assigns and moves the eight slots
// of a row, sets up the MIDI control of slots and bypass switches, and opens the hosted
// plug-ins' own editors. It holds no setting of its own: every widget change goes to the
// Control as a parameter change, and the Control reports every setting back through
// parameterChanged, the only place where widgets follow the engine. A Control that found no
// room in the hub gets one page that says so and ignores everything.
//
// Threads: everything runs on the UI thread (the thread that opened the editor), except
// parameterChanged, which hosts, MIDI and hosted plug-ins call from their own threads. Such a
// call only records the value and marks the index in a fixed set of atomic words (no lock, no
// allocation); the window's next tick applies every marked index on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "control/editor/control_layout.h"
#include "control/editor/editor_factory.h"
#include "gui/gui_editor.h"

class CPlugin;

namespace gui {
class CFileButton;
class CMessagePanel;
class CMenuButton;
class CWidget;
}  // namespace gui

class CControlEditor : public gui::CGUIEditor {
 public:
  static constexpr int kWidgetCount = control::layout::kWidgetCount;
  static constexpr const char* kErrorTitle = "An Error Occurred";
  // The plug-in menu's check item for RowOwnProcess, its position, and the mark after the name
  // of a plug-in that runs in its own process.
  static constexpr const char* kOwnProcessItem = "Run in its own process";
  static constexpr int kOwnProcessPosition = 2;
  static constexpr const char* kOwnProcessSuffix = " (own process)";
  static constexpr const char* kMissingSuffix = " (missing)";

  // UI thread. control is the Control this editor shows.
  CControlEditor(PluginVST* adapter, CPlugin* control, void* moduleInstance);
  ~CControlEditor() override;

  bool open(void* parentWindow, int width, int height) override;
  void onOpened() override;
  void onClosing() override;
  void onTick() override;
  // The host's idle call: the window's, then the hosted plug-ins' editor windows'.
  void idle() override;
  void buildGui() override;
  void valueChanged(int tag, float value) override;
  // Any thread; see the class comment.
  void parameterChanged(int index, float value) override;

  // A row's widgets after its plug-in was loaded, or after it was removed.
  virtual void rowLoaded(int row);
  virtual void rowCleared(int row);
  // Loads the file the dialog returned into the row the button carries.
  virtual void loadFromFileButton(gui::CFileButton* button);
  bool tooManyInstances() const { return mTooManyInstances; }

  // The widget at a place of the widget table (null outside it, or while closed).
  gui::CWidget* widget(int index) const;
  gui::CMessagePanel* messagePanel() const { return mMessagePanel.get(); }

 private:
  // Applies a change to the widgets; UI thread, editor open.
  void apply(int index, float value);
  void applyMarked();
  // The rows marked since the last tick: their plug-in menus follow the rows' plug-ins.
  void syncRows();
  struct Builder;
  void buildTooManyInstances(Builder& b);
  void buildMain(Builder& b);
  void buildMidi(Builder& b);
  void buildKnobs(Builder& b);
  void buildAbout(Builder& b);
  void showMissingRow(int row, const char* name);
  void fillPluginMenuEmpty(int row);
  // The menu of a loaded row: none, its name, the own-process check item.
  void fillPluginMenuLoaded(int row);
  // The row's plug-in menu item for its name, marked when it runs in its own process.
  std::string rowItemText(int row, const char* name);
  // A row whose own process stopped: the message panel says which plug-in and how.
  void showStoppedRow();
  void choosePlugin(int row);
  void chooseClient(int row, int number);
  // The entry's typed text as a number in 0..maximum (anything else 0), sent under tag.
  void sendEntry(int tag, int tableIndex, int maximum);
  void showNumber(int tableIndex, int number);
  void showRangeEnd(int dragIndex, int textIndex, float value);
  // A slot without a target: "-", no unit, fader and knob at 0; menuToo refills its menu.
  void clearSlot(int row, int slot, bool menuToo);
  void setTabs(int page);
  void setBoth(int tableA, int tableB, float value);
  template <typename T>
  T* at(int index) const {
    return static_cast<T*>(widget(index));
  }
  // The widgets (places in the widget table, -1 none) that show an index's value.
  struct Shown {
    int first = -1;
    int second = -1;
  };
  static Shown widgetsOf(control::IndexPlace place);
  void chooseFromMenu(control::IndexPlace place, int tag);
  void openOrCloseEditor(int row, int tag, float value);
  void tabChosen(int tag);
  // The Control's notices: editor windows, availability, rows that changed.
  void applyNotice(control::IndexPlace place, float value);
  void applyMenu(control::IndexPlace place, float value);
  void applySlot(int slot, float value);
  void applyPage(int page);
  bool onUiThread() const;

  CPlugin* mControl;
  bool mTooManyInstances;
  std::unique_ptr<gui::CWidget*[]> mWidgets;
  std::unique_ptr<gui::CMessagePanel> mMessagePanel;
  std::atomic<std::thread::id> mUiThread{};

  // Changes from other threads: the newest value of each index and one mark bit per index.
  static constexpr int kMarkWords = (control::kIndexSpace + 31) / 32;
  std::atomic<float> mMarkedValue[control::kIndexSpace] = {};
  std::atomic<std::uint32_t> mMarks[kMarkWords] = {};
  void* mParentWindow = nullptr;
  unsigned mRowsToSync = 0;  // UI thread
};
