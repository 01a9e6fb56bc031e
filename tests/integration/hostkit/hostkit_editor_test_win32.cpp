// The deliverables' editors in the kit's Windows editor host, on the virtual display: pages
// changed by posted clicks (with the host window following the editor's size), the real popup
// menu and file dialog answered as asked, the capture, and a hundred opens and closes without
// a window, class or GDI object left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/integration/hostkit/kit_support.h"

namespace {

std::unique_ptr<hostkit::CPlugin> loadDeliverable(const char* name) {
  std::string error;
  auto plugin = hostkit::load(hostkit::libraryPath(name), &error);
  EXPECT_TRUE(plugin) << error;
  if (plugin) plugin->start();
  return plugin;
}

std::vector<std::uint8_t> shown(hostkit::CEditorHost& editor) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  EXPECT_TRUE(editor.capture(&rgba, &width, &height));
  EXPECT_EQ(width, editor.width());
  EXPECT_EQ(height, editor.height());
  return rgba;
}

// GetGuiResources where it counts; wine answers 0 there, and its handle table takes a
// handle's index alone, so the live objects are the indexes that name one.
unsigned long gdiObjects() {
  if (DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return counted;
  unsigned long live = 0;
  for (std::uintptr_t index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++live;
  return live;
}

TEST(HostkitEditorWindows, TabsClickedInTheControlChangePagesAndTheHostWindowFollows) {
  auto plugin = loadDeliverable("LumoControl");
  ASSERT_TRUE(plugin);
  std::string error;
  auto editor = hostkit::CEditorHost::open(*plugin, &error);
  ASSERT_TRUE(editor) << error;
  ASSERT_EQ(editor->width(), 868);
  ASSERT_EQ(editor->height(), 596);
  editor->runTicks(3);
  const std::vector<std::uint8_t> main = shown(*editor);
  int differing = 0;  // the skin is drawn: not one flat colour
  for (std::size_t i = 4; i < main.size(); i += 4)
    if (main[i] != main[0] || main[i + 1] != main[1] || main[i + 2] != main[2]) ++differing;
  EXPECT_GT(differing, 10000);

  editor->click(170, editor->clientRow(585));  // the Knobs tab
  editor->runTicks(3);
  EXPECT_EQ(editor->width(), 409);
  EXPECT_EQ(editor->height(), 340);
  editor->click(30, editor->clientRow(330));  // the Main tab on the Knobs page
  editor->runTicks(3);
  ASSERT_EQ(editor->width(), 868);
  EXPECT_EQ(shown(*editor), main) << "the Main page again, pixel for pixel";
}

TEST(HostkitEditorWindows, TheRealMenuAndFileDialogAreAnsweredAsAsked) {
  auto plugin = loadDeliverable("LumoControl");
  ASSERT_TRUE(plugin);
  auto editor = hostkit::CEditorHost::open(*plugin, nullptr);
  ASSERT_TRUE(editor);
  editor->runTicks(3);
  const std::vector<std::uint8_t> before = shown(*editor);
  const int x = 150, row = editor->clientRow(508);  // row 1's plug-in menu
  editor->answerMenu("no such item");
  editor->click(x, row);
  editor->runTicks(3);
  EXPECT_EQ(editor->menusOpened(), 1);
  EXPECT_EQ(editor->fileDialogsOpened(), 0);
  EXPECT_EQ(shown(*editor), before);

  editor->answerMenu("open...");
  editor->answerFileDialog(hostkit::libraryPath("fx_gain").c_str());
  editor->click(x, row);
  editor->runTicks(3);
  EXPECT_EQ(editor->menusOpened(), 2);
  EXPECT_EQ(editor->fileDialogsOpened(), 1);
  EXPECT_NE(shown(*editor), before) << "the row shows the loaded plug-in";
}

TEST(HostkitEditorWindows, AHundredOpensAndClosesLeaveNothingBehind) {
  auto plugin = loadDeliverable("LumoClient");
  ASSERT_TRUE(plugin);
  unsigned long afterWarmUp = 0;
  for (int i = 0; i < 100; ++i) {
    auto editor = hostkit::CEditorHost::open(*plugin, nullptr);
    ASSERT_TRUE(editor) << "open " << i;
    if (i < 3) editor->runTicks(1);
    editor.reset();
    if (i == 4) afterWarmUp = gdiObjects();  // the system makes a few objects once
  }
  EXPECT_EQ(gdiObjects(), afterWarmUp);
  // No window of the editor's class is left in the process.
  char name[32] = {};
  int editorWindows = 0;
  for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(nullptr, w, nullptr, nullptr)) {
    if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) continue;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetClassNameA(c, name, sizeof(name)) && std::string(name).rfind("GUIWindow", 0) == 0)
        ++editorWindows;
  }
  EXPECT_EQ(editorWindows, 0);
}

}  // namespace
