/*
 * Runs a drop-down list as two windows: the field with its arrow button, painted here, and a popup
 * list that holds the items and the selection. One ComboState per window hangs at window long 0
 * from WM_NCCREATE to WM_NCDESTROY, and item messages go on to the list under their LB_ names.
 * Drop opens the popup; EndDrop settles the choice or brings back the old one, and CloseUp hides
 * the list. A notice to the parent can destroy the window and free the state, so Notify reports
 * whether the window survived.
 */
#include "platform/user/ComboBox.h"

#include <algorithm>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/ListBox.h"
#include "platform/user/Message.h"
#include "platform/user/OwnerDraw.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// The sunken edge around the field and the room around its item.
constexpr int kEdge = 2;
constexpr int kItemMargin = 1;

// Allocated at WM_NCCREATE and deleted at WM_NCDESTROY. The selection is not kept here but asked
// of the list each time; savedSelection is only the item to return to when a drop is given up.
struct ComboState {
  HWND list = nullptr;
  // Null until WM_SETFONT; ControlFont then supplies the stock font.
  HFONT font = nullptr;
  int fieldHeight = 13;  // of the item shown in the field
  // Stays at least 1, since Measure clamps it and CB_SETITEMHEIGHT refuses less; the row counts
  // divide by it.
  int itemHeight = 13;   // of the items of the list
  int dropHeight = 0;    // what the dropped list may take below the field
  bool dropped = false;
  int savedSelection = -1;
  // True only while FitHeight runs, so that WM_WINDOWPOSCHANGING does not take that height for a
  // new drop height.
  bool sizing = false;   // the combo box sets its own height
  bool listBar = false;  // the list has a scroll bar for what does not fit
};

ComboState* StateOf(HWND window) { return reinterpret_cast<ComboState*>(GetWindowLongPtr(window, 0)); }
DWORD StyleOf(HWND window) { return DWORD(GetWindowLongPtr(window, GWL_STYLE)); }
bool OwnerDrawn(HWND window) { return (StyleOf(window) & CBS_OWNERDRAWFIXED) != 0; }
// An owner-drawn combo box without CBS_HASSTRINGS keeps only item data, so there is no text to
// draw, search or return.
bool HasStrings(HWND window) { return !OwnerDrawn(window) || (StyleOf(window) & CBS_HASSTRINGS); }

// Answers false when the parent's handler destroyed the window. The ComboState is freed by then,
// so a caller must not touch it after a false answer.
bool Notify(HWND window, WORD code) {
  if (HWND parent = GetParent(window))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
  return IsWindow(window) != FALSE;
}

// The window height for the field alone: a 13 pixel item gives 13 + 2 * (2 + 1) = 19.
int TotalHeight(const ComboState& s) { return s.fieldHeight + 2 * (kEdge + kItemMargin); }

// Negative when nothing is chosen.
int Selection(const ComboState& s) { return int(SendMessage(s.list, LB_GETCURSEL, 0, 0)); }

// Brings the window to the field's height while keeping its width and dropHeight. Without the
// sizing flag, the WM_WINDOWPOSCHANGING handler would treat this height as a request and work out
// a dropHeight of 0.
void FitHeight(HWND window, ComboState& s) {
  RECT r{};
  GetWindowRect(window, &r);
  if (r.bottom - r.top == TotalHeight(s)) return;
  s.sizing = true;
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, TotalHeight(s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s.sizing = false;
}

// Sets both heights from the font, then lets the parent of an owner-drawn combo box change them.
// The list must exist already, because the item height is passed on to it at the end.
void Measure(HWND window, ComboState& s) {
  const int font = ControlFontHeight(window, s.font);
  s.fieldHeight = s.itemHeight = font;
  if (OwnerDrawn(window)) {
    HWND parent = GetParent(window);
    // Item -1 asks for the field and item 0 stands for all the rows of the list, which share one
    // height.
    for (int which : {-1, 0}) {
      MEASUREITEMSTRUCT m{};
      m.CtlType = ODT_COMBOBOX;
      m.CtlID = UINT(GetDlgCtrlID(window));
      m.itemID = UINT(which);
      // The font height is filled in first, so a parent that leaves the structure alone gets a
      // usable value.
      m.itemHeight = UINT(font);
      RECT r{};
      GetClientRect(window, &r);
      m.itemWidth = UINT(r.right);
      if (parent != nullptr) SendMessage(parent, WM_MEASUREITEM, WPARAM(m.CtlID), reinterpret_cast<LPARAM>(&m));
      (which < 0 ? s.fieldHeight : s.itemHeight) = std::max(1, int(m.itemHeight));
    }
  }
  SendMessage(s.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(s.itemHeight, 0));
}

// With a 100 by 19 client area and a 16 pixel scroll bar width this gives left 82, top 2, right
// 98, bottom 17. In a very narrow window the left side stops at the edge.
RECT ButtonRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  return {std::max(client.left + kEdge, client.right - kEdge - width), client.top + kEdge, client.right - kEdge,
          client.bottom - kEdge};
}

// Where the chosen item is drawn.
RECT ItemRect(HWND window) {
  // For the same 100 by 19 client area the item gets left 3, top 3, right 81, bottom 16, which is
  // 13 pixels high: exactly the fieldHeight that TotalHeight was built from.
  RECT client{};
  GetClientRect(window, &client);
  const RECT button = ButtonRect(window);
  return {client.left + kEdge + kItemMargin, client.top + kEdge + kItemMargin, button.left - kItemMargin,
          client.bottom - kEdge - kItemMargin};
}

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they want.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen has to be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Two lines on each side: shadow outside and dark inside at the top and left,
// highlight outside and light inside at the bottom and right.
void DrawSunkenEdge(HDC dc, const RECT& r) {
  // The order settles the corners: the highlight lines come after the shadow lines and so own the
  // bottom left and top right pixels. The inner pair works the same way.
  Line(dc, r.left, r.bottom - 1, r.left, r.top, GetSysColor(COLOR_BTNSHADOW));
  Line(dc, r.left, r.top, r.right, r.top, GetSysColor(COLOR_BTNSHADOW));
  Line(dc, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
  Line(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
  Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, GetSysColor(COLOR_3DLIGHT));
  Line(dc, r.right - 2, r.bottom - 2, r.right - 2, r.top, GetSysColor(COLOR_3DLIGHT));
}

// Pressed means the list is down: a flat frame replaces the raised edges.
void DrawArrowButton(HDC dc, const RECT& r, bool pressed, bool enabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (pressed) {
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    FrameRect(dc, &r, shadow);
  } else {
    Line(dc, r.left, r.bottom - 1, r.left, r.top, GetSysColor(COLOR_3DLIGHT));
    Line(dc, r.left, r.top, r.right - 1, r.top, GetSysColor(COLOR_3DLIGHT));
    Line(dc, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    Line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, GetSysColor(COLOR_3DDKSHADOW));
    Line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1, GetSysColor(COLOR_3DDKSHADOW));
    Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, r.right - 2, r.bottom - 2, r.right - 2, r.top, GetSysColor(COLOR_BTNSHADOW));
  }
  // A small black triangle pointing down, a pixel further when pressed.
  const int shift = pressed ? 1 : 0;
  const int cx = int(r.left + r.right) / 2 + shift;
  const int cy = int(r.top + r.bottom) / 2 - 1 + shift;
  const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // Each row loses a pixel at both ends: row 0 runs from cx - 3 to cx + 3, row 3 is cx alone, so
  // the widths are 7, 5, 3 and 1.
  for (int row = 0; row < 4; ++row) Line(dc, cx - 3 + row, cy - 1 + row, cx + 4 - row, cy - 1 + row, ink);
}

// Draws the chosen item, or has the parent draw it. Expects Paint to have filled the background
// and set the text colour of the DC.
void DrawField(HWND window, ComboState& s, HDC dc) {
  const RECT item = ItemRect(window);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // While the list is down the field is not highlighted, even with the focus.
  const bool focused = GetFocus() == window && !s.dropped;
  const int selection = Selection(s);
  if (OwnerDrawn(window)) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = UINT(GetDlgCtrlID(window));
    // With nothing chosen the parent gets an itemID of UINT(-1) and item data 0.
    d.itemID = UINT(selection);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    d.hwndItem = window;
    d.hDC = dc;
    d.rcItem = item;
    d.itemData = selection >= 0 ? ULONG_PTR(SendMessage(s.list, LB_GETITEMDATA, WPARAM(selection), 0)) : 0;
    if (HWND parent = GetParent(window)) SendMessage(parent, WM_DRAWITEM, WPARAM(d.CtlID), reinterpret_cast<LPARAM>(&d));
    return;
  }
  if (focused) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (selection >= 0 && HasStrings(window)) {
    const int length = int(SendMessage(s.list, LB_GETTEXTLEN, WPARAM(selection), 0));
    // One byte more than the text for the terminator that LB_GETTEXT writes; the resize below
    // takes it off again. A negative length, the list's error answer, counts as empty.
    std::string text(size_t(std::max(0, length)) + 1, '\0');
    SendMessage(s.list, LB_GETTEXT, WPARAM(selection), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(std::max(0, length)));
    SetBkMode(dc, TRANSPARENT);
    // The colour the parent chose while answering WM_CTLCOLOREDIT, or the default that Paint set;
    // used for an enabled field without the focus.
    const COLORREF ink = GetTextColor(dc);
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
    RECT text_rect{item.left + 1, item.top, item.right, item.bottom};
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    DrawText(dc, text.c_str(), int(text.size()), &text_rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
  }
}

void Paint(HWND window, ComboState& s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  HBRUSH brush = nullptr;
  // The parent may answer with a brush and set the DC's text colour on the way. A disabled combo
  // box asks as a static control does.
  if (HWND parent = GetParent(window))
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  // No parent, or no brush from it: system colours for both background and text.
  if (brush == nullptr) {
    brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  RECT inside{client.left + kEdge, client.top + kEdge, client.right - kEdge, client.bottom - kEdge};
  FillRect(dc, &inside, brush);
  DrawSunkenEdge(dc, client);
  DrawArrowButton(dc, ButtonRect(window), s.dropped, enabled);
  DrawField(window, s, dc);
  // DrawField may have run the parent's WM_DRAWITEM handler, which can destroy the window.
  if (!IsWindow(window)) return;
  EndPaint(window, &ps);
}

// Sizes the popup to whole rows, places it and gives it the mouse. buttonDown says that a press
// opened it, in which case the list is told to track that press.
void Drop(HWND window, ComboState& s, bool buttonDown) {
  if (s.dropped) return;
  if (!Notify(window, CBN_DROPDOWN)) return;
  // Read only after CBN_DROPDOWN, because a parent may fill the list or change the choice in that
  // handler. The item count below waits for the same reason.
  s.savedSelection = Selection(s);
  RECT field{};
  GetWindowRect(window, &field);
  const int count = int(SendMessage(s.list, LB_GETCOUNT, 0, 0));
  // With a dropHeight of 81 and 13 pixel items, 6 rows fit; 4 items then give 4 rows, 50 items
  // give 6, and an empty list still shows one.
  const int fit = std::max(1, s.dropHeight / s.itemHeight);
  const int rows = std::max(1, std::min(count, fit));
  // The 2 is for the border line above and below the rows: 6 rows of 13 make 80.
  const int height = rows * s.itemHeight + 2;
  int top = field.bottom;
  // On a screen 600 high, a field from 570 to 589 with a list of 80 would reach 669, so the list
  // goes to 490 instead. If there is no room above either, it stays below.
  if (top + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) top = field.top - height;
  SetWindowPos(s.list, HWND_TOPMOST, field.left, top, field.right - field.left, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (s.savedSelection >= 0) SendMessage(s.list, LB_SETCURSEL, WPARAM(s.savedSelection), 0);
  s.dropped = true;
  InvalidateRect(window, nullptr, TRUE);
  // With the capture, the list also gets mouse messages from outside its own window, such as a
  // click elsewhere.
  SetCapture(s.list);
  if (buttonDown) SendMessage(s.list, kComboListTrackMessage, 0, 0);
}

void CloseUp(HWND window, ComboState& s) {
  if (!s.dropped) return;
  // Cleared before the capture is released and the list hidden, so that an EndDrop or CloseUp
  // reached through the messages these calls send returns at once.
  s.dropped = false;
  if (GetCapture() == s.list) ReleaseCapture();
  ShowWindow(s.list, SW_HIDE);
  InvalidateRect(window, nullptr, TRUE);
  // Comes last, since the state may be gone once the parent has answered.
  Notify(window, CBN_CLOSEUP);
}

// The end of a drop: a choice, or giving up (the old item comes back).
void EndDrop(HWND window, ComboState& s, bool chosen) {
  if (!s.dropped) return;
  // Copied before any notice goes out, for the comparison after CloseUp.
  const int saved = s.savedSelection;
  if (!chosen) {
    // The list's own selection moves while the user browses, so giving up has to put it back; a
    // saved -1 leaves nothing chosen.
    SendMessage(s.list, LB_SETCURSEL, WPARAM(saved), 0);
    if (!Notify(window, CBN_SELENDCANCEL)) return;
    CloseUp(window, s);
    return;
  }
  if (!Notify(window, CBN_SELENDOK)) return;
  // A live window is not enough: it must still own this very state before CloseUp uses it.
  if (StateOf(window) != &s) return;
  CloseUp(window, s);
  // Picking the item that was already chosen gives no CBN_SELCHANGE. IsWindow is tested first
  // because Selection reads the state.
  if (IsWindow(window) && Selection(s) != saved) Notify(window, CBN_SELCHANGE);
}

// A choice made while the list is closed (keys).
void ChooseClosed(HWND window, ComboState& s, int index) {
  // Out-of-range indexes are welcome: they are clamped to the first or last item. Down on the last
  // item therefore lands on the same index and returns without a notice, as does any key on an
  // empty list.
  const int count = int(SendMessage(s.list, LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  if (index == Selection(s)) return;
  SendMessage(s.list, LB_SETCURSEL, WPARAM(index), 0);
  InvalidateRect(window, nullptr, TRUE);
  if (!Notify(window, CBN_SELENDOK)) return;
  Notify(window, CBN_SELCHANGE);
}

void KeyDown(HWND window, ComboState& s, int key, bool alt) {
  // These keys toggle: on an open list they accept the current item, where Escape would give it
  // up.
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (s.dropped)
      EndDrop(window, s, true);
    else
      Drop(window, s, false);
    return;
  }
  if (s.dropped) {
    switch (key) {
      case VK_RETURN: EndDrop(window, s, true); return;
      case VK_ESCAPE: EndDrop(window, s, false); return;
      // The remaining keys go to the list, which moves its own selection; the parent hears nothing
      // from here until the drop ends.
      default: SendMessage(s.list, WM_KEYDOWN, WPARAM(key), 0); return;
    }
  }
  const int count = int(SendMessage(s.list, LB_GETCOUNT, 0, 0));
  const int now = Selection(s);
  switch (key) {
    case VK_UP:
    // With nothing chosen, an arrow key in either direction picks the first item.
    case VK_LEFT: ChooseClosed(window, s, now < 0 ? 0 : now - 1); return;
    case VK_DOWN:
    case VK_RIGHT: ChooseClosed(window, s, now < 0 ? 0 : now + 1); return;
    // A page is one row less than fits, at least 1: with room for 6 rows, item 10 goes to 5.
    // ChooseClosed clamps what runs past the ends.
    case VK_PRIOR: ChooseClosed(window, s, now - std::max(1, s.dropHeight / s.itemHeight - 1)); return;
    case VK_NEXT: ChooseClosed(window, s, now + std::max(1, s.dropHeight / s.itemHeight - 1)); return;
    case VK_HOME: ChooseClosed(window, s, 0); return;
    case VK_END: ChooseClosed(window, s, count - 1); return;
    default: return;
  }
}

// Jumps to an item that starts with the typed character. Only this one character is the prefix, as
// earlier ones are not collected; the search is given the current item to start from, so repeated
// typing can move through the matches.
void Character(HWND window, ComboState& s, int c) {
  if (c < 0x20 || !HasStrings(window)) return;
  const char prefix[2] = {char(c), 0};
  const int found = int(SendMessage(s.list, LB_FINDSTRING, WPARAM(Selection(s)), reinterpret_cast<LPARAM>(prefix)));
  if (found < 0) return;
  if (s.dropped)
    SendMessage(s.list, LB_SETCURSEL, WPARAM(found), 0);
  else
    ChooseClosed(window, s, found);
}

// Messages of the list that are the list's own.
UINT ListMessageOf(UINT message) {
  // The answer 0 marks a message that ComboBoxWindowProc handles itself.
  switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    default: return 0;
  }
}

}  // namespace

// WM_NCCREATE makes the state, item messages go to the list, and the rest is handled in the
// switch. Messages that come before the state exists or after it is freed get the default
// treatment.
LRESULT ComboBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* s = new ComboState;
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
    // A scroll bar asked of the combo box is its list's.
    const DWORD style = StyleOf(window);
    s->listBar = (style & WS_VSCROLL) != 0;
    // Taken out of the style so that the field gets no scroll bars of its own; listBar remembers
    // the wish until WM_CREATE builds the list.
    SetWindowLongPtr(window, GWL_STYLE, LONG_PTR(style & ~(WS_VSCROLL | WS_HSCROLL)));
    return DefWindowProc(window, message, wParam, lParam);
  }
  ComboState* state = StateOf(window);
  if (state == nullptr) return DefWindowProc(window, message, wParam, lParam);
  ComboState& s = *state;
  // Parameters pass unchanged, as each CB_ message and its LB_ partner take the same ones. Those
  // that can change the field's look also repaint it. A choice set this way sends the parent no
  // notice from here.
  if (const UINT forwarded = ListMessageOf(message)) {
    const LRESULT answer = SendMessage(s.list, forwarded, wParam, lParam);
    if (message == CB_SETCURSEL || message == CB_RESETCONTENT || message == CB_DELETESTRING ||
        message == CB_SELECTSTRING || message == CB_SETITEMDATA)
      InvalidateRect(window, nullptr, TRUE);
    return answer;
  }
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const DWORD style = StyleOf(window);
      DWORD listStyle = WS_POPUP | WS_BORDER | (s.listBar ? WS_VSCROLL : 0);
      if (OwnerDrawn(window)) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      // A popup rather than a child, so that it can reach beyond the combo box and its parent. It
      // is owned by the combo box, which is also handed over as the creation parameter.
      s.list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kComboListClassName, "", listStyle, 0, 0,
                              cs != nullptr ? cs->cx : 100, 100, window, nullptr, nullptr, window);
      // Answering -1 makes the creation of the combo box fail.
      if (s.list == nullptr) return -1;
      Measure(window, s);
      // Needs the measured field height, hence after Measure. A creation height of 100 with a
      // field of 19 leaves 81 for the list.
      s.dropHeight = std::max(0, (cs != nullptr ? cs->cy : 0) - TotalHeight(s));
      FitHeight(window, s);
      return 0;
    }
    case WM_NCDESTROY:
      // Cleared before the delete, so that a later message finds no state instead of a freed one.
      SetWindowLongPtr(window, 0, 0);
      delete state;
      return 0;
    case WM_DESTROY:
      // The list is owned by this window and may already be gone, hence the IsWindow test.
      if (s.list != nullptr && IsWindow(s.list)) DestroyWindow(s.list);
      s.list = nullptr;
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // The height asked for is the room of the dropped list.
      RECT now{};
      GetWindowRect(window, &now);
      // A height equal to the present one is no request, so changing only the width keeps
      // dropHeight. Asking for 120 with a field of 19 sets dropHeight to 101 and puts the window
      // height back to 19.
      if (!s.sizing && !(pos->flags & SWP_NOSIZE) && pos->cy != now.bottom - now.top) {
        s.dropHeight = std::max(0, pos->cy - TotalHeight(s));
        pos->cy = TotalHeight(s);
      }
      return 0;
    }
    case WM_PAINT: Paint(window, s); return 0;
    // Paint covers the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      SendMessage(s.list, WM_SETFONT, wParam, 0);
      // Owner-drawn heights came from the parent or CB_SETITEMHEIGHT and do not follow the font.
      if (!OwnerDrawn(window)) {
        Measure(window, s);
        FitHeight(window, s);
      }
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      const int selection = Selection(s);
      if (selection < 0 || !HasStrings(window)) {
        if (message == WM_GETTEXT && wParam > 0 && lParam != 0) reinterpret_cast<char*>(lParam)[0] = 0;
        return 0;
      }
      const int length = int(SendMessage(s.list, LB_GETTEXTLEN, WPARAM(selection), 0));
      if (message == WM_GETTEXTLENGTH) return length;
      std::string text(size_t(length) + 1, '\0');
      SendMessage(s.list, LB_GETTEXT, WPARAM(selection), reinterpret_cast<LPARAM>(text.data()));
      // A size of 0 must leave here, since the unsigned wParam - 1 below would wrap round. For a
      // text of 5 and a buffer of 4, 3 characters and the terminator are written and 3 is
      // returned.
      if (wParam == 0 || lParam == 0) return 0;
      const size_t n = std::min(size_t(length), size_t(wParam) - 1);
      std::copy_n(text.data(), n, reinterpret_cast<char*>(lParam));
      reinterpret_cast<char*>(lParam)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // While the list is down, Enter and Escape must come here to end the drop; otherwise a
      // dialog would take them for its default and cancel buttons.
      if (s.dropped && m != nullptr && m->message == WM_KEYDOWN &&
          (m->wParam == WPARAM(VK_RETURN) || m->wParam == WPARAM(VK_ESCAPE)))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus gives up the drop. Its notices can destroy the window, hence the test
      // that follows.
      if (s.dropped) EndDrop(window, s, false);
      if (!IsWindow(window)) return 0;
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam && s.dropped) EndDrop(window, s, false);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != window) SetFocus(window);
      // SetFocus runs other handlers, which may destroy this window or move the focus on; the list
      // then stays closed.
      if (!IsWindow(window) || GetFocus() != window) return 0;
      Drop(window, s, true);
      return 0;
    case WM_KEYDOWN: KeyDown(window, s, int(wParam), false); return 0;
    case WM_SYSKEYDOWN:
      // Other Alt combinations keep their system meaning.
      if (wParam == WPARAM(VK_DOWN) || wParam == WPARAM(VK_UP)) {
        KeyDown(window, s, int(wParam), true);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_CHAR: Character(window, s, int(wParam & 0xFF)); return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      // The list's items are the combo box's: its parent draws them.
      HWND parent = GetParent(window);
      if (parent == nullptr) return 0;
      if (message == WM_DRAWITEM) {
        // The structure is changed in place, so the parent sees the combo box as the sender, and a
        // height it fills in for WM_MEASUREITEM gets back to the list.
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        d->CtlType = ODT_COMBOBOX;
        d->CtlID = UINT(GetDlgCtrlID(window));
        d->hwndItem = window;
      } else if (message == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->CtlType = ODT_COMBOBOX;
        m->CtlID = UINT(GetDlgCtrlID(window));
      }
      return SendMessage(parent, message, WPARAM(GetDlgCtrlID(window)), lParam);
    }
    // Sent when the list is done: a nonzero wParam means an item was chosen.
    case kComboListEndMessage: EndDrop(window, s, wParam != 0); return 0;
    case CB_SHOWDROPDOWN:
      // Hiding goes straight to CloseUp: the parent hears CBN_CLOSEUP only, and the list's
      // selection stays as it is.
      if (wParam)
        Drop(window, s, false);
      else
        CloseUp(window, s);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (lParam == 0) return CB_ERR;
      RECT r{};
      GetWindowRect(window, &r);
      // The full room below the field, whatever the number of items: 19 + 81 gives a rectangle 100
      // high.
      r.bottom = r.top + TotalHeight(s) + s.dropHeight;
      *reinterpret_cast<RECT*>(lParam) = r;
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT: {
      const int height = int(lParam);
      if (height <= 0 || height > 255) return CB_ERR;
      // Only the field's height changes the window; a new item height takes effect on the list's
      // size at the next drop.
      if (int(intptr_t(wParam)) == -1) {
        s.fieldHeight = height;
        FitHeight(window, s);
      } else {
        s.itemHeight = height;
        SendMessage(s.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
      }
      InvalidateRect(window, nullptr, TRUE);
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: return int(intptr_t(wParam)) == -1 ? s.fieldHeight : s.itemHeight;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
