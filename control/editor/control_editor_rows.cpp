// CControlEditor: the rows' plug-in and program menus, loading a chosen file, and the slots'
// menus that follow a row's plug-in.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/editor/control_editor.h"
#include "control/editor/editor_util.h"
#include "control/plugin.h"
#include "gui/edit_label.h"
#include "gui/fader.h"
#include "gui/file_button.h"
#include "gui/filmstrip_knob.h"
#include "gui/gui_window.h"
#include "gui/image_view.h"
#include "gui/label.h"
#include "gui/menu_button.h"
#include "gui/message_panel.h"
#include "gui/panel.h"
#include "gui/skin_image.h"
#include "gui/toggle_button.h"
#include "hosting/hosted_plugin.h"

using namespace control;
using namespace control::layout;
using gui::CEditLabel;
using gui::CFader;
using gui::CFileButton;
using gui::CFilmstripKnob;
using gui::CImageView;
using gui::CLabel;
using gui::CMenuButton;
using gui::CMessagePanel;
using gui::CPage;
using gui::CPanel;
using gui::CSkinImage;
using gui::CToggleButton;
using gui::CWidget;
using namespace control::editor_util;

// The menu of a row with no plug-in, loaded or missing. The items stand where choosePlugin expects
// them, and black text undoes the grey that showMissingRow may have left.
void CControlEditor::fillPluginMenuEmpty(int row) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu) return;
  menu->clearItems();
  menu->addItem("none");
  menu->addItem("open...");
  // Own process is a setting of the row, so its check is shown even before a plug-in is loaded.
  menu->addItem(kOwnProcessItem, mControl && mControl->isRowOwnProcess(row));
  menu->checkItem(0, true, true);
  menu->selectItem(0, true);
  menu->setColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Only two items, in grey: the name can't be reloaded from here, and without a third item
// choosePlugin can't take a choice for the own-process item.
void CControlEditor::showMissingRow(int row, const char* name) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu) return;
  menu->clearItems();
  menu->addItem("none");
  menu->addItem(itemText(name, kMissingSuffix).c_str());
  menu->checkItem(1, true, true);
  menu->selectItem(1, true);
  menu->setColor(0.5f, 0.5f, 0.5f, 1.0f);
}

// The meaning of a position depends on the row's state, which is asked of the Control: position 1
// opens the dialog for an empty row but does nothing for a loaded or missing one. mControl must
// not be null here.
void CControlEditor::choosePlugin(int row) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu) return;
  const int n = menu->getCurrentIndex();
  char name[CPlugin::kRowNameSize];
  // The count is tested first so that getItemText is asked only for an item that exists.
  if (n == kOwnProcessPosition && menu->itemCount() > kOwnProcessPosition &&
      std::strcmp(menu->getItemText(n), kOwnProcessItem) == 0) {
    // The check item: the engine moves the plug-in, and its echo rebuilds the menu.
    setParameterFromEditor(RowOwnProcess(row), mControl->isRowOwnProcess(row) ? 0.0f : 1.0f);
    return;
  }
  // Only the answer of getMissingRowName counts here; the name it writes isn't used.
  if (mControl->isRowLoaded(row) || mControl->getMissingRowName(row, name, sizeof(name))) {
    // "none" removes the plug-in (a missing one for good); its own name does nothing.
    if (n != 0) return;
    mControl->unloadRow(row);
    fillPluginMenuEmpty(row);
    return;
  }
  if (n != 1) return;
  // The row is still empty, so the menu goes back to "none" before the dialog opens. If the user
  // cancels or the load fails, it already shows the right state.
  menu->selectItem(0, true);
  menu->checkItem(0, true, true);
  CFileButton* file = at<CFileButton>(table::kFileButton);
  if (!file) return;
  // The chosen handler receives nothing but the button, so the row and the Shift state travel in
  // it; Shift held while the menu opened asks for a load with diagnostics.
  file->setOwnerValue1(row);
  file->setOwnerValue2((menu->getOpenModifiers() & gui::kShift) ? 1 : 0);
  // The dialog runs a modal loop in which the editor may close: nothing is touched after it.
  file->open();
}

// Reached through chosenFile once a file is chosen. A failed load leaves the row's menus as they
// are and shows the Control's error text.
void CControlEditor::loadFromFileButton(CFileButton* button) {
  if (!button || !mControl) return;
  char path[CFileButton::kPathBytes];
  button->getFileName(path, sizeof(path));
  const int row = button->getOwnerValue1();
  // Checked before the row is used for loading and as a shift count for mRowsToSync.
  if (row < 0 || row >= kRows) return;
  const bool diagnostics = button->getOwnerValue2() != 0;
  const int code = mControl->loadRow(row, path, diagnostics);
  if (code == kHostedOk) {
    rowLoaded(row);
    // Built from the plug-in just loaded: the load's own report needs no second build.
    mRowsToSync &= ~(1u << row);
    return;
  }
  char text[kTextBytes] = {};
  mControl->getErrorText(row, code, text);
  if (mMessagePanel) mMessagePanel->show(kErrorTitle, text, nullptr);
}

// The name stands at position 1, where an empty row has "open...", and the own-process item keeps
// position 2. The name buffer starts zeroed, so it's a valid string even if nothing is written to
// it.
void CControlEditor::fillPluginMenuLoaded(int row) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu || !mControl) return;
  char name[CPlugin::kRowNameSize] = {};
  mControl->getRowName(row, name, sizeof(name));
  menu->clearItems();
  menu->addItem("none");
  menu->addItem(rowItemText(row, name).c_str());
  menu->addItem(kOwnProcessItem, mControl->isRowOwnProcess(row));
  menu->checkItem(1, true, true);
  menu->selectItem(1, true);
  menu->setColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Rebuilds all menus that depend on the row's plug-in and leaves each slot without a target.
// onOpened and syncRows therefore request a full refresh afterwards, which brings the targets and
// values back.
void CControlEditor::rowLoaded(int row) {
  if (!mControl || row < 0 || row >= kRows) return;
  mControl->setRowEditorParent(row, getModuleInstance(), mParentWindow);
  fillPluginMenuLoaded(row);

  if (CMenuButton* menu = at<CMenuButton>(table::programMenu(row))) {
    menu->clearItems();
    menu->setCheckChosen(false);
    const HostedProgramNameList* programs = mControl->getProgramNames(row);
    // A missing list counts as empty, and at most 128 programs are listed: 200 become 128.
    const std::uint32_t count = programs ? std::min<std::uint32_t>(programs->count, 128) : 0;
    for (std::uint32_t i = 0; i < count; ++i) menu->addItem(itemText(programs->name[i]).c_str());
    if (count == 0) menu->addItem("none");
    menu->selectItem(0, true);
    menu->checkItem(0, false, true);
  }

  const HostedParamNameList* params = mControl->getParamNames(row);
  // At most 256 names are listed. "none" takes position 0, so parameter 5 stands at position 6.
  const std::uint32_t count = params ? std::min<std::uint32_t>(params->count, 256) : 0;
  for (int s = 0; s < kSlotsPerRow; ++s) {
    CMenuButton* menu = at<CMenuButton>(table::slotTarget(SlotOf(row, s)));
    if (!menu) continue;
    menu->clearItems();
    menu->addItem("none");
    menu->checkItem(0, true, true);
    menu->selectItem(0, true);
    for (std::uint32_t i = 0; i < count; ++i) menu->addItem(itemText(params->name[i]).c_str());
    // No slot has a target yet; the Control shows those it has.
    clearSlot(row, s, false);
  }
}

// Leaves the plug-in menu alone; syncRows fills that one separately, as missing or empty.
void CControlEditor::rowCleared(int row) {
  if (row < 0 || row >= kRows) return;
  if (CMenuButton* menu = at<CMenuButton>(table::programMenu(row))) {
    menu->clearItems();
    menu->addItem("none");
    menu->checkItem(0, false, true);
    menu->selectItem(0, false);
  }
  for (int s = 0; s < kSlotsPerRow; ++s) clearSlot(row, s, true);
}

// rowLoaded passes false for menuToo because it has just filled the target menu, and clearing it
// here would lose the parameter names.
void CControlEditor::clearSlot(int row, int slot, bool menuToo) {
  const int k = SlotOf(row, slot);
  if (menuToo) {
    if (CMenuButton* menu = at<CMenuButton>(table::slotTarget(k))) {
      menu->clearItems();
      menu->addItem("none");
      menu->checkItem(0, true, true);
      menu->selectItem(0, true);
    }
  }
  if (CLabel* unit = at<CLabel>(table::slotUnit(k))) unit->setText("");
  if (CLabel* value = at<CLabel>(table::slotValue(k))) value->setText("-");
  // The slot's fader on the Main page and its knob on the Knobs page are set together, so the two
  // pages agree.
  setBoth(table::slotFader(k), table::knob(k), 0.0f);
}
