/*
 * Exercises two platform services without a person at the screen: system cursors looked up by
 * numeric resource id, and a colour chooser whose user is replaced by a queue. Each ChooseColor
 * call uses up the next queued answer, and an empty queue counts as a cancel. An answer works on
 * the caller's own request record, so it sees the initial colour and writes the chosen one back.
 */
#include <gtest/gtest.h>

#include "platform/comdlg/ColorDialog.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Cursor.h"

namespace {
const LPCSTR kArrow = MAKEINTRESOURCE(32512);
const LPCSTR kWait = MAKEINTRESOURCE(32514);
}  // namespace

namespace {

TEST(Cursor, SystemShapesAreSharedAndReadable) {
  HCURSOR arrow = LoadCursor(nullptr, kArrow);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, kArrow), arrow);
  EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(12345))), nullptr);
  HCURSOR wait = LoadCursor(nullptr, kWait);
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(CursorShapeName(GetCursor()), "wait");
  SetCursor(nullptr);
  EXPECT_EQ(CursorShapeName(GetCursor()), "");
}

TEST(ColorChooser, TheScriptAnswers) {
  ClearColorChooserScript();
  COLORREF custom[16] = {};
  CHOOSECOLOR request{sizeof(CHOOSECOLOR), nullptr, nullptr, RGB(1, 2, 3), custom, CC_RGBINIT, 0, nullptr, nullptr};
  EXPECT_FALSE(ChooseColor(&request));  // nothing queued: cancelled
  COLORREF seen = 0;
  QueueColorChooserAnswer([&](CHOOSECOLOR& r) {
    seen = r.rgbResult;
    r.rgbResult = RGB(10, 20, 30);
    return true;
  });
  // Queued behind the answer above, so the second call meets it and must leave the colour from the
  // first in place.
  QueueColorChooserCancel();
  EXPECT_TRUE(ChooseColor(&request));
  EXPECT_EQ(seen, RGB(1, 2, 3));
  EXPECT_EQ(request.rgbResult, RGB(10, 20, 30));
  EXPECT_FALSE(ChooseColor(&request));
  EXPECT_EQ(request.rgbResult, RGB(10, 20, 30));
  // Cancelled calls count too, including the one made with nothing queued.
  EXPECT_EQ(ColorChooserRequestCount(), 3);
}

}  // namespace
