// A hosted plug-in's editor in its own X11 window, with the fx_editor fixtures, on a virtual X
// server of the test's own: the window's size from the editor rectangle (raised to 100 pixels,
// asked again once open, or as the plug-in requests it while opening), centred or at (10, 10)
// when larger than the screen, hidden without a rectangle, and the owner told of each change.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>

#include "hosting/hosted_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/gui/x11_server.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

constexpr int kRow = 3;

class HostedEditorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    root = DefaultRootWindow(display);
    host = XCreateSimpleWindow(display, root, 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    plugin->SetEditorParent(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)));
  }
  void TearDown() override {
    plugin.reset();
    if (display) {
      XDestroyWindow(display, host);
      XCloseDisplay(display);
    }
  }
  int load(const char* name) {
    plugin->SetName(name);
    return plugin->Load(hostingtest::libraryPath(name).c_str(), false);
  }
  // The one top-level window transient for the host's window (0 when there is none).
  Window editorWindow() {
    Window r = 0, p = 0, *list = nullptr, found = 0;
    unsigned count = 0;
    XSync(display, False);
    XQueryTree(display, root, &r, &p, &list, &count);
    for (unsigned i = 0; i < count; ++i) {
      Window transientFor = 0;
      if (XGetTransientForHint(display, list[i], &transientFor) && transientFor == host)
        found = list[i];
    }
    if (list) XFree(list);
    return found;
  }
  XWindowAttributes attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return a;
  }
  int lastState() {
    return owner->editorStateCount ? owner->editorStates[owner->editorStateCount - 1].open : -1;
  }

  Display* display = nullptr;
  Window root = 0, host = 0;
  std::unique_ptr<CTestOwner> owner = std::make_unique<CTestOwner>();
  std::unique_ptr<CHostedPlugin> plugin = std::make_unique<CHostedPlugin>(kRow, owner.get());
};

TEST_F(HostedEditorX11, TheWindowTakesTheEditorsSizeAndPlace) {
  const int screenWidth = DisplayWidth(display, 0), screenHeight = DisplayHeight(display, 0);
  struct Case {
    const char* library;
    int width, height;
    bool centred;  // else at (10, 10)
  } cases[] = {
      {"fx_editor", fixtures::kEditorWidth, fixtures::kEditorHeight, true},
      {"fx_editor_small", 100, 100, true},  // 60 by 40 is raised to 100
      // No rectangle until open: the size is asked again afterwards.
      {"fx_editor_lazyrect", fixtures::kEditorWidth, fixtures::kEditorHeight, true},
      // effEditOpen asks for 500 by 300 itself.
      {"fx_editor_resizes", fixtures::kResizeWidth, fixtures::kResizeHeight, true},
      {"fx_editor_huge", fixtures::kHugeEditorWidth, fixtures::kHugeEditorHeight, false},
  };
  for (const Case& c : cases) {
    plugin = std::make_unique<CHostedPlugin>(kRow, owner.get());
    plugin->SetEditorParent(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)));
    ASSERT_EQ(load(c.library), kHostedOk) << c.library;
    ASSERT_EQ(plugin->OpenEditor(false), kHostedOk) << c.library;
    EXPECT_EQ(lastState(), 1) << c.library;
    const Window w = editorWindow();
    ASSERT_NE(w, 0u) << c.library;
    const XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.map_state, IsViewable) << c.library;
    EXPECT_EQ(a.width, c.width) << c.library;
    EXPECT_EQ(a.height, c.height) << c.library;
    EXPECT_EQ(a.x, c.centred ? (screenWidth - c.width) / 2 : 10) << c.library;
    EXPECT_EQ(a.y, c.centred ? (screenHeight - c.height) / 2 : 10) << c.library;
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, w, &name)) << c.library;
    EXPECT_STREQ(name, c.library);
    XFree(name);
    // A second open changes nothing; closing tells the owner and takes the window away.
    EXPECT_EQ(plugin->OpenEditor(true), kHostedOk) << c.library;
    EXPECT_EQ(editorWindow(), w) << c.library;
    plugin->CloseEditor();
    EXPECT_EQ(lastState(), 0) << c.library;
    EXPECT_EQ(editorWindow(), 0u) << c.library;
  }
}

// The window remembers where its client area was and asks for it there again as the client
// area's (static gravity), so that a window manager's frame cannot push it down at each reopen;
// Shift on an open window centres it without closing it.
TEST_F(HostedEditorX11, AMovedWindowReopensWhereItWasAndRecentringAnOpenWindowCentresIt) {
  ASSERT_EQ(load("fx_editor"), kHostedOk);
  plugin->SetEditorTitle("fx_editor - LumoControl 2, row 4");
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  Window w = editorWindow();
  ASSERT_NE(w, 0u);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, w, &name));
  EXPECT_STREQ(name, "fx_editor - LumoControl 2, row 4");
  XFree(name);
  XMoveWindow(display, w, 123, 77);
  XSync(display, False);
  plugin->CloseEditor();

  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  w = editorWindow();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(attributes(w).x, 123);
  EXPECT_EQ(attributes(w).y, 77);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, w, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PWinGravity);
  EXPECT_EQ(hints.win_gravity, StaticGravity);

  XMoveWindow(display, w, 30, 40);
  XSync(display, False);
  ASSERT_EQ(plugin->OpenEditor(true), kHostedOk);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(editorWindow(), w) << "the same window, still open";
  EXPECT_EQ(attributes(w).x, (DisplayWidth(display, 0) - fixtures::kEditorWidth) / 2);
  EXPECT_EQ(attributes(w).y, (DisplayHeight(display, 0) - fixtures::kEditorHeight) / 2);
}

TEST_F(HostedEditorX11, WithoutARectangleTheWindowStaysHiddenButOpen) {
  ASSERT_EQ(load("fx_editor_norect"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  const Window w = editorWindow();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 1);
  EXPECT_NE(attributes(w).map_state, IsViewable);
  CHostedPlugin::IdleEditors();
  plugin->Unload();  // closes the editor too
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 0);
  EXPECT_EQ(editorWindow(), 0u);
}

}  // namespace
