// The Control's editor driven the way a user drives it, on the headless window: the pages and
// where every widget sits, typed entries, Client menus, tabs and the Knobs page's size, slot
// targets, the plug-in and program menus with the file dialog, load errors, missing plug-ins,
// the too-many-instances page, and changes that arrive from other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control/control_state.h"
#include "control/editor/control_layout.h"
#include "control/engine_index.h"
#include "framework/version.h"
#include "gui/edit_label.h"
#include "gui/fader.h"
#include "gui/file_button.h"
#include "gui/filmstrip_knob.h"
#include "gui/image_view.h"
#include "gui/message_panel.h"
#include "gui/toggle_button.h"
#include "platform/registry.h"
#include "resources/skins/layout.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/editor_support.h"

namespace {

using namespace control;
namespace lay = control::layout;
namespace table = control::layout::table;
using ctltest::CEditedControl;
using ctltest::fixturePath;

// Gives each test a new Control with its editor open on the Main page and a host that agrees to
// resize. A failed assertion in SetUp keeps the test body from running, so the tests use c and its
// editor without checking them.
class ControlEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake host is shared by the whole process, so it is reset before the Control is made. The
    // answers about window size are set before the editor opens.
    fwtest::host().reset();
    fwtest::host().canSizeWindow = true;
    fwtest::host().sizeWindowAnswer = true;
    c = std::make_unique<CEditedControl>();
    ASSERT_NE(c->editor, nullptr);
    ASSERT_FALSE(c->editor->tooManyInstances());
    ASSERT_TRUE(c->open());
  }
  // Loads a fixture into a row through the plug-in menu and the file dialog.
  void loadThroughMenu(int row, const char* fixture, int modifiers = 0) {
    // The row must be empty, since a loaded row's menu has no "open..." item. The dialog's answer
    // is set first because choosing the item opens the dialog within the same call. A failed
    // assertion here leaves just this helper, and the test goes on.
    const std::string path = fixturePath(fixture);
    c->native().answerFileDialog(path.c_str());
    ASSERT_TRUE(c->choose(table::pluginMenu(row), "open...", modifiers));
  }
  // Made anew for each test; destroying it closes the effect and so gives up its rows and links.
  std::unique_ptr<CEditedControl> c;
};

// ---- where everything is

struct Place {
  const char* what;
  int page;
  int count;  // rows (8) or slots (64)
  // Turns i, from 0 to count - 1, into the widget's index in the editor's table. The three
  // function pointers get the same i; lambdas without captures convert to them.
  int (*tableIndex)(int);
  int (*tag)(int);
  gui::CRect (*rect)(int);  // width and height 0: only the position is given
};

// Wraps a bare position in a rectangle of size 0, which tells the placement test to leave width
// and height unchecked.
gui::CRect at(gui::CPoint p) {
  return {p.x, p.y, 0, 0};
}
// Slots are numbered through all rows, eight to a row, so slot 10 is row 1, slot 2. SlotOf(1, 2)
// goes the other way.
int rowOf(int k) {
  return k / kSlotsPerRow;
}
int slotOf(int k) {
  return k % kSlotsPerRow;
}
// Plain texts carry tag 0.
int noTag(int) {
  return 0;
}

// One line per kind of widget. Two widgets may share a tag when they show the same parameter: B is
// on Main and Knobs with Bypass, and the slot fader and the knob both carry SlotParam. The minimum
// and maximum each have a text and an area in the same rectangle, and the area has the tag.
const Place kPlaces[] = {
    {"row toggle", 0, 8, table::rowWhere, RowOnControl,
     [](int r) { return at(lay::main_page::rowWhere(r)); }},
    {"Client menu", 0, 8, table::clientMenu, RowClient, lay::main_page::clientMenu},
    {"plug-in menu", 0, 8, table::pluginMenu, RowPluginMenu, lay::main_page::pluginMenu},
    {"program menu", 0, 8, table::programMenu, RowProgram, lay::main_page::programMenu},
    {"MIDI source", 0, 8, table::midiSource, RowMidiSource, lay::main_page::midiSource},
    {"MIDI channel", 0, 8, table::midiChannel, RowMidiChannel, lay::main_page::midiChannel},
    {"E", 0, 8, table::editorButton, RowEditor,
     [](int r) { return at(lay::main_page::editorButton(r)); }},
    {"B", 0, 8, table::bypassButton, Bypass,
     [](int r) { return at(lay::main_page::bypassButton(r)); }},
    {"slot target", 0, 64, table::slotTarget, SlotTarget,
     [](int k) { return lay::main_page::slotTarget(rowOf(k), slotOf(k)); }},
    {"value text", 0, 64, table::slotValue, noTag,
     [](int k) { return lay::main_page::slotValue(rowOf(k), slotOf(k)); }},
    {"unit text", 0, 64, table::slotUnit, noTag,
     [](int k) { return lay::main_page::slotUnit(rowOf(k), slotOf(k)); }},
    {"slot fader", 0, 64, table::slotFader, SlotParam,
     [](int k) { return lay::main_page::slotFader(rowOf(k), slotOf(k)); }},
    {"bypass MIDI on", 1, 8, table::bypassMidiOn, BypassMidiOn,
     [](int r) { return at(lay::midi_page::bypassOn(r)); }},
    {"bypass learn", 1, 8, table::bypassLearn, BypassLearn,
     [](int r) { return at(lay::midi_page::bypassLearn(r)); }},
    {"bypass channel", 1, 8, table::bypassMidiChannel, BypassMidiChannel,
     lay::midi_page::bypassChannel},
    {"bypass CC", 1, 8, table::bypassMidiCC, BypassMidiCC, lay::midi_page::bypassCC},
    {"slot MIDI on", 1, 64, table::slotMidiOn, SlotMidiOn,
     [](int k) { return at(lay::midi_page::slotOn(rowOf(k), slotOf(k))); }},
    {"slot learn", 1, 64, table::slotLearn, SlotLearn,
     [](int k) { return at(lay::midi_page::slotLearn(rowOf(k), slotOf(k))); }},
    {"slot channel", 1, 64, table::slotMidiChannel, SlotMidiChannel,
     [](int k) { return lay::midi_page::slotChannel(rowOf(k), slotOf(k)); }},
    {"slot CC", 1, 64, table::slotMidiCC, SlotMidiCC,
     [](int k) { return lay::midi_page::slotCC(rowOf(k), slotOf(k)); }},
    {"curve", 1, 64, table::slotCurve, SlotCurve,
     [](int k) { return lay::midi_page::slotCurve(rowOf(k), slotOf(k)); }},
    {"minimum text", 1, 64, table::slotMinText, noTag,
     [](int k) { return lay::midi_page::slotMin(rowOf(k), slotOf(k)); }},
    {"minimum area", 1, 64, table::slotMin, SlotMin,
     [](int k) { return lay::midi_page::slotMin(rowOf(k), slotOf(k)); }},
    {"maximum text", 1, 64, table::slotMaxText, noTag,
     [](int k) { return lay::midi_page::slotMax(rowOf(k), slotOf(k)); }},
    {"maximum area", 1, 64, table::slotMax, SlotMax,
     [](int k) { return lay::midi_page::slotMax(rowOf(k), slotOf(k)); }},
    {"Knobs E", 2, 8, table::knobsEditorButton, lay::knobs_page::editorTag,
     [](int r) { return at(lay::knobs_page::editorButton(r)); }},
    {"Knobs B", 2, 8, table::knobsBypassButton, Bypass,
     [](int r) { return at(lay::knobs_page::bypassButton(r)); }},
    {"knob", 2, 64, table::knob, SlotParam,
     [](int k) { return at(lay::knobs_page::knob(rowOf(k), slotOf(k))); }},
};

TEST_F(ControlEditorTest, EveryWidgetIsOnItsPageAtItsPlaceWithItsTag) {
  gui::CGUIWindow* window = c->editor->getWindow();
  ASSERT_EQ(window->pageCount(), 4);
  for (const Place& p : kPlaces) {
    for (int i = 0; i < p.count; ++i) {
      SCOPED_TRACE(std::string(p.what) + " " + std::to_string(i));
      gui::CWidget* w = c->editor->widget(p.tableIndex(i));
      // Stops here when the widget is missing, since the lines below use the pointer.
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->getParent()->getPage(), window->pageAt(p.page));
      EXPECT_EQ(w->getTag(), p.tag(i));
      const gui::CRect want = p.rect(i), got = w->getRect();
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      // Size 0 comes from at() and means that the layout names a position without a size.
      if (want.width != 0) {
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
      }
    }
  }
  // Tabs: four per page at the page's top; on every page the tab of the page shown (Main) is on.
  for (int page = 0; page < 4; ++page) {
    for (int t = 0; t < 4; ++t) {
      gui::CWidget* tab = c->editor->widget(table::tab(page, t));
      ASSERT_NE(tab, nullptr);
      EXPECT_EQ(tab->getParent()->getPage(), window->pageAt(page));
      // Tags are looked up per page, because each page has its own four tab widgets.
      EXPECT_EQ(tab->getTag(), lay::kPages[page].tabTags[t]);
      EXPECT_EQ(tab->getRect(), (gui::CRect{lay::kTabX[t], lay::kPages[page].tabY, 69, 20}));
      EXPECT_EQ(tab->getValue(), t == lay::kPageMain ? 1.0f : 0.0f);
    }
  }
  EXPECT_EQ(c->text(table::kVersionText), std::string("Version ") + framework::kVersionText);
  EXPECT_EQ(c->text(table::kProductText), "LumoControl");
  EXPECT_EQ(c->text(table::kCreditText), "VST PlugIn Technology by Steinberg");
  EXPECT_EQ(c->widget(table::kParallelMode)->getRect(), (gui::CRect{201, 560, 82, 16}));
}

TEST_F(ControlEditorTest, WidgetsLieInTheBoxesTheBackgroundsDraw) {
  // Touching edges count as inside: a widget at x 10 with width 5 fits a box whose right edge is
  // 15. The top is y plus height, since toolkit points count upwards.
  auto inside = [](const gui::CRect& w, const skins::Rect& box) {
    return w.x >= box.x && w.y >= box.y && w.x + w.width <= box.right() &&
           w.y + w.height <= box.top();
  };
  // The placement test compares widgets with the editor's own layout; this one compares them with
  // the separate layout that describes the skins' boxes. Moving something in one of the two
  // without the other fails here.
  for (int r = 0; r < kRows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_TRUE(inside(c->widget(table::rowWhere(r))->getRect(), skins::main_page::rowWhere(r)));
    EXPECT_TRUE(
        inside(c->widget(table::clientMenu(r))->getRect(), skins::main_page::clientMenu(r)));
    EXPECT_TRUE(
        inside(c->widget(table::pluginMenu(r))->getRect(), skins::main_page::pluginMenu(r)));
    EXPECT_TRUE(
        inside(c->widget(table::programMenu(r))->getRect(), skins::main_page::programMenu(r)));
    EXPECT_TRUE(
        inside(c->widget(table::midiSource(r))->getRect(), skins::main_page::midiSource(r)));
    EXPECT_TRUE(
        inside(c->widget(table::midiChannel(r))->getRect(), skins::main_page::midiChannel(r)));
    EXPECT_TRUE(
        inside(c->widget(table::editorButton(r))->getRect(), skins::main_page::editorButton(r)));
    EXPECT_TRUE(
        inside(c->widget(table::bypassButton(r))->getRect(), skins::main_page::bypassButton(r)));
    EXPECT_TRUE(
        inside(c->widget(table::bypassMidiOn(r))->getRect(), skins::midi_page::bypassOn(r)));
    EXPECT_TRUE(
        inside(c->widget(table::bypassLearn(r))->getRect(), skins::midi_page::bypassLearn(r)));
    EXPECT_TRUE(inside(c->widget(table::bypassMidiChannel(r))->getRect(),
                       skins::midi_page::bypassChannel(r)));
    EXPECT_TRUE(
        inside(c->widget(table::bypassMidiCC(r))->getRect(), skins::midi_page::bypassCC(r)));
    EXPECT_TRUE(inside(c->widget(table::knobsEditorButton(r))->getRect(),
                       skins::knobs_page::editorButton(r)));
    EXPECT_TRUE(inside(c->widget(table::knobsBypassButton(r))->getRect(),
                       skins::knobs_page::bypassButton(r)));
    for (int s = 0; s < kSlotsPerRow; ++s) {
      // The editor's table goes by the slot's number through all rows, while the skins' layout
      // takes row and slot separately.
      const int k = SlotOf(r, s);
      SCOPED_TRACE("slot " + std::to_string(s));
      EXPECT_TRUE(
          inside(c->widget(table::slotTarget(k))->getRect(), skins::main_page::slotTarget(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotValue(k))->getRect(), skins::main_page::slotValue(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotUnit(k))->getRect(), skins::main_page::slotUnit(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotFader(k))->getRect(), skins::main_page::slotFader(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotMidiOn(k))->getRect(), skins::midi_page::slotOn(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotLearn(k))->getRect(), skins::midi_page::slotLearn(r, s)));
      EXPECT_TRUE(inside(c->widget(table::slotMidiChannel(k))->getRect(),
                         skins::midi_page::slotChannel(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotMidiCC(k))->getRect(), skins::midi_page::slotCC(r, s)));
      EXPECT_TRUE(
          inside(c->widget(table::slotCurve(k))->getRect(), skins::midi_page::slotCurve(r, s)));
      EXPECT_TRUE(inside(c->widget(table::slotMin(k))->getRect(), skins::midi_page::slotMin(r, s)));
      EXPECT_TRUE(inside(c->widget(table::slotMax(k))->getRect(), skins::midi_page::slotMax(r, s)));
      EXPECT_TRUE(inside(c->widget(table::knob(k))->getRect(), skins::knobs_page::knob(r, s)));
    }
  }
}

TEST_F(ControlEditorTest, RowWidgetsAreCreatedInOrderAndMenusStartAsBuilt) {
  // The panel keeps its widgets in the order they were added, so a position in it tells when a
  // widget was created.
  gui::CPanel* panel = c->editor->getWindow()->pageAt(lay::kPageMain)->at(0);
  std::vector<int> order = {table::tab(0, 0),   table::tab(0, 1),     table::tab(0, 2),
                            table::tab(0, 3),   table::kParallelMode, table::kFileButton,
                            table::rowWhere(0), table::clientMenu(0)};
  // The Client menu's submenus are widgets of the panel too and take up positions between the
  // Client menu and the plug-in menu.
  for (int k = 0; k < lay::kClientGroups; ++k) order.push_back(table::clientGroup(0, k));
  for (int i :
       {table::pluginMenu(0), table::programMenu(0), table::midiSource(0), table::midiChannel(0)})
    order.push_back(i);
  for (int s = 0; s < kSlotsPerRow; ++s) {
    for (int i :
         {table::slotTarget(s), table::slotValue(s), table::slotUnit(s), table::slotFader(s)})
      order.push_back(i);
  }
  order.push_back(table::editorButton(0));
  order.push_back(table::bypassButton(0));
  // The first widget of row 1 closes the list, so an extra widget at the end of row 0 would shift
  // it and be noticed.
  order.push_back(table::rowWhere(1));
  EXPECT_NE(dynamic_cast<gui::CImageView*>(panel->at(0)), nullptr);
  // Position 0 is the background image, so order[i] is expected at i + 1.
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(panel->at(static_cast<int>(i) + 1), c->editor->widget(order[i]))
        << "widget " << i + 1;

  const std::vector<std::string> groups = c->items(table::clientMenu(3));
  // "none" and the thirteen groups from "00.." to "12.." make 14 items.
  ASSERT_EQ(groups.size(), 14u);
  EXPECT_EQ(groups[0], "none");
  EXPECT_EQ(groups[1], "00..");
  EXPECT_EQ(groups[13], "12..");
  // There is no Client 000, so the first group runs from 001 to 009. An item's place in this group
  // is therefore its number minus 1, while in group 4 it is the number minus 40.
  EXPECT_EQ(c->items(table::clientGroup(3, 0)).front(), "001");
  EXPECT_EQ(c->items(table::clientGroup(3, 0)).back(), "009");
  EXPECT_EQ(c->items(table::clientGroup(3, 4)).front(), "040");
  EXPECT_EQ(c->items(table::clientGroup(3, 12)).back(), "128");
  // The last group stops at 128: 120 to 128 are nine items.
  EXPECT_EQ(c->items(table::clientGroup(3, 12)).size(), 9u);
  EXPECT_EQ(c->text(table::programMenu(3)), "Presets...");
  EXPECT_EQ(c->text(table::pluginMenu(3)), "none");
  EXPECT_EQ(c->items(table::pluginMenu(3)),
            (std::vector<std::string>{"none", "open...", "Run in its own process"}));
  EXPECT_EQ(c->text(table::slotCurve(9)), "Lin");
  EXPECT_EQ(c->text(table::slotMaxText(9)), "1.000");
  EXPECT_EQ(c->text(table::slotValue(9)), "-");
}

// ---- entries

TEST_F(ControlEditorTest, TypedNumbersOutsideTheirRangeOrNoNumbersSendZero) {
  struct Case {
    int page;
    int tableIndex;
    int index;
    const char* typed;
    int sent;
  };
  // The cases sit on both sides of each limit: channels take 16 but not 17, and controllers take
  // 129 but not 130. "7x" shows that a number with something after it counts as no number, not as
  // 7.
  const Case cases[] = {
      {0, table::midiChannel(1), RowMidiChannel(1), "16", 16},
      {0, table::midiChannel(1), RowMidiChannel(1), "17", 0},
      {1, table::slotMidiChannel(10), SlotMidiChannel(10), "17", 0},
      {1, table::slotMidiChannel(10), SlotMidiChannel(10), "-1", 0},
      {1, table::slotMidiCC(10), SlotMidiCC(10), "129", 129},
      {1, table::slotMidiCC(10), SlotMidiCC(10), "130", 0},
      {1, table::bypassMidiCC(2), BypassMidiCC(2), "abc", 0},
      {1, table::bypassMidiCC(2), BypassMidiCC(2), "7x", 0},
      {1, table::bypassMidiChannel(2), BypassMidiChannel(2), "3", 3},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.typed) + " into " + std::to_string(t.index));
    // The click goes to a point of the window, so the page that holds the entry has to be shown
    // first. The tick makes the change of page take effect.
    c->set(Page, static_cast<float>(t.page));
    c->tick();
    // Forgets what earlier rounds showed. If the entry then sends nothing, lastShown gives NaN,
    // which equals no expected number, so the case fails.
    c->control->shown.clear();
    ASSERT_TRUE(c->type(t.tableIndex, t.typed));
    EXPECT_EQ(c->lastShown(t.index), static_cast<float>(t.sent));
    // The entry shows the number that was sent, not the text that was typed: after "abc" it reads
    // "0".
    EXPECT_EQ(c->text(t.tableIndex), std::to_string(t.sent));
  }
}

// ---- Client menus

TEST_F(ControlEditorTest, ClientSubmenuItemsSendTheNumberTheyShow) {
  struct Case {
    int row;
    const char* item;
    int number;
  };
  // The rows keep their link from one case to the next, so row 2 still has 001 while row 4 is
  // tried. The numbers are chosen so that the two rows do not ask for the same one.
  for (const Case& t : {Case{2, "045", 45}, Case{2, "001", 1}, Case{4, "128", 128},
                        Case{4, "010", 10}, Case{4, "none", 0}}) {
    SCOPED_TRACE(t.item);
    ASSERT_TRUE(c->choose(table::clientMenu(t.row), t.item));
    // Checks three places in turn: the value the Control showed, the value it stored, and the text
    // of the menu.
    EXPECT_EQ(c->lastShown(RowClient(t.row)), static_cast<float>(t.number));
    EXPECT_EQ(c->control->getParameter(RowClient(t.row), false), static_cast<float>(t.number));
    EXPECT_EQ(c->text(table::clientMenu(t.row)), t.item);
  }
}

TEST_F(ControlEditorTest, NumberLinkedInAnotherRowIsGreyedAndCannotBeChosen) {
  ASSERT_TRUE(c->choose(table::clientMenu(0), "045"));
  // Group 4 holds 040..049: 045 is its item 5.
  EXPECT_FALSE(c->nativeItems(table::clientGroup(2, 4))[5].enabled);
  // The row that has the link keeps its own number enabled, and the neighbour 046 stays free for
  // others.
  EXPECT_TRUE(c->nativeItems(table::clientGroup(0, 4))[5].enabled);
  EXPECT_TRUE(c->nativeItems(table::clientGroup(2, 4))[6].enabled);
  EXPECT_FALSE(c->choose(table::clientMenu(2), "045"));
  // The refused choice left the menu open, so it is closed before the next click.
  c->native().dismissMenu();
  EXPECT_EQ(c->control->getParameter(RowClient(2), false), 0.0f);
  // Released in row 0, it can be chosen again everywhere.
  ASSERT_TRUE(c->choose(table::clientMenu(0), "none"));
  // Giving up the link enables the number again in the other rows' submenus.
  EXPECT_TRUE(c->nativeItems(table::clientGroup(2, 4))[5].enabled);
}

TEST_F(ControlEditorTest, RefusedLinkLeavesTheMenuOnTheRowsLink) {
  ASSERT_TRUE(c->choose(table::clientMenu(1), "003"));
  // Another Control's row takes 7: this Control greys it and refuses it without an answer.
  CPlugin other(-1, -1);
  // Links are shared between the Controls of the process, so a second one, made without an editor,
  // is enough to take number 7.
  other.setParameter(RowClient(0), 7.0f, 0, false);
  // Group 0 begins at 001, so 007 is its item 6.
  EXPECT_FALSE(c->nativeItems(table::clientGroup(1, 0))[6].enabled);
  // A choice from a menu that showed 007 before it was greyed.
  gui::CMenuButton* group = c->widget<gui::CMenuButton>(table::clientGroup(1, 0));
  // Selects the item directly, because the headless menu would not choose a greyed one. The call
  // to valueChanged below then delivers it to the editor as a choice, with the item's index 6 as
  // the value.
  group->selectItem(6, true);
  c->editor->valueChanged(lay::RowClientGroup(1, 0), 6.0f);
  // Row 1 still has its old link 3, and the menu's text has to go back to it although the submenu
  // was moved to 007.
  EXPECT_EQ(c->control->getParameter(RowClient(1), false), 3.0f);
  EXPECT_EQ(c->text(table::clientMenu(1)), "003");
}

// ---- rows' MIDI

TEST_F(ControlEditorTest, MidiSourceReadsNotAvailableForAPluginWithoutMidiInput) {
  struct Case {
    const char* fixture;
    const char* text;
    bool enabled;
    float shade;
  };
  for (const Case& t :
       {Case{"fx_gain", "n/a", false, 0.5f}, Case{"fx_midirec", "off", true, 0.0f}}) {
    SCOPED_TRACE(t.fixture);
    loadThroughMenu(0, t.fixture);
    EXPECT_EQ(c->text(table::midiSource(0)), t.text);
    // The whole menu is greyed or enabled together, so each native item is compared with the same
    // expectation.
    for (const auto& item : c->nativeItems(table::midiSource(0)))
      EXPECT_EQ(item.enabled, t.enabled);
    // Empties the row again; otherwise the next round would find the plug-in's name in the menu
    // where it needs "open...".
    ASSERT_TRUE(c->choose(table::pluginMenu(0), "none"));
  }
}

// ---- pages

TEST_F(ControlEditorTest, TabsSwitchPagesResizeForKnobsAndTheShownPagesTabStaysOn) {
  struct Step {
    int fromPage;
    int tab;  // clicked on fromPage
    int shownPage;
    int width, height;
  };
  // The steps form a chain: each one starts on the page that the step before it showed. Clicking
  // the tab of the page already shown is among them and must change nothing. The Knobs page is 409
  // by 340, the others 868 by 596.
  const Step steps[] = {
      {0, 2, 2, 409, 340}, {2, 2, 2, 409, 340}, {2, 1, 1, 868, 596}, {1, 1, 1, 868, 596},
      {1, 3, 3, 868, 596}, {3, 0, 0, 868, 596}, {0, 0, 0, 868, 596}, {0, 1, 1, 868, 596},
      {1, 2, 2, 409, 340}, {2, 0, 0, 868, 596},
  };
  gui::CGUIWindow* window = c->editor->getWindow();
  for (const Step& s : steps) {
    SCOPED_TRACE("tab " + std::to_string(s.tab) + " on page " + std::to_string(s.fromPage));
    // Checks the chain itself, so that a wrong table stops here and does not click a tab of a
    // hidden page.
    ASSERT_EQ(window->getShownPage(), window->pageAt(s.fromPage));
    c->click(table::tab(s.fromPage, s.tab));
    c->tick();
    EXPECT_EQ(window->getShownPage(), window->pageAt(s.shownPage));
    EXPECT_EQ(c->width(), s.width);
    EXPECT_EQ(c->height(), s.height);
    int w = 0, h = 0;
    // The size that the editor reports to a host has to follow the window, or a host that asks
    // after the switch would lay out the old size.
    c->editor->getSize(&w, &h);
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
    // Each page has its own set of tabs, so all sixteen are checked, those on hidden pages too.
    for (int page = 0; page < 4; ++page)
      for (int t = 0; t < 4; ++t)
        EXPECT_EQ(c->value(table::tab(page, t)), t == s.shownPage ? 1.0f : 0.0f);
  }
}

// ---- slots

TEST_F(ControlEditorTest, SlotTargetNoneClearsTheSlotAtOnce) {
  loadThroughMenu(1, "fx_params12");
  const int k = SlotOf(1, 2);
  // The plug-in has twelve parameters, and "none" comes before them.
  ASSERT_EQ(c->items(table::slotTarget(k)).size(), 13u);
  ASSERT_TRUE(c->choose(table::slotTarget(k), "Param 3"));
  // Targets count from 1 because 0 means none: "Param 0" is 1, so "Param 3" is 4.
  EXPECT_EQ(c->lastShown(SlotTarget(k)), 4.0f);
  // A change made on the editor's own thread reaches the widgets without a tick, on the Main page
  // and on the hidden Knobs page alike.
  c->set(SlotParam(k), 0.75f);
  EXPECT_EQ(c->text(table::slotValue(k)), "0.750");
  EXPECT_EQ(c->value(table::slotFader(k)), 0.75f);
  EXPECT_EQ(c->value(table::knob(k)), 0.75f);

  ASSERT_TRUE(c->choose(table::slotTarget(k), "none"));
  EXPECT_EQ(c->lastShown(SlotTarget(k)), 0.0f);
  // No tick comes between the choice and these checks: an unassigned slot shows "-", an empty
  // unit, and its fader and knob at 0.
  EXPECT_EQ(c->text(table::slotValue(k)), "-");
  EXPECT_EQ(c->text(table::slotUnit(k)), "");
  EXPECT_EQ(c->value(table::slotFader(k)), 0.0f);
  EXPECT_EQ(c->value(table::knob(k)), 0.0f);
  EXPECT_EQ(c->text(table::slotTarget(k)), "none");
}

TEST_F(ControlEditorTest, HundredsOfParametersGiveEverySlotNoneAndTheFirst256Names) {
  loadThroughMenu(3, "fx_manyparams");
  for (int s = 0; s < kSlotsPerRow; ++s) {
    const std::vector<std::string> items = c->items(table::slotTarget(SlotOf(3, s)));
    // "none" and 256 names. The index is the parameter's number plus 1, so item 256 is parameter
    // 255.
    ASSERT_EQ(items.size(), 257u);
    EXPECT_EQ(items[0], "none");
    // Names are cut to 63 characters, so the fixture's longer names are cut the same way before
    // they are compared.
    EXPECT_EQ(items[1], fixtures::manyParamName(0).substr(0, 63));
    EXPECT_EQ(items[256], fixtures::manyParamName(255).substr(0, 63));
  }
}

// ---- plug-in and program menus

TEST_F(ControlEditorTest, LoadedRowOffersNoneAndItsNameUntilRemoved) {
  loadThroughMenu(2, "fx_gain");
  EXPECT_TRUE(c->control->isRowLoaded(2));
  // While a row is loaded its plug-in's name takes the place of "open...", so the row has to be
  // emptied before another plug-in can be opened.
  EXPECT_EQ(c->items(table::pluginMenu(2)),
            (std::vector<std::string>{"none", "fx_gain", "Run in its own process"}));
  EXPECT_EQ(c->text(table::pluginMenu(2)), "fx_gain");
  EXPECT_TRUE(c->nativeItems(table::pluginMenu(2))[1].checked);
  // Its own name does nothing.
  ASSERT_TRUE(c->choose(table::pluginMenu(2), "fx_gain"));
  EXPECT_TRUE(c->control->isRowLoaded(2));

  ASSERT_TRUE(c->choose(table::pluginMenu(2), "none"));
  EXPECT_FALSE(c->control->isRowLoaded(2));
  EXPECT_EQ(c->items(table::pluginMenu(2)),
            (std::vector<std::string>{"none", "open...", "Run in its own process"}));
  EXPECT_EQ(c->text(table::pluginMenu(2)), "none");
  // With the plug-in gone, the program and target lists shrink to "none", so nothing of the old
  // plug-in can be chosen.
  EXPECT_EQ(c->items(table::programMenu(2)), (std::vector<std::string>{"none"}));
  EXPECT_EQ(c->items(table::slotTarget(SlotOf(2, 0))), (std::vector<std::string>{"none"}));
}

TEST_F(ControlEditorTest, FileDialogOffersTheFiltersAndStartsInTheDefaultFolderWithoutAKey) {
  // The last folder is kept for the whole process and not per editor, so an earlier test's load
  // would otherwise decide where this dialog starts.
  gui::CFileButton::forgetLastFolder();
  // A null answer stands for the user pressing Cancel.
  c->native().answerFileDialog(nullptr);
  ASSERT_TRUE(c->choose(table::pluginMenu(0), "open..."));
  EXPECT_EQ(c->native().fileDialogsOpened(), 1);
  const gui::CFileDialogRequest& request = c->native().lastFileDialog();
  // The filter is a row of zero-terminated pairs of text and pattern, closed by an empty string.
  // The literal's own terminator gives that last zero, so sizeof counts it and the comparison uses
  // lengths instead of stopping at the first zero.
  const char filter[] = "VST Plugins (*.dll)\0*.dll\0All Files (*.*)\0*.*\0";
  EXPECT_EQ(std::string(request.filter.begin(), request.filter.end()),
            std::string(filter, sizeof(filter)));
  // Without a key on Windows: empty; elsewhere the Linux hosts' plug-in folder.
  EXPECT_EQ(request.initialFolder, platform::readRegistryString("SOFTWARE\\VST", "VSTPluginsPath"));
  // Cancelled: the row stays empty and the menu on "none".
  EXPECT_FALSE(c->control->isRowLoaded(0));
  EXPECT_EQ(c->text(table::pluginMenu(0)), "none");
  EXPECT_EQ(c->items(table::pluginMenu(0)),
            (std::vector<std::string>{"none", "open...", "Run in its own process"}));
}

TEST_F(ControlEditorTest, SecondOpenStartsInTheFolderOfTheLastPlugInAlsoAfterReopening) {
  gui::CFileButton::forgetLastFolder();
  loadThroughMenu(0, "fx_gain");
  // Closing and reopening shows that the folder does not belong to the open editor and outlives
  // it.
  c->editor->close();
  ASSERT_TRUE(c->open());
  c->native().answerFileDialog(nullptr);
  ASSERT_TRUE(c->choose(table::pluginMenu(1), "open..."));
  EXPECT_EQ(c->native().lastFileDialog().initialFolder,
            std::filesystem::path(fixturePath("fx_gain")).parent_path().string());
}

TEST_F(ControlEditorTest, LoadErrorsShowTheirTextInTheMessagePanel) {
  struct Case {
    const char* fixture;
    const char* text;
  };
  // Each fixture is refused for its own reason, except that the system's own two libraries share
  // one text. A refused load leaves row 5 empty, so the next round finds "open..." there again.
  for (const Case& t :
       {Case{"fx_nulleffect", "Creation of Effect failed."},
        Case{"fx_noentry", "Could not find Entry Point."},
        Case{"fx_noreplacing", "The selected Plug-In does not support processReplacing."},
        Case{"LumoClient", "LumoControl, LumoClient and LumoSys cannot run in a row."},
        Case{"LumoSys", "LumoControl, LumoClient and LumoSys cannot run in a row."}}) {
    SCOPED_TRACE(t.fixture);
    loadThroughMenu(5, t.fixture);
    gui::CMessagePanel* panel = c->editor->messagePanel();
    ASSERT_TRUE(panel->isShown());
    // The panel stands in the middle of the page: (868 - 521) / 2 is 173 and (596 - 358) / 2 is
    // 119, rounded down.
    EXPECT_EQ(panel->getRect(), (gui::CRect{173, 119, 521, 358}));
    EXPECT_FALSE(c->control->isRowLoaded(5));
    EXPECT_EQ(c->text(table::pluginMenu(5)), "none");
    c->tick();
    // The panel takes the next press and goes.
    c->clickAt(400, 300);
    // The panel has to be gone before the next round, because it would take the press meant for
    // the plug-in menu.
    EXPECT_FALSE(panel->isShown());
  }
}

TEST_F(ControlEditorTest, ARestoreThatNamesTheSystemsOwnLibraryForARowSaysSoOnce) {
  ControlSnapshot state = ControlSnapshot::initial();
  state.rows[2].loaded = 1;
  std::snprintf(state.rows[2].path, sizeof state.rows[2].path, "%s",
                fixturePath("LumoControl").c_str());
  // No row has a block of its own here, so the fixed block is the whole chunk.
  std::vector<std::uint8_t> chunk(kControlStateSize);
  encodeControlState(state, chunk.data());
  // The restore as a whole is accepted although row 2 is refused; the row just stays empty.
  ASSERT_EQ(c->control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  EXPECT_FALSE(c->control->isRowLoaded(2));
  // The message appears on the editor's tick, not inside setChunk.
  c->tick();
  gui::CMessagePanel* panel = c->editor->messagePanel();
  ASSERT_TRUE(panel->isShown());
  c->clickAt(400, 300);
  EXPECT_FALSE(panel->isShown());
  // A further tick must not bring the message back once the user has pressed it away.
  c->tick();
  EXPECT_FALSE(panel->isShown()) << "told once";
}

TEST_F(ControlEditorTest, ShiftAtThePluginMenuLoadsWithTheDiagnosticsReport) {
  for (int modifiers : {0, static_cast<int>(gui::kShift)}) {
    // Collects the message boxes shown while it is in scope. It is made anew in each round, so the
    // report of one round cannot be counted in the other.
    fwtest::MessageCapture boxes;
    loadThroughMenu(6, "fx_gain", modifiers);
    ASSERT_TRUE(c->control->isRowLoaded(6));
    const auto shown = boxes.boxes();
    const bool report = !shown.empty() && shown.front().caption == "Plug-in Diagnostics";
    // Both directions are checked: a report with Shift, and none without it.
    EXPECT_EQ(report, modifiers == gui::kShift);
    ASSERT_TRUE(c->choose(table::pluginMenu(6), "none"));
  }
}

TEST_F(ControlEditorTest, ProgramMenuListsAtMost128AndWorksAsCommands) {
  loadThroughMenu(4, "fx_programs");
  const std::vector<std::string> programs = c->items(table::programMenu(4));
  EXPECT_EQ(programs.size(), 128u);
  EXPECT_EQ(c->text(table::programMenu(4)), "Presets...");
  ASSERT_GE(programs.size(), 3u);
  ASSERT_TRUE(c->choose(table::programMenu(4), programs[2].c_str()));
  // Programs count from 0 with no "none" before them, so item 2 sends 2.
  EXPECT_EQ(c->lastShown(RowProgram(4)), 2.0f);
  // The menu works as a list of commands: after a choice its caption stays, and no item is
  // checked.
  EXPECT_EQ(c->text(table::programMenu(4)), "Presets...");
  for (const auto& item : c->nativeItems(table::programMenu(4))) EXPECT_FALSE(item.checked);

  // One program: its name, not "none".
  loadThroughMenu(5, "fx_gain");
  EXPECT_EQ(c->items(table::programMenu(5)), (std::vector<std::string>{"Default"}));
}

// ---- the hosted editor buttons

TEST_F(ControlEditorTest, EditorButtonSpringsBackWhenThePluginHasNoEditor) {
  loadThroughMenu(0, "fx_gain");
  c->click(table::editorButton(0));
  // The button goes back to 0 within the click itself, and its twin on the Knobs page does not
  // stay pressed either.
  EXPECT_EQ(c->value(table::editorButton(0)), 0.0f);
  EXPECT_EQ(c->value(table::knobsEditorButton(0)), 0.0f);
  // And on an empty row.
  c->click(table::editorButton(1));
  EXPECT_EQ(c->value(table::editorButton(1)), 0.0f);
}

TEST_F(ControlEditorTest, BypassButtonsOfBothPagesFollowTheSwitch) {
  c->click(table::bypassButton(3));
  EXPECT_EQ(c->control->getParameter(Bypass(3), false), 1.0f);
  // The Knobs page is hidden here, yet its button follows at once, so switching to that page shows
  // the right state.
  EXPECT_EQ(c->value(table::knobsBypassButton(3)), 1.0f);
  EXPECT_GE(fwtest::host().automateCount, 1);
  // The last automation the host received has to be that of this switch.
  EXPECT_EQ(fwtest::host().automateIndex[fwtest::host().automateCount - 1], Bypass(3));
}

// ---- a plug-in that could not be loaded

TEST(ControlEditorMissing, RowWhosePluginIsMissingShowsItsNameGreyUntilNoneRemovesIt) {
  // Does without the fixture, because the state must be restored before the editor opens.
  fwtest::host().reset();
  // The process number keeps test programs that run at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumo-editor-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path gain = fixturePath("fx_gain");
  // A copy of a working fixture under a name of its own can be deleted later without touching the
  // fixture.
  const std::filesystem::path copy = folder / ("ZamComp" + gain.extension().string());
  std::filesystem::copy_file(gain, copy, std::filesystem::copy_options::overwrite_existing);

  std::vector<std::uint8_t> chunk;
  {
    // The Control that saves the project lives in this block, so it is gone before the folder is
    // removed.
    CPlugin saved(-1, -1);
    ASSERT_EQ(saved.loadRow(3, copy.string().c_str(), false), 0);
    void* data = nullptr;
    const int size = saved.getChunk(&data, false);
    // Copies the bytes, since the pointer came from a Control that ends with this block.
    chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }
  // From here on the path in the chunk leads to no file, which makes the row missing when it is
  // restored.
  std::filesystem::remove_all(folder);

  CEditedControl c;
  // A missing plug-in does not make the restore fail: the call still answers 1, and the row keeps
  // the name.
  ASSERT_EQ(c.control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.text(table::pluginMenu(3)), "ZamComp (missing)");
  EXPECT_EQ(c.items(table::pluginMenu(3)), (std::vector<std::string>{"none", "ZamComp (missing)"}));
  // The name itself does nothing.
  ASSERT_TRUE(c.choose(table::pluginMenu(3), "ZamComp (missing)"));
  char name[64];
  // Choosing the name must not drop the record of the missing plug-in, or the next save would lose
  // it.
  EXPECT_TRUE(c.control->getMissingRowName(3, name, sizeof(name)));

  ASSERT_TRUE(c.choose(table::pluginMenu(3), "none"));
  EXPECT_FALSE(c.control->getMissingRowName(3, name, sizeof(name)));
  EXPECT_EQ(c.items(table::pluginMenu(3)),
            (std::vector<std::string>{"none", "open...", "Run in its own process"}));
  // Gone for good: a project saved now brings no missing row back, and a reopened editor
  // shows "none".
  void* data = nullptr;
  const int size = c.control->getChunk(&data, false);
  {
    // Restores the new save into a second Control, which would find the missing row again if the
    // save still held it.
    CPlugin restored(-1, -1);
    ASSERT_EQ(restored.setChunk(data, size, false), 1);
    EXPECT_FALSE(restored.getMissingRowName(3, name, sizeof(name)));
  }
  c.editor->close();
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.text(table::pluginMenu(3)), "none");
}

TEST_F(ControlEditorTest, ProjectRestoredWhileTheEditorIsOpenShowsItsRowsOnTheNextTick) {
  // Row 2 is loaded before the restore and is not in the project, so the restore has to empty it.
  loadThroughMenu(2, "fx_gain");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumo-restore-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path gain = fixturePath("fx_gain");
  const std::filesystem::path copy = folder / ("ZamComp" + gain.extension().string());
  std::filesystem::copy_file(gain, copy, std::filesystem::copy_options::overwrite_existing);
  std::vector<std::uint8_t> chunk;
  {
    // The project covers two cases: row 0 can be loaded again, while row 1's copy is deleted
    // before the restore.
    CPlugin project(-1, -1);
    ASSERT_EQ(project.loadRow(0, fixturePath("fx_params12").c_str(), false), 0);
    ASSERT_EQ(project.loadRow(1, copy.string().c_str(), false), 0);
    void* data = nullptr;
    const int size = project.getChunk(&data, false);
    chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }
  std::filesystem::remove_all(folder);

  ASSERT_EQ(c->control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  c->tick();
  EXPECT_EQ(c->items(table::pluginMenu(0)),
            (std::vector<std::string>{"none", "fx_params12", "Run in its own process"}));
  // The target lists are rebuilt with the row: twelve parameters and "none".
  EXPECT_EQ(c->items(table::slotTarget(SlotOf(0, 4))).size(), 13u);
  EXPECT_EQ(c->text(table::pluginMenu(1)), "ZamComp (missing)");
  EXPECT_EQ(c->items(table::pluginMenu(2)),
            (std::vector<std::string>{"none", "open...", "Run in its own process"}));
  EXPECT_EQ(c->items(table::slotTarget(SlotOf(2, 0))), (std::vector<std::string>{"none"}));
}

// Every page as the user sees it: first the page shown as it stands, then each page switched
// to in turn and back to Main.
std::vector<std::vector<std::uint8_t>> everyPage(CEditedControl& c) {
  // Five captures in a fixed order: the page as it stands, MIDI, Knobs, About, Main. The caller's
  // names and widths go by these positions.
  std::vector<std::vector<std::uint8_t>> pages;
  // Lets changes still waiting for a tick reach the widgets before the first capture.
  c.tick();
  pages.push_back(c.native().screen());
  for (int page : {lay::kPageMidi, lay::kPageKnobs, lay::kPageAbout, lay::kPageMain}) {
    c.set(Page, static_cast<float>(page));
    // Past the resize's scheduled redraws.
    for (int i = 0; i < 70; ++i) c.tick();
    pages.push_back(c.native().screen());
  }
  return pages;
}

// Where two captures differ, as "(left, top) to (right, bottom)", or empty when they match.
std::string difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                       int width) {
  // Captures of different size cannot be compared byte by byte, so this comes before the loop that
  // indexes both.
  if (a.size() != b.size()) return "sizes differ";
  // Starts with an empty box: left and top lie beyond any window, and right stays at -1 until a
  // difference is found.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // A pixel is four bytes. With width 868, byte 3480 belongs to pixel 870, which is column 2 of
    // row 1.
    const int pixel = static_cast<int>(i / 4), px = pixel % width, py = pixel / width;
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }
  if (right < 0) return "";
  return "(" + std::to_string(left) + ", " + std::to_string(top) + ") to (" +
         std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

TEST(ControlEditorRestore, EditorOpenDuringARestoreShowsWhatOneOpenedAfterItShows) {
  fwtest::host().reset();
  fwtest::host().canSizeWindow = true;
  fwtest::host().sizeWindowAnswer = true;
  // The project: two rows with assigned slots, MIDI control, a bypass, a row on the Control.
  std::vector<std::uint8_t> chunk;
  {
    CPlugin project(-1, -1);
    ASSERT_EQ(project.loadRow(0, fixturePath("fx_params12").c_str(), false), 0);
    ASSERT_EQ(project.loadRow(1, fixturePath("fx_gain").c_str(), false), 0);
    // Targets count from 1, so 3 on row 0 is "Param 2" and 1 on row 1 is "Gain", as the texts
    // checked at the end confirm.
    const struct {
      int index;
      float value;
    } settings[] = {
        {SlotTarget(SlotOf(0, 0)), 3},
        {SlotParam(SlotOf(0, 0)), 0.3f},
        {SlotTarget(SlotOf(0, 5)), 12},
        {SlotParam(SlotOf(0, 5)), 0.8f},
        {SlotTarget(SlotOf(1, 2)), 1},
        {SlotParam(SlotOf(1, 2)), 0.6f},
        {Bypass(1), 1},
        {RowMidiSource(0), 1},
        {RowMidiChannel(0), 3},
        {SlotMidiChannel(3), 5},
        {SlotMidiCC(3), 74},
        {SlotCurve(3), 2},
        {SlotMin(3), 0.25f},
        {SlotMax(3), 0.75f},
        {SlotMidiOn(3), 1},
        {BypassMidiCC(2), 64},
        {BypassMidiOn(2), 1},
        {RowOnControl(1), 1},
        {ParallelMode, 1},
    };
    for (const auto& setting : settings)
      project.setParameter(setting.index, setting.value, 0, false);
    void* data = nullptr;
    const int size = project.getChunk(&data, false);
    chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }

  // Open first, with a set-up of its own that the project replaces, as some hosts do.
  CEditedControl before;
  ASSERT_TRUE(before.open());
  // The set-up before the restore differs from the project in three ways: row 0 has another
  // plug-in, row 1 has the same one, and row 2 has one that the project lacks.
  for (const auto& [row, fixture] :
       {std::pair{0, "fx_gain"}, std::pair{1, "fx_gain"}, std::pair{2, "fx_params12"}}) {
    const std::string path = fixturePath(fixture);
    before.native().answerFileDialog(path.c_str());
    ASSERT_TRUE(before.choose(table::pluginMenu(row), "open..."));
  }
  ASSERT_TRUE(before.choose(table::slotTarget(SlotOf(0, 0)), "Gain"));
  ASSERT_TRUE(before.choose(table::slotTarget(SlotOf(1, 0)), "Gain"));
  ASSERT_TRUE(before.choose(table::slotTarget(SlotOf(2, 1)), "Param 3"));
  // Slot 17 gets a controller that the project does not set, so a value left over from the old
  // set-up would show on the MIDI page.
  before.set(SlotMidiCC(SlotOf(2, 1)), 20.0f);
  // The restore happens with the editor open. The second Control below gets the same chunk before
  // its editor opens, and its pictures are the measure.
  ASSERT_EQ(before.control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  const std::vector<std::vector<std::uint8_t>> shown = everyPage(before);

  CEditedControl after;
  ASSERT_EQ(after.control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  ASSERT_TRUE(after.open());
  const std::vector<std::vector<std::uint8_t>> fresh = everyPage(after);

  EXPECT_EQ(before.text(table::slotTarget(SlotOf(0, 0))), "Param 2");
  EXPECT_EQ(before.text(table::slotTarget(SlotOf(1, 2))), "Gain");
  const char* names[] = {"Main as it stood", "MIDI", "Knobs", "About", "Main again"};
  for (std::size_t p = 0; p < fresh.size(); ++p) {
    // Capture 2 is the Knobs page, which is narrower. A wrong width would not hide a difference
    // but would report it at the wrong place.
    const int width = p == 2 ? lay::kKnobsWidth : lay::kWidth;
    EXPECT_EQ(difference(shown[p], fresh[p], width), "") << names[p];
  }
}

// ---- the 17th Control

TEST(ControlEditorLimits, SeventeenthControlShowsItsThreeLinesAndIgnoresEveryClick) {
  fwtest::host().reset();
  std::vector<std::unique_ptr<CPlugin>> others;
  CEditedControl* last = nullptr;
  // Fills every place that a Control can have, so the one made next is over the limit. The vector
  // keeps them alive to the end of the test.
  for (int i = 0; i < kMaxControls; ++i) others.push_back(std::make_unique<CPlugin>(-1, -1));
  auto c = std::make_unique<CEditedControl>();
  ASSERT_TRUE(c->control->isDisabled());
  ASSERT_TRUE(c->editor->tooManyInstances());
  ASSERT_TRUE(c->open());
  last = c.get();
  gui::CGUIWindow* window = last->editor->getWindow();
  ASSERT_EQ(window->pageCount(), 1);
  gui::CPanel* panel = window->pageAt(0)->at(0);
  // One widget at position 0 and the three lines of text after it.
  ASSERT_EQ(panel->count(), 4);
  std::vector<std::string> lines;
  for (int i = 1; i < 4; ++i) lines.push_back(dynamic_cast<gui::CLabel*>(panel->at(i))->getText());
  EXPECT_EQ(lines, (std::vector<std::string>{"LumoControl",
                                             "You have reached the maximum number of instances.",
                                             "Please close this instance."}));
  // Whatever the Control shows from here on was caused by the clicks and calls below.
  last->control->shown.clear();
  // Presses on a grid over the whole page: 28 columns by 26 rows, which makes 728 clicks.
  for (int y = 5; y < 596; y += 23)
    for (int x = 5; x < 868; x += 31) last->clickAt(x, y);
  // Gives the editor tags directly as well, as if widgets had sent them, since this page has no
  // such widgets to click.
  for (int tag : {75, 76, 77, 78, RowPluginMenu(0), Bypass(0), SlotParam(0)})
    last->editor->valueChanged(tag, 1.0f);
  // Asks for the Knobs page. An ordinary editor would shrink to a width of 409 on the tick, but
  // this one must stay at 868.
  last->editor->parameterChanged(Page, 2.0f);
  last->tick();
  EXPECT_TRUE(last->control->shown.empty());
  EXPECT_EQ(last->width(), 868);
  EXPECT_EQ(window->getShownPage(), window->pageAt(0));
}

// ---- other threads

TEST_F(ControlEditorTest, ChangesFromAnotherThreadAreShownOnTheNextTick) {
  loadThroughMenu(0, "fx_params12");
  ASSERT_TRUE(c->choose(table::slotTarget(1), "Param 0"));
  const float before = c->value(table::slotFader(1));
  // The starting value has to differ from 0.25, or the checks before the tick could not tell an
  // old value from a new one.
  ASSERT_NE(before, 0.25f);
  std::thread audio([&] {
    c->set(SlotParam(1), 0.25f);
    c->set(Bypass(4), 1.0f);
    c->set(SlotMidiCC(7), 12.0f);
  });
  // Joining first means that the changes have certainly been made, so the old values seen below
  // are due to the missing tick and not to timing.
  audio.join();
  // Widgets belong to the editor's thread: a change made elsewhere is noted and waits for the
  // tick.
  EXPECT_EQ(c->value(table::slotFader(1)), before);
  EXPECT_EQ(c->value(table::bypassButton(4)), 0.0f);
  EXPECT_EQ(c->text(table::slotMidiCC(7)), "0");
  c->tick();
  EXPECT_EQ(c->value(table::slotFader(1)), 0.25f);
  EXPECT_EQ(c->value(table::knob(1)), 0.25f);
  EXPECT_EQ(c->text(table::slotValue(1)), "0.250");
  EXPECT_EQ(c->value(table::bypassButton(4)), 1.0f);
  EXPECT_EQ(c->text(table::slotMidiCC(7)), "12");
}

TEST_F(ControlEditorTest, AutomationOnAnotherThreadWhileTheEditorTicksEndsOnTheLastValue) {
  loadThroughMenu(0, "fx_params12");
  ASSERT_TRUE(c->choose(table::slotTarget(0), "Param 1"));
  std::atomic<bool> done{false};
  std::thread audio([&] {
    // Sweeps from 0.00 to 1.00 in steps of 0.01 again and again. The last round, i = 2000, gives
    // 2000 % 101 = 81 and so 0.81, which differs from the final 0.5.
    for (int i = 0; i <= 2000; ++i) c->set(SlotParam(0), static_cast<float>(i % 101) / 100.0f);
    c->set(SlotParam(0), 0.5f);
    // Set after the last change, so the loop below keeps ticking while changes still come in.
    done = true;
  });
  while (!done) c->tick();
  audio.join();
  // The last change may arrive after the loop's final tick has looked, so one more tick follows
  // the join.
  c->tick();
  EXPECT_EQ(c->value(table::slotFader(0)), 0.5f);
  EXPECT_EQ(c->text(table::slotValue(0)), "0.500");
}

// ---- the whole journey

TEST(ControlEditorJourney, LoadLinkAssignDragSaveAndRestoreShowTheSamePage) {
  fwtest::host().reset();
  fwtest::host().canSizeWindow = true;
  fwtest::host().sizeWindowAnswer = true;
  ctltest::CTestClient client;
  char item[16];
  // The client's number counts from 0 and the menu from 1, in three digits: client 0 is the item
  // "001".
  std::snprintf(item, sizeof(item), "%.3d", client.number() + 1);
  // Measures the gain that the client's signal gets: one block of 64 samples, output divided by
  // input at sample 10 of the first channel.
  auto runClient = [&client] {
    ctltest::Block in = ctltest::signalBlock(2, 64), out(2, 64);
    client.runBlock(in.ptrs(), out.ptrs(), 2, 64);
    return out.data[0][10] / in.data[0][10];
  };

  // Kept outside the block, because the Control that fills them is gone when they are used.
  std::vector<std::uint8_t> chunk, firstPage;
  {
    // Lives just in this block. Its end removes the Control and with it the link, which the
    // restored Control needs to take again.
    auto c = std::make_unique<CEditedControl>();
    ASSERT_TRUE(c->open());
    const std::string gain = fixturePath("fx_gain");
    c->native().answerFileDialog(gain.c_str());
    ASSERT_TRUE(c->choose(table::pluginMenu(0), "open..."));
    ASSERT_TRUE(c->choose(table::clientMenu(0), item));
    ASSERT_TRUE(c->choose(table::slotTarget(0), "Gain"));
    const float before = runClient();

    // Drag the slot's handle 14 pixels to the left.
    gui::CFader* fader = c->widget<gui::CFader>(table::slotFader(0));
    ASSERT_NE(fader, nullptr);
    const float start = c->control->getParameter(SlotParam(0), false);
    // Leaves room below the starting value, so the drag to the left does not end at the fader's
    // stop.
    ASSERT_GT(start, 0.3f);
    const gui::CRect handle = fader->handleRect();
    // The handle's rectangle counts upwards from the bottom and the mouse counts rows from the
    // top, so the middle of the handle is turned over.
    const int y = c->height() - 1 - (handle.y + handle.height / 2);
    int x = handle.x + handle.width / 2;
    // A pause before the press keeps it apart from the click before it.
    c->native().advanceClock(100.0);
    c->native().mouseDown(gui::kButtonLeft, 0, x, y);
    // Two moves of 7 pixels. x is changed as it goes, so the button is released where the last
    // move ended.
    for (int step = 0; step < 2; ++step) c->native().mouseMove(x -= 7, y, 0);
    c->native().mouseUp(gui::kButtonLeft, x, y);
    const float moved = c->control->getParameter(SlotParam(0), false);
    // The value falls by the share of the fader's travel that the handle moved; the tolerance
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(moved, start - 14.0f / static_cast<float>(fader->travel()), 0.02f);
    // The fixture's gain is twice its parameter, so 0.5 would pass the signal unchanged. This
    // shows that the drag reached the sound and not just the picture.
    EXPECT_NEAR(runClient(), 2.0f * moved, 1e-4f);
    EXPECT_NE(runClient(), before);
    // The host recorded the gesture and the automation.
    EXPECT_GE(fwtest::host().beginEdits.load(), 1);
    bool automated = false;
    // Searches the whole list, since other parameters may have been automated before or after the
    // slot.
    for (int i = 0; i < fwtest::host().automateCount; ++i)
      automated |= fwtest::host().automateIndex[i] == SlotParam(0);
    EXPECT_TRUE(automated);

    // Has the whole page painted afresh, so the picture does not depend on which parts were
    // redrawn during the drag.
    c->editor->getWindow()->requestFullRedraw();
    c->tick();
    firstPage = c->native().screen();
    void* data = nullptr;
    const int size = c->control->getChunk(&data, false);
    chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  }
  EXPECT_NEAR(runClient(), 1.0f, 1e-6f);  // passed through: the Control is gone

  CEditedControl fresh;
  // Restored before the editor opens, as when a host loads a saved project.
  ASSERT_EQ(fresh.control->setChunk(chunk.data(), static_cast<int>(chunk.size()), false), 1);
  ASSERT_TRUE(fresh.open());
  for (int i = 0; i < 3; ++i) fresh.tick();
  EXPECT_EQ(fresh.text(table::pluginMenu(0)), "fx_gain");
  EXPECT_EQ(fresh.text(table::clientMenu(0)), item);
  EXPECT_EQ(fresh.text(table::slotTarget(0)), "Gain");
  // The loop below indexes both pictures with one counter, so different sizes have to stop the
  // test here.
  ASSERT_EQ(fresh.native().screen().size(), firstPage.size());
  const std::vector<std::uint8_t>& again = fresh.native().screen();
  // Collects the box around all differing pixels. right stays at -1 when the pictures match, and
  // otherwise the box goes into the message.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (again[i] == firstPage[i]) continue;
    const int pixel = static_cast<int>(i / 4), px = pixel % fresh.width(),
              py = pixel / fresh.width();
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }
  EXPECT_EQ(right, -1) << "the restored Main page differs in (" << left << ", " << top << ") to ("
                       << right << ", " << bottom << ")";
}

}  // namespace
