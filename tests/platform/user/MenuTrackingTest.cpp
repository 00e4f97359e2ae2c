// Menus picked on the screen with injected mouse and keys.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuTracking.h"
#include "platform/user/Message.h"
#include "platform/user/Window.h"

namespace {

class MenuTrackingTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
    UseVirtualClock(true);
    VirtualScreen::Configure(640, 400);
    // The keys go to the window with the focus.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuOwner";
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "MenuOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    SetFocus(owner_);
    menu_ = CreatePopupMenu();
    AppendMenu(menu_, MF_STRING, 10, "&New...\tCtrl+N");
    AppendMenu(menu_, MF_STRING | MF_GRAYED, 31, "&Close");
    AppendMenu(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu_, MF_STRING, 36, "E&xit");
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    DestroyMenu(menu_);
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
    UseVirtualClock(false);
  }
  // Tracks the menu at (100, 50) while the steps run, one each time the
  // tracking loop waits for input; Escape ends a menu still open after them.
  UINT Track(std::vector<std::function<void()>> steps) {
    steps.push_back([] { InjectKeyStroke(VK_ESCAPE); });
    size_t next = 0;
    SetMessageWaitHook([&] {
      if (next >= steps.size()) return false;
      steps[next++]();
      return true;
    });
    const UINT picked = TrackMenuOnScreen(menu_, 100, 50);
    SetMessageWaitHook(nullptr);
    return picked;
  }
  HMENU menu_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(MenuTrackingTest, KeysPickByMnemonicAndByArrowsAndEnter) {
  EXPECT_EQ(Track({[] { InjectKeyStroke('X'); }}), 36u);
  // Down goes past the separator; Enter on a greyed item keeps the menu open.
  EXPECT_EQ(Track({[] { InjectKeyStroke(VK_DOWN); }, [] { InjectKeyStroke(VK_DOWN); },
                   [] { InjectKeyStroke(VK_RETURN); }, [] { InjectKeyStroke(VK_DOWN); },
                   [] { InjectKeyStroke(VK_RETURN); }}),
            36u);
  EXPECT_EQ(Track({[] { InjectKeyStroke('C'); }, [] { InjectKeyStroke(VK_ESCAPE); }}), 0u);
}

TEST_F(MenuTrackingTest, AClickPicksTheItemUnderItAndAClickElsewhereCloses) {
  // The first item lies just inside the popup's top-left corner.
  EXPECT_EQ(Track({[] { InjectClick(130, 58); }}), 10u);
  EXPECT_EQ(Track({[] { InjectClick(500, 300); }}), 0u);
  // Nothing is left on the screen: the popup window is gone.
  EXPECT_EQ(WindowFromPoint({130, 58}), owner_);
}

}  // namespace
