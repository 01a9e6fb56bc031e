// The Control's editor in an X11 host window, opened and idled through the effect's dispatcher
// as a Linux host does, its tabs clicked with posted X events: every page the window shows
// matches, pixel for pixel, the same page on the headless window. Then a hundred opens and
// closes leave no window behind in the host's window.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "control/editor/control_layout.h"
#include "gui/native_window_x11.h"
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
  void post(int type, int x, int y) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = display;
    e.xbutton.window = native().window();
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(display, native().window(), False,
               type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(display, False);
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
