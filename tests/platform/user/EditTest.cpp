// The edit control: typing, the caret and the selection by keys and mouse,
// the clipboard keys and undo, fields of several lines, limits and the
// notifications of a change.
#include "tests/platform/user/ControlFixture.h"

#include <cstring>

#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Dialog.h"
#include "platform/user/Edit.h"
#include "platform/user/ScrollBar.h"

namespace {

class EditTest : public ControlFixture {
 protected:
  // A key with its modifiers, and the selection it leaves.
  struct Step {
    int key;
    std::initializer_list<int> modifiers;
    std::pair<int, int> selection;
  };
  template <size_t N>
  static void PressAndCheck(HWND edit, const Step (&steps)[N]) {
    for (const Step& step : steps) {
      Key(step.key, step.modifiers);
      EXPECT_EQ(Selection(edit), step.selection) << "key " << step.key;
    }
  }
  static std::pair<int, int> Selection(HWND edit) {
    DWORD from = 0, to = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {int(from), int(to)};
  }
  static POINT PointOf(HWND edit, int index) {
    const LRESULT p = SendMessage(edit, EM_POSFROMCHAR, WPARAM(index), 0);
    return {GET_X_LPARAM(p), GET_Y_LPARAM(p)};
  }
};

TEST_F(EditTest, KeysMoveTheCaretAndShiftSelects) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22);
  SetFocus(edit);
  Type("hello world");
  EXPECT_EQ(Text(edit), "hello world");
  EXPECT_EQ(Selection(edit), std::make_pair(11, 11));
  const Step steps[] = {
      {VK_LEFT, {}, {10, 10}},
      {VK_LEFT, {VK_CONTROL}, {6, 6}},
      {VK_END, {VK_SHIFT}, {6, 11}},
      {VK_LEFT, {}, {6, 6}},  // a plain Left leaves the selection at its start
      {VK_HOME, {}, {0, 0}},
      {VK_RIGHT, {VK_SHIFT, VK_CONTROL}, {0, 6}},
      {VK_RIGHT, {VK_SHIFT}, {0, 7}},
  };
  PressAndCheck(edit, steps);
  // Typing replaces the selection; Delete and Backspace remove one character.
  Type("J");
  EXPECT_EQ(Text(edit), "Jorld");
  Key(VK_DELETE);
  Key(VK_BACK);
  EXPECT_EQ(Text(edit), "rld");
  EXPECT_EQ(Selection(edit), std::make_pair(0, 0));
  Key(VK_END);
  Key(VK_DELETE);
  EXPECT_EQ(Text(edit), "rld");
}

// Letters of several bytes (the program's code page is UTF-8) arrive as
// one character's bytes and are one character to the caret, the keys, the
// mouse and the selection: nothing ever splits them.
TEST_F(EditTest, LettersOfSeveralBytesAreOneCharacter) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22);
  SetFocus(edit);
  const std::string ef = "\xD1\x84", o = "\xD0\xBE", te = "\xD1\x82", han = "\xE4\xB8\xAD";
  for (const std::string& letter : {ef, o, te, o, han})
    for (char byte : letter) PostMessage(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(byte)), 1);
  Pump();
  EXPECT_EQ(Text(edit), ef + o + te + o + han);
  EXPECT_EQ(Selection(edit), std::make_pair(11, 11));
  const Step steps[] = {
      {VK_LEFT, {}, {8, 8}},
      {VK_LEFT, {}, {6, 6}},
      {VK_LEFT, {VK_SHIFT}, {4, 6}},
      {VK_RIGHT, {}, {6, 6}},
      {VK_RIGHT, {VK_SHIFT}, {6, 8}},
      {VK_HOME, {}, {0, 0}},
      {VK_RIGHT, {}, {2, 2}},
  };
  PressAndCheck(edit, steps);
  Key(VK_DELETE);
  EXPECT_EQ(Text(edit), ef + te + o + han);
  Key(VK_END);
  Key(VK_BACK);
  EXPECT_EQ(Text(edit), ef + te + o);
  // A selection set inside a letter moves to its start; a click lands
  // between letters.
  SendMessage(edit, EM_SETSEL, 1, 3);
  EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
  const POINT second = PointOf(edit, 2), third = PointOf(edit, 4);
  EXPECT_GT(third.x, second.x);
  for (int x = second.x; x < third.x; ++x) {
    Click(edit, x, second.y + 4);
    const int at = Selection(edit).first;
    EXPECT_TRUE(at == 2 || at == 4) << "a click at " << x << " put the caret at " << at;
    AdvanceVirtualClock(1000);
  }
}

TEST_F(EditTest, ClipboardKeysAndUndo) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22);
  SetFocus(edit);
  Type("abc");
  Key(VK_HOME, {VK_SHIFT});
  Key('C', {VK_CONTROL});
  Key(VK_END);
  Key('V', {VK_CONTROL});
  EXPECT_EQ(Text(edit), "abcabc");
  Key(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(Text(edit), "abcabcabc");
  // Ctrl+Z takes the last paste back, and again puts it back.
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Text(edit), "abcabc");
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Text(edit), "abcabcabc");
  // Shift+Delete cuts; Ctrl+X too.
  Key(VK_LEFT, {VK_SHIFT});
  Key(VK_LEFT, {VK_SHIFT});
  Key(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(Text(edit), "abcabca");
  Key(VK_HOME);
  Key(VK_RIGHT, {VK_SHIFT});
  Key('X', {VK_CONTROL});
  EXPECT_EQ(Text(edit), "bcabca");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE held = GetClipboardData(CF_TEXT);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(held)), "a");
  GlobalUnlock(held);
  CloseClipboard();
  // A run of typing is undone as one change.
  Key(VK_END);
  Type("xyz");
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Text(edit), "bcabca");
  // A pasted text of several lines stops at the first line break in a one-line field.
  const char lines[] = "one\r\ntwo";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof lines);
  std::memcpy(GlobalLock(block), lines, sizeof lines);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "one");
}

TEST_F(EditTest, TheMouseSetsTheCaretDragsASelectionAndDoubleClickTakesAWord) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, "alpha beta gamma");
  const POINT b = PointOf(edit, 6), g = PointOf(edit, 11);
  Click(edit, b.x + 1, b.y + 4);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Selection(edit), std::make_pair(6, 6));
  Drag(edit, {b.x + 1, b.y + 4}, {g.x + 1, g.y + 4});
  EXPECT_EQ(Selection(edit), std::make_pair(6, 11));
  // Shift and a click extend the selection.
  const POINT end = PointOf(edit, 16);
  POINT screen{end.x, end.y + 4};
  ClientToScreen(edit, &screen);
  AdvanceVirtualClock(1000);
  InjectKey(VK_SHIFT, true);
  InjectClick(screen.x, screen.y);
  InjectKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(Selection(edit), std::make_pair(6, 16));
  DoubleClick(edit, g.x + 4, g.y + 4);
  EXPECT_EQ(Selection(edit), std::make_pair(11, 16));
}

TEST_F(EditTest, TheSelectionAndCaretShowInTheField) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, "selected text");
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, 8);
  const POINT inside = PointOf(edit, 4);
  EXPECT_EQ(PixelAt(edit, inside.x, inside.y + 1), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
  // Losing the focus hides the selection.
  SetFocus(parent_);
  EXPECT_EQ(PixelAt(edit, inside.x, inside.y + 1), AsPixel(GetSysColor(COLOR_WINDOW)));
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 3, 3);
  const POINT caret = PointOf(edit, 3);
  EXPECT_NE(PixelAt(edit, caret.x, caret.y + 1), AsPixel(GetSysColor(COLOR_WINDOW)));
  SaveParent("edit-field");
}

TEST_F(EditTest, ChangesAreToldAndOnlyTheUsersCountAsModified) {
  HWND edit = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22);
  SetWindowText(edit, "set");
  EXPECT_EQ(Events().notifications, (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  SetFocus(edit);
  Events().notifications.clear();
  Type("x");
  EXPECT_EQ(Events().notifications, (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  SetFocus(parent_);
  EXPECT_EQ(Events().notifications.back(), EN_KILLFOCUS);
  // A limit keeps what fits and says the field is full.
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  SetFocus(edit);
  Events().notifications.clear();
  SendMessage(edit, EM_SETSEL, 4, 4);
  Type("abc");
  EXPECT_EQ(Text(edit), "xseta");
  EXPECT_NE(std::find(Events().notifications.begin(), Events().notifications.end(), int(EN_MAXTEXT)),
            Events().notifications.end());
}

TEST_F(EditTest, OneLineScrollsSidewaysOnlyWithAutoScroll) {
  HWND narrow = Make(kEditClassName, WS_BORDER, 10, 10, 40, 22, "", 101);
  HWND scrolling = Make(kEditClassName, WS_BORDER | ES_AUTOHSCROLL, 10, 40, 40, 22, "", 102);
  for (HWND edit : {narrow, scrolling}) {
    SetFocus(edit);
    Type("abcdefghijklmnop");
  }
  EXPECT_LT(Text(narrow).size(), 16u);
  EXPECT_GT(Text(narrow).size(), 2u);
  EXPECT_EQ(Text(scrolling), "abcdefghijklmnop");
  // The caret stays inside the field as the text moves left.
  const POINT caret = PointOf(scrolling, 16);
  RECT client{};
  GetClientRect(scrolling, &client);
  EXPECT_GE(caret.x, 0);
  EXPECT_LT(caret.x, client.right);
  EXPECT_LT(PointOf(scrolling, 0).x, 0);
}

TEST_F(EditTest, SeveralLinesWrapTakeEnterAndScroll) {
  HWND edit = Make(kEditClassName, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 10, 10,
                   120, 60);
  SetWindowText(edit, "one two three four five six seven eight nine ten");
  const int wrapped = int(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
  EXPECT_GT(wrapped, 2);
  // Lines break after spaces: the second line starts at a word.
  const int second = int(SendMessage(edit, EM_LINEINDEX, 1, 0));
  EXPECT_EQ(Text(edit)[size_t(second) - 1], ' ');
  SetWindowText(edit, "first");
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 5, 5);
  // Enter goes to the field even when a dialog takes the keys.
  for (int i = 0; i < 6; ++i) {
    InjectKeyStroke(VK_RETURN);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      const LRESULT code = SendMessage(edit, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&msg));
      if (msg.message == WM_KEYDOWN) {
        EXPECT_TRUE(code & DLGC_WANTALLKEYS);
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    Type("x");
  }
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 7);
  EXPECT_EQ(Text(edit).substr(0, 9), "first\r\nx\r");
  // The caret's line is in view; Up keeps the column; Ctrl+Home goes back to the top.
  EXPECT_GT(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Key(VK_UP);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, WPARAM(-1), 0), 5);
  Key(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // The scroll bar scrolls the lines.
  SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  SendMessage(edit, WM_VSCROLL, SB_BOTTOM, 0);
  const LRESULT bottom = SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(bottom, 1);
  EXPECT_EQ(bottom, GetScrollPos(edit, SB_VERT));
  // The last line shows at the bottom.
  RECT client{};
  GetClientRect(edit, &client);
  const POINT last = PointOf(edit, int(Text(edit).size()));
  EXPECT_GE(last.y, 0);
  EXPECT_LT(last.y, client.bottom);
  SaveParent("edit-multiline");
}

TEST_F(EditTest, TabIntoAFieldOfADialogSelectsItsText) {
  const auto bytes = BuildDialogTemplate(WS_POPUP | WS_CAPTION, 10, 10, 200, 80, "Fields",
                                         {{WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 20,
                                           11, "edit", "first"},
                                          {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 40, 150, 20,
                                           12, "edit", "second"}});
  HWND dialog = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), nullptr,
                                          [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                                            return message == WM_INITDIALOG ? TRUE : FALSE;
                                          },
                                          0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND first = GetDlgItem(dialog, 11), second = GetDlgItem(dialog, 12);
  EXPECT_EQ(GetFocus(), first);
  InjectKeyStroke(VK_TAB);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(Selection(second), std::make_pair(0, 6));
}

}  // namespace
