// CControlEditor: opening and closing, the window's ticks, and the Control's changes arriving
// from any thread. The build is control_editor_build.cpp, the widgets' changes and the
// Control's values control_editor_values.cpp, the rows' menus control_editor_rows.cpp.
#include "control/editor/control_editor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
#include "hosting/remote_plugin.h"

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

CEditorView* createControlEditorView(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance,
                                     int, int) {
  return new CControlEditor(adapter, static_cast<CPlugin*>(plugin), moduleInstance);
}

CControlEditor::CControlEditor(PluginVST* adapter, CPlugin* control, void* moduleInstance)
    : CGUIEditor(adapter, control, moduleInstance, kWidth, kHeight),
      mControl(control),
      mTooManyInstances(control && control->isDisabled()),
      mWidgets(new CWidget*[kWidgetCount]()) {
  setRepaintPeriod(kRepaintMs);
}

CControlEditor::~CControlEditor() {
  close();
}

CWidget* CControlEditor::widget(int index) const {
  return index >= 0 && index < kWidgetCount ? mWidgets[index] : nullptr;
}

bool CControlEditor::onUiThread() const {
  return mUiThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// ---- opening and closing

bool CControlEditor::open(void* parentWindow, int width, int height) {
  if (isOpen()) close();
  mUiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // What other threads marked while the editor was closed is brought by the full refresh.
  for (std::atomic<std::uint32_t>& word : mMarks) word.store(0, std::memory_order_relaxed);
  mParentWindow = parentWindow;
  return CGUIEditor::open(parentWindow, width, height);
}

void CControlEditor::onOpened() {
  if (mTooManyInstances || !mControl) return;
  char name[CPlugin::kRowNameSize];
  for (int r = 0; r < kRows; ++r) {
    if (mControl->isRowLoaded(r)) {
      rowLoaded(r);
    } else if (mControl->getMissingRowName(r, name, sizeof(name))) {
      showMissingRow(r, name);
    }
  }
  for (int r = 0; r < kRows; ++r)
    parameterChanged(Bypass(r), mControl->getParameter(Bypass(r), false));
  setParameterFromEditor(RefreshAll, 0.0f);
  // The refresh reports every row; they were built from the Control just now.
  mRowsToSync = 0;
}

void CControlEditor::onClosing() {
  if (mControl && !mTooManyInstances) {
    for (int r = 0; r < kRows; ++r) mControl->closeRowEditor(r);
  }
  if (mMessagePanel) mMessagePanel->closing();
  // The window deletes the widgets next.
  for (int i = 0; i < kWidgetCount; ++i) mWidgets[i] = nullptr;
}

void CControlEditor::idle() {
  gui::CGUIEditor::idle();
  CHostedPlugin::IdleEditors();
  CRemoteHostedPlugin::IdleRemoteRows();
}

void CControlEditor::onTick() {
  applyMarked();
  syncRows();
  showStoppedRow();
  // A restored project that named one of the system's own libraries for a row: said once.
  if (mControl && isOpen() && !mTooManyInstances && mMessagePanel) {
    const int row = mControl->takeRefusedRestoreRow();
    if (row >= 0) {
      char text[kTextBytes] = {};
      mControl->getErrorText(row, kHostedIsLumo, text);
      mMessagePanel->show(kErrorTitle, text, nullptr);
    }
  }
}

void CControlEditor::showStoppedRow() {
  if (!mControl || !isOpen() || mTooManyInstances || !mMessagePanel) return;
  int r = -1;
  char text[kTextBytes] = {};
  if (mControl->takeStoppedRow(&r, text, sizeof(text))) {
    mMessagePanel->show(kErrorTitle, text, nullptr);
  }
}

std::string CControlEditor::rowItemText(int row, const char* name) {
  return itemText(name, mControl && mControl->isRowOwnProcess(row) ? kOwnProcessSuffix : "");
}

void CControlEditor::syncRows() {
  const unsigned rows = mRowsToSync;
  mRowsToSync = 0;
  if (!mControl || !isOpen() || mTooManyInstances || rows == 0) return;
  // A row loaded or removed without the menus (a project or preset restored while the editor
  // is open) is built again as an editor opened now builds it, and the Control then shows every
  // setting once more: what it showed for the row before its menus held the row's parameters
  // found no item to show.
  char name[CPlugin::kRowNameSize];
  for (int r = 0; r < kRows; ++r) {
    if (!(rows & (1u << r))) continue;
    if (mControl->isRowLoaded(r)) {
      rowLoaded(r);
    } else if (mControl->getMissingRowName(r, name, sizeof(name))) {
      showMissingRow(r, name);
      rowCleared(r);
    } else {
      fillPluginMenuEmpty(r);
      rowCleared(r);
    }
  }
  setParameterFromEditor(RefreshAll, 0.0f);
  // The refresh reports every row again; they are in line already.
  mRowsToSync = 0;
}

void CControlEditor::applyMarked() {
  const bool show = isOpen() && !mTooManyInstances;
  for (int w = 0; w < kMarkWords; ++w) {
    std::uint32_t bits = mMarks[w].exchange(0, std::memory_order_acquire);
    while (bits != 0 && show) {
      const int bit = __builtin_ctz(bits);
      bits &= bits - 1;
      const int index = 32 * w + bit;
      apply(index, mMarkedValue[index].load(std::memory_order_relaxed));
    }
  }
}

void CControlEditor::parameterChanged(int index, float value) {
  if (index < 0 || index >= kIndexSpace) return;
  if (onUiThread()) {
    if (isOpen() && !mTooManyInstances) apply(index, value);
    return;
  }
  // Another thread: the UI thread's next tick shows it.
  mMarkedValue[index].store(value, std::memory_order_relaxed);
  mMarks[index / 32].fetch_or(1u << (index % 32), std::memory_order_release);
}
