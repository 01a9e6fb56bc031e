// The X11 back end on a virtual X server of the test's own: the editor as a child of a host
// window made here with Xlib, painted on the host's idle calls, clicked through posted events;
// the toolkit's popup menus, edit box and file chooser driven by posted keys and presses; a
// hundred opens and closes without a window or a connection left behind.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/edit_label.h"
#include "gui/file_button.h"
#include "gui/file_chooser_x11.h"
#include "gui/gui_window.h"
#include "gui/menu_button.h"
#include "gui/menu_x11.h"
#include "gui/native_window_x11.h"
#include "gui/panel.h"
#include "platform/ticks.h"
#include "tests/unit/gui/widget_support.h"
#include "tests/unit/gui/x11_server.h"

using gui_test::Report;

namespace {

// Initialising this constant registers the environment before main runs. The framework owns the
// environment and deletes it.
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

constexpr int kWidth = 200, kHeight = 100;

// Counts directory entries, so the result includes the two dot entries and the descriptor of the
// listing itself. It is only good for comparing two calls; 0 means the directory could not be
// opened.
int openFds() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// The test's side: its own connection, a host window, and the editor inside it.
class X11Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "DISPLAY="
                                << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    root = DefaultRootWindow(display);
    // Screen positions expected by the tests build on this origin of (100, 80).
    host = XCreateSimpleWindow(display, root, 100, 80, 400, 300, 0, 0, 0);
    XMapWindow(display, host);
    // The editor uses a connection of its own, so the server must have processed the creation
    // before the window's id is handed over.
    XSync(display, False);
  }
  void TearDown() override {
    // The editor goes first, while its parent window and the test's connection still exist.
    editor.close();
    if (!display) return;
    XDestroyWindow(display, host);
    XCloseDisplay(display);
  }
  // Opens the editor inside the host window with one empty panel, lets the test's place hook add
  // widgets to it, and runs one tick for the first draw. The hook has to be set before this call,
  // as add() needs the panel made here.
  void open() {
    editor.build = [this](gui_test::CRecordingEditor& e) {
      auto* page = new gui::CPage();
      panel = new gui::CPanel(&e, {0, 0, kWidth, kHeight}, {0, 0, 0, 0});
      page->add(panel);
      e.getWindow()->addPage(page);
      if (place) place(e);
    };
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), -1, -1));
    tick();
  }
  // Valid only while the editor is open: getWindow() is null otherwise.
  gui::CX11Window& native() {
    return *static_cast<gui::CX11Window*>(editor.getWindow()->getNative());
  }
  template <class W>
  W* add(W* widget) {
    panel->add(widget);
    return widget;
  }
  // The host's idle calls until one of them ran a tick of the 40 ms timer.
  void tick() {
    // 5 ms more than the timer's period, so a tick is due when idle() is called.
    platform::sleepMs(45);
    editor.idle();
  }
  // The server's list is copied before it is freed. It comes in stacking order, bottom first, and
  // is empty when the query fails.
  std::vector<Window> children(Window parent) {
    Window r = 0, p = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, parent, &r, &p, &list, &count)) found.assign(list, list + count);
    if (list) XFree(list);
    return found;
  }
  // The server's count of connected clients, and of the resources of the client that made w.
  int clientCount() {
    int count = 0;
    XResClient* clients = nullptr;
    XResQueryClients(display, &count, &clients);
    if (clients) XFree(clients);
    return count;
  }
  // The server gives each client a range of ids: the bits outside the mask are the client's base.
  // With base 0x400000 and mask 0x1fffff, window 0x400005 belongs to that client. The counts of
  // all its resource types are added up; -1 means no client matched.
  int resourcesOf(Window w) {
    int count = 0, total = -1;
    XResClient* clients = nullptr;
    XResQueryClients(display, &count, &clients);
    for (int i = 0; i < count; ++i) {
      if ((w & ~clients[i].resource_mask) != clients[i].resource_base) continue;
      int types = 0;
      XResType* kinds = nullptr;
      XResQueryClientResources(display, clients[i].resource_base, &types, &kinds);
      total = 0;
      for (int t = 0; t < types; ++t) total += static_cast<int>(kinds[t].count);
      if (kinds) XFree(kinds);
    }
    if (clients) XFree(clients);
    return total;
  }
  // The toolkit's popups are children of the root with override-redirect set, which tells them
  // apart from other top-level windows. Only those actually on screen are counted.
  std::vector<Window> mappedOverrideRedirect() {
    std::vector<Window> found;
    for (Window w : children(root)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, w, &a) && a.override_redirect && a.map_state == IsViewable)
        found.push_back(w);
    }
    return found;
  }
  void screenOf(Window w, int x, int y, int* rootX, int* rootY) {
    Window child = 0;
    XTranslateCoordinates(display, w, root, x, y, rootX, rootY, &child);
  }
  // A posted press, release or move at (x, y) of window w; presses keep to the 55 ms rule.
  void post(Window w, int type, int x, int y, unsigned state = 0) {
    if (type == ButtonPress) platform::sleepMs(60);
    XEvent e{};
    e.type = type;
    e.xbutton.display = display;
    e.xbutton.window = w;
    e.xbutton.root = root;
    e.xbutton.x = x;
    e.xbutton.y = y;
    screenOf(w, x, y, &e.xbutton.x_root, &e.xbutton.y_root);
    e.xbutton.state = state;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    // Button and motion events share their layout up to the state; after it the hint flag lies
    // where the button number was just stored. Without this reset a move would carry Button1,
    // which has the value of NotifyHint.
    if (type == MotionNotify) {
      e.xmotion.is_hint = NotifyNormal;
      e.xmotion.state = state;
    }
    // The server delivers a sent event to the clients that selected this mask on the window, so it
    // has to match the type.
    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask;
    XSendEvent(display, w, False, mask, &e);
    // The event must have passed through the server before the editor reads its own connection.
    XSync(display, False);
    editor.idle();
  }
  // A click at a toolkit point of the editor.
  void click(int x, int y, unsigned state = 0) {
    post(native().window(), ButtonPress, x, kHeight - 1 - y, state);
    // A real release reports the buttons held just before it, hence the added button mask. The row
    // is flipped from the toolkit's: y 45 becomes row 54 of 100.
    post(native().window(), ButtonRelease, x, kHeight - 1 - y, state | Button1Mask);
  }
  void key(Display* d, Window w, KeySym sym, unsigned state = 0) {
    XEvent e{};
    e.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.state = state;
    // Events carry keycodes, so the symbol is looked up in the server's keyboard map. No modifier
    // is added for it: a symbol that needs Shift must come with that state.
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    e.xkey.same_screen = True;
    XSendEvent(d, w, False, KeyPressMask, &e);
    XSync(d, False);
  }
  // Each key is handled before the next is sent, since a key such as Return may close the window
  // that receives them.
  void keys(Window w, const std::vector<KeySym>& syms) {
    for (KeySym s : syms) {
      key(display, w, s);
      editor.idle();
    }
  }

  Display* display = nullptr;
  Window root = 0, host = 0;
  gui_test::CRecordingEditor editor{kWidth, kHeight};
  gui::CPanel* panel = nullptr;
  std::function<void(gui_test::CRecordingEditor&)> place;
};

TEST_F(X11Editor, OpensAsAChildOfTheHostWindowAndShowsTheBackBufferOnTheIdleTicks) {
  place = [this](gui_test::CRecordingEditor& e) {
    auto* menu = add(new gui::CMenuButton(&e, 11, 20, 30, 60, 16));
    menu->addItem("first");
  };
  open();
  const std::vector<Window> inside = children(host);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0], native().window());
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display, inside[0], &a));
  EXPECT_EQ(a.width, kWidth);
  EXPECT_EQ(a.height, kHeight);
  EXPECT_EQ(a.map_state, IsViewable);

  // What the window shows is the back buffer, pixel for pixel.
  native().surface()->fillRect({150, 60, 190, 90}, {255, 0, 0, 255});
  // Presents directly instead of waiting for a tick, so no widget drawing comes between the fill
  // and the comparison.
  native().present();
  XImage* image = XGetImage(display, inside[0], 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  auto& surface = static_cast<gui::CCairoSurface&>(*native().surface());
  int differing = 0, inked = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(surface.data() + y * surface.stride());
      // The top byte is masked off on both sides: it holds no colour, and the window and the
      // surface may differ there.
      const unsigned long shown = XGetPixel(image, x, y) & 0xffffff;
      if (shown != (row[x] & 0xffffff)) ++differing;
      if (shown == 0xff0000) ++inked;
    }
  XDestroyImage(image);
  EXPECT_EQ(differing, 0);
  // The rectangle spans columns 150 to 189 and rows 60 to 89, so 1200 red pixels also prove that
  // nothing was clipped and nothing else is pure red.
  EXPECT_EQ(inked, 40 * 30);

  // The host's window id is the parent; the screen position follows it.
  std::int32_t x = 5, y = 7;
  // The point (5, 7) plus the host's origin (100, 80) gives (105, 87); the editor sits in the
  // host's corner.
  native().clientToScreen(&x, &y);
  EXPECT_EQ(x, 105);
  EXPECT_EQ(y, 87);
}

// Runs a bare native window on a hand-driven clock, so the tick counts are exact and do not depend
// on the machine's speed.
TEST_F(X11Editor, TheRepaintTimerFollowsTheIdleCallsWithoutRunningLateTicksTwice) {
  struct Case {
    double idleEveryMs;
    int calls;
    int ticks;
  } cases[] = {
      {10.0, 100, 25},  // 1 s of frequent idle calls: one tick per 40 ms
      {25.0, 40, 25},   // calls between the due times: still one per 40 ms on average
      {40.0, 25, 25},
      {100.0, 10, 10},  // a host that calls rarely: one tick per call, never a backlog
      {1000.0, 3, 3},
  };
  for (const Case& c : cases) {
    struct Counter : gui::CWindowEvents {
      int ticks = 0;
      void onTimer() override { ++ticks; }
      void onPaintRequest() override {}
      void onMouseDown(int, int, int, int) override {}
      void onMouseUp(int, int, int) override {}
      void onMouseMove(int, int, int) override {}
      void onFocusLost() override {}
      void onMenuCommand(gui::CNativeMenu*, int) override {}
    } counter;
    double clock = 0.0;
    gui::CX11Window window;
    // The clock is replaced before the timer starts, so that the first due time is already
    // measured on it.
    window.setClock([](void* context) { return *static_cast<double*>(context); }, &clock);
    ASSERT_TRUE(window.create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), 10, 10,
                              &counter));
    window.startTimer(40);
    for (int i = 0; i < c.calls; ++i) {
      clock += c.idleEveryMs;
      window.idle();
    }
    // With calls every 25 ms the ticks fall at 50, 100, 125, 175 and 200 ms: each due time stays
    // on the 40 ms grid even when its call came late, which gives 25 in a second. Counting 40 ms
    // from the late call instead would give 20. With calls every 100 ms the due times missed in
    // between are dropped.
    EXPECT_EQ(counter.ticks, c.ticks) << c.idleEveryMs;
    window.destroy();
  }
}

// ---- menus

class X11Menu : public X11Editor {
 protected:
  // The items are numbered first 0, second 1, greyed 2 and more 3. The second menu button has no
  // size and so cannot be pressed; it serves only as the submenu behind item 3.
  void SetUp() override {
    X11Editor::SetUp();
    place = [this](gui_test::CRecordingEditor& e) {
      menu = add(new gui::CMenuButton(&e, 11, 20, 30, 60, 16));
      sub = add(new gui::CMenuButton(&e, 12, 0, 0, 0, 0));
      for (const char* t : {"first", "second", "greyed"}) menu->addItem(t);
      menu->addSubmenu("more", sub);
      sub->addItem("x");
      sub->addItem("y");
      menu->checkItem(0, true, true);
      menu->enableItem(2, false);
    };
    open();
  }
  // Opens the popup with a press on the menu button and returns its window.
  Window popup() {
    post(native().window(), ButtonPress, 25, kHeight - 1 - 35);
    const std::vector<Window> shown = mappedOverrideRedirect();
    return shown.size() == 1 ? shown[0] : 0;
  }
  // A row five pixels below the item's upper edge, in the popup's own coordinates.
  int itemY(int item) { return gui::CX11Popup::kBorder + item * gui::CX11Popup::kItemHeight + 5; }

  gui::CMenuButton* menu = nullptr;
  gui::CMenuButton* sub = nullptr;
};

TEST_F(X11Menu, ThePopupOpensBelowTheButtonAndAReleaseOnAnItemReportsItsIndex) {
  const Window w = popup();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(native().popupWindow(), w);
  int x = 0, y = 0;
  screenOf(w, 0, 0, &x, &y);
  // The button's bottom-left corner (20, 30): client row 69, the host window at (100, 80).
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 149);
  post(w, MotionNotify, 10, itemY(1));
  post(w, ButtonRelease, 10, itemY(1), Button1Mask);
  // A choice is reported with the id of the menu button and the item's index as the value.
  EXPECT_EQ(editor.reports, (std::vector<Report>{{11, 1.0f}}));
  EXPECT_EQ(menu->getText(), "second");
  EXPECT_TRUE(mappedOverrideRedirect().empty());
}

// A fresh popup has no item selected: the first Down goes to item 0, and Up wraps to item 3. A
// third Down passes over greyed item 2 to item 3, where Return reports nothing because it leads to
// the submenu. Right enters the submenu with its item 0 selected, so Return there reports id 12
// and 0.
TEST_F(X11Menu, KeysAndPressesChooseDismissOrIgnoreAsTheSystemMenusDo) {
  struct Case {
    const char* name;
    std::vector<KeySym> keys;
    int pressItem;  // -1: none; -2: outside every level
    std::vector<Report> reports;
    bool stillOpen;
  } cases[] = {
      {"down twice skips nothing before the greyed item",
       {XK_Down, XK_Down, XK_Return},
       -1,
       {{11, 1.0f}},
       false},
      {"the greyed item is skipped", {XK_Down, XK_Down, XK_Down, XK_Return}, -1, {}, true},
      {"right opens the submenu, enter chooses its first item",
       {XK_Up, XK_Right, XK_Return},
       -1,
       {{12, 0.0f}},
       false},
      {"left closes the submenu, escape the menu",
       {XK_Up, XK_Right, XK_Left, XK_Escape},
       -1,
       {},
       false},
      {"a press on a greyed item does nothing", {}, 2, {}, true},
      {"a press outside closes without a choice", {}, -2, {}, false},
  };
  for (const Case& c : cases) {
    editor.reports.clear();
    const Window w = popup();
    ASSERT_NE(w, 0u) << c.name;
    keys(w, c.keys);
    if (c.pressItem >= 0) post(w, ButtonPress, 10, itemY(c.pressItem));
    // The position is relative to the popup, but far beyond its edges and those of a submenu.
    if (c.pressItem == -2) post(w, ButtonPress, 300, 300);
    EXPECT_EQ(editor.reports, c.reports) << c.name;
    EXPECT_EQ(!mappedOverrideRedirect().empty(), c.stillOpen) << c.name;
    // Escape closes one level at a time, so up to two are needed to leave nothing open for the
    // next case. The window is asked for again each time because the front one changes.
    for (int level = 0; level < 2 && native().popupWindow(); ++level)
      keys(native().popupWindow(), {XK_Escape});
    EXPECT_TRUE(mappedOverrideRedirect().empty()) << c.name;
  }
}

TEST_F(X11Menu, HoveringTheSubmenuItemOpensItBesideAndItsItemsReportTheirOwnMenu) {
  const Window w = popup();
  ASSERT_NE(w, 0u);
  post(w, MotionNotify, 10, itemY(3));
  const std::vector<Window> shown = mappedOverrideRedirect();
  ASSERT_EQ(shown.size(), 2u);
  // The order of the list depends on stacking, so the submenu is taken as the one that is not w.
  const Window inner = shown[0] == w ? shown[1] : shown[0];
  int topX = 0, topY = 0, x = 0, y = 0;
  screenOf(w, 0, 0, &topX, &topY);
  screenOf(inner, 0, 0, &x, &y);
  XWindowAttributes a{};
  XGetWindowAttributes(display, w, &a);
  EXPECT_EQ(x, topX + a.width - 3);
  // The submenu overlaps its parent by 3 pixels. Its top edge is one border above item 3, so that
  // its own first item, one border down, lines up with that item.
  EXPECT_EQ(y, topY + 3 * gui::CX11Popup::kItemHeight);
  post(inner, ButtonRelease, 10, itemY(1), Button1Mask);
  EXPECT_EQ(editor.reports, (std::vector<Report>{{12, 1.0f}}));
  // The choice is reported under the submenu's id 12, but the text appears on the top menu's
  // button.
  EXPECT_EQ(menu->getText(), "y");
}

// ---- the edit box

class X11Edit : public X11Editor {
 protected:
  void SetUp() override {
    X11Editor::SetUp();
    place = [this](gui_test::CRecordingEditor& e) {
      label = add(new gui::CEditLabel(&e, 21, {50, 40, 60, 14}, 0));
      label->setText("before");
    };
    open();
  }
  gui::CEditLabel* label = nullptr;
};

// The box opens with the old text selected: typing at once replaces it, while End drops the
// selection and keeps it. Two backspaces then turn "before" into "befo", and x makes "befox". Only
// a commit reports; Escape keeps the old text and sends nothing.
TEST_F(X11Edit, TheBoxCoversTheLabelTypingReplacesTheTextAndEnterOrEscapeEndIt) {
  struct Case {
    const char* name;
    std::vector<KeySym> keys;
    std::string text;  // after the edit
    std::vector<Report> reports;
  } cases[] = {
      {"typing replaces, enter commits", {XK_a, XK_b, XK_c, XK_Return}, "abc", {{21, 0.0f}}},
      {"backspace edits, keypad enter commits",
       {XK_End, XK_BackSpace, XK_BackSpace, XK_x, XK_KP_Enter},
       "befox",
       {{21, 0.0f}}},
      {"escape cancels", {XK_z, XK_Escape}, "before", {}},
  };
  for (const Case& c : cases) {
    editor.reports.clear();
    // Earlier cases change the label, so each starts again from the same text.
    label->setText("before");
    click(55, 45);
    const Window w = native().editBoxWindow();
    ASSERT_NE(w, 0u) << c.name;
    int x = 0, y = 0;
    screenOf(w, 0, 0, &x, &y);
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    // Over the label: left column 50, bottom row 99 - 40, in the host window at (100, 80).
    EXPECT_EQ(x, 150) << c.name;
    // Compares the bottom edge rather than the height, so the box may be taller than the label's
    // 14 rows.
    EXPECT_EQ(y + a.height - 1, 80 + 59) << c.name;
    EXPECT_EQ(a.width, 60) << c.name;
    keys(w, c.keys);
    EXPECT_EQ(label->getText(), c.text) << c.name;
    EXPECT_EQ(editor.reports, c.reports) << c.name;
    EXPECT_EQ(native().editBoxWindow(), 0u) << c.name;
    EXPECT_TRUE(mappedOverrideRedirect().empty()) << c.name;
  }
}

// The 45 keys beyond the limit are ignored without ending the edit, and Return still commits the
// 255 that fit.
TEST_F(X11Edit, TheTextStopsAt255Characters) {
  click(55, 45);
  const Window w = native().editBoxWindow();
  ASSERT_NE(w, 0u);
  keys(w, std::vector<KeySym>(300, XK_k));
  keys(w, {XK_Return});
  EXPECT_EQ(label->getText(), std::string(255, 'k'));
}

// ---- the file chooser

// The chooser runs from the host's idle calls: the test answers it with keys on its own
// connection, as a user would, between them.
int gChosen = 0;

class X11Chooser : public X11Editor {
 protected:
  void SetUp() override {
    X11Editor::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = ::testing::TempDir() + "lumo_chooser_" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/sub").c_str(), 0700);
    for (const char* name : {"/a.so", "/b.txt", "/sub/inner.so"})
      std::ofstream(folder + name) << "x";
    gChosen = 0;
    place = [this](gui_test::CRecordingEditor& e) {
      button = add(new gui::CFileButton(&e, 31, {0, 0, 20, 20}));
      button->addFilter("*.dll", "VST Plugins (*.dll)");
      button->addFilter("*.*", "All Files (*.*)");
      button->setInitialFolder(folder.c_str());
      // The handler captures nothing, so it counts its calls in a global; having counted, it
      // answers true.
      button->setChosenHandler([](gui::CGUIEditor*, gui::CFileButton*) { return ++gChosen > 0; });
      menu = add(new gui::CMenuButton(&e, 11, 100, 30, 60, 16));
      menu->addItem("first");
    };
    open();
  }
  void TearDown() override {
    // Files come before the folders that hold them, because a folder can be removed only once it
    // is empty.
    for (const char* name : {"/a.so", "/b.txt", "/sub/inner.so", "/sub", ""})
      std::remove((folder + name).c_str());
    X11Editor::TearDown();
  }
  // Opens the chooser; its window, 0 when none shows.
  Window start() {
    // Set again before each opening, so that a case does not depend on the folder where the last
    // one ended.
    button->setInitialFolder(folder.c_str());
    EXPECT_FALSE(button->open());  // nothing chosen yet: the chooser runs on
    const Window w = native().chooserWindow();
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) return 0;
    return w;
  }
  // Asking about a destroyed window raises an X error, which would fail the test. Errors on this
  // display are therefore tolerated during the query, and the sync brings in any that are pending
  // before tolerance ends.
  bool windowExists(Window w) {
    x11test::tolerateErrors(display);
    XWindowAttributes a{};
    const bool exists = XGetWindowAttributes(display, w, &a) != 0;
    XSync(display, False);
    x11test::tolerateErrors(nullptr);
    return exists;
  }
  std::string folder;
  gui::CFileButton* button = nullptr;
  gui::CMenuButton* menu = nullptr;
};

// Return on a folder's name enters it and leaves the chooser running, so the next name is looked
// up inside it. In each case the window is really gone from the server afterwards, and the handler
// has run once for a choice and not at all for Escape.
TEST_F(X11Chooser, TheFieldChoosesAFileOrOpensAFolderAndEscapeCancels) {
  struct Case {
    const char* name;
    std::vector<KeySym> keys;
    bool chosen;
    std::string path;
  } cases[] = {
      {"a name in the shown folder", {XK_a, XK_period, XK_s, XK_o, XK_Return}, true, "/a.so"},
      {"a folder, then a file in it",
       {XK_s, XK_u, XK_b, XK_Return, XK_i, XK_n, XK_n, XK_e, XK_r, XK_period, XK_s, XK_o,
        XK_Return},
       true,
       "/sub/inner.so"},
      {"escape", {XK_a, XK_Escape}, false, ""},
  };
  for (const Case& c : cases) {
    gChosen = 0;
    const Window w = start();
    ASSERT_NE(w, 0u) << c.name;
    keys(w, c.keys);
    EXPECT_EQ(gChosen, c.chosen ? 1 : 0) << c.name;
    EXPECT_FALSE(button->isDialogOpen()) << c.name;
    if (c.chosen) {
      EXPECT_EQ(button->getFileName(), folder + c.path) << c.name;
    }
    EXPECT_EQ(native().chooserWindow(), 0u) << c.name;
    EXPECT_FALSE(windowExists(w)) << c.name;
  }
}

TEST_F(X11Chooser, WhileItShowsTheEditorIgnoresItsInputAndTakesItBackAfter) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  // A press on the menu button opens no popup while the chooser shows.
  post(native().window(), ButtonPress, 105, kHeight - 1 - 35);
  post(native().window(), ButtonRelease, 105, kHeight - 1 - 35, Button1Mask);
  tick();
  EXPECT_EQ(native().popupWindow(), 0u);
  EXPECT_NE(native().chooserWindow(), 0u);
  keys(w, {XK_Escape});
  EXPECT_EQ(native().chooserWindow(), 0u);
  EXPECT_EQ(gChosen, 0);
  // The same press that was ignored above now opens the popup, so the editor has its input back.
  post(native().window(), ButtonPress, 105, kHeight - 1 - 35);
  EXPECT_NE(native().popupWindow(), 0u);
  keys(native().popupWindow(), {XK_Escape});
}

TEST_F(X11Chooser, ItEndsWithTheEditorsWindowAndAnswersNoOne) {
  const char* cases[] = {"the host destroys its window", "the host closes the editor"};
  for (const char* c : cases) {
    // The editor is closed at the end of the first pass and has to be opened again for the second.
    if (!editor.getWindow()) open();
    gChosen = 0;
    const Window w = start();
    ASSERT_NE(w, 0u) << c;
    // Comparing the pointers is enough, since c is a copy of an array element.
    if (c == cases[0]) {
      XDestroyWindow(display, host);
      XSync(display, False);
      // The editor learns of its window's destruction only by reading its connection, so it takes
      // an idle call before the chooser is gone.
      tick();
      EXPECT_EQ(native().chooserWindow(), 0u) << c;
      EXPECT_FALSE(button->isDialogOpen()) << c;
      editor.close();
      // The next pass needs a parent for the editor, and TearDown needs a host to destroy.
      host = XCreateSimpleWindow(display, root, 100, 80, 400, 300, 0, 0, 0);
      XMapWindow(display, host);
      XSync(display, False);
    } else {
      editor.close();
    }
    EXPECT_FALSE(windowExists(w)) << c;
    EXPECT_EQ(gChosen, 0) << c;
  }
}

TEST(X11ChooserFilter, TheWindowsPluginPatternStandsForSharedObjects) {
  // The filter is a list of label and pattern pairs, each string ended by a zero and the list by
  // one more. The zeros are appended as characters because a string literal would be cut at the
  // first one.
  const std::vector<char> filter = [] {
    std::string text = std::string("VST Plugins (*.dll)") + '\0' + "*.dll" + '\0' +
                       "All Files (*.*)" + '\0' + "*.*" + '\0' + '\0';
    return std::vector<char>(text.begin(), text.end());
  }();
  const auto pairs = gui::CX11FileChooser::parseFilter(filter);
  ASSERT_EQ(pairs.size(), 2u);
  // The plugin pattern is replaced in the label and in the match alike, so gain.dll no longer
  // passes. Matching ignores case, and the all-files pattern also accepts names without a dot.
  EXPECT_EQ(pairs[0].first, "VST Plugins (*.so)");
  struct Case {
    std::size_t filter;
    const char* name;
    bool passes;
  } cases[] = {{0, "gain.so", true}, {0, "GAIN.SO", true}, {0, "gain.dll", false},
               {0, "readme", false}, {1, "readme", true},  {1, "gain.so", true}};
  for (const Case& c : cases)
    EXPECT_EQ(gui::CX11FileChooser::passes(pairs[c.filter].second, c.name), c.passes) << c.name;
}

// ---- opening and closing

TEST_F(X11Editor, AHundredOpensAndClosesLeaveNoWindowOrConnectionBehind) {
  place = [this](gui_test::CRecordingEditor& e) {
    add(new gui::CMenuButton(&e, 11, 20, 30, 60, 16))->addItem("first");
    add(new gui::CEditLabel(&e, 21, {50, 40, 60, 14}, 0));
  };
  open();
  // One full round comes before the counts are taken, so whatever is set up once and kept is not
  // mistaken for a leak.
  editor.close();
  const std::size_t rootWindows = children(root).size();
  const int fds = openFds();
  const int clients = clientCount();
  for (int i = 0; i < 100; ++i) {
    // Opens directly, reusing the build callback that open() set, and so saves the 45 ms wait in
    // each of the hundred rounds.
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), -1, -1));
    editor.idle();
    if (i % 10 == 0) {
      // With a popup and an edit box showing.
      post(native().window(), ButtonPress, 25, kHeight - 1 - 35);
      post(native().window(), ButtonRelease, 25, kHeight - 1 - 35, Button1Mask);
    }
    // In every tenth round the popup has not been dismissed, so closing the editor has to take it
    // down.
    editor.close();
  }
  XSync(display, False);
  EXPECT_TRUE(children(host).empty());
  EXPECT_EQ(children(root).size(), rootWindows);
  EXPECT_EQ(openFds(), fds);
  EXPECT_EQ(clientCount(), clients);  // every editor's connection, and all it held, is gone
}

TEST_F(X11Editor, PopupsAndEditBoxesOpenedAgainAndAgainKeepTheEditorsResourceCount) {
  gui::CEditLabel* label = nullptr;
  place = [this, &label](gui_test::CRecordingEditor& e) {
    add(new gui::CMenuButton(&e, 11, 20, 30, 60, 16))->addItem("first");
    label = add(new gui::CEditLabel(&e, 21, {100, 40, 60, 14}, 0));
  };
  open();
  // The assertions leave only this lambda, not the test. The label starts at column 100, clear of
  // the button's columns 20 to 79, so each press reaches the widget it is meant for.
  auto cycle = [&] {
    post(native().window(), ButtonPress, 25, kHeight - 1 - 35);
    ASSERT_NE(native().popupWindow(), 0u);
    keys(native().popupWindow(), {XK_Escape});
    click(105, 45);
    ASSERT_NE(native().editBoxWindow(), 0u);
    keys(native().editBoxWindow(), {XK_Escape});
    tick();
  };
  // The first key sets up the keyboard extension's record on the connection, once.
  cycle();
  const int atStart = resourcesOf(native().window());
  // Rules out -1, the answer when no client matched, which would make the final comparison hold
  // without proving anything.
  ASSERT_GT(atStart, 0);
  for (int i = 0; i < 20; ++i) cycle();
  // Equality after twenty more rounds means that whatever a popup or edit box creates on the
  // server is freed when it closes.
  EXPECT_EQ(resourcesOf(native().window()), atStart);
}

TEST_F(X11Editor, AHostWindowDestroyedBeforeTheEditorClosesIsNoError) {
  open();
  XDestroyWindow(display, host);
  XSync(display, False);
  // The editor first meets the destruction here. An X error from then on, here or in close(),
  // would reach the error handler and fail the test.
  tick();
  editor.close();
  host = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);  // for TearDown
}

// The first value fits a window id but names no window; the second does not fit in 32 bits at all.
// Both must be refused without an X error reaching the handler, and no window object may remain.
TEST_F(X11Editor, AParentThatIsNoWindowFailsTheOpen) {
  for (std::uintptr_t parent : {std::uintptr_t{0x1234567}, std::uintptr_t{0x7ffd00001000}})
    EXPECT_FALSE(editor.open(reinterpret_cast<void*>(parent), -1, -1)) << parent;
  EXPECT_EQ(editor.getWindow(), nullptr);
}

}  // namespace
