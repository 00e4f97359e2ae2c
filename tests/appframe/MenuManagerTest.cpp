// The menu manager over the program's menu resources: the menu bar, keys,
// encoded run-time commands, renaming, enabling and rebuilding.
#include <gtest/gtest.h>

#include "appframe/Win32Services.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"

namespace {

std::string CommandText(MenuCommand command) {
  CountedString text;
  GetCommandText(command, text);
  return text.ToString();
}

class MenuManagerTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    BuildMenuBar(frame_);
  }
};

TEST_F(MenuManagerTest, TheFrameShowsTheMenuBarOfMbar128) {
  HMENU bar = GetMenu(frame_);
  ASSERT_NE(bar, nullptr);
  const char* titles[] = {"&File", "&Edit", "&Select", "&Orientation", "Effe&cts",
                          "&Quality", "&View", "&Tools", "Si&ze", "&Help"};
  ASSERT_EQ(GetMenuItemCount(bar), 10);
  for (int i = 0; i < 10; ++i) {
    char text[32] = {};
    GetMenuString(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, titles[i]);
  }
  EXPECT_EQ(GetSubMenu(bar, 0), MenuWin32Handle(MenuById(2)));
  CompareScreenWithGolden("frame-menu-bar");
}

TEST_F(MenuManagerTest, KeysShowOnlyInCmnuMenusAndSubmenusAreBuilt) {
  EXPECT_EQ(CommandText(10), "&New...\tCtrl+N");
  EXPECT_EQ(CommandText(10018), "Dup&licate\tCtrl+;");
  EXPECT_EQ(CommandText(10258), "&Contents\tF1");
  EXPECT_EQ(CommandText(31), "&Close\tCtrl+W");
  // 'MNUU' 2070 carries keys too, but shows only the texts.
  MenuRecord* inks = MenuById(2070);
  ASSERT_NE(inks, nullptr);
  EXPECT_EQ(inks->permanent, 0);
  char text[32] = {};
  GetMenuString(inks->menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Cyan");
  EXPECT_EQ(inks->items[0].keyCharacter, '1');
  // "Open Specia&l" holds menu 48, marked as a submenu holder.
  MenuRecord* file = MenuById(2);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->items[2].submenuMarker, kSubmenuMarker);
  int16_t mark = 0;
  MenuGetItemMark(file, 3, mark);
  EXPECT_EQ(mark, 48);
  MenuCommand command = 0;
  MenuGetItemCommand(file, 3, command);
  EXPECT_EQ(command, kSubmenuMarker);
  EXPECT_EQ(MenuItemCount(MenuById(1014)), 0);
  int height = 0, textOffset = 0, iconOffset = 0;
  MenuItemLayout(inks, height, textOffset, iconOffset);
  EXPECT_EQ(height, 14);
  EXPECT_EQ(textOffset, 5);
  EXPECT_EQ(iconOffset, 5);
  EXPECT_EQ(MenuById(4242), nullptr);
  EXPECT_EQ(MenuItemCount(MenuById(8)), RememberedViewMenuItemCount());
}

TEST_F(MenuManagerTest, EncodedCommandsNameTheirMenuAndPositionWithoutWrapping) {
  struct Case {
    MenuCommand command;
    int32_t menu, position;
  } cases[] = {
      {-(8 * 256 + 3), 8, 3},
      {-(127 * 256 + 255), 127, 255},
      {-(128 * 256 + 1), 128, 1},      // wrapped in 16 bits to 32767 before
      {-(10000 * 256 + 2), 10000, 2},  // the formats menu
      {1803, 7, 4},                    // a real command is found by search
      {4321, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t menu = 0, position = 0;
    LocateMenuCommand(c.command, menu, position);
    EXPECT_EQ(menu, c.menu) << c.command;
    EXPECT_EQ(position, c.position) << c.command;
  }
  // Items appended at run time carry such numbers and are found by them.
  MenuRecord* formats = MenuById(10000);
  ASSERT_NE(formats, nullptr);
  MenuAppendItem(formats, CountedString("JPEG"));
  MenuAppendItem(formats, CountedString("TIFF"));
  const MenuCommand tiff = EncodeMenuCommand(10000, 2);
  EXPECT_LT(tiff, -32768);
  EXPECT_EQ(CommandOfMenuItem(10000, 2), tiff);
  EXPECT_EQ(CommandText(tiff), "TIFF");
  SetCommandEnabled(tiff, false);
  EXPECT_FALSE(IsCommandEnabled(tiff));
  EXPECT_TRUE(IsCommandEnabled(EncodeMenuCommand(10000, 1)));
  EXPECT_EQ(CommandOfMenuItem(10000, 9), -1);
  EXPECT_EQ(CommandOfMenuItem(4242, 1), EncodeMenuCommand(4242, 1));
}

TEST_F(MenuManagerTest, RenamingKeepsTheKeyPart) {
  SetCommandText(20, CountedString("Open &Photo..."));
  EXPECT_EQ(CommandText(20), "Open &Photo...\tCtrl+O");
  SetCommandText(20, CountedString("&Other\tAlt+X"));
  EXPECT_EQ(CommandText(20), "&Other\tCtrl+O");
  SetCommandText(1040, CountedString("Paste &Behind\xC9"));  // the single three-dot character
  EXPECT_EQ(CommandText(1040), "Paste &Behind...");
  CountedString plain;
  MenuGetItemText(MenuById(3), 6, plain);
  EXPECT_EQ(plain.ToString(), "Paste Behind...");
  SetCommandText(4321, CountedString("nobody"));  // no item: nothing
  EXPECT_EQ(CommandText(4321), "");
}

// The OLE server renames File items: the item takes the new command and text,
// keeps its key and is enabled.
TEST_F(MenuManagerTest, AFileMenuItemTakesANewCommandAndText) {
  SetCommandEnabled(30, false);
  ASSERT_TRUE(SetFileMenuItem(7, 98, CountedString("&Update")));
  EXPECT_EQ(CommandText(98), "&Update\tCtrl+S");
  EXPECT_EQ(CommandText(30), "");
  EXPECT_TRUE(IsCommandEnabled(98));
  EXPECT_EQ(CommandOfMenuItem(2, 7), 98);
  EXPECT_EQ(GetMenuItemID(MenuWin32Handle(MenuById(2)), 6), 98u);
  // No such item, or one that opens a submenu (Open Special), changes nothing.
  EXPECT_FALSE(SetFileMenuItem(0, 99, CountedString("x")));
  EXPECT_FALSE(SetFileMenuItem(99, 99, CountedString("x")));
  EXPECT_FALSE(SetFileMenuItem(3, 99, CountedString("x")));
  EXPECT_EQ(CommandText(99), "");
}

TEST_F(MenuManagerTest, EnablingItemsAndWholeMenus) {
  SetCommandEnabled(1017, false);
  EXPECT_FALSE(IsCommandEnabled(1017));
  SetCommandEnabledAndChecked(1017, true, true);
  EXPECT_TRUE(IsCommandEnabled(1017));
  int16_t mark = 0;
  MenuGetItemMark(MenuById(4), 1, mark);
  EXPECT_EQ(mark, kCheckMark);

  // A number that names a whole menu (position 0) greys every item of it.
  SetCommandEnabled(EncodeMenuCommand(4, 0), false);
  for (MenuCommand command : {1017, 1016, 1018}) EXPECT_FALSE(IsCommandEnabled(command)) << command;
  MenuEnableItem(MenuById(4), 2);
  EXPECT_TRUE(IsCommandEnabled(1016));
  MenuDisableItem(MenuById(4), 0);
  EXPECT_FALSE(IsCommandEnabled(1016));

  // Quit is addressed by its command.
  SetCommandEnabled(kQuitCommand, false);
  EXPECT_FALSE(IsCommandEnabled(kQuitCommand));

  // The disabling pass greys the bar but keeps window-list checks.
  DisableAllMenusExceptWindows();
  EXPECT_TRUE(GetMenuState(GetMenu(frame_), 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(IsCommandEnabled(1087));  // menu 40
  EnableMenusForModalState();
  EXPECT_FALSE(GetMenuState(GetMenu(frame_), 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(IsCommandEnabled(10258));
  EXPECT_TRUE(IsCommandEnabled(8960));
}

TEST_F(MenuManagerTest, MenusDestroyedWithTheirParentAreRebuiltAndRecordsDisposed) {
  MenuRecord* tools = MenuById(63);
  ASSERT_NE(tools, nullptr);
  DestroyMenu(tools->menu);
  MenuRecord* rebuilt = MenuById(63);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(IsMenu(rebuilt->menu));
  EXPECT_EQ(MenuItemCount(rebuilt), 12);

  MenuRecord* units = MenuById(1003);
  ASSERT_NE(units, nullptr);
  const size_t count = MenuList().size();
  DisposeMenuRecord(MenuById(2));  // permanent: stays
  EXPECT_EQ(MenuList().size(), count);
  DisposeMenuRecord(units);
  EXPECT_EQ(MenuList().size(), count - 1);
  EXPECT_EQ(MenuOfWin32Handle(nullptr), nullptr);
}

TEST_F(MenuManagerTest, FilterHelpTopicsAndMenuResultChecks) {
  const std::pair<int16_t, int16_t> topics[] = {{1, 2603}, {3, 2603}, {4, 2617}, {9, 2638},
                                                {20, 2638}, {28, 2643}, {31, 2622}, {6, 0},
                                                {32, 0}};
  for (auto [filter, topic] : topics) EXPECT_EQ(FilterHelpContext(filter), topic) << filter;
  EXPECT_FAILURE(kUnimplemented, CheckMenuResult(0));
  EXPECT_FAILURE(kUnimplemented, CheckMenuResult(0x1FFFF));
  EXPECT_EQ(CheckMenuResult(1), 1);
}

TEST_F(MenuManagerTest, PicksFromTheBarReachTheFrameAsCommands) {
  SetMenuChooser([](HMENU menu, int, int) { return FindMenuCommandByText(menu, "Sharpen"); });
  EXPECT_EQ(TrackMenuBarTitle(frame_, 5), 10036u);
  RECT rect{600, 380, 615, 395};
  UINT askedY = 0;
  SetMenuChooser([&](HMENU, int, int y) {
    askedY = UINT(y);
    return 0u;
  });
  TrackPopupMenuAt(frame_, MenuWin32Handle(MenuById(63)), rect, 0);
  EXPECT_LT(askedY, 380u);  // near the bottom it opens above the rectangle
}

}  // namespace
