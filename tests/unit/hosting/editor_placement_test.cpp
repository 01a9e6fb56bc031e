// Where a hosted editor's window opens: the one rule both systems place it by.
#include "hosting/editor_placement.h"

#include <gtest/gtest.h>

namespace {

using hosting::EditorPosition;
using hosting::PlaceEditorWindow;

TEST(EditorPlacement, RememberedUnlessRecentredCentredOtherwiseAndTenTenWhenTooLarge) {
  struct Case {
    const char* what;
    int width, height;
    bool known, recentre;
    EditorPosition expected;
  };
  const EditorPosition remembered{300, 40};
  const Case cases[] = {
      {"first open: centred", 400, 200, false, false, {440, 412}},
      {"reopened: where it was", 400, 200, true, false, remembered},
      {"Shift: centred again", 400, 200, true, true, {440, 412}},
      {"exactly the screen", 1280, 1024, false, false, {0, 0}},
      {"wider than the screen", 1300, 200, false, false, {10, 10}},
      {"one pixel wider: -1 / 2 is 0", 1281, 200, false, false, {0, 412}},
      {"taller than the screen", 400, 1100, false, true, {10, 10}},
      {"too large but remembered", 2000, 2000, true, false, remembered},
      {"odd sizes round towards zero", 401, 201, false, false, {439, 411}},
  };
  for (const Case& c : cases) {
    const EditorPosition at =
        PlaceEditorWindow(c.width, c.height, 1280, 1024, c.known, c.recentre, remembered);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

TEST(EditorPlacement, EditorSidesAreRaisedToOneHundred) {
  EXPECT_EQ(hosting::EditorSide(60), 100);
  EXPECT_EQ(hosting::EditorSide(-5), 100);
  EXPECT_EQ(hosting::EditorSide(100), 100);
  EXPECT_EQ(hosting::EditorSide(640), 640);
}

}  // namespace
