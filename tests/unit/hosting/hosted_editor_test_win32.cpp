// A hosted plug-in's editor in its own window, with the fx_editor fixtures: the window's size
// from the editor rectangle, where it opens, the plug-in's resize requests, the close box, the
// idle timer, and every way the window goes away.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

using hostingtest::CJournal;
using hostingtest::command;
using hostingtest::libraryPath;

namespace {

constexpr int kRow = 3;
constexpr char kParentClass[] = "LumoTestEditorParent";

struct EditorSearch {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK collectEditorWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<EditorSearch*>(context);
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  if (GetWindow(window, GW_OWNER) == search->owner && lstrcmpiA(name, "MDIClient") == 0)
    search->found.push_back(window);
  return TRUE;
}

// Every top-level window of this thread that `owner` owns and that is of class "MDIClient".
std::vector<HWND> editorWindowsOf(HWND owner) {
  EditorSearch search{owner, {}};
  EnumThreadWindows(GetCurrentThreadId(), collectEditorWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

SIZE clientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT windowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

bool contains(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// A virtual display has no window manager: wine then waits two seconds whenever a window with a
// caption goes away. Before the first window, this program's windows are made unmanaged, which
// changes nothing of what the tests look at.
const bool sUnmanaged = [] {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  const std::string key = std::string("Software\\Wine\\AppDefaults\\") + name + "\\X11 Driver";
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG result =
      RegSetValueExA(handle, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}();

class HostedEditor : public ::testing::Test {
 protected:
  void SetUp() override { parent = makeParent(); }

  void TearDown() override {
    plugin.reset();
    if (parent) DestroyWindow(parent);
  }

  // The window into which a host opened the Control's editor: a captionless popup shown
  // without activation (a virtual display has no window manager to wait for).
  HWND makeParent() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kParentClass;
    RegisterClassA(&wc);  // a second registration fails harmlessly
    HWND window = CreateWindowExA(0, kParentClass, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  instance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    plugin->SetEditorParent(instance, window);
    return window;
  }

  int load(const char* name) {
    plugin->SetName(name);
    return plugin->Load(libraryPath(name).c_str(), false);
  }

  // The one editor window, after checking that there is exactly one.
  HWND editorWindow() {
    std::vector<HWND> windows = editorWindowsOf(parent);
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? nullptr : windows[0];
  }

  int lastState() const {
    return owner->editorStateCount ? owner->editorStates[owner->editorStateCount - 1].open : -1;
  }

  // Where a window of this outer size is centred on the screen.
  static POINT centred(const RECT& r) {
    return POINT{(GetSystemMetrics(SM_CXFULLSCREEN) - (r.right - r.left)) / 2,
                 (GetSystemMetrics(SM_CYFULLSCREEN) - (r.bottom - r.top)) / 2};
  }

  static void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  std::unique_ptr<CTestOwner> owner = std::make_unique<CTestOwner>();
  std::unique_ptr<CHostedPlugin> plugin = std::make_unique<CHostedPlugin>(kRow, owner.get());
  HWND parent = nullptr;
};

struct SizeCase {
  const char* library;
  int width;  // the client area
  int height;
};

class HostedEditorSize : public HostedEditor, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HostedEditorSize, ShowsACentredToolWindowAboveTheOthersSizedToTheEditor) {
  const SizeCase& c = GetParam();
  ASSERT_EQ(load(c.library), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 1);
  EXPECT_EQ(owner->editorStates[owner->editorStateCount - 1].row, kRow);

  EXPECT_TRUE(IsWindowVisible(window));
  const SIZE client = clientSize(window);
  EXPECT_EQ(client.cx, c.width);
  EXPECT_EQ(client.cy, c.height);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU, 0);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof(title));
  EXPECT_STREQ(title, c.library);
  EXPECT_NE(GetWindow(window, GW_CHILD), nullptr) << "the plug-in's editor is not inside";
  const RECT r = windowRect(window);
  const POINT middle = centred(r);
  EXPECT_EQ(r.left, middle.x);
  EXPECT_EQ(r.top, middle.y);

  // A second open changes nothing.
  EXPECT_EQ(plugin->OpenEditor(true), kHostedOk);
  EXPECT_EQ(editorWindowsOf(parent).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostedEditorSize,
    ::testing::Values(
        SizeCase{"fx_editor", fixtures::kEditorWidth, fixtures::kEditorHeight},
        SizeCase{"fx_editor_small", 100, 100},  // 60 by 40 is raised to 100
        // No rectangle until open: the size is asked again afterwards.
        SizeCase{"fx_editor_lazyrect", fixtures::kEditorWidth, fixtures::kEditorHeight},
        // effEditOpen asks for 500 by 300 itself.
        SizeCase{"fx_editor_resizes", fixtures::kResizeWidth, fixtures::kResizeHeight}));

TEST_F(HostedEditor, WithoutARectangleTheWindowStaysHiddenAtItsFirstSizeButOpen) {
  CJournal journal("editor_norect");
  ASSERT_EQ(load("fx_editor_norect"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 1);
  EXPECT_FALSE(IsWindowVisible(window));
  const RECT r = windowRect(window);
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_TRUE(contains(journal.events("fx_editor_norect"), "editOpen"));
}

TEST_F(HostedEditor, AWindowLargerThanTheScreenOpensAtTenTen) {
  ASSERT_EQ(load("fx_editor_huge"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  const RECT r = windowRect(window);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(clientSize(window).cx, fixtures::kHugeEditorWidth);
}

TEST_F(HostedEditor, ThePluginsResizeRequestGivesExactlyThatClientAreaWhereItStands) {
  ASSERT_EQ(load("fx_editor"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  const RECT before = windowRect(window);
  struct Request {
    int width;
    int height;
  };
  // Below the minimum an editor rectangle is raised to: a request is taken as it is.
  for (const Request& request : {Request{500, 300}, Request{60, 40}}) {
    EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdSizeWindow, request.width, nullptr,
                      static_cast<float>(request.height)),
              1);
    const SIZE client = clientSize(window);
    EXPECT_EQ(client.cx, request.width);
    EXPECT_EQ(client.cy, request.height);
    const RECT after = windowRect(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
  }
  // Closed, a request changes nothing and opens nothing.
  plugin->CloseEditor();
  command(plugin->GetEffect(), fixtures::kCmdSizeWindow, 500, nullptr, 300.0f);
  EXPECT_TRUE(editorWindowsOf(parent).empty());
  EXPECT_FALSE(plugin->IsEditorOpen());
}

TEST_F(HostedEditor, IdleTimeCloseBoxRememberedPlaceAndRecentring) {
  CJournal journal("editor_life");
  ASSERT_EQ(load("fx_editor_small"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);

  // The idle timer drives the plug-in's editor (waiting for it, not timing it).
  const DWORD start = GetTickCount();
  while (command(plugin->GetEffect(), fixtures::kCmdEditIdleCalls) < 2 &&
         GetTickCount() - start < 10000) {
    pumpMessages();
    Sleep(5);
  }
  EXPECT_GE(command(plugin->GetEffect(), fixtures::kCmdEditIdleCalls), 2);

  SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(windowRect(window).left, 123);
  // The close box.
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 0);
  EXPECT_TRUE(contains(journal.events("fx_editor_small"), "editClose"));
  const int idleAfterClose =
      static_cast<int>(command(plugin->GetEffect(), fixtures::kCmdEditIdleCalls));
  pumpMessages();
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdEditIdleCalls), idleAfterClose);

  // Opened again: where it was moved to. Shift (recentre): centred.
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  window = editorWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(windowRect(window).left, 123);
  EXPECT_EQ(windowRect(window).top, 77);
  plugin->CloseEditor();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(lastState(), 0);
  ASSERT_EQ(plugin->OpenEditor(true), kHostedOk);
  window = editorWindow();
  ASSERT_NE(window, nullptr);
  RECT r = windowRect(window);
  EXPECT_EQ(r.left, centred(r).x);
  EXPECT_EQ(r.top, centred(r).y);

  // Recentred while open (Shift on the open window's button): the same window, centred.
  SetWindowPos(window, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(plugin->OpenEditor(true), kHostedOk);
  EXPECT_EQ(editorWindow(), window);
  EXPECT_TRUE(plugin->IsEditorOpen());
  r = windowRect(window);
  EXPECT_EQ(r.left, centred(r).x);
  EXPECT_EQ(r.top, centred(r).y);

  // Another plug-in in the row closes the window; the new one opens centred.
  SetWindowPos(window, nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(load("fx_editor_small"), kHostedOk);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 0);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  window = editorWindow();
  ASSERT_NE(window, nullptr);
  r = windowRect(window);
  EXPECT_EQ(r.left, centred(r).x);
  EXPECT_EQ(r.top, centred(r).y);
}

TEST_F(HostedEditor, UnloadingAndDestroyingCloseTheEditorBeforeTheEffect) {
  CJournal journal("editor_unload");
  for (bool destroy : {false, true}) {
    ASSERT_EQ(load("fx_editor"), kHostedOk);
    ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
    HWND window = editorWindow();
    ASSERT_NE(window, nullptr);
    if (destroy) {
      plugin.reset();
    } else {
      plugin->Unload();
      EXPECT_FALSE(plugin->IsEditorOpen());
    }
    EXPECT_FALSE(IsWindow(window)) << "destroy " << destroy;
    EXPECT_EQ(lastState(), 0);
  }
  std::vector<std::string> events = journal.events("fx_editor");
  std::vector<std::string> editorAndEffect;
  for (const std::string& e : events) {
    if (e == "editOpen" || e == "editClose" || e == "close") editorAndEffect.push_back(e);
  }
  EXPECT_EQ(editorAndEffect, (std::vector<std::string>{"editOpen", "editClose", "close", "editOpen",
                                                       "editClose", "close"}));
}

TEST_F(HostedEditor, AWindowThatCannotBeCreatedAnswersAnErrorAndTheOwnerHearsClosed) {
  CJournal journal("editor_nowindow");
  ASSERT_EQ(load("fx_editor"), kHostedOk);
  HWND gone = CreateWindowExA(0, kParentClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(gone);
  plugin->SetEditorParent(GetModuleHandleA(nullptr), gone);
  EXPECT_EQ(plugin->OpenEditor(false), kHostedNoEditor);
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 0);
  EXPECT_FALSE(contains(journal.events("fx_editor"), "editOpen"));

  // With a window to own it, the same row opens.
  plugin->SetEditorParent(GetModuleHandleA(nullptr), parent);
  EXPECT_EQ(plugin->OpenEditor(false), kHostedOk);
  EXPECT_TRUE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 1);
}

TEST_F(HostedEditor, AWindowDestroyedWithItsOwnerClosesThePluginsEditor) {
  CJournal journal("editor_owner");
  ASSERT_EQ(load("fx_editor"), kHostedOk);
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  DestroyWindow(parent);
  parent = nullptr;
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(lastState(), 0);
  EXPECT_TRUE(contains(journal.events("fx_editor"), "editClose"));

  // The row is not stuck with a window that is gone: it opens again under a new owner.
  parent = makeParent();
  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  EXPECT_NE(editorWindow(), nullptr);
  EXPECT_TRUE(plugin->IsEditorOpen());
}

}  // namespace
