// CControlEditor: building the four pages (and the too-many-instances page) from the layout
// table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/editor/control_editor.h"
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
// This key and value name the registry entry that buildMain reads for the folder in which the file
// dialog starts.
constexpr const char* kVstKey = "SOFTWARE\\VST";
constexpr const char* kVstValue = "VSTPluginsPath";
constexpr std::size_t kFolderBytes = 1024;

// The images of one build, found by resource number (137..154).
constexpr int kFirstImage = 137;
// Holds pointers only and deletes nothing. An entry stays null until buildGui has loaded its
// image, so the pages can be built only after the images.
struct Images {
  CSkinImage* byId[18] = {};
  // Turns a resource number into a place: 137 gives 0 and 154 gives 17. A number outside the
  // range, such as 155 (place 18), gives null instead of reading past the array.
  CSkinImage* operator[](int id) const {
    const int i = id - kFirstImage;
    return i >= 0 && i < 18 ? byId[i] : nullptr;
  }
};

// The file button's handler, a plain function that hands the button back to the editor. The cast
// holds because buildMain, which installs it, builds that button with a CControlEditor as its
// editor.
bool chosenFile(gui::CGUIEditor* editor, CFileButton* button) {
  static_cast<CControlEditor*>(editor)->loadFromFileButton(button);
  return true;
}

}  // namespace

// The build's shared state: the window's images and the panel being filled.
struct CControlEditor::Builder {
  // The first three members are filled by position in buildGui, so their order here must match the
  // initializer there.
  gui::CGUIEditor* editor;
  CWidget** table;
  Images images;
  // Null until newPage has run; put dereferences it untested, so each page starts with newPage.
  CPanel* panel = nullptr;

  // Starts a page and makes its panel the one that put fills from now on. A negative page number
  // means a page without tabs; it has to return before the loop, which uses the number as an index
  // into kPages.
  void newPage(gui::CGUIWindow* window, int page, int width, int height, int background) {
    CPage* shown = new CPage();
    window->addPage(shown);
    panel = new CPanel(editor, {0, 0, width, height}, {0, 0, 0, 0});
    shown->add(panel);
    // The background goes into the panel first, ahead of the tabs and everything that put adds
    // later.
    panel->add(new CImageView(editor, {0, 0}, images[background]));
    if (page < 0) return;
    // The four tabs; the page's own is on.
    for (int t = 0; t < 4; ++t) {
      // Each page has four tab buttons of its own, with tags and height from its kPages entry and
      // horizontal places shared by all pages. Since the page's own tab is set here once, page 2
      // gets the values 0, 0, 1, 0.
      CToggleButton* tab =
          put(table::tab(page, t), new CToggleButton(editor, kPages[page].tabTags[t], kTabX[t],
                                                     kPages[page].tabY, images[kTabImages[t]]));
      tab->setValue(t == page ? 1.0f : 0.0f);
    }
  }
  // Adds the widget to the current panel and returns it with its own type, so that a call can be
  // chained or the result kept. A negative index leaves it out of the widget table, where widget()
  // then can't find it; an index of kWidgetCount or more isn't caught.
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

// Runs in a fixed order: empty the table, make the message panel, load the images, then build the
// pages that use them. Without a window or canvas it returns before changing anything. The widgets
// get neutral starting values here; onOpened then has the Control report the real ones.
void CControlEditor::buildGui() {
  gui::CGUIWindow* window = getWindow();
  gui::CCanvas* canvas = getCanvas();
  if (!window || !canvas) return;
  // A place that no page fills stays null, and the code that looks widgets up tests for that.
  for (int i = 0; i < kWidgetCount; ++i) mWidgets[i] = nullptr;
  // The editor owns the message panel itself, outside the pages' panels. It's made before the
  // branch below, so it exists for the too-many-instances page as well.
  mMessagePanel.reset(new CMessagePanel(this, kMessagePanel.x, kMessagePanel.y, kMessagePanel.width,
                                        kMessagePanel.height));
  Builder b{this, mWidgets.get(), {}};
  // The place is computed without a range check, so each number in kImageLoadOrder must lie in
  // 137..154. A larger image range needs kFirstImage and the size of Images changed with it.
  for (int id : kImageLoadOrder) {
    CSkinImage* image = new CSkinImage(canvas, id, kBundle);
    window->addImage(image);
    b.images.byId[id - kFirstImage] = image;
  }
  if (mTooManyInstances) {
    buildTooManyInstances(b);
    return;
  }
  // newPage passes the window a page without its number, so the window receives the pages in the
  // order of these calls.
  buildMain(b);
  buildMidi(b);
  buildKnobs(b);
  buildAbout(b);
}

// Its labels all pass -1, so the widget table stays entirely null and widget() returns null for
// every place.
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
  // One button serves all rows. choosePlugin stores the row in it before opening the dialog, and
  // loadFromFileButton reads the row back afterwards.
  CFileButton* file = b.put(table::kFileButton, new CFileButton(this, 0, main_page::kFileButton));
  file->setInteractive(false);  // opened by the plug-in menus only
  file->setChosenHandler(chosenFile);
  file->addFilter("*.dll", "VST Plugins (*.dll)");
  file->addFilter("*.*", "All Files (*.*)");
  std::string folder = platform::readRegistryString(kVstKey, kVstValue);
  // A folder of 1024 bytes or more is dropped whole, since a path cut short would name a different
  // folder; 1023 bytes still pass.
  if (folder.size() >= kFolderBytes) folder.clear();
  file->setInitialFolder(folder.c_str());

  char text[32];
  for (int r = 0; r < kRows; ++r) {
    const gui::CPoint where = main_page::rowWhere(r);
    b.put(table::rowWhere(r),
          new CToggleButton(this, RowOnControl(r), where.x, where.y, b.images[kImageWhere]));

    const CRect client = main_page::clientMenu(r);
    // A two-level menu: "none" at position 0, then one submenu for each group of Client numbers.
    CMenuButton* clientMenu =
        b.put(table::clientMenu(r),
              new CMenuButton(this, RowClient(r), client.x, client.y, client.width, client.height));
    clientMenu->addItem("none");
    for (int k = 0; k < kClientGroups; ++k) {
      // The group menu has no size of its own on the page, as it opens from the Client menu. It
      // still gets a tag and a table place, so a choice in it can be told by row and group.
      CMenuButton* group =
          b.put(table::clientGroup(r, k), new CMenuButton(this, RowClientGroup(r, k), 0, 0, 0, 0));
      for (int n = groupFirst(k); n <= groupLast(k); ++n) {
        // The precision pads with zeros: Client 7 reads "007", and below, group 3 reads "03..". A
        // Client's position in its group menu is n - groupFirst(k).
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
    // choosePlugin decides by position: 0 is "none", 1 is "open..." and 2 must stay
    // kOwnProcessPosition. A row that is loaded or missing gets its own items from onOpened.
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
      // One number for the slot across all rows; the table places and the tags of its widgets on
      // every page are derived from it.
      const int k = SlotOf(r, s);
      const CRect target = main_page::slotTarget(r, s);
      CMenuButton* targetMenu = b.put(
          table::slotTarget(k),
          new CMenuButton(this, SlotTarget(k), target.x, target.y, target.width, target.height));
      // The only target until a plug-in is loaded; rowLoaded then adds the parameter names after
      // it.
      targetMenu->addItem("none");
      targetMenu->selectItem(0, true);
      b.put(table::slotValue(k), new CLabel(this, main_page::slotValue(r, s), 0, 0))->setText("-");
      CLabel* unit = b.put(table::slotUnit(k), new CLabel(this, main_page::slotUnit(r, s), 0, 0));
      unit->setColor(1.0f, 1.0f, 1.0f, 1.0f);
      unit->setText("");
      const CRect fader = main_page::slotFader(r, s);
      // Carries the same tag as the slot's knob on the Knobs page, so both controls send the same
      // parameter.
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

// Builds the MIDI settings of each row's bypass switch and then of its slots. The "0" texts and
// the range 0 to 1 are only what shows until the Control reports its values.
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
      // The names' order gives the item positions, and kLinearCurve is a position in that list, so
      // the two must change together.
      for (const char* name : midi_page::kCurveNames) curveMenu->addItem(name);
      curveMenu->selectItem(midi_page::kLinearCurve, true);

      // The label and the knob share one rectangle: the label shows the number, while the knob has
      // no image and carries the tag that sends changes. The maximum below is built the same way.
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

// The only page with its own width and height. Its bypass buttons reuse the Main page's tag,
// whereas the editor buttons take theirs from knobs_page::editorTag instead of RowEditor.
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
  // snprintf cuts a longer text at 63 characters, so the label always gets a terminated string.
  std::snprintf(version, sizeof(version), kVersionFormat, kVersion[0], kVersion[1], kVersion[2]);
  b.whiteLabel(table::kProductText, aboutLabel(kProductY), kProductText);
  b.whiteLabel(table::kVersionText, aboutLabel(kVersionY), version);
  b.whiteLabel(table::kCreditText, aboutLabel(kCreditY), kCreditText);
}
