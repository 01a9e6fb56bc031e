// The Control's editor in an X11 host window, opened and idled through the effect's dispatcher
// as a Linux host does, its tabs clicked with posted X events: every page the window shows
// matches, pixel for pixel, the same page on the headless window. Then a hundred opens and
// closes leave no window behind in the host's window.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/editor/control_layout.h"
#include "gui/fader.h"
#include "gui/menu_x11.h"
#include "gui/native_window_x11.h"
#include "hosting/hosted_plugin.h"
#include "platform/ticks.h"
#include "tests/unit/control/editor_support.h"
#include "tests/unit/gui/x11_server.h"

namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

namespace table = control::layout::table;

class ControlEditorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(headless.editor && headless.open());
    unsetenv(gui::kHeadlessEditorVariable);  // the second editor opens for a real host
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    host = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 900, 620, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
  }
  void TearDown() override {
    if (display) {
      XDestroyWindow(display, host);
      XCloseDisplay(display);
    }
  }
  vst::intptr dispatch(vst::AEffect* e, vst::int32 opcode, void* ptr = nullptr) {
    return e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
  }
  // The host's idle calls until a tick of the 40 ms timer ran.
  void idle() {
    platform::sleepMs(45);
    dispatch(x11.effect, vst::effEditIdle);
  }
  gui::CX11Window& native() {
    return *static_cast<gui::CX11Window*>(x11.editor->getWindow()->getNative());
  }
  // A press, release or move at (x, y) of window w (the editor's when 0).
  void post(int type, int x, int y, Window w = 0) {
    if (!w) w = native().window();
    XEvent e{};
    e.type = type;
    e.xbutton.display = display;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.x = x;
    e.xbutton.y = y;
    Window child = 0;
    XTranslateCoordinates(display, w, e.xbutton.root, x, y, &e.xbutton.x_root, &e.xbutton.y_root,
                          &child);
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonPress ? 0 : Button1Mask;
    e.xbutton.same_screen = True;
    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask;
    XSendEvent(display, w, False, mask, &e);
    XSync(display, False);
  }
  // The popup windows showing now, the top one first.
  std::vector<Window> popups() {
    std::vector<Window> shown;
    Window r = 0, p = 0, *list = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &r, &p, &list, &count);
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, list[i], &a) && a.override_redirect &&
          a.map_state == IsViewable)
        shown.push_back(list[i]);  // stacking order: the newest last
    }
    if (list) XFree(list);
    return shown;
  }
  // The positions that lead to the item with this text through the submenus.
  static bool pathTo(const gui::CHeadlessMenu* menu, const std::string& text,
                     std::vector<int>* path) {
    for (std::size_t i = 0; menu && i < menu->items().size(); ++i) {
      const auto& item = menu->items()[i];
      path->push_back(static_cast<int>(i));
      if (item.submenu ? pathTo(dynamic_cast<const gui::CHeadlessMenu*>(item.submenu), text, path)
                       : item.text == text)
        return true;
      path->pop_back();
    }
    return false;
  }
  // Opens the menu with a posted press and chooses the item: moves over each submenu's item,
  // then a release on the item itself.
  bool chooseX11(int tableIndex, const char* text) {
    auto* menu = dynamic_cast<gui::CMenuButton*>(x11.editor->widget(tableIndex));
    std::vector<int> path;
    if (!menu ||
        !pathTo(dynamic_cast<const gui::CHeadlessMenu*>(menu->getMenuHandle()), text, &path))
      return false;
    const gui::CRect r = menu->getRect();
    platform::sleepMs(60);
    post(ButtonPress, r.x + r.width / 2, x11.height() - 1 - (r.y + r.height / 2));
    dispatch(x11.effect, vst::effEditIdle);
    for (std::size_t level = 0; level < path.size(); ++level) {
      const std::vector<Window> shown = popups();
      if (shown.size() != level + 1) return false;
      const int y = gui::CX11Popup::kBorder + path[level] * gui::CX11Popup::kItemHeight + 5;
      post(MotionNotify, 10, y, shown.back());
      if (level + 1 == path.size()) post(ButtonRelease, 10, y, shown.back());
      dispatch(x11.effect, vst::effEditIdle);
    }
    return popups().empty();
  }
  // Keys typed into the open file chooser, then the host's idle call that reads them.
  bool typeIntoChooser(const std::string& text) {
    const Window chooser = native().chooserWindow();
    if (!chooser) return false;
    for (char c : text + "\n") {
      char name[2] = {c, 0};
      KeySym sym = c == '\n'  ? XK_Return
                   : c == '/' ? XK_slash
                   : c == '.' ? XK_period
                   : c == '_' ? XK_underscore
                   : c == '-' ? XK_minus
                              : XStringToKeysym(name);
      XEvent e{};
      e.type = KeyPress;
      e.xkey.display = display;
      e.xkey.window = chooser;
      e.xkey.root = DefaultRootWindow(display);
      e.xkey.keycode = XKeysymToKeycode(display, sym);
      e.xkey.state = XkbKeycodeToKeysym(display, static_cast<KeyCode>(e.xkey.keycode), 0, 0) == sym
                         ? 0
                         : ShiftMask;
      e.xkey.same_screen = True;
      XSendEvent(display, chooser, False, KeyPressMask, &e);
    }
    XSync(display, False);
    dispatch(x11.effect, vst::effEditIdle);
    return native().chooserWindow() == 0;
  }
  // The same click on both editors, at the middle of a widget.
  void clickBoth(int tableIndex) {
    headless.click(tableIndex);
    const gui::CRect r = x11.editor->widget(tableIndex)->getRect();
    const int x = r.x + r.width / 2, y = x11.height() - 1 - (r.y + r.height / 2);
    platform::sleepMs(60);
    post(ButtonPress, x, y);
    post(ButtonRelease, x, y);
    dispatch(x11.effect, vst::effEditIdle);
  }
  // Pixels of the X11 window that differ from the headless window's.
  int differingPixels() {
    const int w = headless.width(), h = headless.height();
    XImage* image = XGetImage(display, native().window(), 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    const std::vector<std::uint8_t>& screen = headless.native().screen();
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
        const unsigned long expected =
            static_cast<unsigned long>(screen[at] << 16 | screen[at + 1] << 8 | screen[at + 2]);
        if ((XGetPixel(image, x, y) & 0xffffff) != expected) ++differing;
      }
    XDestroyImage(image);
    return differing;
  }

  ctltest::CEditedControl headless;
  ctltest::CEditedControl x11;
  Display* display = nullptr;
  Window host = 0;
};

TEST_F(ControlEditorX11, EveryPageShowsAsOnTheHeadlessWindowAndTheTabsAnswerPostedClicks) {
  ASSERT_NE(x11.effect, nullptr);
  EXPECT_NE(x11.effect->flags & vst::kFlagHasEditor, 0);
  ASSERT_EQ(dispatch(x11.effect, vst::effEditOpen,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(host))),
            1);
  idle();
  headless.tick();
  EXPECT_EQ(differingPixels(), 0) << "Main";
  const int pages[] = {control::layout::kPageMidi, control::layout::kPageKnobs,
                       control::layout::kPageAbout, control::layout::kPageMain};
  int from = control::layout::kPageMain;
  for (int page : pages) {
    clickBoth(table::tab(from, page));
    idle();
    headless.tick();
    EXPECT_EQ(headless.editor->getWindow()->getShownPage(),
              headless.editor->getWindow()->pageAt(page));
    EXPECT_EQ(x11.editor->getWindow()->getShownPage(), x11.editor->getWindow()->pageAt(page))
        << page;
    EXPECT_EQ(differingPixels(), 0) << page;
    from = page;
  }
  dispatch(x11.effect, vst::effEditClose);
}

TEST_F(ControlEditorX11, LoadLinkAssignAndDragThroughPostedEventsAndHearIt) {
  ctltest::CTestClient client;
  char item[16];
  std::snprintf(item, sizeof(item), "%.3d", client.number() + 1);
  auto runClient = [&client] {
    ctltest::Block in = ctltest::signalBlock(2, 64), out(2, 64);
    client.runBlock(in.ptrs(), out.ptrs(), 2, 64);
    return out.data[0][10] / in.data[0][10];
  };
  ASSERT_EQ(dispatch(x11.effect, vst::effEditOpen,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(host))),
            1);
  idle();

  // The plug-in menu's "open...", then the path typed into the chooser, which runs on the
  // host's idle calls.
  ASSERT_TRUE(chooseX11(table::pluginMenu(0), "open..."));
  EXPECT_FALSE(x11.control->isRowLoaded(0));
  ASSERT_TRUE(typeIntoChooser(ctltest::fixturePath("fx_gain")));
  EXPECT_TRUE(x11.control->isRowLoaded(0));
  ASSERT_TRUE(chooseX11(table::clientMenu(0), item));
  ASSERT_TRUE(chooseX11(table::slotTarget(0), "Gain"));
  idle();
  EXPECT_EQ(x11.text(table::pluginMenu(0)), "fx_gain");
  EXPECT_EQ(x11.text(table::clientMenu(0)), item);
  EXPECT_EQ(x11.text(table::slotTarget(0)), "Gain");

  // Drag the slot's handle 14 pixels to the left.
  auto* fader = x11.widget<gui::CFader>(table::slotFader(0));
  ASSERT_NE(fader, nullptr);
  const float start = x11.control->getParameter(control::SlotParam(0), false);
  const gui::CRect handle = fader->handleRect();
  const int y = x11.height() - 1 - (handle.y + handle.height / 2);
  int x = handle.x + handle.width / 2;
  platform::sleepMs(60);
  post(ButtonPress, x, y);
  for (int step = 0; step < 2; ++step) post(MotionNotify, x -= 7, y);
  post(ButtonRelease, x, y);
  dispatch(x11.effect, vst::effEditIdle);
  const float moved = x11.control->getParameter(control::SlotParam(0), false);
  EXPECT_NEAR(moved, start - 14.0f / static_cast<float>(fader->travel()), 0.02f);
  EXPECT_NEAR(runClient(), 2.0f * moved, 1e-4f);
  dispatch(x11.effect, vst::effEditClose);
}

// With a display for the hosted editor's window: Shift on an open E centres it in one click
// and keeps it open; a plain click then closes it.
TEST_F(ControlEditorX11, ShiftClickOnAnOpenEditorButtonKeepsTheHostedWindowOpen) {
  ASSERT_EQ(headless.control->loadRow(0, ctltest::fixturePath("fx_editor").c_str(), false), 0);
  CHostedPlugin* hosted = headless.control->rowPlugin(0);
  ASSERT_NE(hosted, nullptr);
  headless.click(table::editorButton(0));
  ASSERT_TRUE(hosted->IsEditorOpen());
  for (int i = 0; i < 2; ++i) {
    headless.click(table::editorButton(0), gui::kShift);
    EXPECT_TRUE(hosted->IsEditorOpen()) << "Shift-click " << i + 1;
    EXPECT_EQ(headless.value(table::editorButton(0)), 1.0f);
    EXPECT_EQ(headless.value(table::knobsEditorButton(0)), 1.0f);
  }
  headless.click(table::editorButton(0));
  EXPECT_FALSE(hosted->IsEditorOpen());
  EXPECT_EQ(headless.value(table::editorButton(0)), 0.0f);
}

TEST_F(ControlEditorX11, AHundredOpensAndClosesLeaveTheHostWindowEmpty) {
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(dispatch(x11.effect, vst::effEditOpen,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(host))),
              1);
    dispatch(x11.effect, vst::effEditIdle);
    dispatch(x11.effect, vst::effEditClose);
  }
  Window r = 0, p = 0, *list = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(display, host, &r, &p, &list, &count));
  if (list) XFree(list);
  EXPECT_EQ(count, 0u);
}

}  // namespace
