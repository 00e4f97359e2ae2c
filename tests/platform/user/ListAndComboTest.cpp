// The list box and the drop-down combo box: choosing by mouse and keys,
// scrolling, the notifications, and owner-drawn items.
#include "tests/platform/user/ControlFixture.h"

#include "platform/user/ComboBox.h"
#include "platform/user/ListBox.h"
#include "platform/user/ScrollBar.h"

namespace {

// Checks the list box and the drop-down combo box through the messages, notifications and pixels a
// program would see. MakeFruitList and MakeCombo fill a control with known items; the tests then
// send keys, clicks or messages and read the state back. What the parent receives gathers in
// Events(), so tests clear the part they are about to compare. The owner-drawn tests must set
// measuredHeight before making the control, which asks for its item height while being created.
// These names are unsorted, so LBS_SORT gives them other indexes: apple, added second, becomes
// item 0.
const char* const kFruit[] = {"pear", "apple", "fig", "banana", "cherry", "kiwi", "lime", "mango", "olive", "plum"};

class ListBoxTest : public ControlFixture {
 protected:
  // With the default style the indexes are alphabetical: apple 0, banana 1, cherry 2, fig 3, kiwi
  // 4, lime 5, mango 6, olive 7, pear 8, plum 9. The tests rely on this order and on ten rows not
  // fitting the height of 80.
  HWND MakeFruitList(DWORD style = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER) {
    HWND list = Make(kListBoxClassName, style, 10, 10, 120, 80);
    for (const char* f : kFruit) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
    return list;
  }
  static std::string ItemText(HWND list, int index) {
    // LB_GETTEXT takes no buffer size, so an item must fit in 64 bytes with its terminator.
    char buffer[64] = {};
    SendMessage(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  static int ItemHeight(HWND list) { return int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }
};

TEST_F(ListBoxTest, SortedItemsAreFoundAndChosenByKeys) {
  HWND list = MakeFruitList();
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(ItemText(list, 0), "apple");
  EXPECT_EQ(ItemText(list, 9), "plum");
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("KI")), 4);
  EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("ki")), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  SetFocus(list);
  Events().notifications.clear();
  struct Step {
    int key;
    int selection;
  };
  // The first Down starts from no selection and picks 0. The letter C jumps from pear at 8 to
  // cherry at 2. Seven keys make six changes, as the last Up is already at the top.
  for (const Step& s : {Step{VK_DOWN, 0}, Step{VK_DOWN, 1}, Step{VK_END, 9}, Step{VK_UP, 8}, Step{'C', 2},
                        Step{VK_HOME, 0}, Step{VK_UP, 0}}) {
    Key(s.key);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), s.selection) << "key " << s.key;
  }
  // Each change is told once; Up at the top changes nothing and says nothing.
  EXPECT_EQ(std::count(Events().notifications.begin(), Events().notifications.end(), int(LBN_SELCHANGE)), 6);
  // Setting the selection from the program is not told.
  Events().notifications.clear();
  // Item 4 is kiwi; deleting apple at 0 moves it to 3, and the selection index has to follow.
  SendMessage(list, LB_SETCURSEL, 4, 0);
  EXPECT_TRUE(Events().notifications.empty());
  // Removing an item before the selection keeps the same item selected.
  SendMessage(list, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(ItemText(list, int(SendMessage(list, LB_GETCURSEL, 0, 0))), "kiwi");
}

TEST_F(ListBoxTest, ClicksChooseDoubleClicksAreToldAndTheListScrolls) {
  HWND list = MakeFruitList();
  const int h = ItemHeight(list);
  Click(list, 20, h * 2 + 2);
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  Events().notifications.clear();
  DoubleClick(list, 20, h * 3 + 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Events().notifications, (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
  // Ten items do not fit: the list has its bar, and keys keep the choice in view.
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL);
  Key(VK_END);
  const int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 0);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), top);
  const LRESULT at = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 1));
  EXPECT_EQ(LOWORD(at), top);
  EXPECT_EQ(HIWORD(at), 0);
  SendMessage(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  // The chosen item is drawn on the highlight colour.
  SendMessage(list, LB_SETTOPINDEX, 0, 0);
  // Item 1 covers y from h to 2 * h - 1 only while item 0 is at the top, so the top index, left at
  // 1 by the line scroll, had to be reset before the pixel at h + 1 is read.
  SendMessage(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(PixelAt(list, 60, h + 1), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
  SaveParent("list-box");
  // A short list has no bar.
  HWND few = Make(kListBoxClassName, WS_VSCROLL | WS_BORDER, 150, 10, 100, 80, "", 101);
  SendMessage(few, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("only"));
  EXPECT_FALSE(GetWindowLongPtr(few, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent) {
  Events().measuredHeight = 20;
  HWND list = Make(kListBoxClassName, LBS_OWNERDRAWFIXED | WS_BORDER, 10, 10, 120, 80, "", 77);
  ASSERT_EQ(Events().measured.size(), 1u);
  EXPECT_EQ(Events().measured[0].CtlType, ODT_LISTBOX);
  EXPECT_EQ(Events().measured[0].CtlID, 77u);
  EXPECT_EQ(ItemHeight(list), 20);
  // Without strings the items are their data.
  for (ULONG_PTR data : {ULONG_PTR(0x11), ULONG_PTR(0x22), ULONG_PTR(0x33)})
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(data));
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 0x22);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  // Drops requests made before the full repaint, so that what follows is one request per item, in
  // item order.
  Events().drawn.clear();
  InvalidateRect(list, nullptr, TRUE);
  PaintAllWindows();
  ASSERT_EQ(Events().drawn.size(), 3u);
  const DRAWITEMSTRUCT& second = Events().drawn[1];
  EXPECT_EQ(second.itemID, 1u);
  EXPECT_EQ(second.itemData, 0x22u);
  EXPECT_EQ(second.itemState & ODS_SELECTED, ODS_SELECTED);
  EXPECT_EQ(second.rcItem.top, 20);
  EXPECT_EQ(second.rcItem.bottom, 40);
  EXPECT_EQ(Events().drawn[0].itemState & ODS_SELECTED, 0u);
}

class ComboBoxTest : public ControlFixture {
 protected:
  // Without CBS_SORT the items keep their order: red 0, green 1, blue 2, cyan 3. The height of 120
  // is the room with the list dropped, not the height of the closed field.
  HWND MakeCombo(DWORD style = CBS_DROPDOWNLIST | CBS_HASSTRINGS, int x = 10, int y = 10) {
    HWND combo = Make(kComboBoxClassName, WS_VSCROLL | style, x, y, 120, 120, "", 55);
    for (const char* f : {"red", "green", "blue", "cyan"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    return combo;
  }
  // The list is a top-level popup, not a child of the combo box, so it is looked up by class. This
  // suits tests with one combo box; the result is null when no such window exists.
  static HWND DroppedList() { return FindWindow(kComboListClassName, nullptr); }
};

TEST_F(ComboBoxTest, TheFieldIsOneItemHighAndTheRestIsRoomForTheList) {
  HWND combo = MakeCombo();
  RECT r{};
  GetWindowRect(combo, &r);
  const int field = int(SendMessage(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  EXPECT_EQ(r.bottom - r.top, field + 6);
  RECT dropped{};
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 120);
  // Sizing the window sets the room again and keeps the field's height.
  SetWindowPos(combo, nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, field + 6);
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 200);
  char text[16] = {};
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "red");
}

TEST_F(ComboBoxTest, AClickDropsTheListAndAClickOnAnItemChoosesIt) {
  HWND combo = MakeCombo();
  RECT field{};
  GetClientRect(combo, &field);
  Click(combo, field.right - 5, 5);
  EXPECT_EQ(GetFocus(), combo);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(IsWindowVisible(list));
  RECT below{}, own{};
  GetWindowRect(list, &below);
  GetWindowRect(combo, &own);
  EXPECT_EQ(below.top, own.bottom);
  SaveParent("combo-dropped");
  PaintAllWindows();
  const int h = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  Click(list, 20, 2 * h + 2);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  // The click brings the focus before it drops the list; the choice is confirmed before the list
  // closes, and CBN_SELCHANGE comes last.
  EXPECT_EQ(Events().notifications,
            (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  // Dropped by F4; moving over another item and a click elsewhere gives up.
  Events().notifications.clear();
  Key(VK_F4);
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  // The test relies on the same list window coming back after it closed. Moving onto row 3 already
  // changes what CB_GETCURSEL reports, yet the click outside brings back 2 without a
  // CBN_SELCHANGE.
  POINT over{20, 3 * h + 2};
  ClientToScreen(list, &over);
  InjectMouseMove(over.x, over.y);
  Pump();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  Click(parent_, 300, 250);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Events().notifications, (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, KeysChooseWithTheListClosedOrOpen) {
  HWND combo = MakeCombo();
  SetFocus(combo);
  Events().notifications.clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Events().notifications, (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));
  Key('C');
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  // Open: the keys move through the list; Escape gives up, Enter chooses.
  Key(VK_DOWN, {VK_MENU});
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_HOME);
  Key(VK_ESCAPE);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  Key(VK_F4);
  Key(VK_UP);
  // Drops the CBN_DROPDOWN from F4. Up has moved from cyan at 3 to blue at 2, which Enter then
  // confirms.
  Events().notifications.clear();
  Key(VK_RETURN);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Events().notifications, (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboBoxTest, NearTheBottomOfTheScreenTheListOpensAbove) {
  // The parent's top at 400 and the combo box's offset of 30 put the field at 430 or lower, too
  // near the bottom for the 120 pixels of room.
  SetWindowPos(parent_, nullptr, 20, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10, 30);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT list{}, own{};
  GetWindowRect(DroppedList(), &list);
  GetWindowRect(combo, &own);
  EXPECT_EQ(list.bottom, own.top);
}

TEST_F(ComboBoxTest, OwnerDrawnFieldAndItemsAreDrawnByTheParent) {
  Events().measuredHeight = 16;
  HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED);
  // One request is for the field, with item id -1, and one covers the list's items, since they
  // share a fixed height.
  ASSERT_EQ(Events().measured.size(), 2u);
  EXPECT_EQ(Events().measured[0].itemID, UINT(-1));
  EXPECT_EQ(Events().measured[0].CtlType, ODT_COMBOBOX);
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 16 + 6);
  Events().drawn.clear();
  SetFocus(combo);
  PaintAllWindows();
  ASSERT_FALSE(Events().drawn.empty());
  // The last request shows the field after the focus arrived. The reference points into the drawn
  // vector, so it must not be used once that is cleared below.
  const DRAWITEMSTRUCT& field = Events().drawn.back();
  EXPECT_EQ(field.CtlType, ODT_COMBOBOX);
  EXPECT_EQ(field.CtlID, 55u);
  EXPECT_EQ(field.hwndItem, combo);
  EXPECT_EQ(field.itemState & (ODS_COMBOBOXEDIT | ODS_FOCUS), ODS_COMBOBOXEDIT | ODS_FOCUS);
  // The dropped list's items go to the same parent, as the combo box's.
  Events().drawn.clear();
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  PaintAllWindows();
  int items = 0;
  // The field may be redrawn as the list opens, so requests with ODS_COMBOBOXEDIT are passed over.
  // What is left must be one request for each of the four items, naming the combo box rather than
  // the popup.
  for (const DRAWITEMSTRUCT& d : Events().drawn)
    if (!(d.itemState & ODS_COMBOBOXEDIT)) {
      ++items;
      EXPECT_EQ(d.hwndItem, combo);
      EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 16);
    }
  EXPECT_EQ(items, 4);
}

}  // namespace
