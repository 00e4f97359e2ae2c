/*
 * Builds a small menu record and checks that setting a text at a position inserts an item there,
 * and that deleting from a position cuts off the tail.
 */
#include <gtest/gtest.h>

#include "shell/MenuEditing.h"
#include "tests/shell/MenuShellFixture.h"
#include "tests/support/FailureTesting.h"

namespace {

using MenuEditingTest = MenuShellFixture;

TEST_F(MenuEditingTest, SetTextAtAPositionAndDeleteFromThere) {
  MenuRecord* menu = nullptr;
  CaughtFailure caught = CatchAnyFailure([&] {
    CountedString title("Channels");
    menu = NewMenuRecord(3900, &title);
    MenuAppendItem(menu, CountedString("Red"));
    MenuAppendItem(menu, CountedString("Blue"));
    // Positions count from 1. Blue moves from 2 to 3, giving Red, Green, Blue.
    SetMenuItemTextAt(menu, 2, CountedString("Green"));
  });
  ASSERT_FALSE(caught.raised) << caught.error;
  ASSERT_EQ(MenuItemCount(menu), 3);
  CountedString text;
  MenuGetItemText(menu, 2, text);
  EXPECT_EQ(text.ToString(), "Green");
  MenuGetItemText(menu, 3, text);
  EXPECT_EQ(text.ToString(), "Blue");
  // Takes items 2 and 3, leaving Red.
  ASSERT_FALSE(CatchAnyFailure([&] { DeleteMenuItemsFrom(menu, 2); }).raised);
  EXPECT_EQ(MenuItemCount(menu), 1);
  MenuGetItemText(menu, 1, text);
  EXPECT_EQ(text.ToString(), "Red");
}

}  // namespace
