// The file button's filter table and initial folder, and what the entry widgets do without a
// window to open their native parts in.
#include <gtest/gtest.h>

#include <string>

#include "gui/edit_label.h"
#include "gui/file_button.h"
#include "tests/unit/gui/widget_support.h"

using gui::CFileButton;
using gui_test::CRecordingEditor;

namespace {

// Copies through the iterator pair, so zero bytes inside the table survive; building from a char
// pointer would stop at the first one.
std::string bytes(const std::vector<char>& v) {
  return std::string(v.begin(), v.end());
}

TEST(FileButton, FilterTableIsDescriptionThenPatternEachZeroTerminatedAndAFinalZero) {
  CFileButton button(nullptr, 0, {0, 0, 10, 10});
  // With no filters the text is the final zero alone, one byte, not an empty vector.
  EXPECT_EQ(bytes(button.filterText()), std::string(1, '\0'));
  EXPECT_TRUE(button.addFilter("*.dll", "VST Plugins (*.dll)"));
  EXPECT_TRUE(button.addFilter("*.*", "All Files (*.*)"));
  static const char kTable[] = "VST Plugins (*.dll)\0*.dll\0All Files (*.*)\0*.*\0";
  // sizeof counts the literal's own terminator, and that byte is the final zero after the zero
  // that ends the last pattern.
  const std::string expected(kTable, sizeof kTable);
  EXPECT_EQ(bytes(button.filterText()), expected);
  button.clearFilters();
  EXPECT_EQ(bytes(button.filterText()), std::string(1, '\0'));
}

TEST(FileButton, FiltersBeyondTheTableOrTheTextAreRefused) {
  CFileButton button(nullptr, 0, {0, 0, 10, 10});
  // 1022 characters is the longest pattern accepted; one more is refused, for pattern and
  // description alike.
  const std::string longest(1022, 'p'), tooLong(1023, 'p');
  EXPECT_FALSE(button.addFilter(tooLong.c_str(), "d"));
  EXPECT_FALSE(button.addFilter("p", tooLong.c_str()));
  EXPECT_FALSE(button.addFilter(nullptr, "d"));
  EXPECT_FALSE(button.addFilter("p", nullptr));
  EXPECT_EQ(button.filterCount(), 0);
  // Stored, but no longer fits in the 1,023 bytes of the text next to the first one.
  EXPECT_TRUE(button.addFilter("*.a", "A"));
  EXPECT_TRUE(button.addFilter(longest.c_str(), "B"));
  // Seven bytes: A, 0, the three of *.a, 0 and the final 0. The second pair would need 2 + 1022 +
  // 1 = 1025 bytes, so it is left out whole, without a stray "B".
  EXPECT_EQ(bytes(button.filterText()), std::string("A\0*.a\0\0", 7));
  // Starts at 2 because the long filter holds a place in the table even though the text omits it.
  for (int i = 2; i < CFileButton::kMaxFilters; ++i) EXPECT_TRUE(button.addFilter("*", "x"));
  EXPECT_FALSE(button.addFilter("*", "x"));
  EXPECT_EQ(button.filterCount(), 32);
}

TEST(FileButton, WithoutAWindowNoDialogOpensAndNothingIsReported) {
  CRecordingEditor editor;
  CFileButton button(&editor, 3, {0, 0, 10, 10});
  EXPECT_FALSE(button.open());
  button.mouseDown(1, 0, 1, 1);
  EXPECT_TRUE(editor.reports.empty());
  button.setTrigger(true);
  button.mouseDown(2, 0, 1, 1);
  EXPECT_EQ(editor.reports.size(), 1u);  // a trigger reports instead of opening
}

TEST(EditLabel, WithoutAWindowThePressOpensNothingAndLeavesItNotEditing) {
  CRecordingEditor editor;
  gui::CEditLabel label(&editor, 2, {0, 0, 40, 14}, 0);
  label.mouseDown(1, 0, 1, 1);
  EXPECT_FALSE(label.isEditing());
  // Ending an edit that did not begin must be harmless: the empty reports show that even a commit
  // sends nothing.
  label.endEditing(true);
  EXPECT_TRUE(editor.reports.empty());
  label.setText("shown");
  // Until setUseInitialText(true) the initial text is the label's own text.
  EXPECT_EQ(label.getInitialText(), "shown");
  label.setInitialText("initial");
  label.setUseInitialText(true);
  EXPECT_EQ(label.getInitialText(), "initial");
}

}  // namespace
