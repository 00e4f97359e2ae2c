/*
 * Runs the list box control, both on its own and as the drop-down list of a combo box. Each window
 * owns a ListState, created at WM_NCCREATE, kept in its extra window data and deleted at
 * WM_NCDESTROY. ListBoxWindowProc passes messages on to ListMessage; ComboListWindowProc first
 * handles mouse, focus and activation in its own way and leaves the rest to it. Edits and key or
 * mouse input change the state through helpers that adjust the scroll position and invalidate the
 * window, and Paint later draws from that state. Messages sent to the parent may destroy the
 * window and the state with it, so code that goes on afterwards checks IsWindow first.
 */
#include "platform/user/ListBox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/OwnerDraw.h"
#include "platform/user/RectPainting.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// Lists with strings fill the text on insertion and leave the data for LB_SETITEMDATA; lists
// without strings put the inserted value into the data.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
};

// The selection is -1 or a valid index, and top stays between 0 and MaxTop. The item height is a
// divisor, so it must not be zero: LB_SETITEMHEIGHT refuses 0 and the owner's measured height is
// raised to at least 1.
struct ListState {
  std::vector<Item> items;
  int selection = -1;
  int caret = 0;  // the item with the focus frame
  int top = 0;
  int itemHeight = 13;
  HFONT font = nullptr;
  bool tracking = false;   // the button went down in the list
  bool armed = false;      // a combo list: the pointer has been over the items with the button down
  bool inCombo = false;
  HWND combo = nullptr;  // the combo box a drop-down list belongs to
  bool wantsBar = false;  // made with WS_VSCROLL: the bar shows while the items do not fit
};

// Null before WM_NCCREATE has attached a state and again once WM_NCDESTROY has cleared it.
ListState* StateOf(HWND window) { return reinterpret_cast<ListState*>(GetWindowLongPtr(window, 0)); }
DWORD StyleOf(HWND window) { return DWORD(GetWindowLongPtr(window, GWL_STYLE)); }
bool OwnerDrawn(HWND window) { return (StyleOf(window) & LBS_OWNERDRAWFIXED) != 0; }
// Only an owner-drawn list without LBS_HASSTRINGS holds bare values; for it, the lParam of the add
// and find messages is a value, not a text pointer.
bool HasStrings(HWND window) { return !OwnerDrawn(window) || (StyleOf(window) & LBS_HASSTRINGS); }

// Sends a WM_COMMAND notification and answers whether the window still exists. After false the
// state is gone and must not be touched. Combo lists and lists without LBS_NOTIFY send nothing and
// answer true.
bool Notify(HWND window, const ListState& s, WORD code) {
  if (s.inCombo || !(StyleOf(window) & LBS_NOTIFY)) return true;
  if (HWND parent = GetParent(window))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
  return IsWindow(window) != FALSE;
}

int ClientHeight(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return int(r.bottom);
}

// Counts whole items only: a height of 100 with items of 13 gives 7. The minimum of 1 keeps paging
// and scrolling meaningful in a very low window.
int Visible(HWND window, const ListState& s) { return std::max(1, ClientHeight(window) / s.itemHeight); }
int Count(const ListState& s) { return int(s.items.size()); }
// The largest top index that still fills the window: 20 items with 7 visible give 13. It is 0 when
// everything fits.
int MaxTop(HWND window, const ListState& s) { return std::max(0, Count(s) - Visible(window, s)); }

void UpdateScrollBar(HWND window, ListState& s) {
  const DWORD style = StyleOf(window);
  if (!s.wantsBar) return;
  const int top = MaxTop(window, s);
  // When all items fit the bar is hidden, unless LBS_DISABLENOSCROLL asks for it to stay, greyed
  // out.
  if (top == 0 && !(style & LBS_DISABLENOSCROLL)) {
    ShowScrollBar(window, SB_VERT, FALSE);
    return;
  }
  ShowScrollBar(window, SB_VERT, TRUE);
  // The range runs over top indices, so a thumb position can be used directly as the new top. It
  // is set without a redraw because setting the position draws the bar.
  SetScrollRange(window, SB_VERT, 0, top, FALSE);
  SetScrollPos(window, SB_VERT, s.top, TRUE);
  EnableScrollBar(window, SB_VERT, top > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void SetTop(HWND window, ListState& s, int top) {
  top = std::clamp(top, 0, MaxTop(window, s));
  // Stopping here spares a repaint when the list is already at its end.
  if (top == s.top) return;
  s.top = top;
  UpdateScrollBar(window, s);
  InvalidateRect(window, nullptr, TRUE);
}

// Scrolls just far enough to bring the item into view. With top 0 and 7 visible, item 9 gives top
// 3, which shows items 3 to 9. A negative index does nothing.
void ShowItem(HWND window, ListState& s, int index) {
  if (index < 0) return;
  if (index < s.top) SetTop(window, s, index);
  else if (index >= s.top + Visible(window, s)) SetTop(window, s, index - Visible(window, s) + 1);
}

// To be called after the items, the item height or the window size changed. The old top may now be
// too large: 20 items with 7 visible allow 13, but after one deletion only 12.
void Changed(HWND window, ListState& s) {
  s.top = std::clamp(s.top, 0, MaxTop(window, s));
  UpdateScrollBar(window, s);
  if (!(StyleOf(window) & LBS_NOREDRAW)) InvalidateRect(window, nullptr, TRUE);
}

// Selects an item (-1: none); answers whether the selection changed.
bool Select(HWND window, ListState& s, int index, bool show = true) {
  // An index past the end means no selection. The caret then stays where it was, so the keyboard
  // has a place to go on from.
  if (index >= Count(s)) index = -1;
  if (index >= 0) s.caret = index;
  // This comes before the test for a change, so selecting the current item again still scrolls it
  // into view.
  if (show) ShowItem(window, s, index);
  if (index == s.selection) return false;
  s.selection = index;
  InvalidateRect(window, nullptr, TRUE);
  return true;
}

// With top 3 and items of 13, y 30 gives 3 + 2 = 5. Points above the list or below its last item
// give -1.
int ItemAt(HWND window, const ListState& s, int y) {
  if (y < 0) return -1;
  const int index = s.top + y / s.itemHeight;
  (void)window;
  return index < Count(s) ? index : -1;
}

// Ignores case, and an empty prefix matches any text. The casts to unsigned char are needed
// because tolower is undefined for negative values other than EOF.
bool StartsWith(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualNoCase(const std::string& a, const char* b) {
  // A prefix as long as the text itself is the whole text.
  return a.size() == std::strlen(b) && StartsWith(a, b);
}

int Find(HWND window, const ListState& s, WPARAM after, LPARAM key, bool exact) {
  const int n = Count(s);
  if (n == 0) return int(LB_ERR);
  // A negative or too large start becomes -1, so that the first step looks at item 0.
  const int start = int(intptr_t(after)) < 0 || int(after) >= n ? -1 : int(after);
  // Wraps round and looks at the starting item last: with 5 items and a start of 3 the order is 4,
  // 0, 1, 2, 3.
  for (int step = 1; step <= n; ++step) {
    const int i = (start + step) % n;
    // Without strings the stored value itself is compared and the exact flag plays no part.
    if (!HasStrings(window)) {
      if (s.items[size_t(i)].data == ULONG_PTR(key)) return i;
      continue;
    }
    const char* text = reinterpret_cast<const char*>(key);
    if (text == nullptr) return int(LB_ERR);
    if (exact ? EqualNoCase(s.items[size_t(i)].text, text) : StartsWith(s.items[size_t(i)].text, text)) return i;
  }
  return int(LB_ERR);
}

// Adds an item and returns its index. A negative position means the sorted place in an LBS_SORT
// list with strings, otherwise the end. LB_INSERTSTRING turns -1 into the item count beforehand,
// so it does not sort.
int Insert(HWND window, ListState& s, int at, LPARAM value) {
  Item item;
  if (HasStrings(window)) {
    const char* text = reinterpret_cast<const char*>(value);
    item.text = text != nullptr ? text : "";
  } else {
    item.data = ULONG_PTR(value);
  }
  if (at < 0 && (StyleOf(window) & LBS_SORT) && HasStrings(window)) {
    // Passing over equal texts puts a duplicate after those already there.
    at = 0;
    while (at < Count(s) && strcasecmp(s.items[size_t(at)].text.c_str(), item.text.c_str()) <= 0) ++at;
  }
  if (at < 0 || at > Count(s)) at = Count(s);
  s.items.insert(s.items.begin() + at, std::move(item));
  // Keeps the same item selected when its index shifts: with item 2 selected, an insertion at 1
  // makes it 3.
  if (s.selection >= 0) {
    if (s.selection >= at) ++s.selection;
    if (s.caret >= at) ++s.caret;
  }
  Changed(window, s);
  return at;
}

// The owner of the drawing: the parent, or for a combo list its combo box.
HWND DrawingOwner(HWND window, const ListState& s) { return s.inCombo ? s.combo : GetParent(window); }

void Paint(HWND window, ListState& s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // A visible combo list is drawn as focused even when the focus is elsewhere.
  const bool focused = GetFocus() == window || (s.inCombo && IsWindowVisible(window));
  HWND owner = DrawingOwner(window, s);
  HBRUSH brush = nullptr;
  // The parent may set colours in the device context and return a brush; without a brush the
  // system's window colours are used.
  if (owner != nullptr && !s.inCombo)
    brush = reinterpret_cast<HBRUSH>(
        SendMessage(owner, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  if (brush == nullptr) {
    brush = GetSysColorBrush(COLOR_WINDOW);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  // Read after the message above, so a text colour set by the parent takes effect. A disabled list
  // is grey regardless.
  const COLORREF ink = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(dc, &client, brush);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
  SetBkMode(dc, TRANSPARENT);
  // One item more than fits whole, so that a part of an item at the bottom edge is drawn too.
  const int last = std::min(Count(s), s.top + Visible(window, s) + 1);
  if (OwnerDrawn(window)) {
    for (int i = s.top; i < last; ++i) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_LISTBOX;
      d.CtlID = UINT(GetDlgCtrlID(window));
      d.itemID = UINT(i);
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = (i == s.selection ? ODS_SELECTED : 0) | (focused && i == s.caret ? ODS_FOCUS : 0) |
                    (enabled ? 0 : ODS_DISABLED);
      d.hwndItem = window;
      d.hDC = dc;
      d.rcItem = {0, (i - s.top) * s.itemHeight, client.right, (i - s.top + 1) * s.itemHeight};
      d.itemData = s.items[size_t(i)].data;
      SendMessage(owner, WM_DRAWITEM, WPARAM(d.CtlID), reinterpret_cast<LPARAM>(&d));
      // The owner's handler may have destroyed the window, and the next pass would read the
      // deleted state.
      if (!IsWindow(window)) return;
    }
    // An empty list has no item to carry the focus, so the owner is asked to draw it in the first
    // row, with item -1.
    if (Count(s) == 0 && focused && !s.inCombo) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_LISTBOX;
      d.CtlID = UINT(GetDlgCtrlID(window));
      d.itemID = UINT(-1);
      d.itemAction = ODA_FOCUS;
      d.itemState = ODS_FOCUS;
      d.hwndItem = window;
      d.hDC = dc;
      d.rcItem = {0, 0, client.right, s.itemHeight};
      SendMessage(owner, WM_DRAWITEM, WPARAM(d.CtlID), reinterpret_cast<LPARAM>(&d));
      if (!IsWindow(window)) return;
    }
  } else {
    for (int i = s.top; i < last; ++i) {
      RECT r{0, (i - s.top) * s.itemHeight, client.right, (i - s.top + 1) * s.itemHeight};
      const bool selected = i == s.selection;
      if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      // Set for each item, because a selected one leaves its highlight colour behind in the device
      // context.
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
      RECT text{r.left + 2, r.top, r.right - 1, r.bottom};
      const std::string& t = s.items[size_t(i)].text;
      DrawText(dc, t.c_str(), int(t.size()), &text,
               DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                   ((StyleOf(window) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    }
    if (focused && !s.inCombo) {
      // For an empty list this gives 0, and since last is 0 as well, the test with <= still lets
      // the frame appear in the first row.
      const int i = std::clamp(s.caret, 0, std::max(0, Count(s) - 1));
      if (i >= s.top && i <= last) {
        const RECT frame{0, (i - s.top) * s.itemHeight, client.right, (i - s.top + 1) * s.itemHeight};
        DrawFocusRect(dc, &frame);
      }
    }
  }
  // The old font goes back in before EndPaint gives up the device context.
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

// Starts from the font's height and, for an owner-drawn list that is not part of a combo box, lets
// the parent change it with WM_MEASUREITEM. It is asked once, as one height serves all items; if
// it leaves the field alone, the font's height stands.
void MeasureItems(HWND window, ListState& s) {
  s.itemHeight = ControlFontHeight(window, s.font);
  if (!OwnerDrawn(window) || s.inCombo) return;
  MEASUREITEMSTRUCT m{};
  m.CtlType = ODT_LISTBOX;
  m.CtlID = UINT(GetDlgCtrlID(window));
  m.itemID = 0;
  m.itemHeight = UINT(s.itemHeight);
  RECT client{};
  GetClientRect(window, &client);
  m.itemWidth = UINT(client.right);
  if (HWND parent = GetParent(window)) SendMessage(parent, WM_MEASUREITEM, WPARAM(m.CtlID), reinterpret_cast<LPARAM>(&m));
  s.itemHeight = std::max(1, int(m.itemHeight));
}

// A choice by the user: selects and tells the parent when it changed.
void Choose(HWND window, ListState& s, int index) {
  // Messages such as LB_SETCURSEL call Select directly, so a selection made by the program sends
  // no LBN_SELCHANGE.
  if (Select(window, s, index)) Notify(window, s, LBN_SELCHANGE);
}

void KeyDown(HWND window, ListState& s, int key) {
  const int n = Count(s);
  if (n == 0) return;
  // With nothing selected, the keyboard starts from the caret, and the first Up or Down selects
  // the caret item itself instead of moving past it.
  const int from = s.selection >= 0 ? s.selection : s.caret;
  int to = from;
  switch (key) {
    case VK_UP: to = s.selection < 0 ? s.caret : from - 1; break;
    case VK_DOWN: to = s.selection < 0 ? s.caret : from + 1; break;
    case VK_PRIOR: to = from - (Visible(window, s) - 1); break;
    case VK_NEXT: to = from + (Visible(window, s) - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return;
  }
  // The clamp stops movement at the ends: Up on item 0 gives -1 and so stays at 0.
  Choose(window, s, std::clamp(to, 0, n - 1));
}

// A typed character chooses the next item that starts with it.
void Character(HWND window, ListState& s, int c) {
  // Control characters such as Enter, Tab and Escape are below 0x20 and choose nothing.
  if (c < 0x20 || !HasStrings(window)) return;
  const char prefix[2] = {char(c), 0};
  // Searching from behind the selection makes repeated typing of one letter step through the items
  // that begin with it. If the selected item is the only match, it is found again and nothing is
  // sent.
  const int found = Find(window, s, WPARAM(s.selection >= 0 ? s.selection : -1), reinterpret_cast<LPARAM>(prefix), false);
  if (found >= 0) Choose(window, s, found);
}

// The new top may lie outside the list here, since SetTop clamps it.
void Scroll(HWND window, ListState& s, int code, int position) {
  int top = s.top;
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    // A page is one item less than is visible, which keeps one item in view as a link, but at
    // least one so that a low window still scrolls.
    case SB_PAGEUP: top -= std::max(1, Visible(window, s) - 1); break;
    case SB_PAGEDOWN: top += std::max(1, Visible(window, s) - 1); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = position; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = MaxTop(window, s); break;
    default: return;
  }
  SetTop(window, s, top);
}

LRESULT ListMessage(HWND window, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY:
      // The pointer is cleared before the state is deleted, so a later message finds null and goes
      // to DefWindowProc.
      SetWindowLongPtr(window, 0, 0);
      delete &s;
      return 0;
    case WM_CREATE:
      // Measuring comes first because Changed divides by the item height.
      MeasureItems(window, s);
      Changed(window, s);
      return 0;
    case WM_SIZE:
      Changed(window, s);
      return 0;
    case WM_PAINT: Paint(window, s); return 0;
    // Claims the background as erased, since Paint fills the whole client area itself; this avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      // An owner-drawn list keeps the height it was measured with, whatever the font.
      if (!OwnerDrawn(window)) s.itemHeight = ControlFontHeight(window, s.font);
      Changed(window, s);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    // Asks a dialog to leave the arrow keys and typed characters to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, s, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_VSCROLL: Scroll(window, s, LOWORD(wParam), int16_t(HIWORD(wParam))); return 0;
    case WM_KEYDOWN: KeyDown(window, s, int(wParam)); return 0;
    case WM_CHAR: Character(window, s, int(wParam & 0xFF)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != window) SetFocus(window);
      // The focus change notifies other windows, whose handlers may have destroyed this one.
      if (!IsWindow(window)) return 0;
      const int index = ItemAt(window, s, GET_Y_LPARAM(lParam));
      // Tracking and capture are set up before Choose, because the parent may destroy the window
      // during the notification.
      s.tracking = true;
      SetCapture(window);
      if (index >= 0) Choose(window, s, index);
      if (message == WM_LBUTTONDBLCLK && index >= 0 && IsWindow(window)) Notify(window, s, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.tracking && GetCapture() == window) {
        const int y = GET_Y_LPARAM(lParam);
        // Dragging past an edge scrolls the list one item.
        if (y < 0) {
          SetTop(window, s, s.top - 1);
          // At the top edge SetTop changes nothing and this goes on choosing item 0.
          Choose(window, s, s.top);
        } else if (y >= ClientHeight(window)) {
          SetTop(window, s, s.top + 1);
          // Chooses the last item that is wholly visible: top 4 with 7 visible gives item 10, or
          // the last item if the list ends sooner.
          Choose(window, s, std::min(Count(s) - 1, s.top + Visible(window, s) - 1));
        } else if (const int index = ItemAt(window, s, y); index >= 0) {
          Choose(window, s, index);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        // Cleared first, since releasing the capture brings a WM_CAPTURECHANGED back to this
        // window.
        s.tracking = false;
        if (GetCapture() == window) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: s.tracking = false; return 0;

    case LB_ADDSTRING: return Insert(window, s, -1, lParam);
    case LB_INSERTSTRING: return Insert(window, s, int(intptr_t(wParam)) < 0 ? Count(s) : int(wParam), lParam);
    case LB_DELETESTRING: {
      const int at = int(wParam);
      if (at < 0 || at >= Count(s)) return LB_ERR;
      s.items.erase(s.items.begin() + at);
      // Deleting the selected item leaves nothing selected; deleting one above it moves the index
      // along, so 5 becomes 4 when item 2 goes. The parent is not notified.
      if (s.selection == at) s.selection = -1;
      else if (s.selection > at) --s.selection;
      if (s.caret >= Count(s)) s.caret = std::max(0, Count(s) - 1);
      Changed(window, s);
      return Count(s);
    }
    case LB_RESETCONTENT:
      s.items.clear();
      s.selection = -1;
      s.caret = 0;
      s.top = 0;
      Changed(window, s);
      return 0;
    case LB_SETCURSEL: {
      const int index = int(intptr_t(wParam));
      if (index >= Count(s) || index < -1) return LB_ERR;
      Select(window, s, index);
      // Clearing the selection with -1 works but still answers LB_ERR, so that result alone does
      // not mean failure.
      return index < 0 ? LB_ERR : index;
    }
    case LB_SETSEL: {
      // Only one item can be selected at a time, so switching off an item other than the selected
      // one changes nothing and still answers LB_OKAY.
      const int index = int(lParam);
      if (index < -1 || index >= Count(s)) return LB_ERR;
      if (wParam) Select(window, s, index < 0 ? 0 : index);
      else if (index < 0 || index == s.selection) Select(window, s, -1, false);
      return LB_OKAY;
    }
    case LB_GETSEL: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s)) return LB_ERR;
      return index == s.selection ? 1 : 0;
    }
    // With nothing selected this is -1, the value of LB_ERR.
    case LB_GETCURSEL: return s.selection;
    case LB_GETTEXT: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s) || lParam == 0) return LB_ERR;
      // Without strings the caller's buffer receives the stored value and must have room for a
      // ULONG_PTR.
      if (!HasStrings(window)) {
        std::memcpy(reinterpret_cast<void*>(lParam), &s.items[size_t(index)].data, sizeof(ULONG_PTR));
        return LRESULT(sizeof(ULONG_PTR));
      }
      const std::string& text = s.items[size_t(index)].text;
      // The buffer's size is not passed in, so the caller must provide LB_GETTEXTLEN plus one byte
      // for the closing zero.
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return LRESULT(text.size());
    }
    case LB_GETTEXTLEN: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s)) return LB_ERR;
      return HasStrings(window) ? LRESULT(s.items[size_t(index)].text.size()) : LRESULT(sizeof(ULONG_PTR));
    }
    case LB_GETCOUNT: return Count(s);
    case LB_SELECTSTRING: {
      const int found = Find(window, s, wParam, lParam, false);
      // Nothing found leaves the old selection in place.
      if (found >= 0) Select(window, s, found);
      return found;
    }
    case LB_FINDSTRING: return Find(window, s, wParam, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(window, s, wParam, lParam, true);
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      // The max lets an empty list accept index 0.
      if (int(wParam) < 0 || int(wParam) >= std::max(1, Count(s))) return LB_ERR;
      SetTop(window, s, int(wParam));
      return LB_OKAY;
    // Items scrolled out of view get a rectangle outside the client area: item 1 with top 3 and
    // items of 13 starts at y -26.
    case LB_GETITEMRECT: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s) || lParam == 0) return LB_ERR;
      RECT client{};
      GetClientRect(window, &client);
      *reinterpret_cast<RECT*>(lParam) = {0, (index - s.top) * s.itemHeight, client.right,
                                          (index - s.top + 1) * s.itemHeight};
      return 1;
    }
    case LB_GETITEMDATA: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s)) return LB_ERR;
      return LRESULT(s.items[size_t(index)].data);
    }
    case LB_SETITEMDATA: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(s)) return LB_ERR;
      s.items[size_t(index)].data = ULONG_PTR(lParam);
      return LB_OKAY;
    }
    case LB_SETCARETINDEX:
      if (int(wParam) < 0 || int(wParam) >= Count(s)) return LB_ERR;
      // Moves the focus frame only; the selection stays.
      s.caret = int(wParam);
      ShowItem(window, s, s.caret);
      InvalidateRect(window, nullptr, TRUE);
      return LB_OKAY;
    case LB_GETCARETINDEX: return s.caret;
    case LB_SETITEMHEIGHT:
      // One height serves all items, so the index in wParam is ignored. Heights from 1 to 255 are
      // accepted.
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s.itemHeight = LOWORD(lParam);
      Changed(window, s);
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return s.itemHeight;
    case LB_ITEMFROMPOINT: {
      const int y = GET_Y_LPARAM(lParam);
      RECT client{};
      GetClientRect(window, &client);
      const bool outside = y < 0 || y >= client.bottom || GET_X_LPARAM(lParam) < 0 ||
                           GET_X_LPARAM(lParam) >= client.right;
      // The nearest item is reported even for a point beside the items: 5 items of 13 from top 0
      // and y 100 give 7, clamped to 4, and the high word is then 1.
      int index = Count(s) == 0 ? 0 : std::clamp(s.top + (y < 0 ? -1 : y / s.itemHeight), 0, Count(s) - 1);
      return MAKELRESULT(index, (outside || ItemAt(window, s, y) < 0) ? 1 : 0);
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

ListState* Attach(HWND window, HWND combo) {
  auto* s = new ListState;
  s->inCombo = combo != nullptr;
  s->combo = combo;
  // Recorded at creation, so that later hiding of the bar does not make the list forget that it
  // wants one.
  s->wantsBar = (StyleOf(window) & WS_VSCROLL) != 0;
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}

// The right and bottom edges are outside. The test matters because a window with the capture also
// gets mouse messages for points beyond it, even with negative coordinates.
bool InsideClient(HWND window, POINT p) {
  RECT client{};
  GetClientRect(window, &client);
  return p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
}

}  // namespace

LRESULT ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    Attach(window, nullptr);
    return DefWindowProc(window, message, wParam, lParam);
  }
  // Messages that arrive without a state, before WM_NCCREATE or after WM_NCDESTROY, get the
  // default handling.
  ListState* s = StateOf(window);
  if (s == nullptr) return DefWindowProc(window, message, wParam, lParam);
  return ListMessage(window, *s, message, wParam, lParam);
}

LRESULT ComboListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The combo box comes as the creation parameter.
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    Attach(window, cs != nullptr ? static_cast<HWND>(cs->lpCreateParams) : nullptr);
    return DefWindowProc(window, message, wParam, lParam);
  }
  ListState* state = StateOf(window);
  if (state == nullptr) return DefWindowProc(window, message, wParam, lParam);
  ListState& s = *state;
  HWND combo = s.combo;
  // Tells the combo box that the list is done, with 1 for a choice and 0 for none. Tracking is
  // cleared before the send, as the combo box may destroy the list while it handles the message.
  auto end = [&](bool chosen) {
    s.tracking = false;
    if (combo != nullptr) SendMessage(combo, kComboListEndMessage, chosen ? 1 : 0, 0);
  };
  switch (message) {
    // A click in the list must not take the activation away from the window that holds the combo
    // box.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_GETDLGCODE:
      return 0;
    case kComboListTrackMessage:
      // The button that dropped the list is still down.
      s.tracking = true;
      // Until the pointer has moved over the list with the button down, releasing the button
      // chooses nothing, so a plain click on the combo box leaves the list open.
      s.armed = false;
      return 0;
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!InsideClient(window, p)) return 0;
      // The item under the pointer is highlighted as it moves.
      const int index = ItemAt(window, s, p.y);
      // Select rather than Choose: the highlight only follows the pointer, and the combo box hears
      // of a choice from the end message.
      if (index >= 0) Select(window, s, index);
      if (s.tracking) s.armed = true;
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (InsideClient(window, p)) {
        const int index = ItemAt(window, s, p.y);
        if (index >= 0) Select(window, s, index);
        // The press only prepares the choice; it is made when the button comes up over an item.
        s.tracking = true;
        s.armed = true;
        return 0;
      }
      POINT screen = p;
      // The scroll bar lies outside the client area but inside the window rectangle, which is in
      // screen coordinates.
      ClientToScreen(window, &screen);
      RECT outer{};
      GetWindowRect(window, &outer);
      if (screen.x >= outer.left && screen.x < outer.right && screen.y >= outer.top && screen.y < outer.bottom) {
        // The list's own scroll bar.
        ClickWindowScrollBar(window, SB_VERT, screen);
        // Handling the scroll bar may have ended the list's capture. It is taken again while the
        // list is showing, so that a press elsewhere still arrives here and closes it.
        if (IsWindowVisible(window)) SetCapture(window);
        return 0;
      }
      // A press anywhere else closes the list without a choice.
      end(false);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const bool wasTracking = s.tracking;
      s.tracking = false;
      // A release outside the list or below its last item neither chooses nor closes it.
      if (wasTracking && s.armed && InsideClient(window, p) && ItemAt(window, s, p.y) >= 0) end(true);
      return 0;
    }
    // Keeps this message from ListMessage, which would end the tracking.
    case WM_CAPTURECHANGED: return 0;
    default: return ListMessage(window, s, message, wParam, lParam);
  }
}
