// The Client's editor in an X11 host window, opened and idled through the effect's dispatcher
// as a Linux host does: the window shows, pixel for pixel, what the same Client's editor shows
// on the headless window.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "client/client_editor.h"
#include "client/plugin_client.h"
#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/native_window_headless.h"
#include "gui/native_window_x11.h"
#include "platform/ticks.h"
#include "tests/unit/client/client_test_support.h"
#include "tests/unit/framework/support.h"
#include "tests/unit/gui/x11_server.h"
#include "vst/effect_base.h"

namespace {

// Registered during static initialisation, so the environment is in place before any test runs.
// The test framework owns and deletes the object; the pointer only gives the call somewhere to
// run.
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

class ClientEditorX11 : public clienttest::HubTest {};

// One effect and one editor object serve both passes, so the Client's number and hub state behind
// the two pictures are the same.
TEST_F(ClientEditorX11, TheWindowShowsWhatTheHeadlessWindowShows) {
  vst::AEffect* effect =
      framework::createEffect(fwtest::hostCallback, clientIdentity(), "LumoClient.dll");
  ASSERT_NE(effect, nullptr);
  EXPECT_NE(effect->flags & vst::kFlagHasEditor, 0);
  auto* adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(effect));
  auto* editor = dynamic_cast<CClientEditor*>(adapter->getEditorView());
  ASSERT_NE(editor, nullptr);

  // First on the headless window.
  setenv(gui::kHeadlessEditorVariable, "1", 1);
  gui::CHeadlessHost headlessHost;
  ASSERT_TRUE(editor->open(&headlessHost, -1, -1));
  auto* headless = static_cast<gui::CHeadlessWindow*>(editor->getWindow()->getNative());
  headless->advanceClock(100.0);
  headless->tick();
  // Copied, like the width and height, because the comparison comes after this window is closed.
  const std::vector<std::uint8_t> expected = headless->screen();
  const int w = headless->width(), h = headless->height();
  editor->close();
  // Cleared before effEditOpen, since the cast to CX11Window below holds only if the editor does
  // not choose the headless window again.
  unsetenv(gui::kHeadlessEditorVariable);

  // Then as a Linux host opens it.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window host =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 30, 30, 500, 400, 0, 0, 0);
  XMapWindow(display, host);
  // Xlib queues requests; the window must exist on the server before its id is handed over.
  XSync(display, False);
  // The pointer argument carries the window id itself, not the address of one.
  ASSERT_EQ(effect->dispatcher(effect, vst::effEditOpen, 0, 0,
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), 0.0f),
            1);
  platform::sleepMs(45);
  effect->dispatcher(effect, vst::effEditIdle, 0, 0, nullptr, 0.0f);
  auto& native = *static_cast<gui::CX11Window*>(editor->getWindow()->getNative());
  XImage* image = XGetImage(display, native.window(), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel, rows without padding: with w = 451, x = 3, y = 2 starts at (902 + 3) *
      // 4 = 3620.
      const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
      const auto rgb =
          static_cast<unsigned long>(expected[at] << 16 | expected[at + 1] << 8 | expected[at + 2]);
      // The mask keeps the low 24 bits, so bytes 0x12, 0x34, 0x56 must match 0x123456; the fourth
      // byte is not compared.
      if ((XGetPixel(image, x, y) & 0xffffff) != rgb) ++differing;
    }
  XDestroyImage(image);
  EXPECT_EQ(differing, 0);
  effect->dispatcher(effect, vst::effEditClose, 0, 0, nullptr, 0.0f);
  // Closed before the test ends, because the fixture's TearDown expects no Client left in the hub.
  fwtest::closeEffect(effect);
  XDestroyWindow(display, host);
  XCloseDisplay(display);
}

}  // namespace
