// The process's one X error trap on a virtual X server of the test's own: errors of a trapped
// connection are caught, everyone else's go down the handler chain exactly once whatever a
// plug-in did with the handler meanwhile, and another thread's errors meet traps coming and
// going without a race.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after the test framework's headers.
#include <X11/Xlib.h>

#include <atomic>
#include <thread>

#include "platform/x11_error_trap.h"
#include "tests/unit/gui/x11_server.h"

namespace {

using platform::CX11ErrorTrap;

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new x11test::CVirtualServer);

// The host's own handler, installed before any trap.
std::atomic<int> gHostErrors{0};
int hostHandler(Display*, XErrorEvent*) {
  gHostErrors.fetch_add(1);
  return 0;
}

// A plug-in's editor that installs a handler of its own and chains to the one it replaced.
std::atomic<int> gPluginErrors{0};
XErrorHandler gPluginPrevious = nullptr;
int pluginHandler(Display* display, XErrorEvent* error) {
  gPluginErrors.fetch_add(1);
  return gPluginPrevious ? gPluginPrevious(display, error) : 0;
}

// One BadWindow from the server on display.
void provoke(Display* display) {
  XMapWindow(display, static_cast<Window>(0x1ffffff0));
  XSync(display, False);
}

class X11Trap : public ::testing::Test {
 protected:
  void SetUp() override {
    ours = XOpenDisplay(nullptr);
    theirs = XOpenDisplay(nullptr);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    serverHandler = XSetErrorHandler(&hostHandler);
    gHostErrors = 0;
    gPluginErrors = 0;
  }
  void TearDown() override {
    XSetErrorHandler(serverHandler);
    if (ours) XCloseDisplay(ours);
    if (theirs) XCloseDisplay(theirs);
  }
  Display* ours = nullptr;
  Display* theirs = nullptr;
  XErrorHandler serverHandler = nullptr;
};

TEST_F(X11Trap, OtherConnectionsErrorsGoDownTheChainOnceWhateverAPluginDidWithTheHandler) {
  enum Plugin { kNone, kHandsOursBack, kStaysInFront };
  struct Case {
    const char* name;
    Plugin plugin;
    int pluginErrorsAfter;  // of one error once no trap lives; the host sees it in every case
  } cases[] = {
      {"no plug-in handler", kNone, 0},
      // Ours is installed again from outside while none of our traps lives: it must not take
      // itself for the handler before it.
      {"a plug-in handed ours back", kHandsOursBack, 0},
      // The plug-in's handler chains to ours: ours must not chain back to it.
      {"a plug-in's handler stays in front of ours", kStaysInFront, 1},
  };
  for (const Case& c : cases) {
    XSetErrorHandler(&hostHandler);
    if (c.plugin != kNone) {
      CX11ErrorTrap first(ours);
      gPluginPrevious = XSetErrorHandler(&pluginHandler);
    }
    if (c.plugin == kHandsOursBack) XSetErrorHandler(gPluginPrevious);
    gHostErrors = 0;
    gPluginErrors = 0;
    {
      CX11ErrorTrap outer(ours);
      CX11ErrorTrap inner(ours);
      provoke(ours);
      EXPECT_TRUE(inner.failed()) << c.name;
      EXPECT_TRUE(outer.failed()) << c.name;
      EXPECT_EQ(gHostErrors.load(), 0) << c.name;
      provoke(theirs);
    }
    EXPECT_EQ(gHostErrors.load(), 1) << c.name;
    EXPECT_EQ(gPluginErrors.load(), 0) << c.name;
    provoke(ours);
    EXPECT_EQ(gHostErrors.load(), 2) << c.name;
    EXPECT_EQ(gPluginErrors.load(), c.pluginErrorsAfter) << c.name;
  }
}

TEST_F(X11Trap, ATrapOnAClosedConnectionStopsTalkingToIt) {
  Display* closing = XOpenDisplay(nullptr);
  ASSERT_NE(closing, nullptr);
  {
    CX11ErrorTrap trap(closing);
    provoke(closing);
    CX11ErrorTrap::closing(closing);
    XCloseDisplay(closing);
    EXPECT_TRUE(trap.failed());  // counted before the close; nothing is sent to it now
    CX11ErrorTrap fresh(ours);
    EXPECT_FALSE(fresh.failed());
  }
  EXPECT_EQ(gHostErrors.load(), 0);
}

TEST_F(X11Trap, AnotherThreadsErrorsMeetTrapsComingAndGoingWithoutARace) {
  constexpr int kErrors = 300;
  std::atomic<bool> done{false};
  // A plug-in's editor thread talking to a connection of its own.
  std::thread plugin([&] {
    for (int i = 0; i < kErrors; ++i) provoke(theirs);
    done = true;
  });
  int trapped = 0, caught = 0;
  while (!done) {
    CX11ErrorTrap outer(ours);
    {
      CX11ErrorTrap inner(ours);
      provoke(ours);
      ++trapped;
      if (inner.failed()) ++caught;
    }
  }
  plugin.join();
  EXPECT_EQ(caught, trapped);
  EXPECT_EQ(gHostErrors.load(), kErrors);
}

}  // namespace
