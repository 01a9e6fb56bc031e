// The widgets in an open editor on the headless window: popup menus chosen and dismissed,
// edit boxes typed into, file dialogs answered and closed under the widget, the message
// panel as the window's overlay, and what the knob and toggle draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "gui/canvas.h"
#include "gui/edit_label.h"
#include "gui/file_button.h"
#include "gui/filmstrip_knob.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/menu_button.h"
#include "gui/message_panel.h"
#include "gui/native_window_headless.h"
#include "gui/panel.h"
#include "gui/skin_image.h"
#include "gui/toggle_button.h"
#include "tests/unit/gui/widget_support.h"

using gui_test::Report;

namespace {

constexpr int kWidth = 200, kHeight = 100;

// An editor of 200 x 100 whose one page has one panel over the whole window; the test adds
// its widgets in place(). Client rows are from the top: toolkit y becomes 99 - y.
class OpenEditor : public ::testing::Test {
 protected:
  // Opens the editor and draws the first frame. The variable has to be set and the build function
  // installed before editor.open, as the page, the panel and the test's widgets are made from
  // there. A failed ASSERT leaves this helper but not the test that called it.
  void open() {
    setenv(gui::kHeadlessEditorVariable, "1", 1);
    editor.build = [this](gui_test::CRecordingEditor& e) {
      auto* page = new gui::CPage();
      panel = new gui::CPanel(&e, {0, 0, kWidth, kHeight}, {0, 0, 0, 0});
      page->add(panel);
      e.getWindow()->addPage(page);
      if (place) place(e);
    };
    ASSERT_TRUE(editor.open(&host, -1, -1));
    // A screen origin other than (0, 0) makes client and screen coordinates differ, so a forgotten
    // conversion shows up in the tests.
    native().setScreenOrigin(300, 200);
    // Draws the window once, so pixels can be read straight after open().
    native().tick();
  }
  gui::CHeadlessWindow& native() {
    return *static_cast<gui::CHeadlessWindow*>(editor.getWindow()->getNative());
  }
  // Hands the widget back with its own type, so a test can add it and keep the pointer in one
  // step.
  template <class W>
  W* add(W* widget) {
    panel->add(widget);
    return widget;
  }
  // A left click at a toolkit point.
  void click(int x, int y, int modifiers = 0) {
    // Moves the clock on first, so that two clicks in a row do not carry the same time.
    native().advanceClock(100.0);
    native().mouseDown(1, modifiers, x, kHeight - 1 - y);
    native().mouseUp(1, x, kHeight - 1 - y);
  }
  // The screen is stored from the top with four bytes a pixel, red first, so the row is flipped:
  // (60, 60) is row 39, at byte (39 x 200 + 60) x 4 = 31440.
  std::uint32_t pixel(int x, int y) {  // 0xRRGGBB at a toolkit point
    const auto& s = native().screen();
    const std::size_t at = (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return static_cast<std::uint32_t>(s[at] << 16 | s[at + 1] << 8 | s[at + 2]);
  }

  gui_test::CRecordingEditor editor{kWidth, kHeight};
  gui::CHeadlessHost host;
  gui::CPanel* panel = nullptr;
  // Has to be set before open(), which calls it once the panel exists.
  std::function<void(gui_test::CRecordingEditor&)> place;
};

// ---- menus

class MenuInEditor : public OpenEditor {
 protected:
  // The top menu gets items 0 to 2 and the submenu's entry at 3, with the check on item 0. The
  // submenu is added to the panel as well, though its zero rectangle gives it no place there.
  void SetUp() override {
    place = [this](gui_test::CRecordingEditor& e) {
      menu = add(new gui::CMenuButton(&e, 11, 20, 30, 60, 16));
      sub = add(new gui::CMenuButton(&e, 12, 0, 0, 0, 0));
      for (const char* t : {"first", "second", "third"}) menu->addItem(t);
      menu->addSubmenu("more", sub);
      sub->addItem("x");
      sub->addItem("y");
      menu->checkItem(0, true, true);
    };
    open();
  }
  // Asks for the handle afresh at each call, because a rebuilt menu has a new native menu.
  const gui::CHeadlessMenu& items(const gui::CMenuButton* m) {
    return *dynamic_cast<const gui::CHeadlessMenu*>(m->getMenuHandle());
  }

  gui::CMenuButton* menu = nullptr;
  gui::CMenuButton* sub = nullptr;
};

TEST_F(MenuInEditor, APressOpensThePopupBelowTheMenuLeftAligned) {
  click(25, 35, gui::kShift);
  EXPECT_EQ(native().openMenu(), menu->getMenuHandle());
  // Bottom-left corner (20, 30): client row 99 - 30, moved by the screen origin (300, 200).
  EXPECT_EQ(native().menuX(), 320);
  EXPECT_EQ(native().menuY(), 269);
  EXPECT_EQ(menu->getOpenModifiers(), gui::kShift);
  EXPECT_EQ(editor.getWindow()->getMenuOwner(), menu);
}

// The report carries the plain index as its value, not one scaled to 0..1: the second of the items
// gives 1.0.
TEST_F(MenuInEditor, ChoosingTheSecondItemReportsItsIndexShowsItAndMovesTheCheck) {
  click(25, 35);
  native().chooseMenu(menu->getMenuHandle(), 1);
  EXPECT_EQ(editor.reports, (std::vector<Report>{{11, 1.0f}}));
  EXPECT_EQ(menu->getText(), "second");
  EXPECT_EQ(menu->getCurrentIndex(), 1);
  // Not 0, although item 0 was the checked one: checking an item does not make it the current one,
  // and in this setup the current index reads 1 before a choice is made.
  EXPECT_EQ(menu->getPreviousIndex(), 1);
  EXPECT_FALSE(items(menu).items()[0].checked);
  EXPECT_TRUE(items(menu).items()[1].checked);
  // Once the choice is handled, the window's owner and command index are reset, so a later command
  // cannot be taken for this one.
  EXPECT_EQ(editor.getWindow()->getMenuOwner(), nullptr);
  EXPECT_EQ(editor.getWindow()->getMenuCommandIndex(), -1);
  EXPECT_FALSE(menu->isBusy());
}

TEST_F(MenuInEditor, ClosingThePopupWithoutAChoiceReportsNothing) {
  click(25, 35);
  native().dismissMenu();
  native().tick();
  EXPECT_TRUE(editor.reports.empty());
  EXPECT_EQ(menu->getText(), "first");
  // Dismissal sends no command, so the owner remains. A set owner therefore does not prove that a
  // popup is open, and it must not keep the next press from opening one.
  EXPECT_EQ(editor.getWindow()->getMenuOwner(), menu);
  // The next press opens it again.
  click(25, 35);
  EXPECT_EQ(native().openMenu(), menu->getMenuHandle());
}

// The report names the submenu's tag and the index inside it, while the label that changes is the
// top menu's, since the submenu has none on screen. The check leaves item 0 of the top menu, so
// the tree again has a single one.
TEST_F(MenuInEditor, ASubmenuChoiceReportsTheSubmenusTagAndIndexAndNamesTheTopLabel) {
  click(25, 35);
  ASSERT_TRUE(native().chooseMenuText("y"));
  EXPECT_EQ(editor.reports, (std::vector<Report>{{12, 1.0f}}));
  EXPECT_EQ(menu->getText(), "y");
  EXPECT_EQ(menu->getCheckedOwner(), sub);
  EXPECT_FALSE(items(menu).items()[0].checked);
  EXPECT_TRUE(items(sub).items()[1].checked);
  EXPECT_FLOAT_EQ(sub->getValue(), 1.0f);
}

// The submenu's entry is position 3, which makes 4 the first one past the end. The other case uses
// a native menu that belongs to no widget here. Both must leave the index, the label and the
// reports as they were.
TEST_F(MenuInEditor, ACommandNamingNoItemOfTheMenuIsDropped) {
  struct Case {
    const char* name;
    bool otherMenu;
    int position;
  } cases[] = {{"past the last item", false, 4}, {"another menu", true, 0}};
  for (const Case& c : cases) {
    click(25, 35);
    const auto other = gui::createNativeMenu();
    native().chooseMenu(c.otherMenu ? other.get() : menu->getMenuHandle(), c.position);
    EXPECT_TRUE(editor.reports.empty()) << c.name;
    EXPECT_EQ(menu->getCurrentIndex(), 1) << c.name;
    EXPECT_EQ(menu->getText(), "first") << c.name;
  }
}

TEST_F(MenuInEditor, AMenuRebuiltWhileItsPopupShowsDropsTheStaleChoice) {
  click(25, 35);
  // This pointer is used again after the rebuild, which works because a native menu in use is kept
  // until its popup is done.
  gui::CNativeMenu* showing = native().openMenu();
  menu->clearItems();
  menu->addItem("fresh");
  native().chooseMenu(showing, 0);  // the popup still showed the old menu
  // Position 0 exists in both menus, so the handle and not the position has to tell that the
  // choice is stale. Otherwise "fresh" would be reported for a click on "first".
  EXPECT_TRUE(editor.reports.empty());
  click(25, 35);
  native().chooseMenu(menu->getMenuHandle(), 0);
  EXPECT_EQ(editor.reports, (std::vector<Report>{{11, 0.0f}}));
  EXPECT_EQ(menu->getText(), "fresh");
}

// ---- the edit label

class EditInEditor : public OpenEditor {
 protected:
  void SetUp() override {
    place = [this](gui_test::CRecordingEditor& e) {
      label = add(new gui::CEditLabel(&e, 21, {50, 40, 60, 14}, 0));
      label->setText("before");
    };
    open();
  }
  gui::CEditLabel* label = nullptr;
};

// The label's value stays 0.0, so a report sent only on change would not come; the commit forces
// it. There is a single report even though Enter also closes the box.
TEST_F(EditInEditor, EnterCommitsOnceWithForceAndTheTextIsCutTo255) {
  click(55, 45);
  ASSERT_TRUE(native().editBoxOpen());
  EXPECT_EQ(native().editBoxRequest().text, "before");
  EXPECT_EQ(native().editBoxRequest().maxLength, 255);
  ASSERT_TRUE(native().typeText(std::string(300, 'k').c_str()));
  ASSERT_TRUE(native().pressEnter());
  EXPECT_EQ(editor.reports, (std::vector<Report>{{21, 0.0f}}));
  // Of the 300 typed characters 255 remain, the limit the box was opened with.
  EXPECT_EQ(label->getTypedText(), std::string(255, 'k'));
  EXPECT_EQ(label->getText(), std::string(255, 'k'));
  EXPECT_FALSE(label->isEditing());
  EXPECT_FALSE(native().editBoxOpen());
}

// The typed text is thrown away: the label keeps "before" and the box is gone, as after Enter, but
// without a report.
TEST_F(EditInEditor, EscapeCancelsAndReportsNothing) {
  click(55, 45);
  native().typeText("typed");
  native().pressEscape();
  EXPECT_TRUE(editor.reports.empty());
  EXPECT_EQ(label->getText(), "before");
  EXPECT_FALSE(label->isEditing());
  EXPECT_FALSE(native().editBoxOpen());
}

TEST_F(EditInEditor, TheBoxSitsOnTheLabelOrOnItsEditRectangle) {
  struct Case {
    bool useEditRect;
    int x, y, width, height;
  } cases[] = {
      // The label's bottom-left corner (50, 40): client row 59, on the screen (350, 259).
      {false, 350, 259, 60, 14},
      // The edit rectangle (5, 3, 40 x 14): 5 right and 3 up.
      {true, 355, 256, 40, 14},
  };
  for (const Case& c : cases) {
    // Set in both cases, so that the flag alone decides which rectangle is used.
    label->setEditRect({5, 3, 40, 14});
    label->setUseEditRect(c.useEditRect);
    label->setEditAlign(gui::kAlignRight);
    label->setFont(2, 1, 13);
    click(55, 45);
    // Refers to the window's own record of the request, so it is read before the box is closed.
    const gui::CEditBoxRequest& r = native().editBoxRequest();
    EXPECT_EQ(r.screenX, c.x);
    EXPECT_EQ(r.screenY, c.y);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.align, gui::kAlignRight);
    EXPECT_TRUE(r.font.bold);
    EXPECT_EQ(r.font.pixelHeight, 13);
    // Closes the box so that the next case's click opens one with the new settings.
    native().pressEscape();
  }
}

// Closes an open edit in three ways, none of which may count as a commit: stopEditing with either
// argument, a second press that starts over, and closing the whole editor.
TEST_F(EditInEditor, StoppingOrClosingWithAnEditOpenClosesTheBoxAndReportsNothing) {
  for (bool quiet : {true, false}) {
    click(55, 45);
    ASSERT_TRUE(label->isEditing());
    label->stopEditing(quiet);
    EXPECT_FALSE(label->isEditing()) << quiet;
    EXPECT_FALSE(native().editBoxOpen()) << quiet;
  }
  // A second press while editing starts over with one box.
  click(55, 45);
  click(55, 45);
  EXPECT_TRUE(native().editBoxOpen());
  // Closing takes the native window along, so from here on only the editor's own records are
  // looked at.
  editor.close();
  EXPECT_TRUE(editor.reports.empty());
}

// ---- the file button

bool rememberChoice(gui::CGUIEditor* editor, gui::CFileButton* button) {
  static_cast<gui_test::CRecordingEditor*>(editor)->reports.push_back(
      {button->getTag(), static_cast<float>(button->getFileName().size())});
  return true;
}

class FileInEditor : public OpenEditor {
 protected:
  // The last folder is shared by the whole class and outlives a button, so without clearing it the
  // result would depend on which tests ran earlier.
  void SetUp() override {
    place = [this](gui_test::CRecordingEditor& e) {
      button = add(new gui::CFileButton(&e, 31, {10, 10, 30, 20}));
      button->addFilter("*.dll", "VST Plugins (*.dll)");
      button->setChosenHandler(rememberChoice);
    };
    // As in a new process: no file chosen yet.
    gui::CFileButton::forgetLastFolder();
    open();
  }
  gui::CFileButton* button = nullptr;
};

// The initial folder serves for the first dialog; after a choice the chosen file's folder takes
// its place, and cancelling leaves that unchanged. An answer is used up by one dialog, so the
// later clicks count as cancelled.
TEST_F(FileInEditor, AChosenFileReachesTheHandlerAndTheNextDialogStartsInItsFolder) {
  button->setInitialFolder("C:\\Plugins");
  native().answerFileDialog("D:\\Effects\\delay.dll");
  click(15, 15);
  ASSERT_EQ(native().fileDialogsOpened(), 1);
  EXPECT_EQ(native().lastFileDialog().initialFolder, "C:\\Plugins");
  EXPECT_EQ(native().lastFileDialog().filter, button->filterText());
  EXPECT_EQ(button->getFileName(), "D:\\Effects\\delay.dll");
  // The name has 20 characters: 3 for the drive, 8 for the folder with its separator and 9 for the
  // file.
  EXPECT_EQ(editor.reports, (std::vector<Report>{{31, 20.0f}}));
  // Room for seven characters and the terminator: a longer name is cut, and the buffer still ends
  // in a zero.
  char shortBuffer[8];
  button->getFileName(shortBuffer, sizeof shortBuffer);
  EXPECT_STREQ(shortBuffer, "D:\\Effe");

  click(15, 15);  // cancelled (no answer): the folder stays
  click(15, 15);
  EXPECT_EQ(native().fileDialogsOpened(), 3);
  EXPECT_EQ(native().lastFileDialog().initialFolder, "D:\\Effects");
  EXPECT_EQ(editor.reports.size(), 1u);
  native().advanceClock(100.0);
  native().mouseDown(2, 0, 15, kHeight - 1 - 15);  // only the left button opens it
  native().mouseUp(2, 15, kHeight - 1 - 15);
  EXPECT_EQ(native().fileDialogsOpened(), 3);
}

// The separator before the file name is dropped, except where it is the root itself: "/" and "C:\"
// would otherwise turn into nothing or a bare drive. The 1,501-character folder shows that neither
// the name nor the folder is held in a short fixed buffer.
TEST_F(FileInEditor, TheNextDialogStartsInTheChosenFilesFolderWholeAndRootsKeepTheirSeparator) {
  const std::string deep = "/" + std::string(1500, 'd') + "/";
  const struct {
    std::string chosen;
    std::string folder;
  } cases[] = {
      {"/usr/lib/vst/reverb.so", "/usr/lib/vst"},
      {"/reverb.so", "/"},
      {"C:\\reverb.dll", "C:\\"},
      {deep + std::string(400, 'f') + ".so", deep.substr(0, deep.size() - 1)},
      {"reverb.so", "C:\\Plugins"},  // no folder of its own: the initial folder again
  };
  button->setInitialFolder("C:\\Plugins");
  for (const auto& c : cases) {
    native().answerFileDialog(c.chosen.c_str());
    click(15, 15);
    EXPECT_EQ(button->getFileName(), c.chosen) << "cut short";
    // Cancels the second dialog, which is opened just to see where it starts.
    native().answerFileDialog(nullptr);
    click(15, 15);
    EXPECT_EQ(native().lastFileDialog().initialFolder, c.folder) << c.chosen.substr(0, 40);
  }
}

// The file is chosen and the editor closed inside the same dialog. When it returns, open() must
// notice that its widget is gone before it stores the name, calls a handler or uses the window.
TEST_F(FileInEditor, ClosingTheEditorWhileTheDialogRunsCallsNoHandlerAndTouchesNoWidget) {
  native().answerFileDialog("C:\\x.dll");
  // Runs while open() is still on the stack, which is how a host could close the editor during the
  // dialog.
  native().setWhileFileDialog([](void* e) { static_cast<gui::CGUIEditor*>(e)->close(); }, &editor);
  // A copy of the pointer for the call; it dangles once open() returns and is not used after that.
  gui::CFileButton* gone = button;
  EXPECT_FALSE(gone->open());  // the button and its window are gone when the dialog returns
  EXPECT_FALSE(editor.isOpen());
  EXPECT_TRUE(editor.reports.empty());
}

// ---- the mouse around popups, entries and dialogs

// Counts the presses that reach it; holds the mouse like a knob or a toggle.
class CPressCounter : public gui::CWidget {
 public:
  // Interactive lets presses reach it, and capturing the mouse makes a click on it take the
  // capture and give it back, which the checks after the click rely on.
  CPressCounter(gui::CGUIEditor* editor, const gui::CRect& rect) : CWidget(editor, 0) {
    setRect(rect);
    setInteractive(true);
    setCapturesMouse(true);
  }
  void mouseDown(int, int, std::int32_t, std::int32_t) override { ++presses; }
  int presses = 0;
};

// The press that opens a popup menu, an entry or the file dialog holds the system's capture;
// each opens without it (the system's loop eats the release), and the next click reaches the
// window and is released again.
TEST_F(OpenEditor, PopupEntryAndFileDialogOpenWithoutTheCaptureAndTheNextClickArrives) {
  gui::CMenuButton* menu = nullptr;
  CPressCounter* counter = nullptr;
  place = [&](gui_test::CRecordingEditor& e) {
    menu = add(new gui::CMenuButton(&e, 11, 10, 70, 60, 16));
    menu->addItem("one");
    add(new gui::CEditLabel(&e, 12, {10, 40, 60, 16}, 0));
    add(new gui::CFileButton(&e, 13, {10, 10, 60, 16}));
    counter = add(new CPressCounter(&e, {120, 10, 60, 60}));
  };
  open();
  const struct {
    const char* what;
    int x, y;
    // Ends what the press opened. The file dialog needs nothing, because it has already returned,
    // cancelled, when the press is done.
    std::function<void()> close;
  } cases[] = {
      {"popup menu", 20, 75, [&] { native().dismissMenu(); }},
      {"entry", 20, 45, [&] { native().pressEscape(); }},
      {"file dialog", 20, 15, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int presses = counter->presses;
    native().advanceClock(100.0);
    // A press without its release, as the window would see it: the popup, the box or the dialog
    // takes the release for itself.
    native().mouseDown(1, 0, c.x, kHeight - 1 - c.y);
    // The state as it was when the modal part opened; the next line looks at the state after the
    // press was handled.
    EXPECT_FALSE(native().capturedAtLastModal());
    EXPECT_FALSE(native().mouseCaptured());
    c.close();
    click(150, 40);
    // Exactly one more: a capture or a mouse target left from the earlier press would send this
    // click to the wrong widget.
    EXPECT_EQ(counter->presses, presses + 1);
    EXPECT_FALSE(native().mouseCaptured());
    EXPECT_FALSE(editor.getWindow()->hasMouseTarget());
  }
}

// ---- the message panel

// A white page under the box that counts the presses it gets.
class CBackdrop : public gui::CWidget {
 public:
  // Covers the whole window, so a press that the box lets through is counted wherever it lands.
  explicit CBackdrop(gui::CGUIEditor* editor) : CWidget(editor, 0) {
    setRect({0, 0, kWidth, kHeight});
    setInteractive(true);
  }
  void mouseDown(int, int, std::int32_t, std::int32_t) override { ++presses; }
  void draw(int, bool, void*, bool) override {
    gui::CCanvas* canvas = getCanvas();
    canvas->fillRect(getRect(), gui::CPaint(canvas, 1.0f, 1.0f, 1.0f, 1.0f, gui::CPaint::kFill));
  }
  int presses = 0;
};

class MessageInEditor : public OpenEditor {
 protected:
  // The backdrop is added first, so it lies under the box.
  void SetUp() override {
    place = [this](gui_test::CRecordingEditor& e) {
      backdrop = add(new CBackdrop(&e));
      box = add(new gui::CMessagePanel(&e, 50, 20, 100, 60));
    };
    open();
  }
  CBackdrop* backdrop = nullptr;
  gui::CMessagePanel* box = nullptr;
};

// The box covers x 50 to 149 and y 20 to 79, so (60, 60) is inside it and (5, 5) outside. While it
// shows, the box is the window's overlay and gets the presses first.
TEST_F(MessageInEditor, PressesOutsideAreSwallowedAndAPressInsideHidesItForAFullRedraw) {
  EXPECT_EQ(pixel(60, 60), 0xffffffu);
  box->show("Title", "Message", "Detail");
  EXPECT_TRUE(editor.getWindow()->isOverlayActive());
  native().tick();
  // 0.8 x 255 = 204, which is 0xcc in each channel.
  EXPECT_EQ(pixel(60, 60), 0xccccccu);  // the fill: 0.8 grey
  click(5, 5);
  EXPECT_EQ(backdrop->presses, 0);
  EXPECT_TRUE(box->isShown());
  click(60, 60);
  EXPECT_FALSE(box->isShown());
  EXPECT_FALSE(editor.getWindow()->isOverlayActive());
  native().tick();
  // The backdrop has to be painted again where the box was; hiding the box without asking for a
  // redraw would leave its grey there.
  EXPECT_EQ(pixel(60, 60), 0xffffffu);
  click(5, 5);
  // One in total, so the press that closed the box did not also reach the backdrop.
  EXPECT_EQ(backdrop->presses, 1);
}

// The box stays until hide() is called, and hiding it that way has to give up the overlay too, or
// the window would go on swallowing presses. The detail text may be null.
TEST_F(MessageInEditor, WithoutDismissOnClickAPressInsideKeepsItShown) {
  box->setDismissOnClick(false);
  box->show("Title", "Message", nullptr);
  click(60, 60);
  EXPECT_TRUE(box->isShown());
  box->hide();
  EXPECT_FALSE(editor.getWindow()->isOverlayActive());
}

// ---- drawing

class DrawInEditor : public OpenEditor {};

TEST_F(DrawInEditor, AKnobShowsTheFrameOfItsValueFromATopDownStrip) {
  // 136 frames of 4 x 2 pixels, the first frame at the top; frame i is coloured so that a
  // channel off by a step of rounding still names it: red 4 x (i mod 64), green 100 x (i / 64).
  const auto png = gui_test::makePng(4, 272, [](int, int row) {
    // Two rows make one frame. Frame 67 gets red 67 mod 64 x 4 = 12 and green 1 x 100.
    const std::uint32_t frame = static_cast<std::uint32_t>(row / 2);
    return (frame % 64 * 4) << 24 | (frame / 64 * 100) << 16 | 0xffu;
  });
  // Reverses the colouring with integer division: red 12 and green 100 give 13 / 4 = 3 and 102 /
  // 100 x 64 = 64, together 67. The added 1 and 2 keep a channel that came out slightly low in its
  // own step.
  const auto frameShown = [this] {
    const std::uint32_t p = pixel(11, 11);
    return static_cast<int>(((p >> 16) + 1) / 4 + ((p >> 8 & 0xff) + 2) / 100 * 64);
  };
  gui::CFilmstripKnob* knob = nullptr;
  place = [&](gui_test::CRecordingEditor& e) {
    auto* strip = new gui::CSkinImage(e.getCanvas(), png.data(), png.size());
    e.getWindow()->addImage(strip);
    knob = add(new gui::CFilmstripKnob(&e, 1, 10, 10, 136, strip));
    // The strip above has frame 0 at the top; the wrong direction would show 135 for the value 0.
    knob->setFramesTopDown(true);
  };
  open();
  // The knob takes its height from the strip, so 0 means that the picture was not decoded.
  if (!knob->getRect().height) GTEST_SKIP() << "the skin decoder is not in the tree yet";
  struct Case {
    float value;
    int frame;
  } cases[] = {{0.0f, 0}, {0.5f, 67}, {1.0f, 135}};
  for (const Case& c : cases) {
    knob->setValue(c.value);
    // Marked by hand, because setting a value it already has, such as the first 0, leaves no mark
    // and the tick might not draw it.
    knob->setDirty();
    native().tick();
    EXPECT_EQ(frameShown(), c.frame) << c.value;
  }
}

TEST_F(DrawInEditor, AToggleShowsItsUpperHalfOffAndItsLowerHalfOn) {
  const auto png = gui_test::makePng(4, 8, [](int, int row) {
    // Rows count from the top, so the first four are the off picture.
    return row < 4 ? 0x0000ffffu : 0x00ff00ffu;  // upper half blue, lower half green
  });
  gui::CToggleButton* toggle = nullptr;
  place = [&](gui_test::CRecordingEditor& e) {
    auto* image = new gui::CSkinImage(e.getCanvas(), png.data(), png.size());
    e.getWindow()->addImage(image);
    toggle = add(new gui::CToggleButton(&e, 1, 10, 10, image));
  };
  open();
  if (!toggle->getRect().height) GTEST_SKIP() << "the skin decoder is not in the tree yet";
  const auto blueOrGreen = [this] {
    // Accepts a channel a little below 255, so rounding while drawing does not matter.
    const std::uint32_t p = pixel(11, 11);
    return (p & 0xff) > 0xf0 ? "blue" : (p >> 8 & 0xff) > 0xf0 ? "green" : "other";
  };
  EXPECT_STREQ(blueOrGreen(), "blue");
  click(11, 11);
  // The click changes the value; the new half appears with the next tick.
  native().tick();
  EXPECT_STREQ(blueOrGreen(), "green");
}

}  // namespace
