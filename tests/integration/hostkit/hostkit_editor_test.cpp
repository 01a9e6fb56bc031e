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

#if defined(_WIN32)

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

}  // namespace
