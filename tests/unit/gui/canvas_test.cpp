// The canvas over the headless back buffer: coordinates, fills and lines by paint mode,
// clipping, fonts and text placement, and the paint's blend pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "core_test_support.h"

namespace {

using gui::CCanvas;
using gui::CPaint;
using gui::CRect;

// Opens an 868 x 596 editor and paints it black for each test. Canvas y counts up from the bottom,
// while at() takes rows from the top, so canvas y 0 is row 595.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so no test runs with a
    // null canvas.
    ASSERT_TRUE(editor.openHere());
    canvas = editor.getCanvas();
    ASSERT_NE(canvas, nullptr);
    black.reset(new CPaint(canvas, 0, 0, 0, 1, CPaint::kFill));
    canvas->fillRect({0, 0, 868, 596}, *black);
  }
  // The buffer's word at a device position, as 0xRRGGBB.
  std::uint32_t at(int x, int row) {
    auto& s = editor.native().cairoSurface();
    std::uint32_t word;
    // The stride is in bytes and a pixel takes four. The mask drops the top byte, so the tests
    // compare colour alone.
    std::memcpy(&word, s.data() + row * s.stride() + x * 4, 4);
    return word & 0xFFFFFFu;
  }
  guitest::CTestEditor editor;
  CCanvas* canvas = nullptr;
  // Declared after editor, so it is destroyed while the canvas it was made with is still there.
  std::unique_ptr<CPaint> black;
};

TEST_F(CanvasTest, FillOfTheBottomLeftCornerCoversTheLastDeviceRows) {
  CPaint white(canvas, 1, 1, 1, 1, CPaint::kFill);
  // Ten rows up from the bottom are rows 586 to 595, and the columns are 0 to 9. The checks take a
  // pixel on either side of the top and right edges.
  canvas->fillRect({0, 0, 10, 10}, white);
  EXPECT_EQ(at(0, 585), 0u);
  EXPECT_EQ(at(0, 586), 0xFFFFFFu);
  EXPECT_EQ(at(9, 595), 0xFFFFFFu);
  EXPECT_EQ(at(10, 595), 0u);
}

TEST_F(CanvasTest, OutlinePaintsDoNotFillAndFillPaintsDrawNoLines) {
  struct Case {
    int mode;
    bool fills;
    bool lines;
  } cases[] = {
      {CPaint::kOutline, false, true}, {CPaint::kFill, true, false}, {CPaint::kBoth, true, true}};
  for (const Case& c : cases) {
    // Black again for each case, or red left by the case before would pass for this one's drawing.
    canvas->fillRect({0, 0, 868, 596}, *black);
    CPaint paint(canvas, 1, 0, 0, 1, c.mode);
    canvas->fillRect({100, 100, 5, 5}, paint);
    canvas->drawLineWith({200, 100}, {210, 100}, paint);
    // The box covers rows 491 to 495 and columns 100 to 104, so row 493, column 102 is well inside
    // it.
    EXPECT_EQ(at(102, 596 - 103) == 0xFF0000u, c.fills) << c.mode;
    // Both end points of a line are drawn.
    EXPECT_EQ(at(200, 495) == 0xFF0000u, c.lines) << c.mode;
    EXPECT_EQ(at(210, 495) == 0xFF0000u, c.lines) << c.mode;
  }
}

TEST_F(CanvasTest, ClipsNestTwoLevelsAndAThirdSetsOverflow) {
  CPaint white(canvas, 1, 1, 1, 1, CPaint::kFill);
  canvas->pushClip(0, 0, 100, 100);
  canvas->pushClip(0, 0, 50, 50);
  EXPECT_FALSE(canvas->clipOverflow());
  canvas->fillRect({0, 0, 868, 596}, white);
  EXPECT_EQ(at(49, 595), 0xFFFFFFu);
  EXPECT_EQ(at(50, 595), 0u);
  canvas->pushClip(0, 0, 20, 20);  // a third level: still takes effect
  EXPECT_TRUE(canvas->clipOverflow());
  EXPECT_EQ(canvas->clipDepth(), 3);
  canvas->pushClip(0, 0, 800, 500);  // ignored from now on
  EXPECT_EQ(canvas->clipDepth(), 3);
  // The ignored push was not counted and needs no pop of its own: two pops go from 3 to 1.
  canvas->popClip();
  canvas->popClip();
  EXPECT_EQ(canvas->clipDepth(), 1);
  // Back at the outer level, whose top comes back one row lower.
  canvas->fillRect({0, 0, 868, 596}, *black);
  // The earlier white lay within 50 x 50, inside the outer clip, so the black fill has covered it
  // and any white read below comes from this call.
  canvas->fillRect({0, 0, 868, 596}, white);
  EXPECT_EQ(at(99, 595), 0xFFFFFFu);
  // A clip 100 high would begin at row 496; after the pops it begins at 497, while its right edge
  // is still column 99.
  EXPECT_EQ(at(0, 497), 0xFFFFFFu);
  EXPECT_EQ(at(0, 496), 0u);
  EXPECT_EQ(at(100, 595), 0u);
  canvas->popClip();
  EXPECT_EQ(canvas->clipDepth(), 0);
}

TEST_F(CanvasTest, FontIndexOutsideTheTableIsTheBoldDefaultAndSizeZeroMakesTheFontAgain) {
  canvas->setFont(9, 0, 0);
  EXPECT_EQ(canvas->fontIndex(), 0);
  EXPECT_EQ(canvas->fontSize(), 12);
  const gui::CFontSpec& font = editor.native().cairoSurface().font();
  EXPECT_STREQ(font.face, "Arial");
  EXPECT_EQ(font.pixelHeight, 12);
  EXPECT_TRUE(font.bold);
  // The specification keeps the face that was asked for, while the surface reports the one it
  // draws with.
  EXPECT_EQ(editor.native().cairoSurface().fontFace(), "Liberation Sans");
  const int made = canvas->fontsCreated();
  canvas->setFont(0, 0, 0);  // the stored size is 12, not 0
  EXPECT_EQ(canvas->fontsCreated(), made + 1);
  // Index and size now both equal the stored ones, so the font is kept and the count does not
  // move.
  canvas->setFont(0, 0, 12);
  EXPECT_EQ(canvas->fontsCreated(), made + 1);
  canvas->setFont(7, 1, 0);
  EXPECT_STREQ(editor.native().cairoSurface().font().face, "Symbol");
  EXPECT_EQ(canvas->fontSize(), 13);
}

TEST_F(CanvasTest, TextIsLeftAlignedUnlessRightOrCentredIsAsked) {
  canvas->setFont(3, 0, 0);
  const CRect box{100, 100, 200, 20};
  struct Case {
    int align;
    const char* where;
  } cases[] = {{0, "left"}, {3, "left"}, {-1, "left"}, {1, "right"}, {2, "centre"}};
  // Values other than 1 and 2 fall back to left. For a run 30 wide in this box, left starts at
  // 100, right at 300 - 30 = 270 and centre at 100 + 170 / 2 = 185.
  for (const Case& c : cases) {
    canvas->drawTextRGBA("Level", box, 1, 1, 1, 1, c.align);
    const auto& run = editor.native().cairoSurface().lastText();
    ASSERT_GT(run.width, 10.0);
    const double right = box.x + box.width;
    double expected = box.x;
    if (std::strcmp(c.where, "right") == 0) expected = right - run.width;
    if (std::strcmp(c.where, "centre") == 0) expected = box.x + (box.width - run.width) / 2.0;
    EXPECT_NEAR(run.left, expected, 1.0) << c.align;
  }
  // Too long for its box: cut with an ellipsis.
  canvas->drawTextRGBA("A name far too long for a box this small", {0, 0, 60, 20}, 1, 1, 1, 1, 0);
  const auto& cut = editor.native().cairoSurface().lastText();
  EXPECT_LE(cut.width, 60.0);
  EXPECT_EQ(cut.shown.substr(cut.shown.size() - 3), "...");
}

TEST_F(CanvasTest, BlendedFillAfterSetShowsTheNewColour) {
  canvas->setAlphaFills(true);
  CPaint paint(canvas, 1, 0, 0, 1, CPaint::kFill);
  // The paint was made red, so a blend pixel not renewed by set() would still fill with red.
  paint.set(0, 0, 1, 1, CPaint::kFill);
  EXPECT_EQ(paint.blendPixel().blue, 255);
  EXPECT_EQ(paint.blendPixel().red, 0);
  canvas->fillRect({10, 10, 4, 4}, paint);
  EXPECT_EQ(at(11, 596 - 12), 0x0000FFu);
  // Half alpha over black: the premultiplied pixel, blended once more with the paint's alpha
  // as the constant alpha (127 * 127 / 255).
  CPaint half(canvas, 1, 1, 1, 0.5f, CPaint::kFill);
  // 0.5 * 255 is 127.5, cut to 127; white premultiplied by that alpha gives 127 in red as well.
  EXPECT_EQ(half.blendPixel().alpha, 127);
  EXPECT_EQ(half.blendPixel().red, 127);
  canvas->fillRect({20, 10, 4, 4}, half);
  // 127 * 127 / 255 is 63 in whole numbers, or 0x3F, and the black below adds nothing.
  EXPECT_EQ(at(21, 596 - 12), 0x3F3F3Fu);
}

// A canvas made without an editor has no surface, so each call has to return early. The final
// count shows that drawing text made no font either.
TEST(CanvasWithoutWindow, DrawsNothingAndDoesNotCrash) {
  CCanvas canvas;
  EXPECT_TRUE(canvas.isNull());
  CPaint paint(&canvas, 1, 1, 1, 1, CPaint::kBoth);
  canvas.fillRect({0, 0, 10, 10}, paint);
  canvas.drawLineWith({0, 0}, {5, 5}, paint);
  canvas.drawTextRGBA("x", {0, 0, 10, 10}, 1, 1, 1, 1, 0);
  canvas.pushClip(0, 0, 1, 1);
  canvas.popClip();
  EXPECT_EQ(canvas.fontsCreated(), 0);
}

}  // namespace
