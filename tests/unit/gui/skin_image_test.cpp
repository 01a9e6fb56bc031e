// Skins drawn from a deliverable's resources: a part of a stacked picture lands where it is
// asked for, pixel for pixel as decoded, and a resource that does not exist is an empty image
// that draws nothing.
#include "gui/skin_image.h"

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "gui/skin_decode.h"
#include "platform/resource.h"

namespace {

using gui::CRect;
using gui::CSkinImage;

constexpr int kWidth = 868;
constexpr int kHeight = 596;

class SkinImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    ASSERT_NE(module, nullptr);
#endif
    ASSERT_TRUE(editor.openHere());
    canvas = editor.getCanvas();
    clear();
  }
  void clear() {
    gui::CPaint black(canvas, 0, 0, 0, 1, gui::CPaint::kFill);
    canvas->fillRect({0, 0, kWidth, kHeight}, black);
    editor.drew();
  }
  std::uint32_t at(int x, int row) {
    return editor.pixel(x, row);
  }
  // The decoded picture's pixel at (x, row from the top), premultiplied, as 0xRRGGBB: what it
  // shows over black.
  static std::uint32_t decodedAt(const gui::SkinPixels& p, int x, int row) {
    const std::size_t i = (static_cast<std::size_t>(p.height - 1 - row) * p.width + x) * 4;
    return static_cast<std::uint32_t>(p.bgra[i + 2]) << 16 |
           static_cast<std::uint32_t>(p.bgra[i + 1]) << 8 | p.bgra[i];
  }
  static gui::SkinPixels decoded(int id) {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    gui::SkinPixels pixels;
    EXPECT_TRUE(platform::findResource(module, id, "PNG", &data, &size));
    EXPECT_TRUE(gui::decodeSkinPng(data, size, &pixels));
    return pixels;
  }
  // Compares the window's device rectangle at (left, top) with the picture's rows
  // [firstRow, firstRow + height) from its top; counts the pixels that differ.
  int differences(const gui::SkinPixels& p, int left, int top, int firstRow, int height) {
    int wrong = 0;
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < p.width; ++x)
        if (at(left + x, top + row) != decodedAt(p, x, firstRow + row)) ++wrong;
    return wrong;
  }

  // The Control's skins: natively its table, on Windows the test program's own resources.
#ifdef _WIN32
  static inline void* module = nullptr;
#else
  static inline void* module = platform::resourceModule("LumoControl");
#endif
  guitest::CTestEditor editor{kWidth, kHeight, module};
  gui::CCanvas* canvas = nullptr;
};

TEST_F(SkinImageTest, EachHalfOfATwoStatePictureDrawsAtItsPoint) {
  // 137: 16 x 32, the off state in the bottom half, the on state in the top half.
  CSkinImage image(canvas, 137, "LumoControl");
  ASSERT_TRUE(image.hasPixels());
  ASSERT_EQ(image.getWidth(), 16);
  ASSERT_EQ(image.getHeight(), 32);
  const gui::SkinPixels pixels = decoded(137);
  struct Case {
    const char* half;
    int sourceY;   // from the picture's bottom
    int firstRow;  // the same part in rows from the picture's top
  } cases[] = {{"bottom", 0, 16}, {"top", 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.half);
    clear();
    // Bottom-left corner at toolkit (100, 50): device rows 596 - 50 - 16 = 530 to 545.
    image.drawPart(canvas, {100, 50}, CRect{0, c.sourceY, 16, 16});
    editor.drew();
    EXPECT_EQ(differences(pixels, 100, 530, c.firstRow, 16), 0);
    // Nothing beyond the part's own box.
    EXPECT_EQ(at(100, 529), 0u);
    EXPECT_EQ(at(100, 546), 0u);
    EXPECT_EQ(at(99, 537), 0u);
    EXPECT_EQ(at(116, 537), 0u);
  }
}

TEST_F(SkinImageTest, FrameOfTheKnobStripIsCountedFromTheTop) {
  // 149: 26 x 3400, 136 frames of 25 rows, the first at the top.
  CSkinImage strip(canvas, 149, "LumoControl");
  ASSERT_TRUE(strip.hasPixels());
  ASSERT_EQ(strip.getHeight(), 3400);
  const gui::SkinPixels pixels = decoded(149);
  for (int frame : {0, 1, 67, 135}) {
    SCOPED_TRACE(frame);
    clear();
    strip.drawPart(canvas, {300, 200}, CRect{0, 3400 - 25 * (frame + 1), 26, 25});
    editor.drew();
    EXPECT_EQ(differences(pixels, 300, kHeight - 200 - 25, 25 * frame, 25), 0);
  }
}

TEST_F(SkinImageTest, MissingResourceIsEmptyAndDrawsNothing) {
  for (int id : {0, 136, 155, 9999}) {
    SCOPED_TRACE(id);
    clear();
    CSkinImage image(canvas, id, "LumoControl");
    EXPECT_FALSE(image.hasPixels());
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    image.draw(canvas, {0, 0});
    image.drawPart(canvas, {0, 0}, CRect{0, 0, 100, 100});
    editor.drew();
    for (int row : {0, 300, 595})
      for (int x : {0, 50, 867}) EXPECT_EQ(at(x, row), 0u);
  }
}

}  // namespace
