// The menu rules of the document-window count: the 30th window greys the
// commands that open another one.
#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include "platform/user/Menu.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/GuidedImageView.h"
#include "appframe/WindowCountMenus.h"

namespace {

using WindowCountMenusTest = DocumentWindowFixture;

TEST_F(WindowCountMenusTest, TheThirtiethDocumentWindowGreysNewAndOpen) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 10, "&New...");
  AppendMenu(file, MF_STRING, 20, "&Open...");
  AppendMenu(file, MF_STRING, 9856, "1 photo.kqd");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HWND frame = frame_->Window();
  SetMenu(frame, bar);
  auto greyed = [&](UINT command) { return (GetMenuState(bar, command, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  ApplyWindowCountRule(29);
  EXPECT_FALSE(greyed(10));
  EXPECT_FALSE(greyed(20));
  ApplyWindowCountRule(kDocumentWindowLimit);
  EXPECT_TRUE(greyed(10));
  EXPECT_TRUE(greyed(20));
  EXPECT_TRUE((GetMenuState(file, 9856, MF_BYCOMMAND) & MF_GRAYED) != 0);
  // The count is passed in as an argument, so the limit is tested without opening thirty windows;
  // the real count is still 0.
  EXPECT_EQ(GetDocumentWindowCount(), 0);
  // The bar is detached before it is destroyed, so that the frame does not keep a dead handle. Its
  // popups are destroyed with it.
  SetMenu(frame, nullptr);
  DestroyMenu(bar);
}

TEST_F(WindowCountMenusTest, TheLastItemBesideAboutIsGreyedWhenLockedElseBrokenIntoColumns) {
  // Help holds About (command 1) and, last, a list taller than the screen.
  HMENU bar = CreateMenu(), help = CreatePopupMenu(), list = CreatePopupMenu();
  const int perColumn = GetSystemMetrics(SM_CYSCREEN) / GetSystemMetrics(SM_CYMENU);
  // Two full columns and five more items need exactly two breaks: with 21 rows to a column, 47
  // items break twice.
  for (int i = 0; i < 2 * perColumn + 5; ++i) AppendMenu(list, MF_STRING, UINT(5000 + i), "photo.kqd");
  AppendMenu(help, MF_STRING, 1, "&About...");
  AppendMenu(help, MF_POPUP, reinterpret_cast<UINT_PTR>(list), "&Windows");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
  HWND frame = frame_->Window();
  SetMenu(frame, bar);
  // The last item is a popup and has no command number, so it is looked up by position. For a
  // popup GetMenuState puts the item count in the high byte, and the mask picks out only the grey
  // bit.
  auto lastGreyed = [&] { return (GetMenuState(help, 1, MF_BYPOSITION) & MF_GRAYED) != 0; };
  auto columnBreaks = [&] {
    int breaks = 0;
    for (int i = 0; i < GetMenuItemCount(list); ++i)
      if (GetMenuState(list, UINT(i), MF_BYPOSITION) & MF_MENUBARBREAK) ++breaks;
    return breaks;
  };
  EXPECT_FALSE(IsMenuBarLocked());
  SetMenuBarLocked(true);
  ApplyWindowCountRule(1);
  EXPECT_TRUE(lastGreyed());
  EXPECT_EQ(columnBreaks(), 0);
  SetMenuBarLocked(false);
  // Enabled by hand, so that the next check shows the unlocked rule leaving the item alone.
  EnableMenuItem(help, 1, MF_BYPOSITION | MF_ENABLED);
  ApplyWindowCountRule(1);
  EXPECT_FALSE(lastGreyed());
  EXPECT_EQ(columnBreaks(), 2);
  ApplyWindowCountRule(1);  // the next set-up adds none
  EXPECT_EQ(columnBreaks(), 2);
  SetMenu(frame, nullptr);
  DestroyMenu(bar);
}

TEST(WindowArrangementTest, FollowsTheGuidedInterfacesCurrentImageView) {
  EXPECT_EQ(GuidedCurrentImageView(), nullptr);
  EXPECT_TRUE(WindowArrangementAllowed());
  GuidedImageViewRecord view;
  SetGuidedCurrentImageView(&view);
  EXPECT_TRUE(WindowArrangementAllowed());
  // A current view with this field set is what refuses arrangement; having no view, or one whose
  // field is not set yet, allows it.
  view.windowsPlaced = 1;
  EXPECT_FALSE(WindowArrangementAllowed());
  // view lives on the stack, so the shared pointer is cleared before the test ends.
  SetGuidedCurrentImageView(nullptr);
  EXPECT_TRUE(WindowArrangementAllowed());
}

}  // namespace
