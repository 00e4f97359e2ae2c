/*
 * Checks how mouse and key events are picked out of the message queue, and how key codes map to
 * bits of a key map. Taking an event removes messages, while peeking leaves them for the next
 * call. The queue belongs to the thread and outlives a case, so the fixture empties it before and
 * after each one.
 */
#include <gtest/gtest.h>

#include "platform/user/Message.h"
#include "toolbox/EventPolling.h"

namespace {

class Polling : public testing::Test {
 protected:
  void SetUp() override { ClearMessageQueue(); }
  void TearDown() override { ClearMessageQueue(); }
};

TEST_F(Polling, TakingAMouseEventLeavesKeysAndQuitQueued) {
  PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
  PostMessage(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  PostQuitMessage(0);
  PostMessage(nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
  InputEvent event;
  // An empty mask asks for nothing, and the button press is still there for the next call.
  EXPECT_FALSE(TakeMouseButtonEvent(0, event));
  ASSERT_TRUE(TakeMouseButtonEvent(kMouseDownMask, event));
  EXPECT_EQ(event.kind, 1);
  MSG message;
  EXPECT_TRUE(PeekMessage(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&message, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));  // taken on the way
  EXPECT_FALSE(PeekMessage(&message, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  // Both bits look for the button going up.
  PostMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(TakeMouseButtonEvent(kMouseDownMask | kMouseUpMask, event));
  PostMessage(nullptr, WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(TakeMouseButtonEvent(kMouseDownMask | kMouseUpMask, event));
  EXPECT_EQ(event.kind, 2);
}

TEST_F(Polling, PeekingLeavesTheMessageQueued) {
  PostMessage(nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
  InputEvent event;
  ASSERT_TRUE(PeekMouseOrKeyEvent(kMouseDownMask, event));
  EXPECT_EQ(event.kind, 1);
  EXPECT_EQ(event.where.h, 10);
  EXPECT_EQ(event.where.v, 20);
  // The second peek finds the same press again, and a mask for another kind does not match it.
  ASSERT_TRUE(PeekMouseOrKeyEvent(kMouseDownMask, event));
  EXPECT_FALSE(PeekMouseOrKeyEvent(kMouseUpMask, event));
  EXPECT_FALSE(PeekMouseOrKeyEvent(0, event));
  ClearMessageQueue();
  PostMessage(nullptr, WM_KEYDOWN, 'B', 0);
  ASSERT_TRUE(PeekMouseOrKeyEvent(kMouseDownMask | kKeyDownMask, event));
  EXPECT_EQ(event.kind, 3);
}

// A code selects a 32-bit word by code / 32, and the bytes within the word run backwards. Code 49
// is bit 17 of the second word, so it lands in byte 4 + 3 - 2 = 5 under the mask 1 << (49 % 8) =
// 2.
TEST(KeyMap, BitsOfTheBigEndianWords) {
  KeyMap map{};
  SetKeyMapBit(map, kShiftKeyCode, true);  // 56: byte 4 + 3 - 3 = 4, bit 0
  EXPECT_EQ(map[4], 0x01);
  SetKeyMapBit(map, 0, true);  // byte 3, bit 0
  EXPECT_EQ(map[3], 0x01);
  SetKeyMapBit(map, 49, true);  // byte 4 + 3 - 2 = 5, bit 1
  EXPECT_EQ(map[5], 0x02);
  SetKeyMapBit(map, 56, false);
  EXPECT_EQ(map[4], 0);
}

}  // namespace
