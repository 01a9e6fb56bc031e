// The item and check logic of menu buttons, without a window: limits, submenus, the checked
// owner, the label's text, and a native menu that outlives a rebuild while it is in use.
#include <gtest/gtest.h>

#include <string>

#include "gui/backend.h"
#include "gui/menu_button.h"
#include "tests/unit/gui/widget_support.h"

using gui::CMenuButton;
using gui_test::CRecordingEditor;

namespace {

TEST(MenuButton, ItemsAreAddedUpTo512OfAtMost127Characters) {
  struct Case {
    const char* name;
    std::string text;
    bool added;
  } cases[] = {
      {"127 characters", std::string(127, 'a'), true},
      {"128 characters", std::string(128, 'a'), false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    CMenuButton menu(nullptr, 1, 0, 0, 80, 16);
    ASSERT_TRUE(menu.isReady());
    EXPECT_EQ(menu.addItem(c.text.c_str()), c.added) << c.name;
    EXPECT_EQ(menu.itemCount(), c.added ? 1 : 0) << c.name;
    if (c.added) {
      EXPECT_EQ(menu.getItemText(0), c.text) << c.name;
    }
  }
  // Null is refused while the empty string above is accepted, so an item may have no visible text
  // but must have a string.
  CMenuButton menu(nullptr, 1, 0, 0, 80, 16);
  EXPECT_FALSE(menu.addItem(nullptr));
  for (int i = 0; i < CMenuButton::kMaxItems; ++i)
    ASSERT_TRUE(menu.addItem(std::to_string(i).c_str()));
  EXPECT_FALSE(menu.addItem("one too many"));
  // Pins kMaxItems to 512; the refused addition must not have been counted.
  EXPECT_EQ(menu.itemCount(), 512);
  // Valid indices are 0 to 511. Both neighbours of that range give null rather than a read outside
  // the items.
  EXPECT_EQ(menu.getItemText(512), nullptr);
  EXPECT_EQ(menu.getItemText(-1), nullptr);
}

// The zero rectangle is what makes a menu a submenu, and nesting stops at one level. A refused
// addSubmenu must leave neither an item in the parent nor a parent pointer in the child.
TEST(MenuButton, OnlyASubmenuBuiltWithTheZeroRectangleIsAttached) {
  CMenuButton top(nullptr, 1, 0, 0, 80, 16);
  CMenuButton framed(nullptr, 2, 5, 5, 80, 16);
  CMenuButton sub(nullptr, 3, 0, 0, 0, 0);
  CMenuButton subOfSub(nullptr, 4, 0, 0, 0, 0);
  ASSERT_TRUE(sub.isSubmenuOnly());
  EXPECT_FALSE(top.addSubmenu("framed", &framed));
  EXPECT_FALSE(top.addSubmenu("null", nullptr));
  // Here sub is not attached to anything yet, so the refusal rests on its own zero rectangle and
  // not on its having a parent.
  EXPECT_FALSE(sub.addSubmenu("inside a submenu", &subOfSub));
  EXPECT_EQ(top.itemCount(), 0);
  EXPECT_EQ(framed.getParentMenu(), nullptr);

  EXPECT_TRUE(top.addSubmenu("more", &sub));
  EXPECT_EQ(sub.getParentMenu(), &top);
  EXPECT_TRUE(top.isSubmenuItem(0));
  EXPECT_EQ(top.submenuAt(0), &sub);
}

TEST(MenuButton, TheFirstItemNamesTheLabelUnlessACustomTextIsSet) {
  CMenuButton plain(nullptr, 1, 0, 0, 80, 16);
  plain.addItem("first");
  plain.addItem("second");
  EXPECT_EQ(plain.getText(), "first");

  CMenuButton custom(nullptr, 1, 0, 0, 80, 16);
  custom.setCustomText("Presets");
  custom.addItem("first");
  // The custom text holds through both adding and selecting an item; restoreItemText is what gives
  // the label back to the item.
  custom.selectItem(0, false);
  EXPECT_EQ(custom.getText(), "Presets");
  custom.restoreItemText();
  EXPECT_EQ(custom.getText(), "first");
}

TEST(MenuButton, SelectingShowsAndChecksAnItemWithoutReporting) {
  CRecordingEditor editor;
  CMenuButton menu(&editor, 1, 0, 0, 80, 16);
  for (const char* t : {"a", "b", "c"}) menu.addItem(t);
  menu.selectItem(2, true);
  EXPECT_EQ(menu.getText(), "c");
  EXPECT_EQ(menu.getCurrentIndex(), 2);
  EXPECT_EQ(menu.checkedIndex(), 2);
  EXPECT_EQ(menu.getCheckedOwner(), &menu);
  // Three items make 0 to 2 valid. Index 3 is ignored and leaves the earlier selection in place.
  menu.selectItem(3, true);  // no such item
  EXPECT_EQ(menu.getCurrentIndex(), 2);
  EXPECT_TRUE(editor.reports.empty());
}

// One check is tracked for the whole tree: checking in the submenu moves the ownership there, and
// either menu then names the same owner.
TEST(MenuButton, TheTopMenuKnowsWhichMenuOfItsTreeHoldsTheCheck) {
  CMenuButton top(nullptr, 1, 0, 0, 80, 16);
  CMenuButton sub(nullptr, 2, 0, 0, 0, 0);
  top.addItem("a");
  top.addSubmenu("more", &sub);
  sub.addItem("x");
  sub.addItem("y");

  top.checkItem(0, true, true);
  EXPECT_EQ(top.getCheckedOwner(), &top);
  sub.checkItem(1, true, true);
  EXPECT_EQ(top.getCheckedOwner(), &sub);
  EXPECT_EQ(sub.getCheckedOwner(), &sub);
  top.checkItem(1, true, true);  // the submenu's entry carries no check
  EXPECT_EQ(top.getCheckedOwner(), &sub);
  // The top menu still reads 0 here although the submenu holds the check, so checkedIndex has to
  // be read together with getCheckedOwner.
  EXPECT_EQ(top.checkedIndex(), 0);

  top.clearItems();
  EXPECT_EQ(sub.getParentMenu(), nullptr);
  EXPECT_EQ(top.getCheckedOwner(), nullptr);
  EXPECT_EQ(top.itemCount(), 0);
  // The current index reads 1 with no items left, so it does not prove that such an item exists.
  // The checked index uses -1 for none.
  EXPECT_EQ(top.getCurrentIndex(), 1);
  EXPECT_EQ(top.checkedIndex(), -1);
}

// The inner scope destroys the submenu while the top menu lives on. The submenu must take itself
// out of its parent's item and checked owner, or the two calls at the end would follow a dangling
// pointer.
TEST(MenuButton, ASubmenuThatGoesFirstLeavesNoPointerBehind) {
  CMenuButton top(nullptr, 1, 0, 0, 80, 16);
  {
    CMenuButton sub(nullptr, 2, 0, 0, 0, 0);
    top.addSubmenu("more", &sub);
    sub.addItem("x");
    sub.checkItem(0, true, true);
  }
  EXPECT_EQ(top.getCheckedOwner(), nullptr);
  EXPECT_EQ(top.submenuAt(0), nullptr);
  top.uncheckCurrent();
  top.clearItems();
}

// Between beginChange and endChange the old native menu must stay alive, so a rebuild has to make
// a second one instead of emptying or freeing the first.
TEST(MenuButton, ANativeMenuInUseOutlivesARebuildUntilTheChangeEnds) {
  CMenuButton menu(nullptr, 1, 0, 0, 80, 16);
  menu.addItem("old");
  ASSERT_TRUE(menu.beginChange());
  gui::CNativeMenu* inUse = menu.getMenuHandle();
  menu.clearItems();
  menu.addItem("new");
  // With both menus alive at once, the new one cannot have been given the old one's address.
  EXPECT_NE(menu.getMenuHandle(), inUse);
  inUse->appendItem("still there", false, true);  // freed here would be a use after free
  menu.endChange();
  EXPECT_FALSE(menu.isBusy());
  EXPECT_EQ(menu.itemCount(), 1);
  // The item appended to the old native menu must not show up in the widget's own list.
  EXPECT_STREQ(menu.getItemText(0), "new");
}

}  // namespace
