// The "BmpButt" and "PopMenu" controls: their messages, clicks with injected
// input, what the parent is told, dialog groups and tab stops, and a picture
// of both in their states.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "appframe/BitmapButton.h"
#include "appframe/PopupMenuButton.h"
#include "tests/appframe/StatusBarFixture.h"

namespace {

// Drives the two custom controls as children of a plain parent window and checks what they answer,
// how large they become and what they report. A test creates a control, sends it messages or
// injects mouse input in screen coordinates, and pumps the queue before it looks at the result.
// The parent's window procedure writes the notices it receives to a static log, which set-up
// empties for each test. Where a menu would pop up, a chooser callback answers in the user's place
// with the identifier picked, or 0 for none.
constexpr int kThumb = 139;   // 9 x 8
constexpr int kHollow = 140;  // 9 x 8
constexpr WORD kButtonId = 42;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Gives each test a visible parent at (100, 60) on the screen. The window procedure and the log
// are static because a window procedure is a plain function and has no fixture object to reach.
class CustomButtonTest : public StatusBarFixture {
 protected:
  void SetUp() override {
    StatusBarFixture::SetUp();
    // The log lives as long as the process, so notices from an earlier test would otherwise be
    // counted in this one.
    Log().clear();
    RegisterDialogClasses();
    WNDCLASS wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ButtonParent";
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, "ButtonParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 60, 300, 160,
                             nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // One test installs an updater that counts into a local variable; left in place, it would
    // write to that variable after the test had ended.
    SetToolPaletteToolUpdater(nullptr);
    StatusBarFixture::TearDown();
  }

  static std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
  }
  static LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Notices are noted and then still passed to the default procedure, so logging does not change
    // how they are handled.
    if (message == WM_COMMAND || message == WM_MENUSELECT) Log().push_back({message, wParam, lParam});
    // A control asking for its background gets white, the same as the parent's own, and the brush
    // to fill with is the message's return value.
    if (message == WM_CTLCOLORBTN) {
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  // Reduces the log to the wParam of each command, in order of arrival, which leaves out
  // menu-select messages and the senders' handles.
  static std::vector<WPARAM> Commands() {
    std::vector<WPARAM> out;
    for (const Received& r : Log())
      if (r.message == WM_COMMAND) out.push_back(r.wParam);
    return out;
  }

  HWND MakeButton(DWORD style, int x, int y, int width, int height, const char* caption = "") {
    // For a child window the menu argument carries the control's identifier. The bitmap number
    // travels in the low bits of the style, which is why callers combine it with the style flags.
    return CreateWindowEx(0, kBitmapButtonClassName, caption, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                          parent_, reinterpret_cast<HMENU>(uintptr_t(kButtonId)), nullptr, nullptr);
  }
  // The menu goes in by address through the creation parameter; a null pointer makes a control
  // without a menu. The control borrows the menu, so the test that made it has to destroy it.
  HWND MakePopup(DWORD style, int x, int y, int width, int height, HMENU* menu) {
    return CreateWindowEx(0, kPopupMenuButtonClassName, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                          parent_, reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, menu);
  }
  // Identifiers 301, 302 and 303 sit at positions 0, 1 and 2. The tests choose by identifier and
  // read the current item back as a position, so 303 comes back as 2.
  static HMENU MakeMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 301, "Rectangle");
    AppendMenu(menu, MF_STRING, 302, "Ellipse");
    AppendMenu(menu, MF_STRING, 303, "Lasso");
    return menu;
  }

  static SIZE WindowSize(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  // Takes client coordinates and injects screen coordinates. The point may lie outside the window,
  // which the dragging tests use.
  static void MouseAt(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    InjectMouseMove(p.x, p.y);
  }
  static void Click(HWND window, int x, int y) {
    MouseAt(window, x, y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
  }
  static bool Pressed(HWND button) { return SendMessage(button, kBmpButtIsPressed, 0, 0) != 0; }

  HWND parent_ = nullptr;
};

// ---- "BmpButt" ----

TEST_F(CustomButtonTest, CreationSizesPicturesAndFlatButtonsAndCentresTheBitmapOfPushButtons) {
  HWND picture = MakeButton(kBmpButtPlainPicture | kThumb, 10, 10, 50, 50);
  // Both 50 x 50 requests are overruled: the picture shrinks to its 9 x 8 bitmap, and the flat
  // button adds one pixel on each side, giving 11 x 10. The push button keeps the size asked for.
  HWND flat = MakeButton(kBmpButtFlat | kThumb, 70, 10, 50, 50);
  HWND push = MakeButton(kThumb, 130, 10, 40, 30);
  EXPECT_EQ(WindowSize(picture).cx, 9);
  EXPECT_EQ(WindowSize(picture).cy, 8);
  EXPECT_EQ(WindowSize(flat).cx, 11);
  EXPECT_EQ(WindowSize(flat).cy, 10);
  EXPECT_EQ(WindowSize(push).cx, 40);
  for (HWND b : {picture, flat, push}) {
    // The window words at offsets 4 and 6 hold the normal and the pressed bitmap number. Both
    // start out as the number given in the style.
    EXPECT_EQ(GetWindowWord(b, 4), kThumb);
    EXPECT_EQ(GetWindowWord(b, 6), kThumb);
    EXPECT_FALSE(Pressed(b));
  }
  // The long at offset 10 holds the bitmap's top left corner, x in the low word: (40 - 9) / 2 = 15
  // and (30 - 8) / 2 = 11, both rounded down.
  EXPECT_EQ(GetWindowLong(push, 10), MAKELPARAM((40 - 9) / 2, (30 - 8) / 2));
}

TEST_F(CustomButtonTest, SetBitmapsMessageChoosesWhichNumberChanges) {
  HWND push = MakeButton(kThumb, 10, 10, 40, 30);
  const struct {
    WPARAM number;
    LPARAM lParam;
    WORD normal, pressed;
  } cases[] = {
      {kHollow, 1, kThumb, kHollow},        // low word set: the pressed number
      {2, 0, 2, kHollow},                   // zero: the normal number
      {kThumb, 0x10000, kThumb, kThumb},    // above 0xFFFF: both
  };
  // The cases run on one button and build on each other: the second expects the pressed number
  // still to be the one the first case set, so their order matters.
  for (const auto& c : cases) {
    SendMessage(push, kBmpButtSetBitmaps, c.number, c.lParam);
    EXPECT_EQ(GetWindowWord(push, 4), c.normal) << c.lParam;
    EXPECT_EQ(GetWindowWord(push, 6), c.pressed) << c.lParam;
  }
  // A plain picture takes the new normal bitmap's size; bitmap 1 is 16 x 16.
  HWND picture = MakeButton(kBmpButtPlainPicture | kThumb, 60, 10, 50, 50);
  SendMessage(picture, kBmpButtSetBitmaps, 1, 0);
  // The size comes packed in one number, width in the low word and height in the high word.
  const int32_t size = GetUIBitmapSize(1);
  EXPECT_EQ(WindowSize(picture).cx, size & 0xFFFF);
  EXPECT_EQ(WindowSize(picture).cy, size >> 16);
}

TEST_F(CustomButtonTest, APushButtonNotifiesOnlyOnAReleaseInsideItself) {
  HWND button = MakeButton(kThumb, 10, 10, 40, 30);
  Click(button, 5, 5);
  ASSERT_EQ(Log().size(), 1u);
  // The command's low word is the control's identifier and its high word the mouse message that
  // caused it, here the release.
  EXPECT_EQ(Log()[0].wParam, MAKEWPARAM(kButtonId, WM_LBUTTONUP));
  EXPECT_EQ(Log()[0].lParam, reinterpret_cast<LPARAM>(button));
  EXPECT_FALSE(Pressed(button));
  EXPECT_EQ(GetCapture(), nullptr);

  // Pressed while held inside, released when dragged out, no notice outside.
  Log().clear();
  MouseAt(button, 5, 5);
  InjectMouseButton(VK_LBUTTON, true);
  Pump();
  EXPECT_TRUE(Pressed(button));
  EXPECT_EQ(GetCapture(), button);
  // x = 80 is beyond the button's width of 40. The move still reaches the button because it holds
  // the mouse capture; without it the button would stay drawn as pressed.
  MouseAt(button, 80, 5);
  Pump();
  EXPECT_FALSE(Pressed(button));
  MouseAt(button, 6, 6);
  Pump();
  EXPECT_TRUE(Pressed(button));
  MouseAt(button, 80, 5);
  // Letting go outside must still give the capture back, although no command is sent; otherwise
  // later mouse input would keep going to this button.
  InjectMouseButton(VK_LBUTTON, false);
  Pump();
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(Pressed(button));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CustomButtonTest, NotifyAtPressSendsOnThePressAndAgainOnADoubleClickWithoutCapture) {
  HWND button = MakeButton(kBmpButtNotifyAtPress | kThumb, 10, 10, 40, 30, "Go");
  Click(button, 5, 5);
  // A second press straight after the first at the same point arrives as a double click, so the
  // high word differs. The two releases add no commands of their own.
  Click(button, 5, 5);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(kButtonId, WM_LBUTTONDOWN),
                                            MAKEWPARAM(kButtonId, WM_LBUTTONDBLCLK)}));
  EXPECT_FALSE(Pressed(button));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CustomButtonTest, APlainPictureIgnoresTheMouse) {
  // Zero width and height do no harm, since a picture takes its bitmap's size; (2, 2) therefore
  // lies inside its 9 x 8 pixels and the click does hit it.
  HWND picture = MakeButton(kBmpButtPlainPicture | kThumb, 10, 10, 0, 0);
  Click(picture, 2, 2);
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(Pressed(picture));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CustomButtonTest, PressingAGroupedButtonReleasesTheRestOfItsGroupOnly) {
  // A group runs from one item with WS_GROUP up to the next, so items 1 to 4 form one group and
  // item 5 begins another.
  const std::vector<DialogTemplateItem> items = {
      {WS_CHILD | WS_VISIBLE | WS_GROUP | kThumb, 10, 10, 30, 30, 1, "BmpButt", ""},
      {WS_CHILD | WS_VISIBLE | kThumb, 50, 10, 30, 30, 2, "BmpButt", ""},
      {WS_CHILD | WS_VISIBLE | WS_DISABLED | kThumb, 90, 10, 30, 30, 3, "BmpButt", ""},
      {WS_CHILD | WS_VISIBLE | kThumb, 130, 10, 30, 30, 4, "BmpButt", ""},
      {WS_CHILD | WS_VISIBLE | WS_GROUP | kThumb, 170, 10, 30, 30, 5, "BmpButt", ""},
  };
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(WS_POPUP | WS_VISIBLE, 50, 50, 220, 60, "", items);
  HWND dialog = CreateDialogIndirectParam(nullptr, tmpl.data(), tmpl.size(), frame_,
                                          [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  auto item = [&](int id) { return GetDlgItem(dialog, id); };
  for (int id : {1, 3, 4, 5}) SendMessage(item(id), kBmpButtSetPressed, 1, 0);
  // Item 4 was the last of this group to be pressed, so pressing 2 has to release it, while 5
  // stays down behind the next group mark.
  SendMessage(item(2), kBmpButtSetPressed, 1, 0);
  EXPECT_FALSE(Pressed(item(1)));
  EXPECT_TRUE(Pressed(item(2)));
  EXPECT_TRUE(Pressed(item(5)));  // another group
  EXPECT_FALSE(Pressed(item(4)));
  // Releasing one leaves the others as they are.
  SendMessage(item(1), kBmpButtSetPressed, 1, 0);
  // Pressing 1 had already released 2. Releasing 1 does not bring 2 back, so a group can end up
  // with nothing pressed.
  SendMessage(item(1), kBmpButtSetPressed, 0, 0);
  EXPECT_FALSE(Pressed(item(1)));
  EXPECT_FALSE(Pressed(item(2)));
  EXPECT_TRUE(Pressed(item(5)));
  // A disabled button is skipped by the group walk: pressing it still ends.
  SendMessage(item(3), kBmpButtSetPressed, 1, 0);
  // The walk begins at item 3 but never comes back to it, so a loop that ended only on meeting its
  // starting button would run for ever here.
  EXPECT_TRUE(Pressed(item(3)));
  EXPECT_FALSE(Pressed(item(1)));
  DestroyWindow(dialog);
}

TEST_F(CustomButtonTest, FontsAndCloseFollowTheUsualMessages) {
  HWND button = MakeButton(kThumb, 10, 10, 40, 30, "Go");
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), 0);
  SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // The message is sent, not posted, so the control has destroyed itself by the time the call
  // returns.
  SendMessage(button, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(button));
}

// ---- "PopMenu" ----

TEST_F(CustomButtonTest, APopupChoosesItemsByIdentifierOrPositionAsItsStyleSays) {
  HMENU menu = MakeMenu();
  HWND current = MakePopup(kPopMenuChoiceBecomesCurrent, 10, 10, 120, 20, &menu);
  EXPECT_EQ(SendMessage(current, kPopMenuGetMenu, 0, 0), reinterpret_cast<LRESULT>(menu));
  // With lParam 0 the number is an identifier, otherwise a position. In this style the answer is 0
  // even for a good choice, so the current item has to be asked for separately.
  EXPECT_EQ(SendMessage(current, kPopMenuChooseItem, 303, 0), 0);
  EXPECT_EQ(SendMessage(current, kPopMenuGetCurrent, 0, 0), 2);
  SendMessage(current, kPopMenuChooseItem, 1, 1);  // by position
  EXPECT_EQ(SendMessage(current, kPopMenuGetCurrent, 0, 0), 1);
  // Unknown identifiers and positions outside the menu change nothing.
  EXPECT_EQ(SendMessage(current, kPopMenuChooseItem, 999, 0), 0);
  // The three items take positions 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(SendMessage(current, kPopMenuChooseItem, 3, 1), 0);
  EXPECT_EQ(SendMessage(current, kPopMenuGetCurrent, 0, 0), 1);

  HWND toggle = MakePopup(kPopMenuChoiceTogglesCheck, 10, 40, 120, 20, &menu);
  // In the toggling style the answer is the item's new check state: 1 after the first choice, 0
  // after the second. The mark itself is kept in the menu.
  EXPECT_EQ(SendMessage(toggle, kPopMenuChooseItem, 302, 0), 1);
  EXPECT_TRUE(GetMenuState(menu, 302, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(SendMessage(toggle, kPopMenuChooseItem, 302, 0), 0);
  EXPECT_FALSE(GetMenuState(menu, 302, MF_BYCOMMAND) & MF_CHECKED);
  // Toggling leaves the current item alone. That item belongs to the control and not to the menu,
  // as the first popup stands at 1 on this same menu.
  EXPECT_EQ(SendMessage(toggle, kPopMenuGetCurrent, 0, 0), 0);

  HWND empty = MakePopup(kPopMenuChoiceBecomesCurrent, 10, 70, 120, 20, nullptr);
  EXPECT_EQ(SendMessage(empty, kPopMenuGetMenu, 0, 0), 0);
  EXPECT_EQ(SendMessage(empty, kPopMenuChooseItem, 301, 0), 0);
  // Borrowed menus outlive the controls.
  DestroyWindow(current);
  DestroyWindow(toggle);
  EXPECT_TRUE(IsMenu(menu));
  DestroyMenu(menu);
}

TEST_F(CustomButtonTest, AClickPopsTheMenuBelowWithTheCurrentItemCheckedAndTellsTheParent) {
  HMENU menu = MakeMenu();
  HWND popup = MakePopup(kPopMenuChoiceBecomesCurrent, 10, 10, 120, 20, &menu);
  int updates = 0;
  static int* counter = nullptr;
  // The updater lambda captures nothing, so it reaches the local count through this static
  // pointer.
  counter = &updates;
  SetToolPaletteToolUpdater([] { ++*counter; });
  struct Shown {
    int x, y;
    bool currentChecked, othersChecked;
  } shown{};
  CheckMenuItem(menu, 2, MF_BYPOSITION | MF_CHECKED);  // a stale mark
  // The chooser runs while the menu is up and so sees the marks as the user would: the current
  // item 0 must be checked and the stale mark on item 2 gone. Its answer, 303, then makes position
  // 2 current.
  SetMenuChooser([&](HMENU m, int x, int y) -> UINT {
    shown = {x, y, (GetMenuState(m, 0, MF_BYPOSITION) & MF_CHECKED) != 0,
             (GetMenuState(m, 2, MF_BYPOSITION) & MF_CHECKED) != 0};
    return 303;
  });
  Click(popup, 20, 10);
  RECT r;
  GetWindowRect(popup, &r);
  // The menu's corner is given in screen coordinates and meets the control's lower left corner.
  EXPECT_EQ(shown.x, r.left);
  EXPECT_EQ(shown.y, r.bottom);
  EXPECT_TRUE(shown.currentChecked);
  EXPECT_FALSE(shown.othersChecked);
  EXPECT_EQ(SendMessage(popup, kPopMenuGetCurrent, 0, 0), 2);
  EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(Log().size(), 1u);
  // This notice carries no identifier or item, so the parent has to recognise the control by the
  // handle in lParam and ask it for the current item.
  EXPECT_EQ(Log()[0].wParam, WPARAM(0xFFFFFFFF));
  EXPECT_EQ(Log()[0].lParam, reinterpret_cast<LPARAM>(popup));

  // Nothing picked: no notice, no change.
  Log().clear();
  SetMenuChooser([](HMENU, int, int) -> UINT { return 0; });
  Click(popup, 20, 10);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(SendMessage(popup, kPopMenuGetCurrent, 0, 0), 2);

  // Near the bottom of the screen the menu opens above the control.
  SetWindowPos(parent_, nullptr, 100, GetSystemMetrics(SM_CYSCREEN) - 40, 300, 40, SWP_NOZORDER);
  SetMenuChooser([&](HMENU, int x, int y) -> UINT {
    shown.x = x, shown.y = y;
    return 0;
  });
  Click(popup, 20, 10);
  GetWindowRect(popup, &r);
  EXPECT_LT(shown.y, r.top);
  DestroyWindow(popup);
  DestroyMenu(menu);
}

TEST_F(CustomButtonTest, TabbingIntoAPopupPopsItsMenuUpThenMovesTheFocusToTheNextTabItem) {
  const std::vector<DialogTemplateItem> items = {
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 60, 20, 1, "button", "One"},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | kPopMenuChoiceBecomesCurrent, 80, 10, 100, 20, 2, "PopMenu", ""},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 190, 10, 60, 20, 3, "button", "Three"},
  };
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(WS_POPUP | WS_VISIBLE, 50, 50, 260, 40, "", items);
  HWND dialog = CreateDialogIndirectParam(nullptr, tmpl.data(), tmpl.size(), frame_,
                                          [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  HMENU menu = MakeMenu();
  HWND popup = GetDlgItem(dialog, 2);
  // A dialog template has no place for a menu handle, so the menu is handed over by message;
  // lParam 1 marks it as borrowed.
  SendMessage(popup, kPopMenuSetMenu, reinterpret_cast<WPARAM>(menu), 1);
  int popped = 0;
  SetMenuChooser([&](HMENU m, int, int) -> UINT {
    ++popped;
    EXPECT_EQ(m, menu);
    return 302;
  });
  SetFocus(GetDlgItem(dialog, 1));
  // The Tab key is made up by hand and given to the dialog code, which moves the focus from item 1
  // to the popup. The popup opens its menu and then passes the focus on to item 3.
  MSG message{dialog, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  IsDialogMessage(dialog, &message);
  Pump();
  EXPECT_EQ(popped, 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 3));
  EXPECT_EQ(SendMessage(popup, kPopMenuGetCurrent, 0, 0), 1);
  DestroyWindow(dialog);
  EXPECT_TRUE(IsMenu(menu));  // borrowed
  DestroyMenu(menu);
}

TEST_F(CustomButtonTest, OwnedMenusAreDestroyedWhenReplacedOrWithTheControlAndBorrowedOnesNever) {
  HWND popup = MakePopup(kPopMenuChoiceBecomesCurrent, 10, 10, 120, 20, nullptr);
  AppFrameState().programInstance = kq1_;  // the resource library holds a menu
  // With lParam 0 the number names a menu resource, loaded from the program instance set above.
  // The control owns a menu it loaded itself.
  HMENU loaded = reinterpret_cast<HMENU>(SendMessage(popup, kPopMenuSetMenu, 2000, 0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SendMessage(popup, kPopMenuGetMenu, 0, 0), reinterpret_cast<LRESULT>(loaded));
  // Replacing an owned menu by itself keeps it alive.
  EXPECT_EQ(SendMessage(popup, kPopMenuReplaceMenu, reinterpret_cast<WPARAM>(loaded), 0),
            reinterpret_cast<LRESULT>(loaded));
  EXPECT_TRUE(IsMenu(loaded));
  HMENU second = MakeMenu();
  // The answer is the former menu if it is still alive. Here it is 0, because the owned one was
  // destroyed; for a borrowed one, further down, its handle comes back to the caller.
  EXPECT_EQ(SendMessage(popup, kPopMenuReplaceMenu, reinterpret_cast<WPARAM>(second), 0), 0);
  EXPECT_FALSE(IsMenu(loaded));
  // Borrowing replaces the owned one, which goes; the borrowed one survives
  // both a replacement and the control.
  HMENU borrowed = MakeMenu();
  SendMessage(popup, kPopMenuSetMenu, reinterpret_cast<WPARAM>(borrowed), 1);
  // The second menu came in through a replacement of an owned menu and so was owned too, which is
  // why borrowing another destroys it.
  EXPECT_FALSE(IsMenu(second));
  HMENU third = MakeMenu();
  EXPECT_EQ(SendMessage(popup, kPopMenuReplaceMenu, reinterpret_cast<WPARAM>(third), 0),
            reinterpret_cast<LRESULT>(borrowed));
  EXPECT_TRUE(IsMenu(borrowed));
  SendMessage(popup, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_TRUE(IsMenu(third));  // still marked borrowed
  EXPECT_TRUE(IsMenu(borrowed));
  // The control owned neither menu at the end, so both are left for the test to destroy.
  DestroyMenu(third);
  DestroyMenu(borrowed);

  HWND owning = MakePopup(0, 10, 40, 120, 20, nullptr);
  HMENU owned = reinterpret_cast<HMENU>(SendMessage(owning, kPopMenuSetMenu, 2000, 0));
  DestroyWindow(owning);
  EXPECT_FALSE(IsMenu(owned));
}

TEST_F(CustomButtonTest, MenuClosingIsPassedOnAndTabClosesTheMenu) {
  HWND popup = MakePopup(0, 10, 10, 120, 20, nullptr);
  SendMessage(popup, WM_MENUSELECT, MAKEWPARAM(5, 0), 0);
  EXPECT_TRUE(Log().empty());
  // Flags of 0xFFFF with no menu handle are how Windows reports that a menu has closed. That is
  // passed to the parent, while the ordinary selection above is not.
  SendMessage(popup, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, WM_MENUSELECT);
  // In the answer to WM_MENUCHAR a high word of 1 tells Windows to close the menu; 0 ignores the
  // key.
  EXPECT_EQ(HIWORD(SendMessage(popup, WM_MENUCHAR, '\t', 0)), 1);
  EXPECT_EQ(SendMessage(popup, WM_MENUCHAR, 'a', 0), 0);
  // Answering 1 says the background is dealt with, so Windows does not erase it again.
  EXPECT_EQ(SendMessage(popup, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(CustomButtonTest, TheIconFormTakesItsBitmapsSizePlusOne) {
  HWND icon = MakePopup(kPopMenuIconForm | kThumb, 10, 10, 120, 20, nullptr);
  // 9 + 1 = 10 wide and 8 + 1 = 9 high; the 120 x 20 asked for is ignored.
  EXPECT_EQ(WindowSize(icon).cx, 10);
  EXPECT_EQ(WindowSize(icon).cy, 9);
}

TEST_F(CustomButtonTest, InContextHelpModeBothControlsStillActOnClicks) {
  // Help for these controls comes from the views that own them; the controls
  // themselves keep working while the mode is on.
  GetAppFrameServices().inContextHelpMode = [] { return true; };
  HWND button = MakeButton(kThumb, 10, 10, 40, 30);
  Click(button, 5, 5);
  HMENU menu = MakeMenu();
  HWND popup = MakePopup(kPopMenuChoiceBecomesCurrent, 10, 50, 120, 20, &menu);
  SetMenuChooser([](HMENU, int, int) -> UINT { return 302; });
  Click(popup, 20, 10);
  // The button's command must come first and the popup's second, one for each click.
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(kButtonId, WM_LBUTTONUP), WPARAM(0xFFFFFFFF)}));
  EXPECT_EQ(SendMessage(popup, kPopMenuGetCurrent, 0, 0), 1);
  DestroyWindow(popup);
  DestroyMenu(menu);
}

TEST_F(CustomButtonTest, GoldenButtonsAndPopupsInTheirStates) {
  // Each button its own group, so that pressing one leaves the others.
  HMENU menu = MakeMenu();
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Returns the window it was given, so that it can be wrapped around a creation call.
  auto fonted = [&](HWND w) {
    if (font) SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    return w;
  };
  fonted(MakeButton(WS_GROUP | kThumb, 10, 10, 60, 40, "Fill"));
  HWND pushed = fonted(MakeButton(WS_GROUP | kThumb, 80, 10, 60, 40, "Fill"));
  // lParam 1 changes just the pressed number, so the hollow bitmap shows only because the next
  // line presses the button.
  SendMessage(pushed, kBmpButtSetBitmaps, kHollow, 1);
  SendMessage(pushed, kBmpButtSetPressed, 1, 0);
  fonted(MakeButton(WS_GROUP | 0, 150, 10, 60, 40, "Text"));
  HWND caption = fonted(MakeButton(WS_GROUP | kBmpButtNotifyAtPress, 220, 10, 60, 40, "Caps"));
  SendMessage(caption, kBmpButtSetPressed, 1, 0);
  MakeButton(WS_GROUP | kBmpButtFlat | kThumb, 10, 60, 0, 0);
  HWND flatDown = MakeButton(WS_GROUP | kBmpButtFlat | kThumb, 30, 60, 0, 0);
  SendMessage(flatDown, kBmpButtSetPressed, 1, 0);
  MakeButton(WS_GROUP | kBmpButtPlainPicture | 1, 50, 60, 0, 0);
  MakeButton(WS_GROUP | kBmpButtPlainPicture | WS_BORDER | kThumb, 80, 60, 0, 0);
  HWND popup = fonted(MakePopup(kPopMenuChoiceBecomesCurrent, 10, 90, 130, 20, &menu));
  SendMessage(popup, kPopMenuChooseItem, 302, 0);
  HWND dimmed = fonted(MakePopup(kPopMenuChoiceBecomesCurrent, 150, 90, 130, 20, &menu));
  EnableWindow(dimmed, FALSE);
  // The screen surface holds what has been painted so far, so painting has to come before the
  // copy.
  PaintAllWindows();
  RECT r;
  GetWindowRect(parent_, &r);
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  const Bitmap& screen = VirtualScreen::Surface();
  // Cuts the parent's 300 x 160 pixels out of the whole screen, row by row, starting at screen row
  // 60 and column 100.
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  ExpectBitmapMatchesGolden(picture, "tests/appframe/golden/bitmap_and_popup_buttons.png",
                            "bitmap_and_popup_buttons.png");
  // The states drawn: each button pressed on its own, the chosen item current.
  EXPECT_NE(SendMessage(pushed, kBmpButtIsPressed, 0, 0), 0);
  EXPECT_NE(SendMessage(caption, kBmpButtIsPressed, 0, 0), 0);
  EXPECT_EQ(SendMessage(flatDown, kBmpButtIsPressed, 0, 0) != 0, true);
  EXPECT_EQ(SendMessage(popup, kPopMenuGetCurrent, 0, 0), 1);
  // Takes the popups down with their parent before the menu they both borrow is destroyed.
  DestroyWindow(parent_);
  DestroyMenu(menu);
}

}  // namespace
