// CControlEditor: building the pages, widget changes to the Control, the Control's changes to
// the widgets, and the plug-in and program menus of the rows.
#include "control/editor/control_editor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
#include "platform/registry.h"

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

namespace {

constexpr const char* kBundle = "LumoControl";
constexpr const char* kVstKey = "SOFTWARE\\VST";
constexpr const char* kVstValue = "VSTPluginsPath";
constexpr std::size_t kFolderBytes = 1024;
constexpr std::size_t kTextBytes = 1024;
constexpr int kMaxChannel = 16;
constexpr int kMaxController = 129;

// The images of one build, found by resource number (137..154).
constexpr int kFirstImage = 137;
struct Images {
  CSkinImage* byId[18] = {};
  CSkinImage* operator[](int id) const {
    const int i = id - kFirstImage;
    return i >= 0 && i < 18 ? byId[i] : nullptr;
  }
};

// The value of a setting as an integer; links, targets and row numbers are rounded up from
// just below.
int truncated(float value) {
  return static_cast<int>(value);
}
int nudged(float value) {
  return static_cast<int>(value + 0.1f);
}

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

// A name cut to what a menu item holds, with an optional suffix kept whole.
std::string itemText(const char* name, const char* suffix = "") {
  const std::size_t room = CMenuButton::kMaxItemText - std::strlen(suffix);
  std::string text(name, strnlen(name, room));
  return text + suffix;
}

bool chosenFile(gui::CGUIEditor* editor, CFileButton* button) {
  static_cast<CControlEditor*>(editor)->loadFromFileButton(button);
  return true;
}

int rowOfIndex(int index, int base) {
  return indexIn(index, base, kRows);
}
int slotOfIndex(int index, int base) {
  return indexIn(index, base, kSlots);
}

}  // namespace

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

template <typename T>
T* CControlEditor::at(int index) const {
  return static_cast<T*>(widget(index));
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

// ---- the build

// The build's shared state: the window's images and the panel being filled.
struct CControlEditor::Builder {
  gui::CGUIEditor* editor;
  CWidget** table;
  Images images;
  CPanel* panel = nullptr;

  void newPage(gui::CGUIWindow* window, int page, int width, int height, int background) {
    CPage* shown = new CPage();
    window->addPage(shown);
    panel = new CPanel(editor, {0, 0, width, height}, {0, 0, 0, 0});
    shown->add(panel);
    panel->add(new CImageView(editor, {0, 0}, images[background]));
    if (page < 0) return;
    // The four tabs; the page's own is on.
    for (int t = 0; t < 4; ++t) {
      CToggleButton* tab =
          put(table::tab(page, t), new CToggleButton(editor, kPages[page].tabTags[t], kTabX[t],
                                                     kPages[page].tabY, images[kTabImages[t]]));
      tab->setValue(t == page ? 1.0f : 0.0f);
    }
  }
  template <typename T>
  T* put(int index, T* widget) {
    panel->add(widget);
    if (index >= 0) table[index] = widget;
    return widget;
  }
  CLabel* whiteLabel(int index, const CRect& rect, const char* text) {
    CLabel* label = put(index, new CLabel(editor, rect, 0, 0));
    label->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    label->setText(text);
    return label;
  }
};

void CControlEditor::buildGui() {
  gui::CGUIWindow* window = getWindow();
  gui::CCanvas* canvas = getCanvas();
  if (!window || !canvas) return;
  for (int i = 0; i < kWidgetCount; ++i) mWidgets[i] = nullptr;
  mMessagePanel.reset(new CMessagePanel(this, kMessagePanel.x, kMessagePanel.y, kMessagePanel.width,
                                        kMessagePanel.height));
  Builder b{this, mWidgets.get(), {}};
  for (int id : kImageLoadOrder) {
    CSkinImage* image = new CSkinImage(canvas, id, kBundle);
    window->addImage(image);
    b.images.byId[id - kFirstImage] = image;
  }
  if (mTooManyInstances) {
    buildTooManyInstances(b);
    return;
  }
  buildMain(b);
  buildMidi(b);
  buildKnobs(b);
  buildAbout(b);
}

void CControlEditor::buildTooManyInstances(Builder& b) {
  b.newPage(getWindow(), -1, kWidth, kHeight, kImageAboutPage);
  b.whiteLabel(-1, aboutLabel(kProductY), kProductText);
  b.whiteLabel(-1, aboutLabel(kTooManyLine1Y), kTooManyLine1);
  b.whiteLabel(-1, aboutLabel(kTooManyLine2Y), kTooManyLine2);
}

void CControlEditor::buildMain(Builder& b) {
  b.newPage(getWindow(), kPageMain, kWidth, kHeight, kImageMainPage);
  b.put(table::kParallelMode,
        new CToggleButton(this, ParallelMode, main_page::kParallelMode.x,
                          main_page::kParallelMode.y, b.images[kImageParallel]));
  CFileButton* file = b.put(table::kFileButton, new CFileButton(this, 0, main_page::kFileButton));
  file->setInteractive(false);  // opened by the plug-in menus only
  file->setChosenHandler(chosenFile);
  file->addFilter("*.dll", "VST Plugins (*.dll)");
  file->addFilter("*.*", "All Files (*.*)");
  std::string folder = platform::readRegistryString(kVstKey, kVstValue);
  if (folder.size() >= kFolderBytes) folder.clear();
  file->setInitialFolder(folder.c_str());

  char text[32];
  for (int r = 0; r < kRows; ++r) {
    const gui::CPoint where = main_page::rowWhere(r);
    b.put(table::rowWhere(r),
          new CToggleButton(this, RowOnControl(r), where.x, where.y, b.images[kImageWhere]));

    const CRect client = main_page::clientMenu(r);
    CMenuButton* clientMenu =
        b.put(table::clientMenu(r),
              new CMenuButton(this, RowClient(r), client.x, client.y, client.width, client.height));
    clientMenu->addItem("none");
    for (int k = 0; k < kClientGroups; ++k) {
      CMenuButton* group =
          b.put(table::clientGroup(r, k), new CMenuButton(this, RowClientGroup(r, k), 0, 0, 0, 0));
      for (int n = groupFirst(k); n <= groupLast(k); ++n) {
        std::snprintf(text, sizeof(text), "%.3lu", static_cast<unsigned long>(n));
        group->addItem(text);
      }
      std::snprintf(text, sizeof(text), "%.2lu..", static_cast<unsigned long>(k));
      clientMenu->addSubmenu(text, group);
    }
    clientMenu->selectItem(0, true);

    const CRect plugin = main_page::pluginMenu(r);
    CMenuButton* pluginMenu = b.put(
        table::pluginMenu(r),
        new CMenuButton(this, RowPluginMenu(r), plugin.x, plugin.y, plugin.width, plugin.height));
    pluginMenu->addItem("none");
    pluginMenu->addItem("open...");
    pluginMenu->addItem(kOwnProcessItem);
    pluginMenu->selectItem(0, true);

    const CRect program = main_page::programMenu(r);
    CMenuButton* programMenu = b.put(
        table::programMenu(r),
        new CMenuButton(this, RowProgram(r), program.x, program.y, program.width, program.height));
    programMenu->setCustomText("Presets...");
    programMenu->addItem("none");
    programMenu->checkItem(0, false, true);
    programMenu->selectItem(0, false);

    const CRect source = main_page::midiSource(r);
    CMenuButton* sourceMenu = b.put(
        table::midiSource(r),
        new CMenuButton(this, RowMidiSource(r), source.x, source.y, source.width, source.height));
    sourceMenu->addItem("off");
    sourceMenu->addItem("Control");
    sourceMenu->addItem("Client");
    sourceMenu->selectItem(0, true);

    b.put(table::midiChannel(r),
          new CEditLabel(this, RowMidiChannel(r), main_page::midiChannel(r), 0))
        ->setText("0");

    for (int s = 0; s < kSlotsPerRow; ++s) {
      const int k = SlotOf(r, s);
      const CRect target = main_page::slotTarget(r, s);
      CMenuButton* targetMenu = b.put(
          table::slotTarget(k),
          new CMenuButton(this, SlotTarget(k), target.x, target.y, target.width, target.height));
      targetMenu->addItem("none");
      targetMenu->selectItem(0, true);
      b.put(table::slotValue(k), new CLabel(this, main_page::slotValue(r, s), 0, 0))->setText("-");
      CLabel* unit = b.put(table::slotUnit(k), new CLabel(this, main_page::slotUnit(r, s), 0, 0));
      unit->setColor(1.0f, 1.0f, 1.0f, 1.0f);
      unit->setText("");
      const CRect fader = main_page::slotFader(r, s);
      b.put(table::slotFader(k),
            new CFader(this, SlotParam(k), fader.x, fader.y, fader.width, fader.height,
                       b.images[kImageFaderHandle], nullptr, 0, 0, 0, 0, true));
    }

    const gui::CPoint editor = main_page::editorButton(r);
    b.put(table::editorButton(r),
          new CToggleButton(this, RowEditor(r), editor.x, editor.y, b.images[kImageEditor]));
    const gui::CPoint bypass = main_page::bypassButton(r);
    b.put(table::bypassButton(r),
          new CToggleButton(this, Bypass(r), bypass.x, bypass.y, b.images[kImageBypass]));
  }
}

void CControlEditor::buildMidi(Builder& b) {
  b.newPage(getWindow(), kPageMidi, kWidth, kHeight, kImageMidiPage);
  for (int r = 0; r < kRows; ++r) {
    const gui::CPoint on = midi_page::bypassOn(r);
    b.put(table::bypassMidiOn(r),
          new CToggleButton(this, BypassMidiOn(r), on.x, on.y, b.images[kImageOnOff]));
    const gui::CPoint learn = midi_page::bypassLearn(r);
    b.put(table::bypassLearn(r),
          new CToggleButton(this, BypassLearn(r), learn.x, learn.y, b.images[kImageLearn]));
    b.put(table::bypassMidiChannel(r),
          new CEditLabel(this, BypassMidiChannel(r), midi_page::bypassChannel(r), 0))
        ->setText("0");
    b.put(table::bypassMidiCC(r), new CEditLabel(this, BypassMidiCC(r), midi_page::bypassCC(r), 0))
        ->setText("0");

    for (int s = 0; s < kSlotsPerRow; ++s) {
      const int k = SlotOf(r, s);
      const gui::CPoint slotOn = midi_page::slotOn(r, s);
      b.put(table::slotMidiOn(k),
            new CToggleButton(this, SlotMidiOn(k), slotOn.x, slotOn.y, b.images[kImageOnOff]));
      const gui::CPoint slotLearn = midi_page::slotLearn(r, s);
      b.put(table::slotLearn(k),
            new CToggleButton(this, SlotLearn(k), slotLearn.x, slotLearn.y, b.images[kImageLearn]));
      b.put(table::slotMidiChannel(k),
            new CEditLabel(this, SlotMidiChannel(k), midi_page::slotChannel(r, s), 0))
          ->setText("0");
      b.put(table::slotMidiCC(k), new CEditLabel(this, SlotMidiCC(k), midi_page::slotCC(r, s), 0))
          ->setText("0");
      const CRect curve = midi_page::slotCurve(r, s);
      CMenuButton* curveMenu =
          b.put(table::slotCurve(k),
                new CMenuButton(this, SlotCurve(k), curve.x, curve.y, curve.width, curve.height));
      for (const char* name : midi_page::kCurveNames) curveMenu->addItem(name);
      curveMenu->selectItem(midi_page::kLinearCurve, true);

      const CRect minimum = midi_page::slotMin(r, s);
      b.put(table::slotMinText(k), new CLabel(this, minimum, 0, 0))->setText("0.000");
      b.put(table::slotMin(k), new CFilmstripKnob(this, SlotMin(k), minimum.x, minimum.y,
                                                  minimum.width, minimum.height))
          ->setValue(0.0f);
      const CRect maximum = midi_page::slotMax(r, s);
      b.put(table::slotMaxText(k), new CLabel(this, maximum, 0, 0))->setText("1.000");
      b.put(table::slotMax(k), new CFilmstripKnob(this, SlotMax(k), maximum.x, maximum.y,
                                                  maximum.width, maximum.height))
          ->setValue(1.0f);
    }
  }
}

void CControlEditor::buildKnobs(Builder& b) {
  b.newPage(getWindow(), kPageKnobs, kKnobsWidth, kKnobsHeight, kImageKnobsPage);
  for (int r = 0; r < kRows; ++r) {
    const gui::CPoint editor = knobs_page::editorButton(r);
    b.put(table::knobsEditorButton(r), new CToggleButton(this, knobs_page::editorTag(r), editor.x,
                                                         editor.y, b.images[kImageSmallEditor]));
    const gui::CPoint bypass = knobs_page::bypassButton(r);
    b.put(table::knobsBypassButton(r),
          new CToggleButton(this, Bypass(r), bypass.x, bypass.y, b.images[kImageSmallBypass]));
    for (int s = 0; s < kSlotsPerRow; ++s) {
      const int k = SlotOf(r, s);
      const gui::CPoint knob = knobs_page::knob(r, s);
      b.put(table::knob(k), new CFilmstripKnob(this, SlotParam(k), knob.x, knob.y, kKnobFrames,
                                               b.images[kImageKnob]));
    }
  }
}

void CControlEditor::buildAbout(Builder& b) {
  b.newPage(getWindow(), kPageAbout, kWidth, kHeight, kImageAboutPage);
  char version[64];
  std::snprintf(version, sizeof(version), kVersionFormat, kVersion[0], kVersion[1], kVersion[2]);
  b.whiteLabel(table::kProductText, aboutLabel(kProductY), kProductText);
  b.whiteLabel(table::kVersionText, aboutLabel(kVersionY), version);
  b.whiteLabel(table::kCreditText, aboutLabel(kCreditY), kCreditText);
}

// ---- widget changes

void CControlEditor::valueChanged(int tag, float value) {
  if (!isOpen() || mTooManyInstances || !mControl) return;
  bool own = false;
  const int target = tabTarget(tag, &own);
  if (target >= 0) {
    // The shown page's tab stays on; the others switch the page, and the echo sets the tabs.
    if (own) {
      for (int p = 0; p < kPageCount; ++p)
        if (kPages[p].tabTags[target] == tag) setBoth(table::tab(p, target), -1, 1.0f);
    } else {
      setParameterFromEditor(Page, static_cast<float>(target));
    }
    return;
  }
  int r, k;
  if ((r = rowOfIndex(tag, RowPluginMenu(0))) >= 0) {
    choosePlugin(r);
  } else if ((r = rowOfIndex(tag, RowEditor(0))) >= 0 ||
             (r = rowOfIndex(tag, knobs_page::editorTag(0))) >= 0) {
    CToggleButton* button = at<CToggleButton>(tag == RowEditor(r) ? table::editorButton(r)
                                                                  : table::knobsEditorButton(r));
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
  } else if (isBypassIndex(tag) || isSlotIndex(tag)) {
    setParameterFromEditor(tag, value);
  } else if ((r = rowOfIndex(tag, RowProgram(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::programMenu(r)))
      setParameterFromEditor(tag, static_cast<float>(menu->getCurrentIndex()));
  } else if ((k = slotOfIndex(tag, SlotTarget(0))) >= 0) {
    CMenuButton* menu = at<CMenuButton>(table::slotTarget(k));
    if (!menu) return;
    const int n = menu->getCurrentIndex();
    if (n == 0) clearSlot(k / kSlotsPerRow, k % kSlotsPerRow, false);
    setParameterFromEditor(tag, static_cast<float>(n));
  } else if ((r = rowOfIndex(tag, RowClient(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::clientMenu(r)))
      chooseClient(r, menu->getCurrentIndex());
  } else if (tag >= RowClientGroup(0, 0) && tag <= RowClientGroup(kRows - 1, kClientGroups - 1)) {
    r = (tag - RowClientGroup(0, 0)) / kClientGroups;
    const int group = (tag - RowClientGroup(0, 0)) % kClientGroups;
    CMenuButton* submenu = at<CMenuButton>(table::clientGroup(r, group));
    if (!submenu) return;
    const int n = submenu->getCurrentIndex();
    chooseClient(r, group == 0 ? n + 1 : 10 * group + n);
  } else if ((k = slotOfIndex(tag, SlotMidiChannel(0))) >= 0) {
    sendEntry(tag, table::slotMidiChannel(k), kMaxChannel);
  } else if ((r = rowOfIndex(tag, BypassMidiChannel(0))) >= 0) {
    sendEntry(tag, table::bypassMidiChannel(r), kMaxChannel);
  } else if ((r = rowOfIndex(tag, RowMidiChannel(0))) >= 0) {
    sendEntry(tag, table::midiChannel(r), kMaxChannel);
  } else if ((k = slotOfIndex(tag, SlotMidiCC(0))) >= 0) {
    sendEntry(tag, table::slotMidiCC(k), kMaxController);
  } else if ((r = rowOfIndex(tag, BypassMidiCC(0))) >= 0) {
    sendEntry(tag, table::bypassMidiCC(r), kMaxController);
  } else if ((k = slotOfIndex(tag, SlotCurve(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::slotCurve(k)))
      setParameterFromEditor(tag, static_cast<float>(menu->getCurrentIndex()));
  } else if ((r = rowOfIndex(tag, RowMidiSource(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::midiSource(r)))
      setParameterFromEditor(tag, static_cast<float>(menu->getCurrentIndex()));
  } else if (slotOfIndex(tag, SlotMidiOn(0)) >= 0 || slotOfIndex(tag, SlotLearn(0)) >= 0 ||
             slotOfIndex(tag, SlotMin(0)) >= 0 || slotOfIndex(tag, SlotMax(0)) >= 0 ||
             rowOfIndex(tag, BypassMidiOn(0)) >= 0 || rowOfIndex(tag, BypassLearn(0)) >= 0 ||
             rowOfIndex(tag, RowOnControl(0)) >= 0 || tag == ParallelMode) {
    setParameterFromEditor(tag, value);
  }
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

void CControlEditor::apply(int index, float value) {
  if (!mControl) return;
  const int n = truncated(value);
  char text[kTextBytes];
  int r, k;
  if (isSlotIndex(index)) {
    k = index - SlotParam(0);
    r = k / kSlotsPerRow;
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
  } else if (isBypassIndex(index)) {
    setBoth(table::bypassButton(index), table::knobsBypassButton(index), value);
  } else if ((r = rowOfIndex(index, RowEditor(0))) >= 0) {
    setBoth(table::editorButton(r), table::knobsEditorButton(r), value >= 0.5f ? 1.0f : 0.0f);
  } else if ((r = rowOfIndex(index, RowProgram(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::programMenu(r))) {
      menu->checkItem(0, false, true);
      menu->selectItem(0, false);
    }
  } else if ((k = slotOfIndex(index, SlotTarget(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::slotTarget(k)))
      menu->selectItem(nudged(value), true);
  } else if ((r = rowOfIndex(index, RowReceivesMidi(0))) >= 0) {
    // Loading and removing plug-ins tell this; a project or preset restored while the editor
    // is open loads and removes rows without the menus: the next tick brings the row's plug-in
    // menu in line with the row.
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
  } else if ((r = rowOfIndex(index, RowMidiSource(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::midiSource(r))) menu->selectItem(n, true);
  } else if ((r = rowOfIndex(index, RowMidiChannel(0))) >= 0) {
    showNumber(table::midiChannel(r), n);
  } else if ((k = slotOfIndex(index, SlotMidiChannel(0))) >= 0) {
    showNumber(table::slotMidiChannel(k), n);
  } else if ((k = slotOfIndex(index, SlotMidiCC(0))) >= 0) {
    showNumber(table::slotMidiCC(k), n);
  } else if ((r = rowOfIndex(index, BypassMidiChannel(0))) >= 0) {
    showNumber(table::bypassMidiChannel(r), n);
  } else if ((r = rowOfIndex(index, BypassMidiCC(0))) >= 0) {
    showNumber(table::bypassMidiCC(r), n);
  } else if ((r = rowOfIndex(index, RowClient(0))) >= 0) {
    const int number = nudged(value);
    if (number == 0) {
      if (CMenuButton* menu = at<CMenuButton>(table::clientMenu(r))) menu->selectItem(0, true);
    } else if (number <= kMaxClients) {
      if (CMenuButton* group = at<CMenuButton>(table::clientGroup(r, groupOf(number))))
        group->selectItem(itemOf(number), true);
    }
  } else if (index >= ClientAvailable(0, 0) && index <= ClientAvailable(kRows - 1, kMaxClients)) {
    r = (index - ClientAvailable(0, 0)) / (kMaxClients + 1);
    const int number = (index - ClientAvailable(0, 0)) % (kMaxClients + 1);
    if (number == 0) return;
    if (CMenuButton* group = at<CMenuButton>(table::clientGroup(r, groupOf(number))))
      group->enableItem(itemOf(number), value > 0.5f);
  } else if ((r = rowOfIndex(index, RowOnControl(0))) >= 0) {
    setBoth(table::rowWhere(r), -1, value);
  } else if (index == ParallelMode) {
    setBoth(table::kParallelMode, -1, value);
  } else if ((r = rowOfIndex(index, RowOwnProcess(0))) >= 0) {
    // The check item and the name's mark follow the row.
    if (mControl->isRowLoaded(r)) {
      fillPluginMenuLoaded(r);
    } else if (!mControl->getMissingRowName(r, text, sizeof(text))) {
      fillPluginMenuEmpty(r);
    }
  } else if ((r = rowOfIndex(index, RowCleared(0))) >= 0) {
    rowCleared(r);
  } else if (index == RowRefresh) {
    const int row = nudged(value);
    if (mControl->isRowLoaded(row)) rowLoaded(row);
  } else if ((k = slotOfIndex(index, SlotMidiOn(0))) >= 0) {
    setBoth(table::slotMidiOn(k), -1, value);
  } else if ((k = slotOfIndex(index, SlotLearn(0))) >= 0) {
    setBoth(table::slotLearn(k), -1, value);
  } else if ((r = rowOfIndex(index, BypassMidiOn(0))) >= 0) {
    setBoth(table::bypassMidiOn(r), -1, value);
  } else if ((r = rowOfIndex(index, BypassLearn(0))) >= 0) {
    setBoth(table::bypassLearn(r), -1, value);
  } else if ((k = slotOfIndex(index, SlotMin(0))) >= 0) {
    showRangeEnd(table::slotMin(k), table::slotMinText(k), value);
  } else if ((k = slotOfIndex(index, SlotMax(0))) >= 0) {
    showRangeEnd(table::slotMax(k), table::slotMaxText(k), value);
  } else if ((k = slotOfIndex(index, SlotCurve(0))) >= 0) {
    if (CMenuButton* menu = at<CMenuButton>(table::slotCurve(k))) menu->selectItem(n, true);
  } else if (index == Page) {
    // The Control's size for its page. Asked of the Control itself: the stored-size query
    // would take the new size as the editor's already, and the resize would see no change.
    int width = kWidth, height = kHeight;
    mControl->getWindowSizeHint(&width, &height);
    setEditorSize(width, height, false, 600.0, 4);
    if (gui::CGUIWindow* window = getWindow()) window->showPage(n);
    setTabs(n);
  }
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

// ---- plug-in and program menus

void CControlEditor::fillPluginMenuEmpty(int row) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu) return;
  menu->clearItems();
  menu->addItem("none");
  menu->addItem("open...");
  menu->addItem(kOwnProcessItem, mControl && mControl->isRowOwnProcess(row));
  menu->checkItem(0, true, true);
  menu->selectItem(0, true);
  menu->setColor(0.0f, 0.0f, 0.0f, 1.0f);
}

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

void CControlEditor::choosePlugin(int row) {
  CMenuButton* menu = at<CMenuButton>(table::pluginMenu(row));
  if (!menu) return;
  const int n = menu->getCurrentIndex();
  char name[CPlugin::kRowNameSize];
  if (n == kOwnProcessPosition && menu->itemCount() > kOwnProcessPosition &&
      std::strcmp(menu->getItemText(n), kOwnProcessItem) == 0) {
    // The check item: the engine moves the plug-in, and its echo rebuilds the menu.
    setParameterFromEditor(RowOwnProcess(row), mControl->isRowOwnProcess(row) ? 0.0f : 1.0f);
    return;
  }
  if (mControl->isRowLoaded(row) || mControl->getMissingRowName(row, name, sizeof(name))) {
    // "none" removes the plug-in (a missing one for good); its own name does nothing.
    if (n != 0) return;
    mControl->unloadRow(row);
    fillPluginMenuEmpty(row);
    return;
  }
  if (n != 1) return;
  menu->selectItem(0, true);
  menu->checkItem(0, true, true);
  CFileButton* file = at<CFileButton>(table::kFileButton);
  if (!file) return;
  file->setOwnerValue1(row);
  file->setOwnerValue2((menu->getOpenModifiers() & gui::kShift) ? 1 : 0);
  // The dialog runs a modal loop in which the editor may close: nothing is touched after it.
  file->open();
}

void CControlEditor::loadFromFileButton(CFileButton* button) {
  if (!button || !mControl) return;
  char path[CFileButton::kPathBytes];
  button->getFileName(path, sizeof(path));
  const int row = button->getOwnerValue1();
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

void CControlEditor::rowLoaded(int row) {
  if (!mControl || row < 0 || row >= kRows) return;
  mControl->setRowEditorParent(row, getModuleInstance(), mParentWindow);
  fillPluginMenuLoaded(row);

  if (CMenuButton* menu = at<CMenuButton>(table::programMenu(row))) {
    menu->clearItems();
    menu->setCheckChosen(false);
    const HostedProgramNameList* programs = mControl->getProgramNames(row);
    const std::uint32_t count = programs ? std::min<std::uint32_t>(programs->count, 128) : 0;
    for (std::uint32_t i = 0; i < count; ++i) menu->addItem(itemText(programs->name[i]).c_str());
    if (count == 0) menu->addItem("none");
    menu->selectItem(0, true);
    menu->checkItem(0, false, true);
  }

  const HostedParamNameList* params = mControl->getParamNames(row);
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
  setBoth(table::slotFader(k), table::knob(k), 0.0f);
}
