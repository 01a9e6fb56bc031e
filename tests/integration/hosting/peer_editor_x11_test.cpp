// A real Linux plug-in's own X11 editor, hosted in a row's editor window on a virtual X server:
// opened in a top-level window transient for the host's window, sized to what the plug-in's
// editor asks for, given its idle calls through IdleEditors, closed by the close box (the owner
// hears it) and by CloseEditor, and placed where it was last closed unless recentred.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosting/hosted_owner.h"
#include "hosting/hosted_plugin.h"
#include "platform/ticks.h"
#include "tests/unit/gui/x11_server.h"
#include "tests/unit/hosting/hosting_test_support.h"

namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

constexpr const char* kPeer = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";

class RecordingOwner : public CHostedOwner {
 public:
  void hostedParameterChanged(int, int, float) override {}
  void editorStateChanged(int row, int open) override { states.push_back(row * 10 + open); }
  double hostedSampleRate() override { return 44100.0; }
  std::vector<int> states;
};

class PeerEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hostingtest::fileExists(kPeer)) GTEST_SKIP() << kPeer << " is missing";
    // LSP's shared code keeps static allocations for the life of the process (as in the
    // other peer tests): kept loaded, they stay reachable.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(kPeer).parent_path(), error))
      if (entry.path().filename().string().rfind("lsp-plugins-vst2-", 0) == 0)
        hostingtest::keepResident(entry.path().string());
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    root = DefaultRootWindow(display);
    host = XCreateSimpleWindow(display, root, 40, 40, 600, 400, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    plugin = std::make_unique<CHostedPlugin>(3, &owner);
    plugin->SetBlockSize(512);
    ASSERT_EQ(plugin->Load(kPeer, false), kHostedOk) << plugin->GetLibraryError();
    plugin->SetEditorParent(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)));
  }
  void TearDown() override {
    if (plugin) plugin->Unload();
    plugin.reset();
    if (display) {
      XDestroyWindow(display, host);
      XCloseDisplay(display);
    }
  }
  // The row's window: the top-level window transient for the host's.
  Window rowWindow() {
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
  void idleFor(int ms) {
    for (int t = 0; t < ms; t += 10) {
      CHostedPlugin::IdleEditors();
      platform::sleepMs(10);
    }
  }
  XWindowAttributes attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return a;
  }

  Display* display = nullptr;
  Window root = 0, host = 0;
  RecordingOwner owner;
  std::unique_ptr<CHostedPlugin> plugin;
};

TEST_F(PeerEditor, OpensInTheRowsWindowAtItsOwnSizeAndTheCloseBoxClosesIt) {
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(owner.states, (std::vector<int>{31}));
  const Window w = rowWindow();
  ASSERT_NE(w, 0u);
  idleFor(500);
  // The plug-in's own window inside ours, and ours sized as it asked.
  Window r = 0, p = 0, *list = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(display, w, &r, &p, &list, &count));
  ASSERT_GE(count, 1u);
  const XWindowAttributes inner = attributes(list[0]);
  XFree(list);
  const XWindowAttributes outer = attributes(w);
  EXPECT_EQ(outer.map_state, IsViewable);
  EXPECT_GE(outer.width, 100);
  EXPECT_EQ(outer.width, inner.width);
  EXPECT_EQ(outer.height, inner.height);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, w, &name));
  EXPECT_EQ(std::string(name), plugin->GetName());
  XFree(name);

  // The window manager's close box.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, w, False, NoEventMask, &close);
  XSync(display, False);
  idleFor(40);
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(owner.states, (std::vector<int>{31, 30}));
  EXPECT_EQ(rowWindow(), 0u);
}

TEST_F(PeerEditor, ReopensWhereItWasClosedUnlessRecentred) {
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  idleFor(200);
  Window w = rowWindow();
  ASSERT_NE(w, 0u);
  const XWindowAttributes centred = attributes(w);
  const int screenWidth = DisplayWidth(display, 0), screenHeight = DisplayHeight(display, 0);
  EXPECT_EQ(centred.x, (screenWidth - centred.width) / 2);
  EXPECT_EQ(centred.y, (screenHeight - centred.height) / 2);
  XMoveWindow(display, w, 30, 50);
  XSync(display, False);
  plugin->CloseEditor();
  EXPECT_EQ(rowWindow(), 0u);

  struct Case {
    bool recentre;
    int x, y;
  } cases[] = {{false, 30, 50}, {true, centred.x, centred.y}};
  for (const Case& c : cases) {
    ASSERT_EQ(plugin->OpenEditor(c.recentre), kHostedOk);
    idleFor(100);
    w = rowWindow();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(attributes(w).x, c.x) << c.recentre;
    EXPECT_EQ(attributes(w).y, c.y) << c.recentre;
    plugin->CloseEditor();
  }
  EXPECT_FALSE(plugin->IsEditorOpen());
}

}  // namespace
