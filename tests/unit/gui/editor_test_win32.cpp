// A small editor with real widgets in the host window, through the real system: opened and
// closed many times without leaks, its menu, edit label and file button driven by posted
// clicks and keys, and closed while each of their system windows is open.
#include <gtest/gtest.h>
#include <windows.h>
// The file dialog's control ids.
#include <dlgs.h>

#include <string>

#include "gui/edit_label.h"
#include "gui/file_button.h"
#include "gui/filmstrip_knob.h"
#include "gui/gui_window.h"
#include "gui/menu_button.h"
#include "gui/panel.h"
#include "gui/skin_image.h"
#include "gui/toggle_button.h"
#include "tests/unit/gui/widget_support.h"
#include "tests/unit/gui/win32_test_host.h"

namespace {

using gui_test::Report;
using guitest::CWhenShown;
using guitest::pump;
using guitest::waitFor;

constexpr int kWidth = 200, kHeight = 100;
enum : int { kMenuTag = 3, kEditTag = 4, kFileTag = 5, kToggleTag = 6, kKnobTag = 7 };

// Client positions (rows from the top) inside each widget.
constexpr POINT kOnMenu{20, 20};     // toolkit (10, 70, 60 x 16)
constexpr POINT kOnLabel{20, 50};    // toolkit (10, 40, 60 x 16)
constexpr POINT kOnFile{20, 80};     // toolkit (10, 10, 60 x 16)
constexpr POINT kOnToggle{122, 25};  // toolkit (120, 70, 8 x 8)
constexpr POINT kOnKnob{151, 78};    // toolkit (150, 20, 4 x 2)

// A two-state skin of 8 x 16, off (upper half) blue, on (lower half) green; and a knob strip of
// 136 frames of 4 x 2, the first at the top, frame i red 4 x (i mod 64) and green 100 x (i / 64).
const std::vector<std::uint8_t>& toggleSkin() {
  static const auto png =
      gui_test::makePng(8, 16, [](int, int row) { return row < 8 ? 0x0000ffffu : 0x00ff00ffu; });
  return png;
}
const std::vector<std::uint8_t>& knobStrip() {
  static const auto png = gui_test::makePng(4, 272, [](int, int row) {
    const std::uint32_t frame = static_cast<std::uint32_t>(row / 2);
    return (frame % 64 * 4) << 24 | (frame / 64 * 100) << 16 | 0xffu;
  });
  return png;
}

struct Chosen {
  int calls = 0;
  std::string path;
} sChosen;

bool onChosen(gui::CGUIEditor*, gui::CFileButton* button) {
  ++sChosen.calls;
  sChosen.path = button->getFileName();
  return true;
}

class WidgetEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    sChosen = {};
    editor.setRepaintPeriod(10.0f);
    editor.build = [this](gui_test::CRecordingEditor& e) {
      auto* page = new gui::CPage();
      auto* panel = new gui::CPanel(&e, {0, 0, kWidth, kHeight}, {0, 0, 0, 0});
      page->add(panel);
      e.getWindow()->addPage(page);
      menu = new gui::CMenuButton(&e, kMenuTag, 10, 70, 60, 16);
      for (const char* item : {"One", "Two", "Three"}) menu->addItem(item);
      panel->add(menu);
      label = new gui::CEditLabel(&e, kEditTag, {10, 40, 60, 16}, 0);
      label->setText("Name");
      panel->add(label);
      file = new gui::CFileButton(&e, kFileTag, {10, 10, 60, 16});
      file->addFilter("*.dll", "VST Plugins (*.dll)");
      file->setChosenHandler(onChosen);
      panel->add(file);
      auto* twoStates =
          new gui::CSkinImage(e.getCanvas(), toggleSkin().data(), toggleSkin().size());
      e.getWindow()->addImage(twoStates);
      toggle = new gui::CToggleButton(&e, kToggleTag, 120, 70, twoStates);
      panel->add(toggle);
      auto* strip = new gui::CSkinImage(e.getCanvas(), knobStrip().data(), knobStrip().size());
      e.getWindow()->addImage(strip);
      knob = new gui::CFilmstripKnob(&e, kKnobTag, 150, 20, 136, strip);
      knob->setFramesTopDown(true);
      panel->add(knob);
    };
  }
  void TearDown() override { editor.close(); }

  void open() {
    ASSERT_TRUE(editor.open(guitest::hostWindow(), -1, -1));
    window = static_cast<HWND>(editor.getWindow()->getNative()->handle());
    ASSERT_NE(window, nullptr);
    pump(70);  // past the double-press time of the window's start
  }
  // A press and a release; the press may run a popup or a dialog in between.
  void click(POINT at) {
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pump(80);
  }
  static void postKey(HWND target, WPARAM key) {
    PostMessageA(target, WM_KEYDOWN, key, 0);
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000000u));
  }

  gui_test::CRecordingEditor editor{kWidth, kHeight};
  HWND window = nullptr;
  gui::CMenuButton* menu = nullptr;
  gui::CEditLabel* label = nullptr;
  gui::CFileButton* file = nullptr;
  gui::CToggleButton* toggle = nullptr;
  gui::CFilmstripKnob* knob = nullptr;
};

TEST_F(WidgetEditor, OpensAndClosesAHundredTimesWithoutLeakingAClassAGdiObjectOrATimer) {
  unsigned long gdiAfterWarmUp = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(editor.open(guitest::hostWindow(), -1, -1)) << "open " << i;
    HWND handle = static_cast<HWND>(editor.getWindow()->getNative()->handle());
    char name[64] = {};
    GetClassNameA(handle, name, sizeof(name));
    pump(i < 3 ? 40 : 12);  // a few ticks draw every widget
    editor.close();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(GetWindow(static_cast<HWND>(guitest::hostWindow()), GW_CHILD), nullptr);
    WNDCLASSA info{};
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), name, &info)) << name;
    // The system makes a few objects of its own once, in the first opens.
    if (i == 4) gdiAfterWarmUp = guitest::gdiObjects();
  }
  EXPECT_EQ(guitest::gdiObjects(), gdiAfterWarmUp);
  // A timer left behind would keep posting to a dead window's thread queue.
  pump(40);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(WidgetEditor, AMenuChoiceComesBackThroughTheRealPopup) {
  open();
  struct Case {
    WPARAM keys[3];
    bool chosen;
  } cases[] = {{{VK_DOWN, VK_DOWN, VK_RETURN}, true}, {{VK_ESCAPE, 0, 0}, false}};
  for (const Case& c : cases) {
    editor.reports.clear();
    CWhenShown answer("#32768", [&](void* popup) {
      for (WPARAM key : c.keys)
        if (key) postKey(static_cast<HWND>(popup), key);
    });
    click(kOnMenu);
    EXPECT_TRUE(answer.fired());
    EXPECT_EQ(guitest::visibleWindowOfClass("#32768"), nullptr);
    if (c.chosen) {
      ASSERT_EQ(editor.reports.size(), 1u);
      EXPECT_EQ(editor.reports[0], (Report{kMenuTag, 1.0f}));
      EXPECT_EQ(menu->getText(), "Two");
    } else {
      EXPECT_TRUE(editor.reports.empty());
    }
    pump(60);
  }
}

TEST_F(WidgetEditor, TheEditLabelCommitsTypedTextCutTo255) {
  open();
  click(kOnLabel);
  ASSERT_TRUE(label->isEditing());
  HWND edit = GetFocus();
  ASSERT_NE(edit, nullptr);
  for (int i = 0; i < 300; ++i) PostMessageA(edit, WM_CHAR, 'k', 1);
  postKey(edit, VK_RETURN);
  ASSERT_TRUE(waitFor([&] { return !label->isEditing(); }, 5000));
  ASSERT_EQ(editor.reports.size(), 1u);
  EXPECT_EQ(editor.reports[0].tag, kEditTag);
  EXPECT_EQ(label->getTypedText(), std::string(255, 'k'));
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(WidgetEditor, TheFileButtonHandsOnThePathChosenInTheDialog) {
  open();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  CWhenShown answer("#32770", [&](void* shown) {
    HWND dialog = static_cast<HWND>(shown);
    if (!SetDlgItemTextA(dialog, cmb13, path)) SetDlgItemTextA(dialog, edt1, path);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  click(kOnFile);
  ASSERT_TRUE(waitFor([&] { return sChosen.calls > 0; }, 5000));
  EXPECT_EQ(sChosen.path, path);
}

TEST_F(WidgetEditor, SkinsDrawnThroughTheWindowFollowAClickAndADrag) {
  open();
  auto shown = [this](POINT at) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, at.x, at.y);
    ReleaseDC(window, dc);
    return c;
  };
  // Opaque 255 is stored premultiplied as 254.
  EXPECT_EQ(shown(kOnToggle), RGB(0, 0, 254));
  click(kOnToggle);
  EXPECT_EQ(shown(kOnToggle), RGB(0, 254, 0));

  const auto frameShown = [&] {
    const COLORREF p = shown(kOnKnob);
    return static_cast<int>((GetRValue(p) + 1) / 4 + (GetGValue(p) + 2) / 100 * 64);
  };
  EXPECT_EQ(frameShown(), 0);
  pump(60);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kOnKnob.x, kOnKnob.y));
  PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kOnKnob.x + 135, kOnKnob.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(kOnKnob.x + 135, kOnKnob.y));
  pump(60);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
  EXPECT_EQ(frameShown(), 67);
  ASSERT_FALSE(editor.reports.empty());
  EXPECT_EQ(editor.reports.back(), (Report{kKnobTag, 0.5f}));
}

// Closing the editor from inside the modal loop of each system window, as a host may do: the
// widgets and the window go while the popup, the dialog or the edit box is still open.
struct CloseCase {
  const char* name;
  POINT at;
  const char* shownClass;  // null: the edit box, which runs no loop of its own
};

class ClosingWhileOpen : public WidgetEditor, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingWhileOpen, TouchesNothingFreedAndLeavesNoSystemWindow) {
  const CloseCase& c = GetParam();
  open();
  if (c.shownClass) {
    CWhenShown closer(c.shownClass, [&](void*) { editor.close(); });
    click(c.at);
    EXPECT_TRUE(closer.fired());
  } else {
    click(c.at);
    ASSERT_TRUE(label->isEditing());
    editor.close();
  }
  pump(50);
  EXPECT_FALSE(editor.isOpen());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(guitest::visibleWindowOfClass("#32768"), nullptr);
  EXPECT_EQ(guitest::visibleWindowOfClass("#32770"), nullptr);
  EXPECT_EQ(guitest::visibleWindowOfClass("MDIClient"), nullptr);
  EXPECT_EQ(sChosen.calls, 0);
  EXPECT_TRUE(editor.reports.empty());
  // The editor opens again as new.
  open();
  EXPECT_TRUE(editor.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Each, ClosingWhileOpen,
                         ::testing::Values(CloseCase{"PopupMenu", kOnMenu, "#32768"},
                                           CloseCase{"FileDialog", kOnFile, "#32770"},
                                           CloseCase{"EditBox", kOnLabel, nullptr}),
                         [](const ::testing::TestParamInfo<CloseCase>& p) { return p.param.name; });

}  // namespace
