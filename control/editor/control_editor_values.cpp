// CControlEditor: the widgets' changes sent to the Control (valueChanged) and the Control's
// values shown in the widgets (apply). Both look an index up in the index table
// (control/engine_index.h) and act on what the table says the editor shows for its range.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/editor/control_editor.h"
#include "control/editor/editor_util.h"
#include "control/plugin.h"
#include "gui/edit_label.h"
#include "gui/gui_window.h"
#include "gui/label.h"
#include "gui/menu_button.h"
#include "gui/toggle_button.h"
#include "hosting/hosted_plugin.h"

using namespace control;
using namespace control::layout;
using namespace control::editor_util;
using gui::CEditLabel;
using gui::CLabel;
using gui::CMenuButton;
using gui::CToggleButton;
using gui::CWidget;

namespace {

constexpr int kMaxChannel = 16;
constexpr int kMaxController = 129;

// An entry's text as a decimal integer in 0..maximum; anything else gives 0.
int entryNumber(const std::string& text, int maximum) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(start, &end, 10);
  if (end == start || errno != 0) return 0;
  while (*end == ' ') ++end;
  if (*end != 0) return 0;
  return n < 0 || n > maximum ? 0 : static_cast<int>(n);
}

// The editor's tags that are not the Control's own ranges lie in the table's editor ranges.
constexpr bool tabsInTable() {
  for (const PageSpec& page : kPages) {
    for (int tag : page.tabTags) {
      if (rangeInfo(placeOf(tag).range).editor != EditorShows::kTab) return false;
    }
  }
  return true;
}
static_assert(tabsInTable(), "a page tab's tag lies outside the tab ranges");

}  // namespace

CControlEditor::Shown CControlEditor::widgetsOf(IndexPlace place) {
  const int i = place.offset;
  switch (place.range) {
    case Range::Bypass: return {table::bypassButton(i), table::knobsBypassButton(i)};
    case Range::RowEditor:
    case Range::KnobsEditor: return {table::editorButton(i), table::knobsEditorButton(i)};
    case Range::RowOnControl: return {table::rowWhere(i)};
    case Range::ParallelMode: return {table::kParallelMode};
    case Range::SlotMidiOn: return {table::slotMidiOn(i)};
    case Range::SlotLearn: return {table::slotLearn(i)};
    case Range::BypassMidiOn: return {table::bypassMidiOn(i)};
    case Range::BypassLearn: return {table::bypassLearn(i)};
    case Range::RowMidiChannel: return {table::midiChannel(i)};
    case Range::SlotMidiChannel: return {table::slotMidiChannel(i)};
    case Range::SlotMidiCC: return {table::slotMidiCC(i)};
    case Range::BypassMidiChannel: return {table::bypassMidiChannel(i)};
    case Range::BypassMidiCC: return {table::bypassMidiCC(i)};
    case Range::SlotMin: return {table::slotMin(i), table::slotMinText(i)};
    case Range::SlotMax: return {table::slotMax(i), table::slotMaxText(i)};
    case Range::RowMidiSource: return {table::midiSource(i)};
    case Range::SlotCurve: return {table::slotCurve(i)};
    case Range::RowProgram: return {table::programMenu(i)};
    case Range::SlotTarget: return {table::slotTarget(i)};
    case Range::RowClient: return {table::clientMenu(i)};
    case Range::RowPluginMenu: return {table::pluginMenu(i)};
    case Range::RowClientGroup: return {table::clientGroup(i / kClientGroups, i % kClientGroups)};
    default: return {};
  }
}

// ---- widget changes

void CControlEditor::valueChanged(int tag, float value) {
  if (!isOpen() || mTooManyInstances || !mControl) return;
  const IndexPlace place = placeOf(tag);
  if (place.range == Range::kNone) return;
  switch (rangeInfo(place.range).editor) {
    case EditorShows::kTab: tabChosen(tag); return;
    case EditorShows::kToggle:
      if (place.range == Range::RowEditor || place.range == Range::KnobsEditor) {
        openOrCloseEditor(place.offset, tag, value);
        return;
      }
      setParameterFromEditor(tag, value);
      return;
    case EditorShows::kSlot:
    case EditorShows::kRangeEnd: setParameterFromEditor(tag, value); return;
    case EditorShows::kNumber: {
      const bool channel = place.range == Range::RowMidiChannel ||
                           place.range == Range::SlotMidiChannel ||
                           place.range == Range::BypassMidiChannel;
      sendEntry(tag, widgetsOf(place).first, channel ? kMaxChannel : kMaxController);
      return;
    }
    case EditorShows::kMenu: chooseFromMenu(place, tag); return;
    default: return;
  }
}

void CControlEditor::tabChosen(int tag) {
  bool own = false;
  const int target = tabTarget(tag, &own);
  if (target < 0) return;
  // The shown page's tab stays on; the others switch the page, and the echo sets the tabs.
  if (own) {
    for (int p = 0; p < kPageCount; ++p)
      if (kPages[p].tabTags[target] == tag) setBoth(table::tab(p, target), -1, 1.0f);
  } else {
    setParameterFromEditor(Page, static_cast<float>(target));
  }
}

void CControlEditor::openOrCloseEditor(int r, int tag, float value) {
  CToggleButton* button =
      at<CToggleButton>(tag == RowEditor(r) ? table::editorButton(r) : table::knobsEditorButton(r));
  const bool recentre = button && (button->getLastModifiers() & gui::kShift);
  if (value >= 0.5f) {
    // A window that cannot be opened leaves both buttons off.
    if (mControl->openRowEditor(r, recentre) != kHostedOk)
      setBoth(table::editorButton(r), table::knobsEditorButton(r), 0.0f);
  } else if (recentre && mControl->rowPlugin(r) && mControl->rowPlugin(r)->IsEditorOpen()) {
    // Shift on an open window's button brings the window back to the centre and keeps it open.
    mControl->openRowEditor(r, true);
    setBoth(table::editorButton(r), table::knobsEditorButton(r), 1.0f);
  } else {
    mControl->closeRowEditor(r);
  }
}

void CControlEditor::chooseFromMenu(IndexPlace place, int tag) {
  const int i = place.offset;
  if (place.range == Range::RowPluginMenu) {
    choosePlugin(i);
    return;
  }
  CMenuButton* menu = at<CMenuButton>(widgetsOf(place).first);
  if (!menu) return;
  const int n = menu->getCurrentIndex();
  switch (place.range) {
    case Range::RowClient: chooseClient(i, n); return;
    case Range::RowClientGroup: {
      const int group = i % kClientGroups;
      chooseClient(i / kClientGroups, group == 0 ? n + 1 : 10 * group + n);
      return;
    }
    case Range::SlotTarget:
      if (n == 0) clearSlot(i / kSlotsPerRow, i % kSlotsPerRow, false);
      break;
    default: break;
  }
  setParameterFromEditor(tag, static_cast<float>(n));
}

void CControlEditor::sendEntry(int tag, int tableIndex, int maximum) {
  CEditLabel* entry = at<CEditLabel>(tableIndex);
  if (!entry) return;
  setParameterFromEditor(tag, static_cast<float>(entryNumber(entry->getTypedText(), maximum)));
}

void CControlEditor::chooseClient(int row, int number) {
  setParameterFromEditor(RowClient(row), static_cast<float>(number));
  // The Control refuses a number that another row links, without an answer: the menu goes
  // back to the row's link as the Control holds it.
  apply(RowClient(row), mControl->getParameter(RowClient(row), false));
}

void CControlEditor::setBoth(int tableA, int tableB, float value) {
  if (CWidget* a = widget(tableA)) a->setValue(value);
  if (CWidget* b = widget(tableB)) b->setValue(value);
}

void CControlEditor::setTabs(int page) {
  for (int p = 0; p < kPageCount; ++p)
    for (int t = 0; t < 4; ++t) setBoth(table::tab(p, t), -1, t == page ? 1.0f : 0.0f);
}

// ---- the Control's changes

void CControlEditor::apply(int index, float value) {
  if (!mControl) return;
  const IndexPlace place = placeOf(index);
  if (place.range == Range::kNone) return;
  const Shown shown = widgetsOf(place);
  switch (rangeInfo(place.range).editor) {
    case EditorShows::kSlot: applySlot(place.offset, value); return;
    case EditorShows::kToggle:
      // An editor window is open or not, whatever the value says in between.
      if (place.range == Range::RowEditor || place.range == Range::KnobsEditor)
        value = value >= 0.5f ? 1.0f : 0.0f;
      setBoth(shown.first, shown.second, value);
      return;
    case EditorShows::kNumber: showNumber(shown.first, truncated(value)); return;
    case EditorShows::kRangeEnd: showRangeEnd(shown.first, shown.second, value); return;
    case EditorShows::kMenu: applyMenu(place, value); return;
    case EditorShows::kNotice: applyNotice(place, value); return;
    case EditorShows::kPage: applyPage(truncated(value)); return;
    case EditorShows::kTab:
    case EditorShows::kNothing: return;
  }
}

void CControlEditor::applySlot(int k, float value) {
  char text[kTextBytes];
  const int r = k / kSlotsPerRow;
  const int s = k % kSlotsPerRow;
  if (CLabel* label = at<CLabel>(table::slotValue(k))) {
    mControl->getParamDisplay(r, s, text, sizeof(text));
    label->setText(text);
  }
  if (CLabel* label = at<CLabel>(table::slotUnit(k))) {
    mControl->getParamLabel(r, s, text, sizeof(text));
    label->setText(text);
  }
  setBoth(table::slotFader(k), table::knob(k), value);
  if (CWidget* w = widget(table::slotFader(k))) w->setDirty();
  if (CWidget* w = widget(table::knob(k))) w->setDirty();
}

void CControlEditor::applyMenu(IndexPlace place, float value) {
  const int r = place.offset;
  CMenuButton* menu = at<CMenuButton>(widgetsOf(place).first);
  switch (place.range) {
    case Range::RowProgram:
      if (menu) {
        menu->checkItem(0, false, true);
        menu->selectItem(0, false);
      }
      return;
    case Range::SlotTarget:
      if (menu) menu->selectItem(nudged(value), true);
      return;
    case Range::RowClient: {
      const int number = nudged(value);
      if (number == 0) {
        if (menu) menu->selectItem(0, true);
      } else if (number <= kMaxClients) {
        if (CMenuButton* group = at<CMenuButton>(table::clientGroup(r, groupOf(number))))
          group->selectItem(itemOf(number), true);
      }
      return;
    }
    case Range::RowMidiSource:
    case Range::SlotCurve:
      if (menu) menu->selectItem(truncated(value), true);
      return;
    default: return;
  }
}

void CControlEditor::applyNotice(IndexPlace place, float value) {
  const int r = place.offset;
  switch (place.range) {
    case Range::RowReceivesMidi: {
      // Loading and removing plug-ins tell this; a project or preset restored while the editor
      // is open loads and removes rows without the menus: the next tick brings the row's
      // plug-in menu in line with the row.
      mRowsToSync |= 1u << r;
      CMenuButton* menu = at<CMenuButton>(table::midiSource(r));
      if (!menu) return;
      const bool receives = value >= 0.5f;
      const float shade = receives ? 0.0f : 0.5f;
      menu->setColor(shade, shade, shade, 1.0f);
      for (int i = 0; i < 3; ++i) menu->enableItem(i, receives);
      if (receives)
        menu->restoreItemText();
      else
        menu->setCustomText("n/a");
      return;
    }
    case Range::ClientAvailable: {
      const int row = place.offset / kClientAvailableStride;
      const int number = place.offset % kClientAvailableStride;
      if (number == 0) return;
      if (CMenuButton* group = at<CMenuButton>(table::clientGroup(row, groupOf(number))))
        group->enableItem(itemOf(number), value > 0.5f);
      return;
    }
    case Range::RowOwnProcess: {
      // The check item and the name's mark follow the row.
      char name[CPlugin::kRowNameSize];
      if (mControl->isRowLoaded(r)) {
        fillPluginMenuLoaded(r);
      } else if (!mControl->getMissingRowName(r, name, sizeof(name))) {
        fillPluginMenuEmpty(r);
      }
      return;
    }
    case Range::RowCleared: rowCleared(r); return;
    case Range::RowRefresh: {
      const int row = nudged(value);
      if (mControl->isRowLoaded(row)) rowLoaded(row);
      return;
    }
    default: return;
  }
}

void CControlEditor::applyPage(int page) {
  // The Control's size for its page. Asked of the Control itself: the stored-size query would
  // take the new size as the editor's already, and the resize would see no change.
  int width = kWidth, height = kHeight;
  mControl->getWindowSizeHint(&width, &height);
  setEditorSize(width, height, false, 600.0, 4);
  if (gui::CGUIWindow* window = getWindow()) window->showPage(page);
  setTabs(page);
}

void CControlEditor::showNumber(int tableIndex, int number) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", number);
  if (CLabel* label = at<CLabel>(tableIndex)) label->setText(text);
}

void CControlEditor::showRangeEnd(int dragIndex, int textIndex, float value) {
  if (CWidget* drag = widget(dragIndex)) drag->setValue(value);
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
  if (CLabel* label = at<CLabel>(textIndex)) label->setText(text);
}
