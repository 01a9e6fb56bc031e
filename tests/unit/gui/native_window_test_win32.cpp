// The Windows back end through the real system, under wine on a virtual display: the window in a
// host window, its back buffer read back pixel by pixel, posted mouse messages, the timer, the
// real popup menu, edit box and file dialog, and closing while each of them is open.
#include <gtest/gtest.h>
#include <windows.h>
// The file dialog's control ids.
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/geometry.h"
#include "gui/native_menu_win32.h"
#include "gui/surface_win32.h"
#include "tests/unit/gui/win32_test_host.h"

namespace {

using gui::CColour;
using gui::CDeviceRect;
using guitest::pump;
using guitest::waitFor;

// What the window reported, and a script to run on the next tick (inside modal loops too).
struct Events : gui::CWindowEvents {
  struct Press {
    int button, modifiers, x, y;
  };
  int ticks = 0;
  int paintRequests = 0;
  int focusLost = 0;
  std::vector<Press> downs, ups;
  std::vector<std::pair<int, int>> moves;
  std::vector<std::pair<gui::CNativeMenu*, int>> commands;
  std::function<void()> onNextTick;
  std::function<void(int button, int x, int y)> onPress;

  void onTimer() override {
    ++ticks;
    if (onNextTick) {
      auto script = std::move(onNextTick);
      onNextTick = nullptr;
      script();
    }
  }
  void onPaintRequest() override { ++paintRequests; }
  void onMouseDown(int button, int modifiers, int x, int y) override {
    downs.push_back({button, modifiers, x, y});
    if (onPress) onPress(button, x, y);
  }
  void onMouseUp(int button, int x, int y) override { ups.push_back({button, 0, x, y}); }
  void onMouseMove(int x, int y, int) override { moves.push_back({x, y}); }
  void onFocusLost() override { ++focusLost; }
  void onMenuCommand(gui::CNativeMenu* menu, int position) override {
    commands.push_back({menu, position});
  }
};

class NativeWindow : public ::testing::Test {
 protected:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 160;

  void SetUp() override {
    window = gui::createNativeWindow(GetModuleHandleA(nullptr));
    ASSERT_TRUE(window->create(guitest::hostWindow(), kWidth, kHeight, &events));
    hwnd = static_cast<HWND>(window->handle());
  }
  void TearDown() override {
    if (window) window->destroy();
  }

  COLORREF shown(int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  // Runs script on a tick; keeps the window's timer going meanwhile.
  void onTick(std::function<void()> script) {
    events.onNextTick = std::move(script);
    window->startTimer(10);
  }
  // On a tick once a visible top-level window of the class exists (a popup or dialog, which
  // runs its own modal loop in which the ticks go on), runs action with it.
  void whenShown(const char* className, std::function<void(HWND)> action, int triesLeft = 300) {
    onTick([this, className, action, triesLeft] {
      HWND shownWindow = static_cast<HWND>(guitest::visibleWindowOfClass(className));
      if (shownWindow)
        action(shownWindow);
      else if (triesLeft > 0)
        whenShown(className, action, triesLeft - 1);
    });
  }
  // A press at (20, 20) whose handler opens menu below the press; true once the popup ended.
  bool popupFromPress(gui::CNativeMenu& menu) {
    bool ended = false;
    events.onPress = [&](int, int x, int y) {
      std::int32_t sx = x, sy = y;
      window->clientToScreen(&sx, &sy);
      window->popupMenu(menu, sx, sy);  // the window may be gone afterwards
      ended = true;
    };
    PostMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    const bool done = waitFor([&] { return ended; }, 5000);
    events.onPress = nullptr;
    pump(30);  // a choice arrives as a message after the popup
    return done;
  }
  static void postKeys(HWND target, const std::vector<WPARAM>& keys) {
    for (WPARAM key : keys) {
      PostMessageA(target, WM_KEYDOWN, key, 0);
      PostMessageA(target, WM_KEYUP, key, 0xC0000000);
    }
  }

  Events events;
  std::unique_ptr<gui::CNativeWindow> window;
  HWND hwnd = nullptr;
};

constexpr CColour kWhite{255, 255, 255, 255};
constexpr CColour kRed{200, 20, 10, 255};

// ---- Life cycle

TEST_F(NativeWindow, IsAChildOfTheHostWithItsOwnClassAndItsSize) {
  EXPECT_EQ(GetParent(hwnd), static_cast<HWND>(guitest::hostWindow()));
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof(name));
  EXPECT_EQ(std::string(name).rfind("GUIWindow", 0), 0u);
  EXPECT_NE(GetClassLongA(hwnd, GCL_STYLE) & CS_OWNDC, 0u);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);
  ASSERT_NE(window->surface(), nullptr);
  EXPECT_EQ(window->surface()->width(), kWidth);
  EXPECT_EQ(window->surface()->height(), kHeight);
  EXPECT_TRUE(window->canBlend());
}

TEST_F(NativeWindow, OpenAndCloseAHundredTimesLeavesNoClassGdiObjectOrTimer) {
  window->destroy();
  {  // the count is live on this system
    const unsigned long before = guitest::gdiObjects();
    HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_EQ(guitest::gdiObjects(), before + 1);
    DeleteObject(probe);
  }
  unsigned long gdiAfterFirst = 0;  // the system makes some objects once, on first use
  for (int i = 0; i < 100; ++i) {
    Events cycle;
    auto w = gui::createNativeWindow(GetModuleHandleA(nullptr));
    ASSERT_TRUE(w->create(guitest::hostWindow(), 868, 596, &cycle)) << "open " << i;
    HWND handle = static_cast<HWND>(w->handle());
    char name[64] = {};
    GetClassNameA(handle, name, sizeof(name));
    // Every kind of object the surface makes: brush, pen, font, clip, image, blend pixel.
    gui::CSurface* s = w->surface();
    s->setClip(nullptr);
    CDeviceRect clip{0, 0, 400, 300};
    s->setClip(&clip);
    s->fillRect({0, 0, 868, 596}, kRed);
    s->line(0, 0, 50, 50, kWhite);
    s->setFont({"Arial", 12, true});
    s->text("Lumo", {10, 10, 100, 30}, kWhite, gui::kAlignCentre);
    s->blendRect({0, 0, 20, 20}, {100, 0, 0, 128}, 200);
    const std::uint8_t pixel[4] = {1, 2, 3, 255};
    auto image = s->createImage(1, 1, pixel);
    ASSERT_NE(image, nullptr);
    s->drawImage(*image, 5, 5, 0, 0, 1, 1, 255, true);
    image.reset();
    w->setSize(409, 340);
    w->present();
    w->startTimer(1);
    if (i < 3) {
      ASSERT_TRUE(waitFor([&] { return cycle.ticks > 0; }, 2000)) << "no tick " << i;
    }
    w->destroy();
    const int ticksAtClose = cycle.ticks;
    EXPECT_FALSE(IsWindow(handle));
    WNDCLASSA info{};
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), name, &info)) << name;
    if (i == 0) gdiAfterFirst = guitest::gdiObjects();
    if (i == 99) {
      pump(60);
      EXPECT_EQ(cycle.ticks, ticksAtClose) << "a timer outlived its window";
    }
  }
  EXPECT_EQ(guitest::gdiObjects(), gdiAfterFirst);
}

TEST_F(NativeWindow, FailingCreateReturnsFalseAndLeavesNothingBehind) {
  auto w = gui::createNativeWindow(GetModuleHandleA(nullptr));
  const unsigned long gdiBefore = guitest::gdiObjects();
  // A parent that is no window: CreateWindowExA fails for a child.
  EXPECT_FALSE(
      w->create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7ff0)), 100, 100, &events));
  EXPECT_EQ(w->handle(), nullptr);
  EXPECT_EQ(w->surface(), nullptr);
  EXPECT_EQ(guitest::gdiObjects(), gdiBefore);
  // The class went with it: the same object can register it again.
  ASSERT_TRUE(w->create(guitest::hostWindow(), 100, 100, &events));
  w->destroy();
}

// ---- Drawing, read back exactly

TEST_F(NativeWindow, FillsLinesAndClipsLandOnTheirDevicePixels) {
  gui::CSurface* s = window->surface();
  s->fillRect({0, 0, kWidth, kHeight}, kWhite);
  s->fillRect({10, 20, 30, 25}, kRed);  // columns 10..29, rows 20..24
  s->line(50, 50, 60, 50, {0, 0, 255, 255});
  CDeviceRect clip{100, 100, 110, 110};
  s->setClip(&clip);
  s->fillRect({90, 90, 200, 150}, {0, 128, 0, 255});
  s->setClip(nullptr);
  s->fillRect({0, 150, 5, 160}, {1, 2, 3, 255});
  window->present();

  const COLORREF red = RGB(200, 20, 10), white = RGB(255, 255, 255);
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {
      {10, 20, red},
      {29, 24, red},
      {9, 20, white},
      {30, 24, white},
      {10, 25, white},
      {10, 19, white},
      {50, 50, RGB(0, 0, 255)},
      {59, 50, RGB(0, 0, 255)},
      {60, 50, white},  // the end point is not drawn
      {100, 100, RGB(0, 128, 0)},
      {109, 109, RGB(0, 128, 0)},
      {99, 100, white},
      {110, 109, white},
      {95, 95, white},
      {0, 159, RGB(1, 2, 3)},
  };
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(s->readPixels(&rgba));
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (const Probe& p : probes) {
    EXPECT_EQ(shown(p.x, p.y), p.colour) << p.x << "," << p.y;
    const std::uint8_t* px = &rgba[(static_cast<std::size_t>(p.y) * kWidth + p.x) * 4];
    EXPECT_EQ(RGB(px[0], px[1], px[2]), p.colour) << "buffer " << p.x << "," << p.y;
  }
}

// A 2 x 2 premultiplied picture, rows bottom-up: opaque blue, transparent, red at half, white.
const std::uint8_t kPicture[16] = {
    200, 0, 0,   255, 0,   0,   0,   0,    // bottom row: blue (opaque), a transparent pixel
    0,   0, 100, 128, 255, 255, 255, 255,  // top row: red at half, white
};

TEST_F(NativeWindow, ImagesBlendWithTheirAlphaOrAreCopiedWhenBlendingIsOff) {
  gui::CSurface* s = window->surface();
  s->fillRect({0, 0, kWidth, kHeight}, {0, 100, 0, 255});
  auto image = s->createImage(2, 2, kPicture);
  ASSERT_NE(image, nullptr);
  s->drawImage(*image, 10, 10, 0, 0, 2, 2, 255, true);
  s->drawImage(*image, 20, 10, 0, 0, 2, 2, 255, false);
  s->drawImage(*image, 30, 10, 0, 1, 2, 1, 255, true);  // the bottom row only
  window->present();
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {
      // Top row of the picture is the first device row.
      {11, 10, RGB(255, 255, 255)},
      {10, 10, RGB(100, 50, 0)},  // 100 + 0 * 127 / 255 red, 100 * 127 / 255 green
      {10, 11, RGB(0, 0, 200)},
      {11, 11, RGB(0, 100, 0)},  // transparent: the fill shows
      {21, 11, RGB(0, 0, 0)},    // copied: transparent shows black
      {30, 10, RGB(0, 0, 200)},
      {30, 11, RGB(0, 100, 0)},
  };
  for (const Probe& p : probes) EXPECT_EQ(shown(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(NativeWindow, BlendedFillsMixThePixelAndCopyItWithoutBlending) {
  gui::CSurface* s = window->surface();
  s->fillRect({0, 0, kWidth, kHeight}, kWhite);
  s->blendRect({0, 0, 10, 10}, {0, 0, 0, 0}, 255);       // nothing
  s->blendRect({10, 0, 20, 10}, {0, 0, 200, 255}, 255);  // opaque blue
  s->blendRect({20, 0, 30, 10}, {0, 0, 128, 128}, 255);  // half blue
  window->present();
  EXPECT_EQ(shown(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(shown(19, 9), RGB(0, 0, 200));
  EXPECT_EQ(shown(25, 5), RGB(127, 127, 255));

  // Without AlphaBlend the same pixel is copied.
  HDC dc = GetDC(hwnd);
  auto plain = gui::createGdiSurface(dc, 40, 10, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->canBlend());
  plain->fillRect({0, 0, 40, 10}, kWhite);
  plain->blendRect({0, 0, 10, 10}, {0, 0, 128, 128}, 255);
  auto image = plain->createImage(2, 2, kPicture);
  plain->drawImage(*image, 20, 0, 0, 0, 2, 2, 255, true);
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(plain->readPixels(&rgba));
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 40 + x) * 4];
    return RGB(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(5, 5), RGB(0, 0, 128));
  EXPECT_EQ(at(21, 1), RGB(0, 0, 0));  // transparent pixels show black
  plain.reset();
  ReleaseDC(hwnd, dc);
}

// Where the dark pixels of a text lie in its rectangle.
struct InkSpan {
  int first = -1, last = -1, outside = 0;
};

InkSpan inkOf(const std::vector<std::uint8_t>& rgba, int width, const CDeviceRect& r) {
  InkSpan span;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (p[0] > 128) continue;
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
        ++span.outside;
        continue;
      }
      if (span.first < 0 || x < span.first) span.first = x;
      span.last = std::max(span.last, x);
    }
  return span;
}

TEST_F(NativeWindow, TextIsPlacedLeftRightOrCentredAndStaysInsideItsRectangle) {
  gui::CSurface* s = window->surface();
  const CDeviceRect rect{20, 10, 220, 40};
  struct Case {
    int align;
    const char* where;
  } cases[] = {{0, "left"}, {3, "left"}, {-1, "left"}, {1, "right"}, {2, "centre"}};
  for (const Case& c : cases) {
    s->fillRect({0, 0, kWidth, kHeight}, kWhite);
    s->setFont({"Arial", 12, true});
    s->text("Slot 12", rect, {0, 0, 0, 255}, c.align);
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(s->readPixels(&rgba));
    const InkSpan ink = inkOf(rgba, kWidth, rect);
    ASSERT_GE(ink.first, 0) << c.align;
    EXPECT_EQ(ink.outside, 0) << c.align;
    const int leftGap = ink.first - rect.left, rightGap = rect.right - 1 - ink.last;
    if (std::string(c.where) == "left") {
      EXPECT_LE(leftGap, 2) << c.align;
    } else if (std::string(c.where) == "right") {
      EXPECT_LE(rightGap, 2) << c.align;
    } else {
      EXPECT_LE(std::abs(leftGap - rightGap), 3) << c.align;
    }
  }
  // Too long for its rectangle: cut, never drawn past it.
  s->fillRect({0, 0, kWidth, kHeight}, kWhite);
  const CDeviceRect narrow{20, 10, 60, 40};
  s->text("A label far too long for forty pixels", narrow, {0, 0, 0, 255}, 0);
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(s->readPixels(&rgba));
  EXPECT_EQ(inkOf(rgba, kWidth, narrow).outside, 0);
}

TEST_F(NativeWindow, ASizeChangeGrowsTheWindowAndItsBackBuffer) {
  window->setSize(400, 300);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  gui::CSurface* s = window->surface();
  EXPECT_GE(s->width(), 400);
  EXPECT_GE(s->height(), 300);
  s->fillRect({0, 0, 400, 300}, kWhite);
  s->fillRect({390, 290, 400, 300}, kRed);
  window->present();
  EXPECT_EQ(shown(399, 299), RGB(200, 20, 10));
  window->setSize(kWidth, kHeight);
}

// ---- Messages

TEST_F(NativeWindow, PostedMouseMessagesArriveWithButtonPositionAndCapture) {
  struct Case {
    UINT down, up;
    int button;
    WPARAM keys;  // the key flags a posted message carries
    int modifiers;
  } cases[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, gui::kButtonLeft, 0, 0},
               {WM_RBUTTONDOWN, WM_RBUTTONUP, gui::kButtonRight, MK_SHIFT, gui::kShift},
               {WM_MBUTTONDOWN, WM_MBUTTONUP, gui::kButtonMiddle, MK_SHIFT | MK_CONTROL,
                gui::kShift | gui::kControl}};
  for (const Case& c : cases) {
    events.downs.clear();
    events.ups.clear();
    events.moves.clear();
    HWND captured = nullptr;
    events.onPress = [&](int, int, int) { captured = GetCapture(); };
    PostMessageA(hwnd, c.down, c.keys, MAKELPARAM(30, 40));
    PostMessageA(hwnd, WM_MOUSEMOVE, c.keys, MAKELPARAM(35, 42));
    // A release outside the window, as a drag that left it gives (negative positions too).
    PostMessageA(hwnd, c.up, 0, MAKELPARAM(-5, 500));
    ASSERT_TRUE(waitFor([&] { return !events.ups.empty(); }, 2000));
    ASSERT_EQ(events.downs.size(), 1u);
    EXPECT_EQ(events.downs[0].button, c.button);
    EXPECT_EQ(events.downs[0].modifiers, c.modifiers);
    EXPECT_EQ(events.downs[0].x, 30);
    EXPECT_EQ(events.downs[0].y, 40);
    EXPECT_EQ(captured, hwnd);
    ASSERT_FALSE(events.moves.empty());
    EXPECT_EQ(events.moves.back(), std::make_pair(35, 42));
    EXPECT_EQ(events.ups[0].button, c.button);
    EXPECT_EQ(events.ups[0].x, -5);
    EXPECT_EQ(events.ups[0].y, 500);
    EXPECT_NE(GetCapture(), hwnd);
  }
  events.onPress = nullptr;
}

TEST_F(NativeWindow, LosingTheFocusIsReportedAndAPaintRequestDrawsNothing) {
  PostMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));  // the press takes the focus
  ASSERT_TRUE(waitFor([&] { return !events.downs.empty(); }, 2000));
  EXPECT_EQ(GetFocus(), hwnd);
  SetFocus(static_cast<HWND>(guitest::hostWindow()));
  EXPECT_EQ(events.focusLost, 1);
  PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

  window->surface()->fillRect({0, 0, kWidth, kHeight}, kRed);
  window->present();
  const int before = events.paintRequests;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  pump(30);
  EXPECT_EQ(events.paintRequests, before + 1);  // answered once, not again and again
  EXPECT_EQ(shown(3, 3), RGB(200, 20, 10));     // no background erase either
}

TEST_F(NativeWindow, TicksComeFromTimer111UntilItStops) {
  window->startTimer(5);
  ASSERT_TRUE(waitFor([&] { return events.ticks >= 3; }, 2000));
  SetTimer(hwnd, 7, 5, nullptr);  // another timer of the window ticks nothing
  window->stopTimer();
  const int ticks = events.ticks;
  pump(60);
  KillTimer(hwnd, 7);
  EXPECT_EQ(events.ticks, ticks);
}

// ---- The popup menu

struct MenuCase {
  const char* name;
  std::vector<WPARAM> keys;
  int submenuChoice;  // -1: a choice in the top menu, -2: no choice
  int position;
};

class PopupMenu : public NativeWindow, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PopupMenu, OpensOnAPressAndReportsTheChosenPositionAsAMenuCommand) {
  const MenuCase& c = GetParam();
  auto menu = gui::createNativeMenu();
  auto submenu = gui::createNativeMenu();
  ASSERT_TRUE(menu->ready());
  ASSERT_TRUE(submenu->ready());
  submenu->appendItem("Inner 1", false, true);
  submenu->appendItem("Inner 2", false, true);
  menu->appendItem("One", true, true);
  menu->appendItem("Two", false, true);
  menu->appendSubmenu("More", *submenu);
  menu->appendItem("Four", false, true);
  HWND popup = nullptr;
  whenShown("#32768", [&](HWND w) {
    popup = w;
    postKeys(w, c.keys);
  });
  ASSERT_TRUE(popupFromPress(*menu));
  EXPECT_NE(popup, nullptr);
  EXPECT_EQ(guitest::visibleWindowOfClass("#32768"), nullptr);
  if (c.submenuChoice == -2) {
    EXPECT_TRUE(events.commands.empty());
    return;
  }
  ASSERT_EQ(events.commands.size(), 1u);
  EXPECT_EQ(events.commands[0].first, c.submenuChoice == -1 ? menu.get() : submenu.get());
  EXPECT_EQ(events.commands[0].second, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PopupMenu,
    ::testing::Values(
        MenuCase{"Escape", {VK_ESCAPE}, -2, 0},
        MenuCase{"Second", {VK_DOWN, VK_DOWN, VK_RETURN}, -1, 1},
        MenuCase{"Fourth", {VK_UP, VK_RETURN}, -1, 3},
        MenuCase{"InSubmenu", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 0, 1}),
    [](const ::testing::TestParamInfo<MenuCase>& p) { return p.param.name; });

TEST_F(NativeWindow, ClosingTheWindowAndItsMenusWhileThePopupRunsEndsIt) {
  auto menu = gui::createNativeMenu();
  auto submenu = gui::createNativeMenu();
  submenu->appendItem("Inner", false, true);
  menu->appendItem("One", false, true);
  menu->appendSubmenu("More", *submenu);
  whenShown("#32768", [&](HWND) {
    // As the editor closes: the widgets (and their menus) go first, then the window.
    menu.reset();
    submenu.reset();
    window->destroy();
  });
  ASSERT_TRUE(popupFromPress(*menu));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(guitest::visibleWindowOfClass("#32768"), nullptr);
  EXPECT_TRUE(events.commands.empty());
}

TEST_F(NativeWindow, SubmenusDeletedInEitherOrderLeaveTheOtherMenuWorking) {
  for (bool parentFirst : {true, false}) {
    auto menu = gui::createNativeMenu();
    auto submenu = gui::createNativeMenu();
    submenu->appendItem("Inner", false, true);
    menu->appendItem("One", false, true);
    menu->appendSubmenu("More", *submenu);
    HMENU inner = static_cast<HMENU>(gui::nativeMenuHandle(*submenu));
    HMENU outer = static_cast<HMENU>(gui::nativeMenuHandle(*menu));
    if (parentFirst) {
      menu.reset();
      EXPECT_TRUE(IsMenu(inner));  // the submenu keeps its own menu
      submenu->checkItem(0, true);
      EXPECT_EQ(GetMenuState(inner, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    } else {
      submenu.reset();
      EXPECT_EQ(GetSubMenu(outer, 1), nullptr);  // the item stays, without the dead menu
      EXPECT_EQ(GetMenuItemCount(outer), 2);
    }
  }
}

// ---- The edit box

struct BoxEvents : gui::CEditBoxEvents {
  std::unique_ptr<gui::CNativeEditBox> box;
  int returns = 0, escapes = 0;
  std::string textAtReturn;
  // As the edit label does: the box goes inside the call.
  void editReturn() override {
    ++returns;
    textAtReturn = box->text();
    box.reset();
  }
  void editEscape() override {
    ++escapes;
    box.reset();
  }
};

struct EditCase {
  const char* name;
  int characters;
  WPARAM key;
  bool closeWindowFirst;
};

class EditBox : public NativeWindow, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditBox, TakesPostedKeysAndReportsEnterOrEscapeOnce) {
  const EditCase& c = GetParam();
  gui::CEditBoxRequest request;
  request.screenX = 100;
  request.screenY = 300;
  request.width = 60;
  request.height = 14;
  request.text = "Label";
  request.font = {"Arial", 11, false};
  BoxEvents boxEvents;
  boxEvents.box = window->openEditBox(request, &boxEvents);
  ASSERT_NE(boxEvents.box, nullptr);
  HWND edit = GetFocus();
  ASSERT_NE(edit, nullptr);
  HWND frame = GetParent(edit);
  char className[16] = {};
  GetClassNameA(edit, className, sizeof(className));
  EXPECT_STREQ(className, "Edit");
  EXPECT_NE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT outer{}, client{};
  GetWindowRect(frame, &outer);
  GetClientRect(edit, &client);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.bottom, 305);  // 5 below the label's bottom row
  EXPECT_EQ(client.right, 61);
  EXPECT_EQ(client.bottom, 15);
  DWORD selStart = 1, selEnd = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
               reinterpret_cast<LPARAM>(&selEnd));
  EXPECT_EQ(selStart, 0u);
  EXPECT_EQ(selEnd, 5u);  // the text is selected: typing replaces it

  if (c.closeWindowFirst) window->destroy();  // the box does not depend on the editor window
  for (int i = 0; i < c.characters; ++i) PostMessageA(edit, WM_CHAR, 'a' + i % 26, 1);
  postKeys(edit, {c.key});
  ASSERT_TRUE(waitFor([&] { return boxEvents.returns + boxEvents.escapes > 0; }, 5000));
  pump(30);
  EXPECT_EQ(boxEvents.returns, c.key == VK_RETURN ? 1 : 0);
  EXPECT_EQ(boxEvents.escapes, c.key == VK_ESCAPE ? 1 : 0);
  if (c.key == VK_RETURN) {
    std::string expected;
    for (int i = 0; i < std::min(c.characters, 255); ++i)
      expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(boxEvents.textAtReturn, expected);
  }
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(IsWindow(frame));
}

INSTANTIATE_TEST_SUITE_P(Keys, EditBox,
                         ::testing::Values(EditCase{"EnterCommitsAt255", 300, VK_RETURN, false},
                                           EditCase{"EscapeCancels", 4, VK_ESCAPE, false},
                                           EditCase{"AfterTheWindowClosed", 2, VK_ESCAPE, true}),
                         [](const ::testing::TestParamInfo<EditCase>& p) { return p.param.name; });

// ---- The file dialog

std::string ownPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  return path;
}

gui::CFileDialogRequest pluginRequest() {
  gui::CFileDialogRequest request;
  const char filter[] = "VST Plugins (*.dll)\0*.dll\0All Files (*.*)\0*.*\0";
  request.filter.assign(filter, filter + sizeof(filter));
  return request;
}

TEST_F(NativeWindow, TheFileDialogReturnsThePathTypedIntoIt) {
  const std::string path = ownPath();
  whenShown("#32770", [&](HWND dialog) {
    if (!SetDlgItemTextA(dialog, cmb13, path.c_str())) SetDlgItemTextA(dialog, edt1, path.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  gui::CFileDialogRequest request = pluginRequest();
  ASSERT_TRUE(window->openFileDialog(&request));
  EXPECT_EQ(request.path, path);
}

TEST_F(NativeWindow, TheFileDialogEndsWhenTheEditorEndsItOrClosesTheWindow) {
  for (bool closeWindow : {false, true}) {
    bool seen = false;
    whenShown("#32770", [&](HWND) {
      seen = true;
      if (closeWindow)
        window->destroy();
      else
        window->endFileDialog();  // the hook remembered the dialog
    });
    gui::CFileDialogRequest request = pluginRequest();
    EXPECT_FALSE(window->openFileDialog(&request)) << closeWindow;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(request.path.empty());
    EXPECT_EQ(guitest::visibleWindowOfClass("#32770"), nullptr);
  }
  EXPECT_FALSE(IsWindow(hwnd));
}

// ---- The press that opens them

// A press holds the capture while its handler runs; a popup menu, an edit box or the file
// dialog opened from it run without it (an embedding host loses every later click otherwise),
// and the click after each closes arrives and is released again.
TEST_F(NativeWindow, APopupAnEditBoxOrTheFileDialogOpenedByAPressRunWithoutItsCapture) {
  enum class What { kMenu, kEditBox, kDialog };
  for (What what : {What::kMenu, What::kEditBox, What::kDialog}) {
    SCOPED_TRACE(static_cast<int>(what));
    auto menu = gui::createNativeMenu();
    menu->appendItem("One", false, true);
    BoxEvents boxEvents;
    HWND heldAtPress = nullptr, heldInside = hwnd;
    bool ended = false;
    events.onPress = [&](int, int x, int y) {
      heldAtPress = GetCapture();
      if (what == What::kMenu) {
        whenShown("#32768", [&](HWND popup) { postKeys(popup, {VK_ESCAPE}); });
        std::int32_t sx = x, sy = y;
        window->clientToScreen(&sx, &sy);
        window->popupMenu(*menu, sx, sy);
        heldInside = GetCapture();
      } else if (what == What::kEditBox) {
        gui::CEditBoxRequest request;
        request.screenX = 100;
        request.screenY = 300;
        request.width = 60;
        request.height = 14;
        request.font = {"Arial", 11, false};
        boxEvents.box = window->openEditBox(request, &boxEvents);
        heldInside = GetCapture();
      } else {
        whenShown("#32770", [&](HWND) {
          heldInside = GetCapture();
          window->endFileDialog();
        });
        gui::CFileDialogRequest request = pluginRequest();
        window->openFileDialog(&request);
      }
      ended = true;
    };
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ASSERT_TRUE(waitFor([&] { return ended; }, 5000));
    events.onPress = nullptr;
    EXPECT_EQ(heldAtPress, hwnd);
    EXPECT_NE(heldInside, hwnd);
    boxEvents.box.reset();
    pump(30);
    const std::size_t downs = events.downs.size(), ups = events.ups.size();
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 70));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(60, 70));
    ASSERT_TRUE(waitFor([&] { return events.ups.size() > ups; }, 5000));
    EXPECT_EQ(events.downs.size(), downs + 1);
    EXPECT_EQ(events.downs.back().x, 60);
    EXPECT_NE(GetCapture(), hwnd);
  }
}

}  // namespace
