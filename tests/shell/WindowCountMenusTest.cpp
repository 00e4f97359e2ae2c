// The menu rules of the document-window count: the 30th window greys the
// commands that open another one.
#include <gtest/gtest.h>

#include "tests/shell/DocumentWindowFixture.h"

#include "platform/user/Menu.h"
#include "shell/WindowCountMenus.h"

namespace {

using WindowCountMenusTest = DocumentWindowFixture;

// A menu bar built by hand is hung on the fixture's frame, and ApplyWindowCountRule gets the count
// as an argument, so no document window has to be opened. The same items are read at 29 and at the
// limit. The file entry 9856 must grey along with New and Open.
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
  EXPECT_EQ(GetDocumentWindowCount(), 0);
  // The bar is detached first, so that the frame never holds a destroyed menu.
  SetMenu(frame, nullptr);
  DestroyMenu(bar);
}

}  // namespace
