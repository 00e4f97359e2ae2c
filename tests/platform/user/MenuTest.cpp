// Menus: items by position and by command (submenus searched), states,
// templates, and popup tracking answered by a chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

// The tests build menus by calls or from a template and query them, or track one and check which
// command comes out. While a menu is tracked, a chooser function takes the user's place: it gets
// the menu and a screen position and returns a command number. A pick that goes to the owner
// window reaches OwnerProc, which adds it to gCommands. The chooser and that list outlive a single
// test, so SetUp empties the list and TearDown removes the chooser.
std::string TextAt(HMENU menu, int position) {
  char text[64] = {};
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<WPARAM> gCommands;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // For a menu pick the high word of wParam is 0, so the recorded value equals the command number.
  if (message == WM_COMMAND) gCommands.push_back(wParam);
  return DefWindowProc(window, message, wParam, lParam);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ClearMessageQueue();
    VirtualScreen::Configure(640, 480);
    gCommands.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MenuOwner";
    RegisterClass(&wc);
  }
  void TearDown() override {
    // A failed ASSERT can end a test while its chooser still refers to that test's local
    // variables, so the chooser is removed here, where it happens in either case.
    SetMenuChooser(nullptr);
    ResetWindowSystem();
  }
};

TEST_F(MenuTest, ItemsByPositionAndByCommandThroughSubmenus) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 30, "&Deep"));
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 10, "&New\tCtrl+N"));
  ASSERT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));

  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 10u);
  EXPECT_EQ(GetMenuItemID(file, 2), UINT(-1));  // a popup has no id
  EXPECT_EQ(GetSubMenu(file, 2), sub);
  // For a popup the high byte of the state is its number of items: sub holds one, so the shift
  // gives 1.
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) >> 8, 1u);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);

  // By command the whole tree is searched; the answer is the previous state.
  EXPECT_EQ(EnableMenuItem(bar, 30, MF_BYCOMMAND | MF_GRAYED), 0u);
  EXPECT_EQ(EnableMenuItem(bar, 30, MF_BYCOMMAND | MF_ENABLED), UINT(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(bar, 30, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_TRUE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED);
  // A command found nowhere gives -1, which cannot be mistaken for 0, the previous state of an
  // enabled item.
  EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND | MF_GRAYED), UINT(-1));

  // The insertion pushes the others down: &Open 0, &New 1, separator 2, &More 3. The change by
  // command 10 therefore lands at position 1, and the popup is later taken out at position 3.
  ASSERT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 20, "&Open"));
  ASSERT_TRUE(ModifyMenu(file, 10, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 11, "&Fresh"));
  EXPECT_EQ(TextAt(file, 0), "&Open");
  EXPECT_EQ(TextAt(file, 1), "&Fresh");
  EXPECT_EQ(GetMenuItemID(file, 1), 11u);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);

  // Removing keeps the popup; deleting destroys it; destroying the bar the rest.
  ASSERT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  ASSERT_TRUE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
  ASSERT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "stale"));
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST_F(MenuTest, TemplatesBuildNestedMenusAndRejectCutShortBytes) {
  const std::vector<uint8_t> bytes = {0, 0, 0, 0,                                 // header
                                      0x90, 0, 'C', 0,                            // popup, last
                                      0, 0, 101, 0, 'U', 0,                       // item 101
                                      0, 0, 0, 0, 0,                              // separator
                                      0x80, 0, 104, 0, 'P', 0};                   // item 104, last
  HMENU menu = LoadMenuIndirect(bytes.data(), bytes.size());
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuItemID(popup, 2), 104u);
  EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
  DestroyMenu(menu);
  // Cuts at 5, 8, 11 and so on up to 23 of the 25 bytes must fail. Those at 8 and 14 fall exactly
  // between two entries, so there no entry is half read and what is missing is the one marked
  // last.
  for (size_t cut = 5; cut < bytes.size(); cut += 3)
    EXPECT_EQ(LoadMenuIndirect(bytes.data(), cut), nullptr) << cut;
}

TEST_F(MenuTest, TrackingAsksTheChooserAndNeverPicksAGreyedItem) {
  HWND owner = CreateWindowEx(0, "MenuOwner", "o", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 7, "&Seven");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 8, "&Eight");
  POINT asked{};
  SetMenuChooser([&](HMENU m, int x, int y) {
    asked = {x, y};
    return FindMenuCommandByText(m, "Seven");
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 50, 0, owner, nullptr), 7);
  EXPECT_EQ(asked.x, 40);
  EXPECT_EQ(asked.y, 50);
  // Without TPM_RETURNCMD the pick is posted to the owner.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  // One entry for two picks: with TPM_RETURNCMD the first came back as the return value alone, and
  // the second reached OwnerProc when the loop dispatched it.
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0], 7u);
  // This chooser names the greyed item 8 outright, and tracking still answers 0.
  SetMenuChooser([](HMENU, int, int) { return 8u; });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  DestroyMenu(menu);
}

TEST_F(MenuTest, MenuBarTitlesOpenTheirPopupsAndSendThePick) {
  HWND owner = CreateWindowEx(0, "MenuOwner", "o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, 103, "Cu&t");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  SetMenu(owner, bar);
  InstallMenuBarDrawing();
  SetMenuChooser([](HMENU m, int, int) { return FindMenuCommandByText(m, "Cut"); });
  EXPECT_EQ(TrackMenuBarTitle(owner, 0), 103u);
  // No message loop has run in this test, so the pick was sent straight to OwnerProc, not posted
  // as TrackPopupMenu does.
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0], 103u);
  EXPECT_EQ(TrackMenuBarTitle(owner, 1), 0u);
  EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
  EXPECT_EQ(TrackMenuBarTitle(owner, 0), 0u);
  EXPECT_EQ(gCommands.size(), 1u);
  // The bar comes off the window first, so that owner does not keep the handle of a destroyed
  // menu.
  SetMenu(owner, nullptr);
  DestroyMenu(bar);
}

}  // namespace
