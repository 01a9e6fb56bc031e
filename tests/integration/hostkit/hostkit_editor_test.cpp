// Editor capture: the kit opens an editor in a window of the size it asks for and saves what
// it painted. Windows only; elsewhere the capture answers false.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "tests/integration/hostkit/kit_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using kittest::loadFixture;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;  // 0xRRGGBB
  unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool readPng(const std::string& path, Image* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  bool ok = png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) != 0;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->pixels.resize(static_cast<std::size_t>(image->width) * image->height);
  for (std::size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = static_cast<unsigned>(bytes[3 * i]) << 16 |
                       static_cast<unsigned>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return ok;
}

#if defined(_WIN32)

struct CaptureCase {
  const char* library;
  int width;  // of the window
  int height;
  int paintedWidth;  // of the editor inside it
  int paintedHeight;
};

class HostkitEditorCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(HostkitEditorCapture, SavesTheEditorAtTheSizeItAskedFor) {
  auto plugin = loadFixture(GetParam().library);
  ASSERT_TRUE(plugin);
  plugin->start();
  const std::string png = kittest::tempPath(std::string(GetParam().library) + ".png");
  ASSERT_TRUE(plugin->captureEditor(png, 200));
  Image image;
  ASSERT_TRUE(readPng(png, &image));
  EXPECT_EQ(image.width, GetParam().width);
  EXPECT_EQ(image.height, GetParam().height);
  EXPECT_EQ(image.at(image.width / 2, image.height / 2), fixtures::kEditorColour);
  EXPECT_EQ(image.at(1, 1), 0xFFFFFFu) << "the top-left quarter is white: the image is upright";
  EXPECT_EQ(image.at(GetParam().paintedWidth - 2, GetParam().paintedHeight - 2),
            fixtures::kEditorColour);
  std::remove(png.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostkitEditorCapture,
    testing::Values(
        CaptureCase{"fx_editor", fixtures::kEditorWidth, fixtures::kEditorHeight,
                    fixtures::kEditorWidth, fixtures::kEditorHeight},
        CaptureCase{"fx_editor_small", fixtures::kSmallEditorWidth, fixtures::kSmallEditorHeight,
                    fixtures::kSmallEditorWidth, fixtures::kSmallEditorHeight},
        CaptureCase{"fx_editor_lazyrect", fixtures::kEditorWidth, fixtures::kEditorHeight,
                    fixtures::kEditorWidth, fixtures::kEditorHeight},
        // Never told a size, the host keeps its default; the editor paints its own part.
        CaptureCase{"fx_editor_norect", 320, 240, fixtures::kEditorWidth, fixtures::kEditorHeight},
        CaptureCase{"fx_editor_resizes", fixtures::kResizeWidth, fixtures::kResizeHeight,
                    fixtures::kResizeWidth, fixtures::kResizeHeight}),
    [](const testing::TestParamInfo<CaptureCase>& p) { return std::string(p.param.library); });

TEST(HostkitEditor, CaptureOpensAndClosesTheEditorOnce) {
  kittest::CJournal journal("capture");
  auto plugin = loadFixture("fx_editor_resizes");
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->captureEditor(kittest::tempPath("resizes.png"), 50));
  auto lines = journal.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "fx_editor_resizes editOpen"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "fx_editor_resizes editClose"), 1);
  EXPECT_EQ(plugin->record().sizeWindow,
            (std::vector<std::pair<int, int>>{{fixtures::kResizeWidth, fixtures::kResizeHeight}}));
}

#endif

TEST(HostkitEditor, AnEffectWithoutEditorIsNotCaptured) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_FALSE(plugin->captureEditor(kittest::tempPath("none.png")));
}

#if !defined(_WIN32)
TEST(HostkitEditor, ThereIsNoCaptureWithoutAWindowSystem) {
  auto plugin = loadFixture("fx_editor");
  ASSERT_TRUE(plugin);
  EXPECT_FALSE(plugin->captureEditor(kittest::tempPath("native.png")));
}
#endif

#if !defined(_WIN32)
// Natively the deliverables' editors open on their headless window, driven tick by tick.
std::unique_ptr<hostkit::CPlugin> loadControl() {
  std::string error;
  auto plugin = hostkit::load(hostkit::libraryPath("LumoControl"), &error);
  EXPECT_TRUE(plugin) << error;
  if (plugin) plugin->start();
  return plugin;
}

std::vector<std::uint8_t> shown(hostkit::CEditorHost& editor) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  EXPECT_TRUE(editor.capture(&rgba, &width, &height));
  EXPECT_EQ(rgba.size(), static_cast<std::size_t>(width) * height * 4);
  return rgba;
}

TEST(HostkitEditorHeadless, TabsClickedAtToolkitPositionsChangePagesAndTheWindowSize) {
  auto plugin = loadControl();
  ASSERT_TRUE(plugin);
  std::string error;
  auto editor = hostkit::CEditorHost::open(*plugin, &error);
  ASSERT_TRUE(editor) << error;
  ASSERT_EQ(editor->width(), 868);
  ASSERT_EQ(editor->height(), 596);
  // Presses closer than 55 ms to the opening or to each other are ignored: ticks of 40 ms run
  // between them.
  editor->runTicks(2);
  const std::vector<std::uint8_t> main = shown(*editor);
  // The Knobs tab: toolkit (138..206, 576..595) on the Main page.
  editor->click(170, editor->clientRow(585));
  editor->runTicks(2);
  EXPECT_EQ(editor->width(), 409);
  EXPECT_EQ(editor->height(), 340);
  EXPECT_EQ(plugin->record().sizeWindow, (std::vector<std::pair<int, int>>{{409, 340}}));
  // The Main tab on the Knobs page: toolkit (0..68, 320..339), client row 340 - 1 - 330.
  editor->click(30, 9);
  editor->runTicks(2);
  ASSERT_EQ(editor->width(), 868);
  EXPECT_EQ(shown(*editor), main) << "the Main page again, pixel for pixel";

  // What capturePng writes is what the window shows.
  const std::string png = kittest::tempPath("control_main.png");
  ASSERT_TRUE(editor->capturePng(png));
  Image image;
  ASSERT_TRUE(readPng(png, &image));
  ASSERT_EQ(image.width, 868);
  ASSERT_EQ(image.height, 596);
  int wrong = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const unsigned rgb = static_cast<unsigned>(main[4 * i]) << 16 |
                         static_cast<unsigned>(main[4 * i + 1]) << 8 | main[4 * i + 2];
    if (image.pixels[i] != rgb) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  std::remove(png.c_str());
}

TEST(HostkitEditorHeadless, MenuAndFileDialogAreAnsweredAsAsked) {
  auto plugin = loadControl();
  ASSERT_TRUE(plugin);
  auto editor = hostkit::CEditorHost::open(*plugin, nullptr);
  ASSERT_TRUE(editor);
  editor->runTicks(2);
  const std::vector<std::uint8_t> before = shown(*editor);
  // Row 1's plug-in menu: toolkit (76..275, 501..515).
  const int x = 150, row = editor->clientRow(508);
  // A text no item has closes the menu without a choice.
  editor->answerMenu("no such item");
  editor->click(x, row);
  editor->runTicks(2);
  EXPECT_EQ(editor->menusOpened(), 1);
  EXPECT_EQ(editor->fileDialogsOpened(), 0);
  EXPECT_EQ(shown(*editor), before);
  // "open..." runs the file dialog, which answers with a plug-in: the row loads it.
  editor->answerMenu("open...");
  editor->answerFileDialog(hostkit::libraryPath("fx_gain").c_str());
  editor->click(x, row);
  editor->runTicks(2);
  EXPECT_EQ(editor->menusOpened(), 2);
  EXPECT_EQ(editor->fileDialogsOpened(), 1);
  EXPECT_NE(shown(*editor), before);
}

TEST(HostkitEditorHeadless, DragAndTypedTextReachTheControl) {
  auto plugin = loadControl();
  ASSERT_TRUE(plugin);
  auto editor = hostkit::CEditorHost::open(*plugin, nullptr);
  ASSERT_TRUE(editor);
  editor->runTicks(2);
  // Row 1, slot 1's fader: toolkit (308..372, 496..506), its handle at the left end. A drag to
  // the right reports the slot's new value to the host as automation.
  const int row = editor->clientRow(501);
  editor->mouseDown(312, row);
  editor->mouseMove(340, row);
  editor->mouseMove(360, row);
  editor->mouseUp(360, row);
  editor->runTicks(2);
  const auto automation = plugin->record().automationSnapshot();
  ASSERT_FALSE(automation.empty());
  EXPECT_GT(automation.back().value, 0.0f);

  // Row 1's MIDI channel entry: toolkit (208..226, 535..549). Escape leaves it as it was,
  // Enter takes the text.
  const int channelRow = editor->clientRow(542);
  editor->runTicks(1);
  const std::vector<std::uint8_t> before = shown(*editor);
  struct Case {
    const char* text;
    bool enter;
    bool changes;
  } cases[] = {{"7", false, false}, {"5", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor->click(217, channelRow);
    editor->runTicks(2);
    ASSERT_TRUE(editor->typeText(c.text, c.enter));
    EXPECT_FALSE(editor->typeText("9", true)) << "the box closed";
    editor->runTicks(2);
    EXPECT_EQ(shown(*editor) != before, c.changes);
  }
}
#endif

}  // namespace
