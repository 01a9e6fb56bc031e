// The Control's editor in-process on the headless window: a Control made through the
// deliverable's own identity (so that its adapter creates the real editor), the editor opened
// the way a host opens it, and the user's hands: clicks at widgets, menu choices, typed text and
// file-dialog answers, all through the headless window's scripting.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/editor/control_editor.h"
#include "control/plugin.h"
#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/label.h"
#include "gui/menu_button.h"
#include "gui/native_window_headless.h"
#include "gui/panel.h"
#include "tests/unit/control/support.h"
#include "tests/unit/framework/support.h"
#include "vst/effect_base.h"

namespace ctltest {

// A LumoControl as a host has it, with its editor; the Control records what it shows.
class CEditedControl {
 public:
  CEditedControl() {
    setenv(gui::kHeadlessEditorVariable, "1", 1);
    framework::PluginIdentity id = controlIdentity();
    id.createPlugin = [](int inputs, int outputs) -> CPluginBase* {
      return new CShowingControl(inputs, outputs);
    };
    effect = framework::createEffect(fwtest::hostCallback, id, "LumoControl.dll");
    if (!effect) return;
    adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(effect));
    control = static_cast<CShowingControl*>(adapter->getPlugin());
    editor = dynamic_cast<CControlEditor*>(adapter->getEditorView());
  }
  ~CEditedControl() {
    if (effect) fwtest::closeEffect(effect);
  }
  CEditedControl(const CEditedControl&) = delete;
  CEditedControl& operator=(const CEditedControl&) = delete;

  // Opens the editor as a host does and lets the first tick paint.
  bool open() {
    if (!editor || !editor->open(&host, -1, -1)) return false;
    native().advanceClock(100.0);
    tick();
    return true;
  }
  gui::CHeadlessWindow& native() {
    return *static_cast<gui::CHeadlessWindow*>(editor->getWindow()->getNative());
  }
  void tick() { native().tick(); }
  int width() { return editor->getWindow()->getWidth(); }
  int height() { return editor->getWindow()->getHeight(); }

  template <typename T = gui::CWidget>
  T* widget(int tableIndex) {
    return dynamic_cast<T*>(editor->widget(tableIndex));
  }
  // A press and release in the middle of the widget, as the user's mouse gives them (client
  // rows from the top), after a pause that keeps presses apart.
  void click(int tableIndex, int modifiers = 0) {
    gui::CWidget* w = editor->widget(tableIndex);
    ASSERT_NE(w, nullptr) << "no widget at " << tableIndex;
    const gui::CRect r = w->getRect();
    clickAt(r.x + r.width / 2, r.y + r.height / 2, modifiers);
  }
  // At a toolkit point of the shown page (y up).
  void clickAt(int x, int y, int modifiers = 0) {
    const int clientY = height() - 1 - y;
    native().advanceClock(100.0);
    native().mouseDown(gui::kButtonLeft, modifiers, x, clientY);
    native().mouseUp(gui::kButtonLeft, x, clientY);
  }
  // Opens the menu and chooses the item with this text (in a submenu too); false when the
  // menu offers no such item that can be chosen.
  bool choose(int tableIndex, const char* text, int modifiers = 0) {
    click(tableIndex, modifiers);
    return native().chooseMenuText(text);
  }
  // Opens the entry, types text and presses Enter.
  bool type(int tableIndex, const char* text) {
    click(tableIndex);
    return native().typeText(text) && native().pressEnter();
  }
  std::string text(int tableIndex) {
    gui::CLabel* label = widget<gui::CLabel>(tableIndex);
    return label ? label->getText() : "<none>";
  }
  std::vector<std::string> items(int tableIndex) {
    std::vector<std::string> all;
    gui::CMenuButton* menu = widget<gui::CMenuButton>(tableIndex);
    for (int i = 0; menu && i < menu->itemCount(); ++i) all.push_back(menu->getItemText(i));
    return all;
  }
  // The native items of a menu as the system shows them.
  const std::vector<gui::CHeadlessMenu::CItem>& nativeItems(int tableIndex) {
    static const std::vector<gui::CHeadlessMenu::CItem> none;
    gui::CMenuButton* menu = widget<gui::CMenuButton>(tableIndex);
    auto* native = menu ? dynamic_cast<gui::CHeadlessMenu*>(menu->getMenuHandle()) : nullptr;
    return native ? native->items() : none;
  }
  float value(int tableIndex) {
    gui::CWidget* w = editor->widget(tableIndex);
    return w ? w->getValue() : -1.0f;
  }
  // The last value the Control showed for index (NaN when never).
  float lastShown(int index) {
    float last = std::nanf("");
    control->timesShown(index, &last);
    return last;
  }
  void set(int index, float value) { control->setParameter(index, value, 0, false); }

  gui::CHeadlessHost host;
  vst::AEffect* effect = nullptr;
  PluginVST* adapter = nullptr;
  CShowingControl* control = nullptr;
  CControlEditor* editor = nullptr;
};

}  // namespace ctltest
