/*
 * Shows a menu's items in an owner-drawn combo box and draws owner-drawn buttons. Filling the
 * combo box stores the menu handle as a window property and gives the entries the menu's record as
 * item data. Drawing later goes from the entry number back to a menu position and reads text,
 * state and icon from the live menu. Because separators have no entry, positions and entries
 * differ, and the two conversion functions must skip the same items as the filling does.
 */
#include "appframe/OwnerDrawnItems.h"

#include <algorithm>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/UiFonts.h"

namespace {

// The menu a combo box shows, kept on the combo box.
constexpr const char* kComboMenuProperty = "PopupMenu";
// Item data for a menu without a record; layout and drawing treat it like 0, with default offsets
// and no icon.
constexpr ULONG_PTR kNoRecord = ULONG_PTR(-1);
constexpr int kButtonTextLimit = 16;

HMENU MenuOfCombo(HWND combo) { return static_cast<HMENU>(GetProp(combo, kComboMenuProperty)); }

bool IsSeparator(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
  // GetMenuState answers -1 for a missing item, which has the separator bit set too, so it is
  // ruled out first.
  return state != UINT(-1) && (state & MF_SEPARATOR);
}

void Layout(ULONG_PTR data, int& height, int& textOffset, int& iconOffset) {
  if (data == kNoRecord || data == 0) {
    height = 14;
    textOffset = 8;
    iconOffset = 5;
    return;
  }
  MenuItemLayout(reinterpret_cast<const MenuRecord*>(data), height, textOffset, iconOffset);
}

void Line(HDC dc, int x0, int y, int x1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y, nullptr);
  LineTo(dc, x1, y);
  // The pen must leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Puts the value together byte by byte, low byte first, so p needs no alignment.
int32_t ReadLong(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// The icon of a menu item at half its size, centred on the item's height.
void DrawItemIcon(HDC dc, const MenuRecord* record, int position, int x, const RECT& item) {
  const uint8_t* header = MenuItemIconBitmap(record, position + 1);
  // The offsets below fit only the 40-byte BITMAPINFOHEADER, so other header sizes draw nothing.
  if (header == nullptr || ReadLong(header) != 40) return;
  const int width = ReadLong(header + 4), height = ReadLong(header + 8);
  const int bits = header[14] | (header[15] << 8);
  // A colour count of 0 means the full table for the depth: 8 bits give 256 entries of 4 bytes, so
  // the pixels start at 40 + 1024 = 1064. Deeper bitmaps are taken to have no table.
  const int colours = bits <= 8 ? (ReadLong(header + 32) != 0 ? ReadLong(header + 32) : 1 << bits) : 0;
  const uint8_t* pixels = header + 40 + 4 * colours;
  // The height is negative in a top-down bitmap, hence the absolute value. A 32-line icon is shown
  // 16 high and starts 2 below the top of a 20-high item.
  const int shownHeight = std::abs(height) / 2;
  const int y = int(item.top + (item.bottom - item.top - shownHeight) / 2);
  StretchDIBits(dc, int(item.left) + x, y, width / 2, shownHeight, 0, 0, width, std::abs(height), pixels,
                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

int MenuPositionOfComboEntry(HWND combo, int entry) {
  HMENU menu = MenuOfCombo(combo);
  if (menu == nullptr || entry < 0) return -1;
  // The list lacks the separators.
  const int count = GetMenuItemCount(menu);
  // With the menu "A, separator, B", entry 1 passes A (seen 0), skips the separator and stops at
  // position 2.
  for (int position = 0, seen = -1; position < count; ++position) {
    if (IsSeparator(menu, position)) continue;
    if (++seen == entry) return position;
  }
  return -1;
}

int ComboEntryOfMenuPosition(HWND combo, int position) {
  HMENU menu = MenuOfCombo(combo);
  if (menu == nullptr || position < 0 || position >= GetMenuItemCount(menu)) return -1;
  // Each separator before the position takes one off: in "A, separator, B", position 2 becomes
  // entry 1.
  int entry = position;
  for (int before = 0; before < position; ++before)
    if (IsSeparator(menu, before)) --entry;
  return entry;
}

void FillComboFromMenu(HWND combo, HMENU menu) {
  if (combo == nullptr) return;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // Set for a null menu as well, so that the box does not go on using the menu of an earlier
  // filling.
  SetProp(combo, kComboMenuProperty, menu);
  if (menu == nullptr) return;
  MenuRecord* record = MenuOfWin32Handle(menu);
  const ULONG_PTR data = record != nullptr ? reinterpret_cast<ULONG_PTR>(record) : kNoRecord;
  const int count = GetMenuItemCount(menu);
  int checked = -1;
  for (int position = 0; position < count; ++position) {
    if (IsSeparator(menu, position)) continue;
    // A combo box that keeps no strings stores this parameter as the entry's item data. The
    // entries share one record, so only the entry number tells them apart.
    const LRESULT entry = SendMessage(combo, CB_ADDSTRING, 0, LPARAM(data));
    // If several items are checked, the last one is selected; with none checked, the emptied box
    // stays without a selection.
    if (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_CHECKED) checked = int(entry);
  }
  if (checked >= 0) SendMessage(combo, CB_SETCURSEL, WPARAM(checked), 0);
}

void DrawPopupMenuItem(const DRAWITEMSTRUCT& item, int textOffset, int iconOffset) {
  // An empty combo box sends item -1, which has this bit set; nothing is drawn for it.
  if (item.itemID & 0x8000) return;
  HDC dc = item.hDC;
  HMENU menu = MenuOfCombo(item.hwndItem);
  const int position = MenuPositionOfComboEntry(item.hwndItem, int(item.itemID));
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const UINT state = menu != nullptr ? GetMenuState(menu, UINT(position), MF_BYPOSITION) : 0;
  // A position of -1 gives a state of -1, which must not be read as a greyed item.
  const bool grey = (state != UINT(-1) && (state & MF_GRAYED)) || (item.itemState & ODS_DISABLED);
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The background is already filled here, so an entry without a menu item still shows as a blank
  // row.
  if (menu == nullptr || position < 0) return;
  // A separator of the menu is a line along the top of the entry after it
  // in the list (not in the field that shows the choice).
  if (!(item.itemState & ODS_COMBOBOXEDIT) && position > 0 && IsSeparator(menu, position - 1))
    Line(dc, int(item.rcItem.left), int(item.rcItem.top), int(item.rcItem.right), GetSysColor(COLOR_GRAYTEXT));
  char buffer[256] = {};
  GetMenuString(menu, UINT(position), buffer, sizeof buffer, MF_BYPOSITION);
  std::string text = buffer;
  // Menu text holds its shortcut after a tab; the list shows "Open" for "Open\tCtrl+O".
  const size_t tab = text.find('\t');
  if (tab != std::string::npos) text.resize(tab);
  // Grey wins over selected, so an unavailable item stays grey on the highlight.
  const COLORREF oldText = SetTextColor(
      dc, GetSysColor(grey ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The room is the item's width less the text offset: 100 wide at offset 8 leaves 92.
  TruncateTextToWidth(dc, text, int(item.rcItem.right - item.rcItem.left) - textOffset);
  RECT r{item.rcItem.left + textOffset, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  DrawText(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (item.itemData != kNoRecord && item.itemData != 0)
    DrawItemIcon(dc, reinterpret_cast<const MenuRecord*>(item.itemData), position, iconOffset, item.rcItem);
}

void DrawOwnerMenuItem(const DRAWITEMSTRUCT& item) {
  int height = 0, textOffset = 0, iconOffset = 0;
  Layout(item.itemData, height, textOffset, iconOffset);
  if (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) DrawPopupMenuItem(item, textOffset, iconOffset);
  // DrawFocusRect inverts pixels. When only the focus changes the item is not redrawn, so the
  // second call removes the frame that the first one drew.
  if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

void DrawOwnerButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HBRUSH fill = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  RoundRect(dc, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom, 2, 2);
  // The fill is a system brush and is only deselected; the pen was made here and is deleted as
  // well.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  // A button shows at most 16 characters of its window text; GetWindowText cuts the rest.
  char text[kButtonTextLimit + 1] = {};
  GetWindowText(item.hwndItem, text, sizeof text);
  // Selected wins over disabled here, the reverse of the order for menu items.
  const int colour = selected ? COLOR_HIGHLIGHTTEXT : (item.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(colour));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = item.rcItem;
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
}

void DrawOwnerButtonItem(const DRAWITEMSTRUCT& item) {
  DrawOwnerButton(item);
  // The face is redrawn on each call, so the inverting focus frame lands on fresh pixels. On an 80
  // by 24 button it runs from 2,2 to 78,22.
  if (item.itemState & ODS_FOCUS) {
    const RECT inside{item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.right - 2, item.rcItem.bottom - 2};
    DrawFocusRect(item.hDC, &inside);
  }
}

bool AnswerOwnerDrawMessage(UINT message, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Buttons keep the size they were created with, so the message is left to the caller.
    if (m == nullptr || m->CtlType == ODT_BUTTON) return false;
    int height = 0, textOffset = 0, iconOffset = 0;
    // For a combo box this result is replaced by the layout of the menu whose id equals the
    // control's id, so the two ids must match.
    Layout(m->itemData, height, textOffset, iconOffset);
    // The items of a combo box are measured before they exist: its menu by id.
    if (m->CtlType == ODT_COMBOBOX)
      MenuItemLayout(MenuById(int16_t(m->CtlID)), height, textOffset, iconOffset);
    m->itemHeight = UINT(height);
    return true;
  }
  if (message != WM_DRAWITEM) return false;
  // Anything other than a button is drawn as a menu entry.
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (d == nullptr) return false;
  if (d->CtlType == ODT_BUTTON)
    DrawOwnerButtonItem(*d);
  else
    DrawOwnerMenuItem(*d);
  return true;
}
