/*
 * Shows popup menus on the screen and runs them in a modal message loop until something is picked
 * or the menu closes. TrackMenuOnScreen starts Track at depth 0; Track snapshots the items through
 * Layout, opens a window and reads messages itself, and Choose calls Track again for a submenu. A
 * picked id travels back as the return value through the nested loops, 0 meaning nothing picked.
 * The record from CurrentMenuBarTracking is shared by the levels: a loop notes there which title
 * to move to, and the levels above close when it says the bar is being left.
 */
#include "platform/user/MenuTracking.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

constexpr const char* kPopupClass = "LumiMenuPopup";
constexpr int kSeparatorHeight = 8;
// Wide enough for the check mark, drawn 6 to 13 pixels from the item's left edge; the right margin
// likewise holds the submenu arrow.
constexpr int kLeftMargin = 20;
constexpr int kKeyGap = 24;
constexpr int kRightMargin = 18;
// Keeps the items clear of the two-pixel raised edge that PaintPopup draws.
constexpr int kBorder = 3;

// A copy of one menu item taken when the popup opens; painting, hit testing and keys work on it,
// not on the menu.
struct Entry {
  std::string text;     // without its key part, "&" kept
  std::string keyText;  // after the tab
  UINT id = 0;
  UINT state = 0;
  HMENU submenu = nullptr;
  RECT rect{};  // in the popup's client area
  bool Separator() const { return (state & MF_SEPARATOR) != 0; }
  // Stricter than NextPickable: the arrow keys may rest on a grayed item, but Choose refuses it.
  bool Pickable() const { return !Separator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

// Lives on Track's stack for as long as its window; the window's extra bytes point to it.
struct Popup {
  std::vector<Entry> entries;
  int highlighted = -1;
  HWND window = nullptr;
};

// A key with Ctrl held types no letter (Ctrl+X is 0x18), so it picks no
// item by its mnemonic.
bool ControlTyped() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Answers the upper-case character after the first single "&", or 0. "&&" is a literal ampersand
// and is skipped as a pair, so "A && &b" gives 'B'. The bound i + 1 keeps a trailing "&" from
// being looked past.
char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return char(std::toupper(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

// Measures with the font selected in dc, so callers select MenuFont first.
int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  return int(size.cx);
}

void Fill(HDC dc, const RECT& r, int colour) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void PaintPopup(Popup& popup, HDC dc) {
  RECT client{};
  GetClientRect(popup.window, &client);
  Fill(dc, client, COLOR_MENU);
  // A raised edge.
  DrawMenuLine(dc, 0, 0, client.right - 1, 0, COLOR_BTNHIGHLIGHT);
  // LineTo leaves out the end point, so the light lines stop short of the right and bottom edges,
  // which the dark lines then cover to their corners.
  DrawMenuLine(dc, 0, 0, 0, client.bottom - 1, COLOR_BTNHIGHLIGHT);
  DrawMenuLine(dc, client.right - 1, 0, client.right - 1, client.bottom, COLOR_3DDKSHADOW);
  DrawMenuLine(dc, 0, client.bottom - 1, client.right, client.bottom - 1, COLOR_3DDKSHADOW);
  DrawMenuLine(dc, client.right - 2, 1, client.right - 2, client.bottom - 1, COLOR_BTNSHADOW);
  DrawMenuLine(dc, 1, client.bottom - 2, client.right - 1, client.bottom - 2, COLOR_BTNSHADOW);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  for (size_t i = 0; i < popup.entries.size(); ++i) {
    const Entry& e = popup.entries[i];
    const RECT& r = e.rect;
    if (e.Separator()) {
      // Two lines in the middle of the row: for top 3 and bottom 11, y is 6, so the shadow is at 6
      // and the highlight at 7.
      const int y = (r.top + r.bottom) / 2 - 1;
      DrawMenuLine(dc, r.left, y, r.right, y, COLOR_BTNSHADOW);
      DrawMenuLine(dc, r.left, y + 1, r.right, y + 1, COLOR_BTNHIGHLIGHT);
      continue;
    }
    const bool lit = int(i) == popup.highlighted;
    const bool grey = (e.state & (MF_GRAYED | MF_DISABLED)) != 0;
    if (lit) Fill(dc, r, COLOR_HIGHLIGHT);
    // Gray wins over the highlight colour, so a disabled item still looks disabled on the lit bar.
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const int y = r.top + (r.bottom - r.top - int(tm.tmHeight)) / 2;
    DrawMnemonicText(dc, r.left + kLeftMargin, y, e.text);
    if (!e.keyText.empty()) {
      // Key texts are aligned on their right ends, whatever their widths.
      const int x = r.right - kRightMargin - TextWidth(dc, e.keyText);
      TextOut(dc, x, y, e.keyText.c_str(), int(e.keyText.size()));
    }
    const int colour = lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    const int midY = (r.top + r.bottom) / 2;
    if (e.state & MF_CHECKED) {
      DrawMenuLine(dc, r.left + 6, midY, r.left + 8, midY + 3, colour);
      DrawMenuLine(dc, r.left + 8, midY + 3, r.left + 13, midY - 3, colour);
    }
    // The arrow is four columns of 7, 5, 3 and 1 pixels, narrowing to the right around midY.
    if (e.submenu != nullptr)
      for (int k = 0; k < 4; ++k) DrawMenuLine(dc, r.right - 10 + k, midY - 3 + k, r.right - 10 + k, midY + 4 - k, colour);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// The pointer is null until Track stores it and again before the window is destroyed; messages
// sent in those phases fall through to DefWindowProc.
LRESULT PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* popup = reinterpret_cast<Popup*>(GetWindowLongPtr(window, 0));
  if (message == WM_PAINT && popup != nullptr) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    PaintPopup(*popup, dc);
    EndPaint(window, &paint);
    return 0;
  }
  // A click on the popup must not take activation from the window that was active.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(window, message, wParam, lParam);
}

void RegisterPopupClass() {
  static bool registered = false;
  WNDCLASS wc{};
  // The flag alone is not enough: the class is looked up too, and registered again if it has gone.
  if (registered && GetClassInfo(nullptr, kPopupClass, &wc)) return;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  // Room for the one Popup pointer kept at index 0.
  wc.cbWndExtra = int(sizeof(void*));
  wc.lpszClassName = kPopupClass;
  registered = RegisterClass(&wc) != 0 || GetClassInfo(nullptr, kPopupClass, &wc);
}

// Reads the items and lays them out; answers the popup's size.
SIZE Layout(HMENU menu, Popup& popup) {
  // The screen's context serves for measuring, as the popup's window does not exist yet and needs
  // this size.
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  const int itemHeight = std::max(GetSystemMetrics(SM_CYMENU), 18);
  int textWidth = 0, keyWidth = 0;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    Entry e;
    char text[256] = {};
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    e.text = text;
    // "Copy\tCtrl+C" becomes "Copy" and "Ctrl+C"; the key part is taken before the text is cut.
    if (const size_t tab = e.text.find('\t'); tab != std::string::npos) {
      e.keyText = e.text.substr(tab + 1);
      e.text.resize(tab);
    }
    e.state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    e.submenu = GetSubMenu(menu, i);
    // A popup item's state carries its item count in the high byte.
    if (e.submenu != nullptr) e.state &= 0xFF;
    e.id = e.submenu != nullptr ? 0 : GetMenuItemID(menu, i);
    textWidth = std::max(textWidth, TextWidth(dc, WithoutMarkers(e.text)));
    keyWidth = std::max(keyWidth, TextWidth(dc, e.keyText));
    popup.entries.push_back(e);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  // With a widest text of 60 and key text of 40 this is 20 + 60 + 24 + 40 + 18 = 162; without key
  // texts the gap goes too, leaving 98.
  const int width = kLeftMargin + textWidth + (keyWidth > 0 ? kKeyGap + keyWidth : 0) + kRightMargin;
  int y = kBorder;
  // Rows are stacked without gaps. For an 18-pixel item, a separator and another item, they run 3
  // to 21, 21 to 29 and 29 to 47, and the popup is 50 high.
  for (Entry& e : popup.entries) {
    const int h = e.Separator() ? kSeparatorHeight : itemHeight;
    e.rect = {kBorder, y, kBorder + width, y + h};
    y += h;
  }
  return {width + 2 * kBorder, y + kBorder};
}

// Answers -1 on the border as well as outside. Separators and grayed items do have an index here;
// Choose turns them down.
int EntryAt(const Popup& popup, POINT screen) {
  ScreenToClient(popup.window, &screen);
  for (size_t i = 0; i < popup.entries.size(); ++i) {
    const RECT& r = popup.entries[i].rect;
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return int(i);
  }
  return -1;
}

bool Inside(HWND window, POINT screen) {
  RECT r{};
  GetWindowRect(window, &r);
  return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
}

void Highlight(Popup& popup, int index) {
  if (index == popup.highlighted) return;
  popup.highlighted = index;
  // No erase is needed because PaintPopup fills the whole client area; UpdateWindow then paints at
  // once.
  InvalidateRect(popup.window, nullptr, FALSE);
  UpdateWindow(popup.window);
}

// The next item from `from` in the direction of `step` that is not a
// separator; from -1 going down the first, going up the last.
int NextPickable(const Popup& popup, int from, int step) {
  // Starting one past the end makes the first step up land on the last item.
  if (from < 0 && step < 0) from = int(popup.entries.size());
  const int n = int(popup.entries.size());
  for (int k = 1; k <= n; ++k) {
    // Wraps both ways: with 5 items, down from 4 gives 0 and up from 0 gives (-1 + 5) % 5 = 4.
    // Since k reaches n, a lone item finds itself again.
    const int i = ((from + step * k) % n + n) % n;
    if (!popup.entries[size_t(i)].Separator()) return i;
  }
  return -1;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMOUSEMOVE + 9);
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

UINT Track(HMENU menu, int x, int y, int depth, bool byKeyboard);

// Opens the item's submenu beside it, or picks the item; 0 keeps the menu open.
UINT Choose(Popup& popup, int index, bool& done, int depth, bool byKeyboard) {
  // Enter with nothing highlighted arrives here as -1 and leaves the menu open.
  if (index < 0) return 0;
  Entry& e = popup.entries[size_t(index)];
  if (!e.Pickable()) return 0;
  if (e.submenu != nullptr) {
    RECT r = e.rect;
    POINT corner{r.right, r.top};
    ClientToScreen(popup.window, &corner);
    const UINT picked = Track(e.submenu, corner.x, corner.y, depth + 1, byKeyboard);
    // A pick, or a move to another title of the menu bar, closes every level.
    if (picked != 0 || CurrentMenuBarTracking().Leaving()) done = true;
    // The nested level captured the mouse for its own window; this loop needs it back to follow
    // the pointer outside its popup.
    SetCapture(popup.window);
    return picked;
  }
  // The loop in Track tests done, not the id, so both must be given.
  done = true;
  return e.id;
}

UINT Track(HMENU menu, int x, int y, int depth, bool byKeyboard) {
  // An empty menu counts 0 and an invalid one -1; neither opens a window.
  if (GetMenuItemCount(menu) <= 0) return 0;
  RegisterPopupClass();
  Popup popup;
  const SIZE size = Layout(menu, popup);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Shifts the popup back onto the screen: 168 wide at x 600 on a 640-pixel screen, it moves to
  // 472. One larger than the screen starts at 0, so its top left stays visible.
  x = std::max(0, std::min(x, screenWidth - int(size.cx)));
  y = std::max(0, std::min(y, screenHeight - int(size.cy)));
  popup.window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, x, y, int(size.cx), int(size.cy),
                                nullptr, nullptr, nullptr, nullptr);
  if (popup.window == nullptr) return 0;
  // Must precede showing the window, or the first paint would find no Popup to draw.
  SetWindowLongPtr(popup.window, 0, reinterpret_cast<LONG_PTR>(&popup));
  SetWindowPos(popup.window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Opened from the keyboard, the first item is highlighted.
  if (byKeyboard) popup.highlighted = NextPickable(popup, -1, 1);
  UpdateWindow(popup.window);
  HWND previousCapture = SetCapture(popup.window);

  UINT picked = 0;
  bool done = false;
  bool pressedInside = false;
  // A menu may open under the pointer while the press that opened it is
  // still down: its release picks an item only once the pointer has moved.
  POINT openedAt{};
  GetCursorPos(&openedAt);
  bool moved = false;
  MSG msg{};
  while (!done) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // WM_QUIT is posted again so that the enclosing menu levels and the program's own loop see
      // it and end too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (IsMouseMessage(msg.message)) {
      POINT point{};
      // Client and non-client messages carry their points in different coordinates; the cursor
      // position is in screen coordinates for both.
      GetCursorPos(&point);
      const int at = EntryAt(popup, point);
      // Another title of the menu bar under the pointer.
      MenuBarTracking& bar = CurrentMenuBarTracking();
      // A title counts only where the popup does not cover it.
      const int title = bar.active && !Inside(popup.window, point) ? MenuBarTitleAt(bar.window, point) : -1;
      switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
          moved = moved || point.x != openedAt.x || point.y != openedAt.y;
          // Over the popup's border the highlight stays as it was; outside the popup it is
          // cleared.
          if (at >= 0 || !Inside(popup.window, point)) Highlight(popup, at);
          if (title >= 0 && title != bar.title) {
            bar.jumpTo = title;
            done = true;
          }
          break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
          pressedInside = Inside(popup.window, point);
          // A click elsewhere closes the menu; on another title of the bar
          // it opens that title's menu.
          if (!pressedInside) done = true;
          if (title >= 0 && title != bar.title) bar.jumpTo = title;
          break;
        // After a press inside, a release outside closes the menu and one on the border does not.
        // If the opening press is dragged off without reaching an item, its release changes
        // nothing.
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
          // The release of the click that opened the menu keeps it open,
          // unless the pointer was dragged onto an item.
          if (at >= 0 && (moved || pressedInside)) picked = Choose(popup, at, done, depth, false);
          else if (pressedInside) done = !Inside(popup.window, point);
          break;
        default: break;
      }
      // Mouse messages are not dispatched, so windows under the pointer do not react while the
      // menu is open.
      continue;
    }
    if (IsKeyMessage(msg.message)) {
      // Key releases and characters are swallowed, and key presses never reach TranslateMessage,
      // so no typing leaks to the focused window.
      if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) continue;
      const int key = int(msg.wParam);
      MenuBarTracking& bar = CurrentMenuBarTracking();
      const Entry* lit = popup.highlighted >= 0 ? &popup.entries[size_t(popup.highlighted)] : nullptr;
      // Closes this level with nothing picked; the parent's loop goes on.
      if (key == VK_ESCAPE || key == VK_MENU) {
        done = true;
      } else if (key == VK_LEFT) {
        // A submenu closes back to its parent; the popup of a bar title
        // gives way to the title before.
        done = true;
        // In a submenu, Left just closes that level, so the bar's step is left alone.
        if (depth == 0 && bar.active) bar.step = -1;
      } else if (key == VK_RIGHT) {
        // Right opens a submenu; anywhere else it moves to the next title of
        // the bar. It never picks a command.
        if (lit != nullptr && lit->submenu != nullptr && lit->Pickable()) {
          picked = Choose(popup, popup.highlighted, done, depth, true);
        } else if (bar.active) {
          bar.step = 1;
          done = true;
        }
      } else if (key == VK_DOWN || key == VK_UP) {
        Highlight(popup, NextPickable(popup, popup.highlighted, key == VK_DOWN ? 1 : -1));
      } else if (key == VK_RETURN) {
        picked = Choose(popup, popup.highlighted, done, depth, true);
      } else if (std::isalnum(key) && !ControlTyped()) {
        // The first item with the key's mnemonic is taken. If it is grayed it is highlighted, but
        // Choose keeps the menu open.
        for (size_t i = 0; i < popup.entries.size(); ++i) {
          if (Mnemonic(popup.entries[i].text) != char(std::toupper(key))) continue;
          Highlight(popup, int(i));
          picked = Choose(popup, int(i), done, depth, true);
          break;
        }
      }
      continue;
    }
    // Other messages, such as paints and timers, are delivered as usual, so the program's windows
    // stay alive behind the menu.
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  // For a submenu this is the parent popup; the window may have been destroyed while the loop ran,
  // hence the check.
  if (previousCapture != nullptr && IsWindow(previousCapture)) SetCapture(previousCapture);
  // Cleared first because DestroyWindow still sends messages to PopupProc, and the Popup itself
  // ends with this call.
  SetWindowLongPtr(popup.window, 0, 0);
  DestroyWindow(popup.window);
  return picked;
}

}  // namespace

// Draws up to but not including (x1, y1), so callers pass one past the last pixel. The old pen is
// selected back before the new one is deleted, as a pen still in use by a context cannot be freed.
void DrawMenuLine(HDC dc, int x0, int y0, int x1, int y1, int colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The first item starts highlighted only when an active menu bar was opened from the keyboard; a
// popup tracked without a bar starts with none.
UINT TrackMenuOnScreen(HMENU menu, int x, int y) {
  const MenuBarTracking& bar = CurrentMenuBarTracking();
  return Track(menu, x, y, 0, bar.active && bar.byKeyboard);
}
