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
#include "platform/user/WindowManager.h"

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
    return TrackWith(std::move(steps), [&] { return TrackMenuOnScreen(menu_, 100, 50); });
  }
  static UINT TrackWith(std::vector<std::function<void()>> steps, const std::function<UINT()>& track) {
    steps.push_back([] { InjectKeyStroke(VK_ESCAPE); });
    size_t next = 0;
    SetMessageWaitHook([&] {
      if (next >= steps.size()) return false;
      steps[next++]();
      return true;
    });
    const UINT picked = track();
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
  // Ctrl+X types no letter: it is no mnemonic and the menu stays open (it
  // ended the program from an open File menu).
  EXPECT_EQ(Track({[] { InjectKeyStroke('X', {VK_CONTROL}); }}), 0u);
  EXPECT_EQ(Track({[] { InjectKeyStroke('X', {VK_CONTROL}); }, [] { InjectKeyStroke('X'); }}), 36u);
  // Up with nothing highlighted starts at the last item; Right never picks.
  EXPECT_EQ(Track({[] { InjectKeyStroke(VK_UP); }, [] { InjectKeyStroke(VK_RETURN); }}), 36u);
  EXPECT_EQ(Track({[] { InjectKeyStroke(VK_DOWN); }, [] { InjectKeyStroke(VK_RIGHT); }}), 0u);
}

// Left and Right in the popup of a menu-bar title move to the titles beside
// it, over greyed titles and round the ends; Right opens a submenu first.
TEST_F(MenuTrackingTest, LeftAndRightMoveAlongTheMenuBar) {
  SetMenuChooser(TrackMenuOnScreen);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu(), grey = CreatePopupMenu(), help = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 20, "&One");
  AppendMenu(file, MF_STRING, 10, "&New");
  AppendMenu(file, MF_POPUP, UINT_PTR(recent), "&Recent");
  AppendMenu(edit, MF_STRING, 11, "&Undo");
  AppendMenu(grey, MF_STRING, 12, "&Grey");
  AppendMenu(help, MF_STRING, 13, "&About");
  AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
  AppendMenu(bar, MF_POPUP, UINT_PTR(edit), "&Edit");
  AppendMenu(bar, MF_POPUP | MF_GRAYED, UINT_PTR(grey), "&Grey");
  AppendMenu(bar, MF_POPUP, UINT_PTR(help), "&Help");
  SetMenu(owner_, bar);
  struct Case {
    std::vector<int> keys;
    UINT picked;
  };
  const Case cases[] = {
      {{VK_RIGHT, VK_RETURN}, 11},                   // File to Edit, whose first item is lit
      {{VK_RIGHT, VK_RIGHT, VK_RETURN}, 13},         // past the greyed title
      {{VK_LEFT, VK_RETURN}, 13},                    // round the start to Help
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 20}, // into the submenu
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 10},  // and back out of it
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RETURN}, 11},        // out of it to Edit
  };
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    for (int key : c.keys) steps.push_back([key] { InjectKeyStroke(key); });
    EXPECT_EQ(TrackWith(steps, [&] { return TrackMenuBarTitle(owner_, 0); }), c.picked)
        << "case of " << c.keys.size() << " keys ending in " << c.keys.back();
  }
  SetMenuChooser(nullptr);
  SetMenu(owner_, nullptr);
  DestroyMenu(bar);
}

// F10 (the keyboard's menu command) selects the bar's first title without
// opening it: Left and Right move along the bar, Enter or a mnemonic opens a
// title, Escape leaves the bar with nothing opened.
TEST_F(MenuTrackingTest, TheKeyboardMenuCommandSelectsTheBarBeforeOpeningATitle) {
  InstallMenuBarDrawing();
  int opened = 0;
  UINT picked = 0;
  SetMenuChooser([&](HMENU menu, int x, int y) {
    ++opened;
    return picked = TrackMenuOnScreen(menu, x, y);
  });
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu(), help = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 10, "&New");
  AppendMenu(edit, MF_STRING, 11, "&Undo");
  AppendMenu(help, MF_STRING, 13, "&About");
  AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
  AppendMenu(bar, MF_POPUP, UINT_PTR(edit), "&Edit");
  AppendMenu(bar, MF_POPUP, UINT_PTR(help), "&Help");
  SetMenu(owner_, bar);
  struct Case {
    std::vector<int> keys;
    int opened;
    UINT picked;
  };
  const Case cases[] = {
      {{VK_RETURN, VK_RETURN}, 1, 10},         // Enter opens File with its first item lit
      {{VK_RIGHT, VK_DOWN, VK_RETURN}, 1, 11}, // Right selects Edit, Down opens it
      {{VK_LEFT, VK_RETURN, VK_RETURN}, 1, 13},
      {{'H', VK_RETURN}, 1, 13},               // a mnemonic opens its title
      {{VK_RIGHT, VK_ESCAPE}, 0, 0},           // Escape leaves the bar
  };
  for (const Case& c : cases) {
    ClearMessageQueue();
    opened = 0;
    picked = 0;
    std::vector<std::function<void()>> steps;
    for (int key : c.keys) steps.push_back([key] { InjectKeyStroke(key); });
    TrackWith(steps, [&] { return UINT(SendMessage(owner_, WM_SYSCOMMAND, SC_KEYMENU, 0)); });
    EXPECT_EQ(opened, c.opened) << "case of " << c.keys.size() << " keys ending in " << c.keys.back();
    EXPECT_EQ(picked, c.picked) << "case of " << c.keys.size() << " keys ending in " << c.keys.back();
  }
  SetMenuChooser(nullptr);
  SetMenu(owner_, nullptr);
  DestroyMenu(bar);
}

TEST_F(MenuTrackingTest, AClickPicksTheItemUnderItAndAClickElsewhereCloses) {
  // The first item lies just inside the popup's top-left corner.
  EXPECT_EQ(Track({[] { InjectClick(130, 58); }}), 10u);
  EXPECT_EQ(Track({[] { InjectClick(500, 300); }}), 0u);
  // Nothing is left on the screen: the popup window is gone.
  EXPECT_EQ(WindowFromPoint({130, 58}), owner_);
}

// A menu that opens under the pointer while the button that opened it is
// still down (a palette's menu button near the screen's edge): the release
// of that press picks nothing, a click afterwards picks the item, and the
// pointer dragged onto an item before the release picks it.
TEST_F(MenuTrackingTest, TheReleaseOfThePressThatOpenedTheMenuPicksOnlyAfterADrag) {
  const auto press = [] {
    InjectMouseMove(130, 58);
    InjectMouseButton(VK_LBUTTON, true);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  };
  press();
  EXPECT_EQ(Track({[] { InjectMouseButton(VK_LBUTTON, false); }}), 0u);
  press();
  EXPECT_EQ(Track({[] { InjectMouseButton(VK_LBUTTON, false); }, [] { InjectClick(130, 58); }}), 10u);
  press();
  EXPECT_EQ(Track({[] { InjectMouseMove(132, 59); }, [] { InjectMouseButton(VK_LBUTTON, false); }}), 10u);
}

}  // namespace
