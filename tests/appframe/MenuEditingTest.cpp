/*
 * Builds small menus and checks what the editing functions leave in them, both in the menu record
 * and in the Windows menu behind it. Calls on a record count items from 1, while the items vector
 * and the Windows calls count from 0. The channel and blend tests answer for the image document
 * through global hooks: SetUp installs them, a test may add or remove some, and TearDown clears
 * them before the base fixture closes down.
 */
#include <gtest/gtest.h>

#include "platform/user/Menu.h"
#include "appframe/EditorApplication.h"
#include "appframe/MenuEditing.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/EngineServices.h"

namespace {

using MenuEditingTest = MenuAppFrameFixture;

// SetMenuItemTextAt puts a new item in at the position and moves the rest down: Red, Blue becomes
// Red, Green, Blue. Deleting from 2 then takes that item and what follows it.
TEST_F(MenuEditingTest, SetTextAtAPositionAndDeleteFromThere) {
  MenuRecord* menu = nullptr;
  CaughtFailure caught = CatchAnyFailure([&] {
    CountedString title("Channels");
    menu = NewMenuRecord(3900, &title);
    MenuAppendItem(menu, CountedString("Red"));
    MenuAppendItem(menu, CountedString("Blue"));
    SetMenuItemTextAt(menu, 2, CountedString("Green"));
  });
  ASSERT_FALSE(caught.raised) << caught.error;
  ASSERT_EQ(MenuItemCount(menu), 3);
  CountedString text;
  MenuGetItemText(menu, 2, text);
  EXPECT_EQ(text.ToString(), "Green");
  MenuGetItemText(menu, 3, text);
  EXPECT_EQ(text.ToString(), "Blue");
  ASSERT_FALSE(CatchAnyFailure([&] { DeleteMenuItemsFrom(menu, 2); }).raised);
  EXPECT_EQ(MenuItemCount(menu), 1);
  MenuGetItemText(menu, 1, text);
  EXPECT_EQ(text.ToString(), "Red");
}

// Channel names come from the image document through its registered hooks.
class ChannelAndBlendMenus : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    ImageDocumentHooks& hooks = GetImageDocumentHooks();
    // Reads mode_ at the time of the call, so a test can change the mode after SetUp.
    hooks.imageMode = [this](TBaseDocument*) { return mode_; };
    hooks.channelName = [](TBaseDocument*, int16_t channel, CountedString& name) {
      name = CountedString("Chan " + std::to_string(channel));
    };
    // Gives real names for mode 3 alone, so a request made with an indexed document's own mode 2
    // would show up as "?". The index must be 0 to 2.
    hooks.componentName = [](int16_t mode, int16_t index, CountedString& name, int16_t) {
      static const char* const kNames[] = {"Red", "Green", "Blue"};
      name = CountedString(mode == 3 ? kNames[index] : "?");
    };
    CountedString title("Menu");
    menu_ = NewMenuRecord(3901, &title);
  }
  void TearDown() override {
    GetImageDocumentHooks() = ImageDocumentHooks{};
    MenuAppFrameFixture::TearDown();
  }
  std::string RawText(int position) {
    char buffer[256] = {};
    GetMenuString(menu_->menu, UINT(position - 1), buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
  }
  // GetMenuState answers -1 for a missing item, which has both bits set, so such a position reads
  // as disabled.
  bool Enabled(int position) {
    return (GetMenuState(menu_->menu, UINT(position - 1), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
  }
  int16_t mode_ = 3;
  MenuRecord* menu_ = nullptr;
};

TEST_F(ChannelAndBlendMenus, ChannelItemsWithTheirKeys) {
  MenuAppendItem(menu_, CountedString("Composite"));
  // An indexed document split: channel 0 as red, green and blue.
  mode_ = 2;
  // Bits 0, 4 and 25 pick three channels; channel 0 splits into three items, so five join
  // Composite. Keys start at the first item added: Red gets 1 and channel 25 gets 5.
  ASSERT_FALSE(CatchAnyFailure([&] { AppendChannelMenuItems(menu_, nullptr, 1u | (1u << 4) | (1u << 25), true); }).raised);
  ASSERT_EQ(MenuItemCount(menu_), 6);
  const char* const expected[] = {"Composite", "Red", "Green", "Blue", "Chan 4", "Chan 25"};
  for (int i = 0; i < 6; ++i) {
    CountedString text;
    MenuGetItemText(menu_, i + 1, text);
    EXPECT_EQ(text.ToString().substr(0, text.ToString().find('\t')), expected[i]);
    EXPECT_EQ(menu_->items[size_t(i)].keyCharacter, i == 0 ? 0 : '0' + i);
  }
  EXPECT_EQ(RawText(5).back(), '4');  // the key is shown after the tab
  // Not split, or not indexed: channel 0 is one item. Only nine items get keys.
  DeleteMenuItemsFrom(menu_, 1);
  // 0x7FF picks channels 0 to 10, eleven items, and the second call adds one more. Item 10 has no
  // key and so no tab part.
  AppendChannelMenuItems(menu_, nullptr, 0x7FF, false);
  mode_ = 3;
  AppendChannelMenuItems(menu_, nullptr, 1, true);  // a second call numbers its keys from 1 again
  ASSERT_EQ(MenuItemCount(menu_), 12);
  CountedString text;
  MenuGetItemText(menu_, 1, text);
  EXPECT_EQ(text.ToString().substr(0, 6), "Chan 0");
  EXPECT_EQ(menu_->items[8].keyCharacter, '9');
  EXPECT_EQ(menu_->items[9].keyCharacter, 0);
  EXPECT_EQ(RawText(10), "Chan 9");
  EXPECT_EQ(RawText(12), RawText(1));
  // Without the document's hooks the call is not available.
  GetImageDocumentHooks().channelName = nullptr;
  EXPECT_FAILURE(0x8001, AppendChannelMenuItems(menu_, nullptr, 1, false));
}

TEST_F(ChannelAndBlendMenus, BlendModeItemsFollowTheTargetAndTransparency) {
  ImageDocumentHooks& hooks = GetImageDocumentHooks();
  hooks.blendModeListItem = [](int16_t position, const int32_t* list) { return list[position - 1]; };
  // Mode 27 is refused for each target and mode 7 for target 2, while 16 is restricted and needs
  // allow. Target 2 with allow thus gives on, off, off, on.
  hooks.blendModeValidity = [](int32_t mode, int16_t a, int16_t) { return mode != 27 && !(a == 2 && mode == 7); };
  hooks.isRestrictedBlendMode = [](int32_t mode) { return mode == 16 || mode == 24; };
  const int32_t list[] = {0, 27, 7, 16, 26};
  for (const char* item : {"Normal", "-", "Multiply", "Clear", "Extra"}) MenuAppendItem(menu_, CountedString(item));
  struct Case {
    int16_t target;
    bool allow;
    bool enabled[4];
    uint16_t normalText;
  };
  const Case cases[] = {
      {3, false, {true, false, true, false}, 111},
      {3, true, {true, false, true, true}, 111},
      {2, true, {true, false, false, true}, 112},
      {0, false, {true, false, true, false}, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Enabled again before each call, so that a call reaching beyond the list would show.
    MenuEnableItem(menu_, 5);
    ASSERT_FALSE(CatchAnyFailure([&] { EnableBlendModeMenuItems(menu_, list, c.target, 1, c.allow); }).raised);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Enabled(i + 1), c.enabled[i]) << i + 1;
    EXPECT_TRUE(Enabled(5));  // past the end of the list: left alone
    EXPECT_EQ(RawText(1), GetAppString(c.normalText));
  }
}

}  // namespace
