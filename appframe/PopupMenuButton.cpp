/*
 * Keeps each control's state (font, menu handle, current position and ownership flag) in its
 * window bytes. A click or gained focus leads to PopUp, which tracks the menu; the WM_COMMAND that
 * results comes back to the window procedure, which sends itself kPopMenuChooseItem and then tells
 * the tool updater and the parent. SetMenu, ReplaceMenu and WM_DESTROY consult the ownership flag
 * before destroying a menu, so it must describe the menu now held. Painting reads the current
 * item's text straight from the menu.
 */
#include "appframe/PopupMenuButton.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Dialog.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "appframe/EventFailures.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/UiBitmaps.h"
#include "appframe/Win32Services.h"

namespace {

// Window bytes.
constexpr int kFontSlot = 0;
constexpr int kMenuSlot = 4;
// A zero-based position in the menu, not an item identifier; changing the menu does not reset it.
constexpr int kCurrentSlot = 8;
// Non-zero while the menu belongs to someone else, in which case the control does not destroy it.
// It takes one word, so the bytes end at 14, the extra size in the header.
constexpr int kBorrowedSlot = 12;
constexpr int kTextMax = 64;

constexpr LRESULT kMenuCharIgnore = 0;
// Goes in the high word of the WM_MENUCHAR answer, where Windows looks for the action to take.
constexpr LRESULT kMenuCharClose = 1;

// Shared by all controls and null until a palette registers, so it is tested before each call.
ToolPaletteToolUpdater gToolUpdater = nullptr;

HMENU MenuOf(HWND window) { return reinterpret_cast<HMENU>(GetWindowLongPtr(window, kMenuSlot)); }
int CurrentOf(HWND window) { return int(GetWindowLong(window, kCurrentSlot)); }
bool Borrowed(HWND window) { return GetWindowWord(window, kBorrowedSlot) != 0; }

// A control that was given no font uses its parent's. On null, Paint leaves the font already in
// the DC.
HFONT FontOf(HWND window) {
  if (HFONT own = reinterpret_cast<HFONT>(GetWindowLongPtr(window, kFontSlot))) return own;
  HWND parent = GetParent(window);
  return parent ? reinterpret_cast<HFONT>(SendMessage(parent, WM_GETFONT, 0, 0)) : nullptr;
}

// The stored flag still describes the old menu here, so it may be overwritten only after the
// destroy test. Setting the same handle again keeps the menu alive and just updates its ownership.
HMENU SetMenu(HWND window, HMENU menu, bool borrow) {
  HMENU previous = MenuOf(window);
  if (previous != nullptr && previous != menu && !Borrowed(window)) DestroyMenu(previous);
  SetWindowLongPtr(window, kMenuSlot, reinterpret_cast<LONG_PTR>(menu));
  SetWindowWord(window, kBorrowedSlot, borrow ? 1 : 0);
  InvalidateRect(window, nullptr, TRUE);
  return menu;
}

// The old menu, or null when it was destroyed.
HMENU ReplaceMenu(HWND window, HMENU menu) {
  HMENU old = MenuOf(window);
  // The borrowed flag stays as it was, so the new menu takes over the old one's ownership: one
  // that replaces an owned menu will be destroyed by the control.
  SetWindowLongPtr(window, kMenuSlot, reinterpret_cast<LONG_PTR>(menu));
  InvalidateRect(window, nullptr, TRUE);
  // The same menu again stays alive: it is still the control's.
  if (old != nullptr && old != menu && !Borrowed(window)) {
    DestroyMenu(old);
    return nullptr;
  }
  return old;
}

// The first item with the identifier wins; -1 means there is none.
int FindPosition(HMENU menu, UINT id) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (GetMenuItemID(menu, i) == id) return i;
  return -1;
}

// Finds a position first, then applies the two style bits independently, so one choice can both
// toggle an item and make it current. With lParam 1, a wParam of 2 is the third item; otherwise 2
// is looked up as an identifier. Without a menu, or with a position out of range, nothing changes
// and the answer is 0.
LRESULT ChooseItem(HWND window, WPARAM wParam, LPARAM lParam) {
  HMENU menu = MenuOf(window);
  if (menu == nullptr) return 0;
  const int position = lParam == 1 ? int(wParam) : FindPosition(menu, UINT(wParam));
  if (position < 0 || position >= GetMenuItemCount(menu)) return 0;
  const DWORD style = DWORD(GetWindowLong(window, GWL_STYLE));
  LRESULT answer = 0;
  if (style & kPopMenuChoiceTogglesCheck) {
    const bool checked = (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_CHECKED) != 0;
    CheckMenuItem(menu, UINT(position), MF_BYPOSITION | (checked ? MF_UNCHECKED : MF_CHECKED));
    answer = checked ? 0 : 1;
  }
  if (style & kPopMenuChoiceBecomesCurrent) {
    SetWindowLongPtr(window, kCurrentSlot, position);
    InvalidateRect(window, nullptr, TRUE);
  }
  return answer;
}

// Checks the current item only while the menu is up. Afterwards the focus goes to focusBack,
// because a button that kept it would get no new WM_SETFOCUS and could not open again by tabbing.
// The window may have gone in the meantime, hence IsWindow.
void PopUp(HWND window, HWND focusBack) {
  if (HMENU menu = MenuOf(window)) {
    const UINT current = UINT(CurrentOf(window));
    UncheckAllMenuItems(menu);
    CheckMenuItem(menu, current, MF_BYPOSITION | MF_CHECKED);
    RECT rect{};
    GetWindowRect(window, &rect);
    TrackPopupMenuAt(window, menu, rect, 0);
    // The control may have lost its menu while the menu was up.
    if (MenuOf(window) == menu) CheckMenuItem(menu, current, MF_BYPOSITION | MF_UNCHECKED);
  }
  if (focusBack != nullptr && focusBack != window && IsWindow(focusBack)) SetFocus(focusBack);
}

// The size holds the width in its low word and the height in its high word. An arrow 7 wide gives
// a box of 2 * 7 + 1 = 15, and Paint then leaves (15 - 7) / 2 = 4 pixels on its left.
int ArrowBoxWidth() { return 2 * (GetUIBitmapSize(kPopMenuArrowBitmap) & 0xFFFF) + 1; }

void Paint(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  SetBkColor(dc, RGB(255, 255, 255));
  // An opaque output of no text fills the whole client area, which is why WM_ERASEBKGND can claim
  // the erasing is done.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "", 0, nullptr);

  RECT box{client.right - ArrowBoxWidth(), client.top, client.right, client.bottom};
  if (HMENU menu = MenuOf(window)) {
    char text[kTextMax + 1] = {};
    if (GetMenuString(menu, UINT(CurrentOf(window)), text, sizeof text, MF_BYPOSITION) > 0) {
      HGDIOBJ oldFont = nullptr;
      if (HFONT font = FontOf(window)) oldFont = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      RECT textRect{client.left + 3, client.top, box.left, client.bottom};
      DrawText(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      if (oldFont != nullptr) SelectObject(dc, oldFont);
    }
  }
  DrawButtonFrame(dc, box, false, 1, true, true);
  const int32_t arrow = GetUIBitmapSize(kPopMenuArrowBitmap);
  const int x = int(box.left) + (int(box.right - box.left) - (arrow & 0xFFFF)) / 2;
  const int y = int(box.top) + (int(box.bottom - box.top) - ((arrow >> 16) & 0xFFFF)) / 2;
  DrawUIBitmap(kPopMenuArrowBitmap, dc, x, y, SRCAND, false);
  if (!IsWindowEnabled(window)) {
    RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    DrawDottedFrame(dc, inner);
  }
  // Drawn last, so the outline lies over the background and the edges of the arrow box.
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

void SetToolPaletteToolUpdater(ToolPaletteToolUpdater updater) { gToolUpdater = updater; }

static LRESULT HandlePopupMenuButtonWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The bytes must be zero before the menu is set below, since SetMenu reads the old handle
      // and flag.
      for (int slot = 0; slot < kPopupMenuButtonWindowExtra; slot += 2) SetWindowWord(window, slot, 0);
      SetWindowLongPtr(window, kFontSlot, 0);
      SetWindowLongPtr(window, kMenuSlot, 0);
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (create != nullptr && create->lpCreateParams != nullptr) {
        // The creation parameter is the address of a menu handle, not the handle itself. The menu
        // is borrowed, so its owner must keep it alive while the control uses it.
        HMENU menu = *static_cast<const HMENU*>(create->lpCreateParams);
        if (menu != nullptr) SendMessage(window, kPopMenuSetMenu, reinterpret_cast<WPARAM>(menu), 1);
      }
      const DWORD style = DWORD(GetWindowLong(window, GWL_STYLE));
      if (style & kPopMenuIconForm) {
        const int32_t size = GetUIBitmapSize(int(style & kPopMenuIconMask));
        SetWindowPos(window, nullptr, 0, 0, (size & 0xFFFF) + 1, ((size >> 16) & 0xFFFF) + 1,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_SETFONT:
      SetWindowLongPtr(window, kFontSlot, LONG_PTR(wParam));
      if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtr(window, kFontSlot);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      PopUp(window, GetFocus());
      return 0;
    case WM_SETFOCUS:
      PopUp(window, GetNextDlgTabItem(GetParent(window), window, FALSE));
      return 0;
    case WM_COMMAND:
      // An lParam of 0 marks a menu command. SendMessage completes the choice before the updater
      // runs, and the parent's notice is only posted, so both find the new state.
      if (lParam == 0 && LOWORD(wParam) != 0) {
        SendMessage(window, kPopMenuChooseItem, LOWORD(wParam), 0);
        if (gToolUpdater != nullptr) gToolUpdater();
        if (HWND parent = GetParent(window))
          PostMessage(parent, WM_COMMAND, MAKEWPARAM(0xFFFF, 0xFFFF), reinterpret_cast<LPARAM>(window));
      }
      return 0;
    case WM_MENUSELECT:
      // This pair of values means that the menu has closed; the parent is told of that but not of
      // each highlighted item.
      if (HIWORD(wParam) == 0xFFFF && lParam == 0) {
        if (HWND parent = GetParent(window)) SendMessage(parent, WM_MENUSELECT, wParam, lParam);
      }
      return 0;
    case WM_MENUCHAR:
      return LOWORD(wParam) == '\t' ? MAKELRESULT(0, int(kMenuCharClose)) : kMenuCharIgnore;
    case kPopMenuChooseItem:
      return ChooseItem(window, wParam, lParam);
    case kPopMenuGetCurrent:
      return CurrentOf(window);
    case kPopMenuGetMenu:
      return reinterpret_cast<LRESULT>(MenuOf(window));
    case kPopMenuReplaceMenu:
      return reinterpret_cast<LRESULT>(ReplaceMenu(window, reinterpret_cast<HMENU>(wParam)));
    case kPopMenuSetMenu:
      if (lParam != 0) return reinterpret_cast<LRESULT>(SetMenu(window, reinterpret_cast<HMENU>(wParam), true));
      return reinterpret_cast<LRESULT>(
          SetMenu(window, LoadMenu(GetProgramInstance(), MAKEINTRESOURCE(LOWORD(wParam))), false));
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // A borrowed menu is left to its owner. Clearing the slot makes later messages find no menu.
      if (HMENU menu = MenuOf(window); menu != nullptr && !Borrowed(window)) DestroyMenu(menu);
      SetWindowLongPtr(window, kMenuSlot, 0);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT PopupMenuButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandlePopupMenuButtonWindowMessage, window, message, wParam, lParam);
}
