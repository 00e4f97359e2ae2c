/*
 * Keeps menus as trees of items, lets callers edit and query them, builds them from resource
 * templates, and draws and tracks the menu bar of a window. Handles are checked against a set of
 * live menus before use, and one recursive search turns a position or command id into the owning
 * menu and index for the editing and query calls. Popups are not shown here: a replaceable chooser
 * function gets the popup and a screen position and answers with the picked command id, or 0. For
 * a bar, the chooser and the tracking loop also share one tracking record, through which a move to
 * another title is asked for. The bar's painter and key handler take effect once they have been
 * installed with the window manager.
 */
#include "platform/user/Menu.h"
#include "platform/user/MenuTracking.h"

#include "platform/kernel/Resource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"

struct MenuItem {
  UINT flags = 0;  // MF_ state, type and break bits (never MF_BYPOSITION)
  // The command id. Zero for an ordinary popup item, which is found by its popup's handle instead.
  UINT id = 0;
  // Belongs to the tree: `DestroyTree` on the menu that holds this item destroys the popup too.
  HMENU popup = nullptr;
  // Kept as given, with the & markers and the tab before the shortcut text; users of the text
  // strip what they do not need.
  std::string text;
};

struct HMENU__ {
  bool popupKind = false;
  std::vector<MenuItem> items;
};

namespace {

// The handles that exist now. `NewMenu` adds to the set and `DestroyTree` takes out, so a stale
// handle is recognised by lookup without reading the memory it points to.
std::unordered_set<HMENU>& LiveMenus() {
  static std::unordered_set<HMENU> menus;
  return menus;
}

// Empty until `SetMenuChooser` is called. The tracking functions test for that and then act as if
// nothing had been picked.
MenuChooser& Chooser() {
  static MenuChooser chooser;
  return chooser;
}

HMENU NewMenu(bool popup) {
  auto* menu = new HMENU__;
  menu->popupKind = popup;
  LiveMenus().insert(menu);
  return menu;
}

// Turns a dead or unknown handle into null, so that callers need a single null test.
HMENU Valid(HMENU menu) { return menu != nullptr && LiveMenus().count(menu) ? menu : nullptr; }

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
// The bits an item stores. MF_BYPOSITION is left out because it says how to find an item and is no
// property of one; callers pass both kinds in the same `flags`.
constexpr UINT kKeptBits = kStateBits | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                           MF_OWNERDRAW;

// The menu and index of an item; by command the submenus are searched depth first.
bool Find(HMENU menu, UINT item, UINT flags, HMENU& owner, size_t& index) {
  menu = Valid(menu);
  if (menu == nullptr) return false;
  // A position counts in this menu alone; submenus are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return false;
    owner = menu;
    index = item;
    return true;
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& it = menu->items[i];
    if (it.popup != nullptr) {
      // The popup's contents come before the popup item itself and before later items, so of two
      // items with the same id the first in this order wins.
      if (Find(it.popup, item, flags, owner, index)) return true;
      // A popup item answers by its handle as id, as Windows does.
      if (reinterpret_cast<UINT_PTR>(it.popup) == item) {
        owner = menu;
        index = i;
        return true;
      }
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      owner = menu;
      index = i;
      return true;
    }
  }
  return false;
}

// Callers check a popup handle first, since a dead one would be stored here as null. Text is
// dropped for separators and owner-drawn items. An owner-drawn item gets its id from `idOrPopup`
// even when it is also a popup.
MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuItem item;
  item.flags = flags & kKeptBits;
  if (flags & MF_POPUP) {
    item.popup = Valid(reinterpret_cast<HMENU>(idOrPopup));
  } else {
    item.id = UINT(idOrPopup);
  }
  if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW)) && text != nullptr) item.text = text;
  if (flags & MF_OWNERDRAW) item.id = UINT(idOrPopup);
  return item;
}

void DestroyTree(HMENU menu) {
  if (Valid(menu) == nullptr) return;
  // Taken out of the set before the submenus are visited: a menu reached a second time in the same
  // tree is then no longer valid, so the recursion ends and nothing is deleted twice.
  LiveMenus().erase(menu);
  for (MenuItem& item : menu->items)
    if (item.popup != nullptr) DestroyTree(item.popup);
  delete menu;
}

}  // namespace

std::string WithoutMarkers(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and copies the character after it, so "&File" gives "File" and "A && B"
    // gives "A & B". A single & at the very end has nothing to mark and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Made at the first call and shared from then on, so callers select it but must not delete it. The
// negative height asks for a character height of 11 pixels rather than a cell height.
HFONT MenuFont() {
  static HFONT font = [] {
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return CreateFontIndirect(&lf);
  }();
  return font;
}

namespace {

// ---- The menu bar on the screen ----

constexpr int kTitlePadding = 7;

// Title rectangles of a bar whose area starts at `bar`.
std::vector<RECT> LayoutBar(HDC dc, HMENU menu, const RECT& bar) {
  std::vector<RECT> rects;
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = bar.left + 1;
  for (const MenuItem& item : menu->items) {
    std::string plain = WithoutMarkers(item.text);
    SIZE size{};
    GetTextExtentPoint32(dc, plain.c_str(), int(plain.size()), &size);
    // A title 30 wide takes 30 + 2 * 7 = 44, so on a bar starting at 100 the first rectangle runs
    // from 101 to 145 and the next begins at 145.
    int width = (item.flags & MF_SEPARATOR) ? 8 : int(size.cx) + 2 * kTitlePadding;
    rects.push_back({x, bar.top, x + width, bar.bottom});
    x += width;
  }
  SelectObject(dc, old);
  return rects;
}

}  // namespace

// Draws the text without its & markers and underlines the first marked character. A doubled & is
// drawn as one and gets no underline.
void DrawMnemonicText(HDC dc, int x, int y, const std::string& text) {
  std::string plain;
  int underlineFrom = -1, underlineTo = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && underlineFrom < 0) {
        SIZE before{}, with{};
        GetTextExtentPoint32(dc, plain.c_str(), int(plain.size()), &before);
        // The text is measured without and with the marked letter; the two widths are the ends of
        // the underline. If "Fi" is 9 wide and "Fil" 12, the line under the l runs from x + 9 to x
        // + 12.
        std::string next = plain + text[i];
        GetTextExtentPoint32(dc, next.c_str(), int(next.size()), &with);
        underlineFrom = x + int(before.cx);
        underlineTo = x + int(with.cx);
      }
    }
    plain += text[i];
  }
  TextOut(dc, x, y, plain.c_str(), int(plain.size()));
  if (underlineFrom >= 0) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, underlineFrom, y + int(tm.tmAscent) + 1, nullptr);
    LineTo(dc, underlineTo, y + int(tm.tmAscent) + 1);
    // The old pen goes back before the new one is deleted, as GDI does not delete an object that
    // is still selected.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}

namespace {

// The title whose popup is open: drawn pressed.
HWND gOpenBar = nullptr;
// Counts only together with `gOpenBar`; -1 with a null window means that no title is pressed.
int gOpenTitle = -1;

void SetOpenTitle(HWND window, int index) {
  if (window == gOpenBar && index == gOpenTitle) return;
  const HWND before = gOpenBar;
  // Both values change before the bars are redrawn, because `PaintBar` compares with them. When
  // the open title moves to another window, the earlier window's bar is redrawn too, to release
  // its title.
  gOpenBar = window;
  gOpenTitle = index;
  if (before != nullptr && before != window && IsWindow(before)) DrawMenuBar(before);
  if (window != nullptr && IsWindow(window)) DrawMenuBar(window);
}

// The painter handed to the window manager by `InstallMenuBarDrawing`. It leaves the font and
// background mode of the device context as it found them.
void PaintBar(HWND window, HDC dc, const RECT& bar) {
  HMENU menu = Valid(GetMenu(window));
  if (menu == nullptr) return;
  std::vector<RECT> rects = LayoutBar(dc, menu, bar);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  for (size_t i = 0; i < rects.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (item.flags & MF_SEPARATOR) continue;
    const bool grey = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    const bool open = window == gOpenBar && int(i) == gOpenTitle;
    const RECT& r = rects[i];
    if (open) {
      // A sunken title.
      DrawMenuLine(dc, r.left, r.top, r.right - 1, r.top, COLOR_BTNSHADOW);
      DrawMenuLine(dc, r.left, r.top, r.left, r.bottom - 1, COLOR_BTNSHADOW);
      DrawMenuLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, COLOR_BTNHIGHLIGHT);
      DrawMenuLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, COLOR_BTNHIGHLIGHT);
    }
    // Centred in the height: a bar 20 high and a font 13 high leave 3 above the text. An open
    // title moves one pixel down and right to look pressed.
    const int y = r.top + (r.bottom - r.top - int(tm.tmHeight)) / 2 + (open ? 1 : 0);
    const int x = r.left + kTitlePadding + (open ? 1 : 0);
    if (grey) {
      // Grey text is drawn twice, a light copy one pixel down and right and then the grey one over
      // it, which makes it look engraved.
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawMnemonicText(dc, x + 1, y + 1, item.text);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    }
    DrawMnemonicText(dc, x, y, item.text);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// The screen rectangle of a window's menu bar.
bool BarRect(HWND window, RECT& bar) {
  // The bar lies directly above the client area. With the client origin at (104, 142) on the
  // screen and a menu height of 20, it runs from 122 to 142 and is as wide as the client area.
  RECT outer{}, client{};
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return false;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int height = GetSystemMetrics(SM_CYMENU);
  bar = {origin.x, origin.y - height, origin.x + client.right, origin.y};
  return true;
}

// The title of the bar beside `index` in the direction of `step`, passing
// over separators and greyed titles (-1: none).
int NeighbourTitle(HMENU bar, int index, int step) {
  const int n = int(bar->items.size());
  for (int k = 1; k < n; ++k) {
    // The second modulo brings negative values back into range: from title 0 of 4 with step -1, -1
    // becomes 3. `k` stops before `n`, so the starting title itself is not returned.
    const int i = ((index + step * k) % n + n) % n;
    const MenuItem& item = bar->items[size_t(i)];
    if (!(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) return i;
  }
  return -1;
}

// Opens title after title of the bar until a command is picked or the menu is
// left: Left and Right in a popup move to the title before or after.
UINT TrackBarTitles(HWND window, int index, bool byKeyboard) {
  HMENU bar = Valid(GetMenu(window));
  if (bar == nullptr || index < 0 || size_t(index) >= bar->items.size()) return 0;
  if (bar->items[size_t(index)].flags & (MF_GRAYED | MF_DISABLED)) return 0;
  SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  UINT picked = 0;
  // The count limits how many titles one tracking can open, so a chooser that keeps asking for
  // another title cannot hold the loop for ever.
  for (int opened = 0; opened < 1000 && index >= 0; ++opened) {
    // Read afresh each time round, because the window's message handlers may have replaced or
    // shortened the menu.
    if ((bar = Valid(GetMenu(window))) == nullptr || size_t(index) >= bar->items.size()) break;
    const MenuItem& title = bar->items[size_t(index)];
    HMENU popup = Valid(title.popup);
    // A title without a popup acts as a command at once and ends the tracking.
    if (popup == nullptr) {
      if (title.id != 0) SendMessage(window, WM_COMMAND, title.id, 0);
      return title.id;
    }
    SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
    // The popup drops below its title.
    RECT barRect{};
    BarRect(window, barRect);
    HDC dc = GetDC(nullptr);
    const std::vector<RECT> titles = LayoutBar(dc, bar, barRect);
    ReleaseDC(nullptr, dc);
    const int left = size_t(index) < titles.size() ? int(titles[size_t(index)].left) : int(barRect.left);
    MenuBarTracking& tracking = CurrentMenuBarTracking();
    // Copied and put back after the chooser returns, so a tracking started inside another leaves
    // the outer one's record unchanged.
    const MenuBarTracking outer = tracking;
    // Starts with step 0 and no title to jump to; if both are unchanged after the chooser returns,
    // the user did not ask for another title and the loop ends.
    tracking = {true, byKeyboard, window, index, 0, -1};
    SetOpenTitle(window, index);
    picked = Chooser() ? Chooser()(popup, left, int(barRect.bottom)) : 0;
    const int step = tracking.step, jumpTo = tracking.jumpTo;
    tracking = outer;
    if (picked != 0 || (step == 0 && jumpTo < 0) || !IsWindow(window) || Valid(GetMenu(window)) != bar) break;
    // A jump names the title directly, while a step looks for the next usable neighbour. When
    // there is none the index becomes -1 and the loop ends.
    index = jumpTo >= 0 ? jumpTo : NeighbourTitle(bar, index, step);
    byKeyboard = jumpTo < 0;
  }
  SetOpenTitle(nullptr, -1);
  if (picked != 0 && (bar = Valid(GetMenu(window))) != nullptr) {
    // The chooser's answer is checked against the whole bar: a command that is unknown, greyed, a
    // popup or a separator counts as not picked.
    UINT state = GetMenuState(bar, picked, MF_BYCOMMAND);
    if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR))) picked = 0;
  }
  if (picked != 0) SendMessage(window, WM_COMMAND, picked, 0);
  return picked;
}

// The title whose mnemonic is the character (-1: none).
int MnemonicTitle(HMENU menu, int character) {
  // Looks at the first & of each title and compares without regard to case; the leftmost match
  // wins.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const std::string& text = menu->items[i].text;
    size_t amp = text.find('&');
    if (amp != std::string::npos && amp + 1 < text.size() &&
        std::toupper(static_cast<unsigned char>(text[amp + 1])) == std::toupper(static_cast<unsigned char>(character)))
      return int(i);
  }
  return -1;
}

bool IsMouseButtonDown(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: return true;
    default: return false;
  }
}

// F10 or a lone Alt: the bar's first title is selected without opening. Left
// and Right move the selection; Enter, Down or Up open the selected title and
// a mnemonic its own; Escape, F10, Alt or a click leave the bar (the click
// then goes where it was made).
void SelectBarByKeyboard(HWND window) {
  // The caller must have made sure that the menu is valid and has at least one item, as the first
  // is read straight away.
  HMENU bar = Valid(GetMenu(window));
  int index = (bar->items[0].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) ? NeighbourTitle(bar, 0, 1) : 0;
  if (index < 0) return;
  SetOpenTitle(window, index);
  int open = -1;
  MSG m{};
  for (;;) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // The quit message was taken from the queue by this inner loop, so it is posted again for
      // the program's main loop to end on.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (!IsWindow(window) || Valid(GetMenu(window)) != bar) {
      // The window or its menu changed under the selection. The message in hand is still delivered
      // before the loop ends, so it is not lost.
      DispatchMessage(&m);
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      const WPARAM key = m.wParam;
      if (key == VK_LEFT || key == VK_RIGHT) {
        const int next = NeighbourTitle(bar, index, key == VK_LEFT ? -1 : 1);
        if (next >= 0) SetOpenTitle(window, index = next);
        continue;
      }
      if (key == VK_RETURN || key == VK_DOWN || key == VK_UP) {
        open = index;
        break;
      }
      if (key == VK_ESCAPE || key == VK_F10 || key == VK_MENU) break;
      // Other keys are translated so that a character message follows; that message is where
      // mnemonics are matched.
      TranslateMessage(&m);
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      // A character that is no mnemonic leaves the selection as it was, with `open` back at -1.
      if ((open = MnemonicTitle(bar, int(m.wParam))) >= 0) break;
      continue;
    }
    // Key releases are swallowed, among them that of the key that started the selection, so the
    // window does not act on them.
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
    if (IsMouseButtonDown(m.message)) {
      // The selection is cleared before the click is delivered, since the click may itself open a
      // title and mark it as pressed.
      SetOpenTitle(nullptr, -1);
      DispatchMessage(&m);
      return;
    }
    DispatchMessage(&m);
  }
  SetOpenTitle(nullptr, -1);
  if (open >= 0) TrackBarTitles(window, open, true);
}

// Character 0 stands for the menu key alone and selects the bar without opening a title; another
// character opens the title with that mnemonic, if there is one.
void KeyMenu(HWND window, int character) {
  HMENU menu = Valid(GetMenu(window));
  if (menu == nullptr || menu->items.empty()) return;
  if (character == 0) {
    SelectBarByKeyboard(window);
    return;
  }
  const int index = MnemonicTitle(menu, character);
  if (index >= 0) TrackBarTitles(window, index, true);
}

}  // namespace

// The single record shared by the tracking loop, which fills it before calling the chooser, and
// the chooser side, whose wishes are read from it afterwards.
MenuBarTracking& CurrentMenuBarTracking() {
  static MenuBarTracking tracking;
  return tracking;
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  if (Valid(menu) == nullptr) return FALSE;
  DestroyTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return Valid(menu) != nullptr; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  menu = Valid(menu);
  if (menu == nullptr) return FALSE;
  // Refused before the item is made, as `MakeItem` would turn the dead handle into a popup item
  // without a popup.
  if ((flags & MF_POPUP) && Valid(reinterpret_cast<HMENU>(idOrPopup)) == nullptr) return FALSE;
  menu->items.push_back(MakeItem(flags, idOrPopup, text));
  return TRUE;
}

// The new item goes before the one named. A position of -1 or past the end appends. By command the
// item found may lie in a submenu, and the new one then goes into that submenu.
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  menu = Valid(menu);
  if (menu == nullptr) return FALSE;
  if ((flags & MF_POPUP) && Valid(reinterpret_cast<HMENU>(idOrPopup)) == nullptr) return FALSE;
  HMENU owner = menu;
  size_t index = menu->items.size();
  if (!((flags & MF_BYPOSITION) && (item == UINT(-1) || item >= menu->items.size())) &&
      !Find(menu, item, flags, owner, index))
    return FALSE;
  owner->items.insert(owner->items.begin() + ptrdiff_t(index), MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return FALSE;
  if ((flags & MF_POPUP) && Valid(reinterpret_cast<HMENU>(idOrPopup)) == nullptr) return FALSE;
  owner->items[index] = MakeItem(flags, idOrPopup, text);
  return TRUE;
}

// Takes the item out but leaves its popup alive, so the popup can be used again and the caller has
// to destroy it. `DeleteMenu` destroys it as well.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return FALSE;
  owner->items.erase(owner->items.begin() + ptrdiff_t(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return FALSE;
  // Fetched before the erase, which destroys the item that holds the handle.
  HMENU popup = owner->items[index].popup;
  owner->items.erase(owner->items.begin() + ptrdiff_t(index));
  if (popup != nullptr) DestroyTree(popup);
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return UINT(-1);
  MenuItem& it = owner->items[index];
  const UINT previous = it.flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together. MF_ENABLED is zero, so flags with neither bit enable the
  // item. The old bits are returned, and all ones when the item is not found.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return DWORD(-1);
  MenuItem& it = owner->items[index];
  const DWORD previous = it.flags & MF_CHECKED;
  // MF_UNCHECKED is zero, so leaving out MF_CHECKED clears the mark.
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

int GetMenuItemCount(HMENU menu) {
  menu = Valid(menu);
  return menu == nullptr ? -1 : int(menu->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  menu = Valid(menu);
  if (menu == nullptr || position < 0 || size_t(position) >= menu->items.size()) return UINT(-1);
  const MenuItem& item = menu->items[size_t(position)];
  // A popup has no command id and answers -1, the same as a bad position.
  return item.popup != nullptr ? UINT(-1) : item.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return UINT(-1);
  const MenuItem& it = owner->items[index];
  UINT state = it.flags & kKeptBits;
  // A popup's item count goes into the second byte, limited to 255 so that it fits: three items
  // add 0x300 to the state bits.
  if (it.popup != nullptr) state |= UINT(std::min<size_t>(it.popup->items.size(), 255)) << 8;
  return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Find(menu, item, flags, owner, index)) return 0;
  const std::string& text = owner->items[index].text;
  // Without a buffer the full length is returned, so a caller can ask how much room it needs.
  if (buffer == nullptr || size <= 0) return int(text.size());
  // `size` includes the closing zero: "Open" with size 3 gives "Op" and returns 2.
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int(n);
}

HMENU GetSubMenu(HMENU menu, int position) {
  menu = Valid(menu);
  if (menu == nullptr || position < 0 || size_t(position) >= menu->items.size()) return nullptr;
  return Valid(menu->items[size_t(position)].popup);
}

// The menu is made at the first request and kept for the window, so changes to it last. `revert`
// throws it away and returns null; the next call without `revert` builds a fresh one.
HMENU GetSystemMenu(HWND window, BOOL revert) {
  static std::unordered_map<HWND, HMENU> menus;
  // Menus of windows that are gone go with them.
  for (auto it = menus.begin(); it != menus.end();) {
    if (!IsWindow(it->first)) {
      DestroyMenu(it->second);
      it = menus.erase(it);
    } else {
      ++it;
    }
  }
  if (!IsWindow(window)) return nullptr;
  if (revert) {
    auto it = menus.find(window);
    if (it != menus.end()) {
      DestroyMenu(it->second);
      menus.erase(it);
    }
    return nullptr;
  }
  HMENU& menu = menus[window];
  // True for a new entry, which starts as null, and also when the stored menu has been destroyed
  // in the meantime.
  if (Valid(menu) == nullptr) {
    menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  }
  return menu;
}

namespace {
// Reads one level of a menu template into `menu`; false when the bytes end early.
bool ReadTemplateLevel(const uint8_t*& p, const uint8_t* end, HMENU menu, int depth) {
  // Limits the recursion, so a template that nests popups without end cannot use up the stack.
  if (depth > 16) return false;
  while (true) {
    if (end - p < 2) return false;
    const UINT flags = UINT(p[0] | (p[1] << 8));
    p += 2;
    UINT id = 0;
    if (!(flags & MF_POPUP)) {
      if (end - p < 2) return false;
      id = UINT(p[0] | (p[1] << 8));
      p += 2;
    }
    // The search stops at the end of the template, so text without a closing zero is refused and
    // not read beyond the buffer.
    const void* zero = std::memchr(p, 0, size_t(end - p));
    if (zero == nullptr) return false;
    std::string text(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
    p = static_cast<const uint8_t*>(zero) + 1;
    const UINT kept = flags & ~(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU popup = CreatePopupMenu();
      if (!ReadTemplateLevel(p, end, popup, depth + 1)) {
        // The popup is not attached to `menu` until its level has been read in full, so on failure
        // it must be destroyed here; the caller's cleanup would not reach it.
        DestroyMenu(popup);
        return false;
      }
      AppendMenu(menu, kept | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
    } else if (id == 0 && text.empty()) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(menu, kept, id, text.c_str());
    }
    // MF_END marks the last entry of a level. For a popup it is tested after the popup's own
    // entries have been read, so it ends the level the popup stands in.
    if (flags & MF_END) return true;
  }
}
}  // namespace

HMENU LoadMenuIndirect(const void* menuTemplate, size_t size) {
  if (menuTemplate == nullptr || size < 4) return nullptr;
  const auto* p = static_cast<const uint8_t*>(menuTemplate);
  const uint8_t* end = p + size;
  // The second word gives the number of extra bytes before the first entry: with 0 the entries
  // start at byte 4, with 4 at byte 8. The size is checked first so that this word can be read.
  const size_t header = size_t(p[2] | (p[3] << 8));
  if (size < 4 + header) return nullptr;
  p += 4 + header;
  HMENU menu = CreateMenu();
  // A template that ends right after its header gives an empty menu; one that breaks off inside an
  // entry gives null.
  if (p < end && !ReadTemplateLevel(p, end, menu, 0)) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResource(instance, name, RT_MENU);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = LockResource(loaded);
  HMENU menu = LoadMenuIndirect(bytes, SizeofResource(instance, found));
  // The resource can be released here because the items hold their own copies of the texts.
  FreeResource(loaded);
  return menu;
}

void SetMenuChooser(MenuChooser chooser) { Chooser() = std::move(chooser); }

// Searches depth first and returns the first match, or 0. Text after a tab is ignored, and the
// name may be given with or without markers: "&Close\tAlt+F4" is found by "&Close" and by "Close".
UINT FindMenuCommandByText(HMENU menu, const std::string& text) {
  menu = Valid(menu);
  if (menu == nullptr) return 0;
  for (const MenuItem& item : menu->items) {
    if (item.popup != nullptr) {
      if (UINT found = FindMenuCommandByText(item.popup, text)) return found;
      continue;
    }
    if (item.text.substr(0, item.text.find('\t')) == text ||
        WithoutMarkers(item.text.substr(0, item.text.find('\t'))) == text)
      return item.id;
  }
  return 0;
}

// With TPM_RETURNCMD the result is the command id, or 0, and the owner gets no command message.
// Otherwise the result is TRUE even when nothing was picked, and the command is posted, so the
// owner handles it after this call has returned.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (Valid(menu) == nullptr) return FALSE;
  if (owner != nullptr) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  UINT picked = Chooser() ? Chooser()(menu, x, y) : 0;
  // A greyed or unknown command cannot be picked.
  if (picked != 0) {
    UINT state = GetMenuState(menu, picked, MF_BYCOMMAND);
    if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)))
      picked = 0;
  }
  if (flags & TPM_RETURNCMD) return BOOL(picked);
  if (picked != 0 && owner != nullptr) PostMessage(owner, WM_COMMAND, picked, 0);
  return TRUE;
}

UINT TrackMenuBarTitle(HWND window, int index) { return TrackBarTitles(window, index, false); }

// Takes a screen point and returns the title's index, or -1. Separators are hit like titles.
int MenuBarTitleAt(HWND window, POINT point) {
  HMENU bar = Valid(GetMenu(window));
  RECT barRect{};
  if (bar == nullptr || !BarRect(window, barRect)) return -1;
  HDC dc = GetDC(nullptr);
  std::vector<RECT> rects = LayoutBar(dc, bar, barRect);
  ReleaseDC(nullptr, dc);
  for (size_t i = 0; i < rects.size(); ++i)
    if (point.x >= rects[i].left && point.x < rects[i].right && point.y >= rects[i].top &&
        point.y < rects[i].bottom)
      return int(i);
  return -1;
}

// Has to run before bars are painted by `PaintBar` or opened by keys through `KeyMenu`; nothing
// else here registers the two.
void InstallMenuBarDrawing() {
  SetMenuBarPainter(&PaintBar);
  SetKeyMenuHandler(&KeyMenu);
}
