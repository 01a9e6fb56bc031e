// The editor of a plug-in in its own process: shown by the row host in a top-level X11 window
// of its own (named after the plug-in), closed by its close box there, and the Control's row
// told of both, on a virtual X server of the test's own.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "hosting/remote_plugin.h"
#include "tests/unit/gui/x11_server.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

// The top-level window called name (0 when there is none).
Window windowNamed(Display* display, const char* name) {
  Window r = 0, p = 0, *list = nullptr, found = 0;
  unsigned count = 0;
  XSync(display, False);
  XQueryTree(display, DefaultRootWindow(display), &r, &p, &list, &count);
  for (unsigned i = 0; i < count; ++i) {
    char* title = nullptr;
    if (XFetchName(display, list[i], &title) && title) {
      if (std::string(title) == name) found = list[i];
      XFree(title);
    }
  }
  if (list) XFree(list);
  return found;
}

TEST(RemoteEditorX11, OpensInTheRowHostAndItsCloseBoxReachesTheRow) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  x11test::tolerateErrors(display);
  auto owner = std::make_unique<CTestOwner>();
  auto plugin = std::make_unique<CRemoteHostedPlugin>(1, owner.get());
  plugin->SetName("fx_editor");
  ASSERT_EQ(plugin->Load(hostingtest::libraryPath("fx_editor").c_str(), false), kHostedOk);

  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  EXPECT_TRUE(plugin->IsEditorOpen());
  ASSERT_GE(owner->editorStateCount, 1);
  EXPECT_EQ(owner->editorStates[owner->editorStateCount - 1].open, 1);
  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = windowNamed(display, "fx_editor");
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(w, 0u) << "the row host shows the editor";

  // The close box, as a window manager sends it.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, w, False, NoEventMask, &close);
  XFlush(display);
  for (int i = 0; i < 300 && plugin->IsEditorOpen(); ++i) {
    CRemoteHostedPlugin::IdleRemoteRows();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(owner->editorStates[owner->editorStateCount - 1].open, 0);

  // Opened again, it closes from the row as well.
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  plugin->CloseEditor();
  EXPECT_FALSE(plugin->IsEditorOpen());
  plugin.reset();
  XCloseDisplay(display);
}

}  // namespace
