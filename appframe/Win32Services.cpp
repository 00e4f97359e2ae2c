/*
 * Wraps Win32 calls for menus, windows, drawing, DIBs and global memory in free functions that
 * keep hardly any state; only the version resource's code page is cached. The move and grow
 * helpers read a window's place through one routine, so child and top-level windows are handled
 * alike. The bitmap helpers accept a handle or a resource id and pack a size as height in the high
 * word and width in the low one. Pens, brushes and bitmaps selected for a drawing are put back
 * before they are deleted, while the program palette stays selected in the caller's device
 * context.
 */
#include "appframe/Win32Services.h"

#include "platform/gdi/Text.h"
#include "appframe/UiBitmaps.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Version.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "appframe/FrameLayout.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/ProgramEntry.h"
#include "appframe/InfoBoxControl.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/IniFile.h"
#include "toolbox/IniFlags.h"
#include "toolbox/PaletteRecord.h"

namespace {

// Ties an INI key to the flag it fills and to the value taken when the key is absent.
struct IniFlagKey {
  const char* key;
  int bit;
  int defaultValue;  // -1: 1 on double-byte systems, else 0
};

// PRINTMODE's default of 7 sets all three of its bits. REALVERTICALTEXT is the one entry whose
// default depends on the system's script.
constexpr IniFlagKey kIniFlagKeys[] = {
    {"ONESCANLINE", kIniFlagOneScanLine, 0},
    {"VMASYNCIO", kIniFlagVMAsyncIO, 1},
    {"ASYNCIO", kIniFlagAsyncIO, 1},
    {"SHOWPALETTES", kIniFlagShowPalettes, 0},
    {"PRINTMODE", kIniFlagPrintMode, 7},
    {"SHOWRASTERFONTS", kIniFlagShowRasterFonts, 0},
    {"COOLSPLASH", kIniFlagCoolSplash, 0},
    {"REDRAWBKDOCS", kIniFlagRedrawBackgroundDocuments, 0},
    {"YIELDONMOUSEDOWN", kIniFlagYieldOnMouseDown, 0},
    {"NOOPTIMIZEREDRAW", kIniFlagNoOptimizeRedraw, 0},
    {"ALLOWNETWORKSCRATCH", kIniFlagAllowNetworkScratch, 0},
    {"ALLOWREMOVABLESCRATCH", kIniFlagAllowRemovableScratch, 0},
    {"ALWAYSIMPORTCLIP", kIniFlagAlwaysImportClip, 0},
    {"REALVERTICALTEXT", kIniFlagRealVerticalText, -1},
};

// Packs the id into the low word and the notification into the high word: id 5 with notification 1
// gives 0x00010005. An id of 0 is replaced by the control's own id. Sending returns after the
// window has handled the command, posting returns at once.
void CommandToWindow(HWND window, int id, int notification, HWND control, bool post) {
  if (id == 0 && control != nullptr) id = GetDlgCtrlID(control);
  const WPARAM wParam = MAKEWPARAM(id, notification);
  const LPARAM lParam = reinterpret_cast<LPARAM>(control);
  if (post)
    PostMessage(window, WM_COMMAND, wParam, lParam);
  else
    SendMessage(window, WM_COMMAND, wParam, lParam);
}

}  // namespace

void ReadIniFlags(bool win32s) {
  for (const IniFlagKey& k : kIniFlagKeys) {
    if (win32s && (k.bit == kIniFlagVMAsyncIO || k.bit == kIniFlagAsyncIO)) {
      // Writing 0, instead of just skipping the key, also clears a value left by an earlier call.
      SetIniFlag(k.bit, 0);
      continue;
    }
    const int fallback = k.defaultValue >= 0 ? k.defaultValue : (GetSystemScriptCode() != 0 ? 1 : 0);
    SetIniFlag(k.bit, uint32_t(GetIniInt(k.key, fallback)));
  }
}

// Reads the version resource of the running program's own file. A missing resource, a failed read
// or a translation block too short for one entry each give 1252, and that answer is cached like a
// real one.
uint16_t GetVersionCodePage() {
  static const uint16_t page = [] {
    char path[1024] = {};
    GetModuleFileName(nullptr, path, sizeof path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0) return uint16_t(1252);
    std::vector<uint8_t> data(size);
    void* value = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfo(path, handle, size, data.data()) ||
        !VerQueryValue(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
      return uint16_t(1252);
    const auto* words = static_cast<const uint8_t*>(value);
    // A translation entry is two little-endian words, the language and then the code page. Bytes
    // E4 04 at offsets 2 and 3 give 0x04E4, which is 1252.
    return uint16_t(words[2] | (words[3] << 8));
  }();
  return page;
}

// ---- Menus ----

int MenuHeight(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  int separators = 0;
  for (int i = 0; i < count; ++i)
    if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) ++separators;
  const int row = GetSystemMetrics(SM_CYMENU);
  // Computes the height of a single column, ignoring column breaks. With a menu row of 20, ten
  // items of which two are separators give 2 * 8 + 8 * 20 + 2 = 178.
  return separators * ((row - 1) / 2 - 1) + (count - separators) * row + 2;
}

BOOL TrackPopupMenuAt(HWND window, HMENU menu, const RECT& rect, int alignment) {
  int x = 0, y = 0;
  UINT flags = TPM_LEFTBUTTON;
  switch (alignment) {
    case 1: x = int(rect.right), y = int(rect.top); break;
    case 0: x = int(rect.left), y = int(rect.bottom); break;
    default:
      x = int(rect.right), y = int(rect.bottom);
      flags = TPM_CENTERALIGN | TPM_RIGHTBUTTON;
      break;
  }
  const int height = MenuHeight(menu);
  // Opening upwards leaves one pixel between the menu and the rectangle. On a screen 600 high, a
  // rectangle from 560 to 580 with a menu of 100 would reach 680, so the menu starts at 560 - 100
  // - 1 = 459.
  if (y + height > GetSystemMetrics(SM_CYSCREEN)) y = int(rect.top) - height - 1;
  // Tracked as the popup of a temporary menu, as the system wants it.
  HMENU holder = CreateMenu();
  AppendMenu(holder, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "");
  const BOOL result = TrackPopupMenu(GetSubMenu(holder, 0), flags, x, y, 0, window, &rect);
  // The caller's menu has to be detached first, because DestroyMenu also destroys the submenus
  // still attached to the holder.
  RemoveMenu(holder, 0, MF_BYPOSITION);
  DestroyMenu(holder);
  return result;
}

void UncheckAllMenuItems(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) CheckMenuItem(menu, UINT(i), MF_BYPOSITION | MF_UNCHECKED);
}

// Answers the first position at or after start whose state has at least one bit of the mask, or
// -1. A negative start searches from the top.
int FindMenuItemWithState(HMENU menu, int start, UINT mask) {
  const int count = GetMenuItemCount(menu);
  for (int i = std::max(start, 0); i < count; ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // A failed query answers all bits set and would match every nonzero mask, so it is excluded.
    if (state != UINT(-1) && (state & mask)) return i;
  }
  return -1;
}

// Searches depth first and answers the menu that directly holds the command, which can be a
// submenu several levels down, or null. An item that opens a submenu is only searched, its own id
// is not compared.
HMENU FindMenuHoldingCommand(HMENU menu, UINT command) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (HMENU found = FindMenuHoldingCommand(sub, command)) return found;
    } else if (GetMenuItemID(menu, i) == command) {
      return menu;
    }
  }
  return nullptr;
}

void EnableMenuCommands(HMENU menu, bool enable, std::initializer_list<UINT> commands) {
  for (UINT command : commands) {
    // A zero ends the list early, so commands after it are not touched. Commands found in no
    // submenu are passed over.
    if (command == 0) break;
    if (HMENU holder = FindMenuHoldingCommand(menu, command))
      EnableMenuItem(holder, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }
}

// Converts between a menu position and an index that counts only the items neither grayed nor
// disabled. With items A, B (grayed) and C, index 1 gives position 2, and in reverse position 2
// gives index 1. Forward answers -1 when there are too few usable items; reverse limits n to the
// item count.
int MenuPositionFromFilterIndex(HMENU menu, int n, bool reverse) {
  const int count = GetMenuItemCount(menu);
  auto usable = [&](int i) {
    return !(GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  };
  if (reverse) {
    int enabled = 0;
    for (int i = 0; i < std::min(n, count); ++i)
      if (usable(i)) ++enabled;
    return enabled;
  }
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    if (!usable(i)) continue;
    if (seen == n) return i;
    ++seen;
  }
  return -1;
}

// Starts new columns in a menu with more rows than the screen can hold. With a screen of 600 and
// rows of 20, k is 30; 65 items need 65 / 30 = 2 breaks, placed at positions 30 and 61. Breaks
// already there are counted first, so a second call on the same menu adds none.
void BreakLongMenu(HMENU menu) {
  const int k = GetSystemMetrics(SM_CYSCREEN) / GetSystemMetrics(SM_CYMENU);
  const int count = GetMenuItemCount(menu);
  if (k <= 0 || count <= 0) return;
  const int needed = count / k;
  if (needed == 0) return;
  int existing = 0, lastBreak = 0;
  for (int i = 0; i < count; ++i) {
    if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_MENUBARBREAK) {
      ++existing;
      lastBreak = i;
    }
  }
  int start = lastBreak;
  for (int added = existing; added < needed; ++added) {
    const int at = start + k;
    if (at >= count) break;
    char text[256] = {};
    GetMenuString(menu, UINT(at), text, sizeof text, MF_BYPOSITION);
    // ModifyMenu replaces the whole item, so its text, id, check mark and grayed state are read
    // first and passed in again with the break. Text beyond 255 bytes is cut.
    const UINT state = GetMenuState(menu, UINT(at), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ModifyMenu(menu, UINT(at), MF_BYPOSITION | MF_STRING | MF_MENUBARBREAK | state,
               GetMenuItemID(menu, at), text);
    start = at + 1;
  }
}

// ---- Windows ----

void GetScreenRect(RECT& out) {
  out = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Climbs only while the window has the child style. Testing the style first matters because
// GetParent on a pop-up window answers its owner, which would carry the climb too far. A null
// window gives null.
HWND TopLevelWindowOf(HWND window) {
  while (window != nullptr && (GetWindowLong(window, GWL_STYLE) & LONG(WS_CHILD))) window = GetParent(window);
  return window;
}

bool IsCursorInWindow(HWND window) {
  POINT p{};
  RECT r{};
  GetCursorPos(&p);
  if (!GetWindowRect(window, &r)) return false;
  // The right and bottom edges lie outside the window: one spanning 0 to 100 contains x 99 but not
  // 100.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

namespace {
// Moving or sizing must not activate the window or change its stacking; the null passed as the
// insert-after window is ignored because of these flags.
constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

// The window's rectangle in the coordinates it is placed in.
RECT PlacedRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // SetWindowPos takes a child's position relative to its parent's client area, while
  // GetWindowRect answers screen coordinates. Without the mapping, moving a child by (0, 0) would
  // shift it by the parent's place on the screen.
  if (GetWindowLong(window, GWL_STYLE) & LONG(WS_CHILD)) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, GetParent(window), corners, 2);
    r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return r;
}
}  // namespace

void MoveWindowBy(HWND window, int dx, int dy) {
  const RECT r = PlacedRect(window);
  SetWindowPos(window, nullptr, int(r.left) + dx, int(r.top) + dy, 0, 0, kPlaceFlags | SWP_NOSIZE);
}

void MoveWindowTo(HWND window, int x, int y, bool fromScreen) {
  // A top-level window is already placed in screen coordinates, so only a child's point needs
  // converting.
  if (fromScreen && (GetWindowLong(window, GWL_STYLE) & LONG(WS_CHILD))) {
    POINT p{x, y};
    ScreenToClient(GetParent(window), &p);
    x = int(p.x), y = int(p.y);
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, kPlaceFlags | SWP_NOSIZE);
}

void GrowWindowBy(HWND window, int dw, int dh) {
  const RECT r = PlacedRect(window);
  SetWindowPos(window, nullptr, 0, 0, int(r.right - r.left) + dw, int(r.bottom - r.top) + dh,
               kPlaceFlags | SWP_NOMOVE);
}

void SizeWindow(HWND window, int width, int height) {
  const RECT r = PlacedRect(window);
  if (width < 0) width = int(r.right - r.left);
  if (height < 0) height = int(r.bottom - r.top);
  SetWindowPos(window, nullptr, 0, 0, width, height, kPlaceFlags | SWP_NOMOVE);
}

// Sets or clears style bits. With refresh, the window is hidden, grown by a pixel and shrunk
// again, because Windows recalculates the frame when the size changes, not when the style is
// written; the final size is the old one.
void ChangeWindowStyle(HWND window, DWORD bits, bool set, bool refresh) {
  const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
  SetWindowLongPtr(window, GWL_STYLE, set ? (style | LONG_PTR(bits)) : (style & ~LONG_PTR(bits)));
  if (!refresh) return;
  // Has to be read before the window is hidden. A window that was hidden stays hidden, and
  // SW_SHOWNA brings a visible one back without activating it.
  const bool visible = IsWindowVisible(window) != 0;
  ShowWindow(window, SW_HIDE);
  GrowWindowBy(window, 1, 1);
  GrowWindowBy(window, -1, -1);
  if (visible) ShowWindow(window, SW_SHOWNA);
}

void CloseOpenComboDropDown() {
  HWND focus = GetFocus();
  if (focus == nullptr) return;
  char name[16] = {};
  GetClassName(focus, name, sizeof name);
  // The class is registered as ComboBox, so case is ignored. The class test comes first because
  // the CB_ message numbers have this meaning only for combo boxes.
  if (strcasecmp(name, "combobox") == 0 && SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0) != 0)
    SendMessage(focus, CB_SHOWDROPDOWN, FALSE, 0);
}

bool UsesContentWindowProc(HWND window) {
  return window != nullptr &&
         GetWindowLongPtr(window, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&ContentWindowProc);
}

void SetCurrentDriveToWindows(bool changeFolder) {
  char folder[260] = {};
  const UINT length = GetWindowsDirectory(folder, sizeof folder);
  // A Windows folder without a drive letter, or a failed query, leaves the current folder
  // unchanged.
  if (length < 2 || folder[1] != ':') return;
  if (changeFolder) {
    SetCurrentDirectory(folder);
  } else {
    const char root[] = {folder[0], ':', '\\', 0};
    // No folder is remembered per drive here: another drive is entered at
    // its root.
    char current[260] = {};
    GetCurrentDirectory(sizeof current, current);
    // When the Windows drive is already current, the folder on it is kept.
    if (current[0] != folder[0]) SetCurrentDirectory(root);
  }
}

// Measures from the window's corner to its client origin. A window at (100, 100) with its client
// area at (104, 123) gives 23 at the top, caption included, and 4 for the other three sides, which
// are taken to be as wide as the left border.
void GetWindowFrameInsets(HWND window, RECT& out) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  out.top = origin.y - r.top;
  out.left = out.right = out.bottom = origin.x - r.left;
}

void MapRectBetweenWindows(RECT& rect, HWND from, HWND to) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapWindowPoints(from, to, corners, 2);
  rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Moves the rectangle without resizing it so that at least w pixels stay inside the area at the
// left and right. For an area from 0 to 800, a width of 200 and w 20, a left edge of -300 becomes
// 20 - 200 = -180.
void KeepRectInArea(const RECT& area, RECT& rect, int w, int h) {
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  LONG left = rect.left;
  if (left + width < area.left + w) left = area.left + w - width;
  if (left > area.right - w) left = area.right - w;
  LONG top = rect.top;
  if (top > area.bottom - h) top = area.bottom - h;
  // Tested last so that it wins in an area too low for both limits: the top edge stays at least
  // one pixel below the area's top.
  if (top < area.top + 1) top = area.top + 1;
  rect = {left, top, left + width, top + height};
}

void EnableDialogItems(HWND dialog, bool enable, std::initializer_list<int> ids) {
  for (int id : ids) {
    if (id == 0) break;
    if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enable);
  }
}

void ShowDialogItems(HWND dialog, bool show, std::initializer_list<int> ids) {
  for (int id : ids) {
    // A zero ends the list here too, and ids the dialog does not have are skipped.
    if (id == 0) break;
    if (HWND item = GetDlgItem(dialog, id)) {
      ShowWindow(item, show ? SW_SHOWNOACTIVATE : SW_HIDE);
      InvalidateRect(item, nullptr, TRUE);
      // Paints at once instead of waiting for the message loop, so the change shows even during a
      // long operation.
      UpdateWindow(item);
    }
  }
}

void SendCommandToWindow(HWND window, int id, int notification, HWND control) {
  CommandToWindow(window, id, notification, control, false);
}

void PostCommandToWindow(HWND window, int id, int notification, HWND control) {
  CommandToWindow(window, id, notification, control, true);
}

// ---- Drawing ----

HBRUSH MakePatternBrush(uint32_t pattern) {
  uint16_t rows[8];
  // Even rows take the low word and odd rows the high word, so 0x5555AAAA alternates AAAA and
  // 5555, a checkerboard. Each row is a word because CreateBitmap expects rows padded to 16 bits.
  for (int i = 0; i < 8; ++i) rows[i] = uint16_t((i % 2 == 0) ? (pattern & 0xFFFF) : (pattern >> 16));
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The brush keeps its own pattern, so the bitmap can go now. The brush itself belongs to the
  // caller.
  DeleteObject(bitmap);
  return brush;
}

void DrawShadowEdges(HDC dc, const RECT& rect, HPEN pen, int n) {
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < n; ++i) {
    MoveToEx(dc, int(rect.left) + i, int(rect.bottom) - 1 - i, nullptr);
    LineTo(dc, int(rect.right) - 1 - i, int(rect.bottom) - 1 - i);
    // LineTo leaves out its end point, so the line aims one pixel past the top to include the
    // corner. Each further pass lies one pixel inside the last.
    LineTo(dc, int(rect.right) - 1 - i, int(rect.top) + i - 1);
  }
  SelectObject(dc, old);
}

void DrawLightEdges(HDC dc, const RECT& rect, HPEN pen, int n) {
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < n; ++i) {
    // Starts one pixel above the bottom row and stops short of the right column, leaving both
    // corners to DrawShadowEdges. In a 10 by 10 rectangle the first pass covers x 0 for y 8 to 1,
    // then y 0 for x 0 to 8.
    MoveToEx(dc, int(rect.left) + i, int(rect.bottom) - 2 - i, nullptr);
    LineTo(dc, int(rect.left) + i, int(rect.top) + i);
    LineTo(dc, int(rect.right) - 1 - i, int(rect.top) + i);
  }
  SelectObject(dc, old);
}

void DrawDottedFrame(HDC dc, const RECT& rect) {
  // A one-bit pattern brush is painted in the device context's text and background colours, so the
  // background colour decides one half of the dots.
  SetBkColor(dc, RGB(255, 255, 255));
  HBRUSH brush = MakePatternBrush(0x5555AAAAu);
  HGDIOBJ old = SelectObject(dc, brush);
  BitBlt(dc, int(rect.left), int(rect.top), int(rect.right - rect.left) - 2,
         int(rect.bottom - rect.top) - 1, nullptr, 0, 0, 0x00AF0229);
  SelectObject(dc, old);
  DeleteObject(brush);
}

// Answers 0 for depths that have no colour table, which lets the DIB functions use the result
// directly as the table's length.
int ColorsForDepth(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int ScreenColorCount() {
  HDC dc = GetDC(nullptr);
  // On a palette device NUMCOLORS counts only the reserved system colours, so the palette size is
  // asked for instead.
  const int count = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) ? GetDeviceCaps(dc, SIZEPALETTE)
                                                                 : GetDeviceCaps(dc, NUMCOLORS);
  ReleaseDC(nullptr, dc);
  return count;
}

int ScreenDepth() {
  switch (ScreenColorCount()) {
    case 2: return 1;
    case 16: return 4;
    case 256: return 8;
    // Colour counts not listed above, including the -1 reported by deep screens, are treated as 24
    // bits.
    default: return 24;
  }
}

// ---- Memory, messages and keys ----

void* AllocLockedGlobalMemory(uint32_t bytes) {
  // The block is zero-filled. Only its address is given out; FreeLockedGlobalMemory finds the
  // handle again from that address, so it needs the pointer exactly as returned.
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  return block != nullptr ? GlobalLock(block) : nullptr;
}

void FreeLockedGlobalMemory(void* pointer) {
  if (pointer == nullptr) return;
  HGLOBAL block = GlobalHandle(pointer);
  GlobalUnlock(block);
  GlobalFree(block);
}

void PumpMessages(bool) {
  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Taking WM_QUIT off the queue would hide it from the outer message loop, so it is posted
      // again with its exit code before this loop stops.
      PostQuitMessage(int(msg.wParam));
      return;
    }
    DispatchMessage(&msg);
  }
}

void SplitLParamPoint(LPARAM lParam, int& x, int& y) {
  // The halves are sign-extended, so 0xFFFB becomes -5; points left of or above the origin stay
  // negative.
  x = GET_X_LPARAM(lParam);
  y = GET_Y_LPARAM(lParam);
}

// GetKeyState answers as of the last message this thread took from its queue, while
// GetAsyncKeyState in the next function answers for the present moment.
bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }
bool IsKeyDownNow(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }
bool IsKeyToggled(int key) { return (GetKeyState(key) & 1) != 0; }

size_t GlobalSizeOfPointer(const void* pointer) {
  // The system can round a block up, so the answer may exceed the size asked for.
  return pointer != nullptr ? size_t(GlobalSize(GlobalHandle(pointer))) : 0;
}

// ---- 3-D frames, backgrounds and plain bitmaps ----

HPALETTE SelectProgramPalette(HDC dc) {
  // The palette is selected but not realized here.
  HPALETTE palette = AppPalette();
  return palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
}

void DrawButtonFrame(HDC dc, const RECT& rect, bool pressed, int thickness, bool fill, bool uiGrey) {
  SelectProgramPalette(dc);
  const COLORREF face = uiGrey ? LightGreyColor() : GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = uiGrey ? DarkGreyColor() : GetSysColor(COLOR_BTNFACE);
  SetBkColor(dc, face);
  RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  if (fill) {
    // Drawing an empty string with ETO_OPAQUE fills the rectangle with the background colour set
    // above.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &inner, "", 0, nullptr);
    // A filled, pressed button gets a bevel one pixel thinner than asked for.
    if (pressed && thickness > 0) --thickness;
  }
  HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
  HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  HPEN shadowPen = CreatePen(PS_SOLID, 1, shadow);
  DrawShadowEdges(dc, inner, pressed ? white : shadowPen, thickness);
  DrawLightEdges(dc, inner, pressed ? black : white, thickness);
  // Both edge functions have put the old pen back by now, so the pen is free to be deleted. The
  // white and black ones are stock objects and stay.
  DeleteObject(shadowPen);
  FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void FillWindowBackground(HWND window, HDC dc, COLORREF colour) {
  RECT client{};
  GetClientRect(window, &client);
  SelectProgramPalette(dc);
  SetBkColor(dc, colour == COLORREF(-1) ? LightGreyColor() : colour);
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "", 0, nullptr);
}

namespace {
// The bitmap itself, or the resource id loaded for the call (deleted by the caller).
HBITMAP BitmapForCall(HBITMAP bitmapOrId, bool load, HMODULE library, bool& loaded) {
  // Reports the request and not its success, so the callers check for null before deleting.
  loaded = load;
  if (!load) return bitmapOrId;
  return LoadBitmapForDisplay(library, int(reinterpret_cast<uintptr_t>(bitmapOrId)), nullptr);
}
}  // namespace

int32_t GetBitmapSize(HBITMAP bitmapOrId, bool load, HMODULE library) {
  bool loaded = false;
  HBITMAP bitmap = BitmapForCall(bitmapOrId, load, library, loaded);
  BITMAP info{};
  const bool ok = bitmap != nullptr && GetObject(bitmap, sizeof info, &info) != 0;
  if (loaded && bitmap != nullptr) DeleteObject(bitmap);
  // A bitmap 32 wide and 16 high gives 0x00100020; 0 stands for failure.
  return ok ? int32_t((uint32_t(info.bmHeight) << 16) | (uint32_t(info.bmWidth) & 0xFFFF)) : 0;
}

int32_t DrawBitmapAt(HBITMAP bitmapOrId, HDC dc, int x, int y, DWORD rop, bool load, HMODULE library) {
  bool loaded = false;
  HBITMAP bitmap = BitmapForCall(bitmapOrId, load, library, loaded);
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return 0;
  HDC memory = CreateCompatibleDC(dc);
  // A bitmap can be selected into only one memory context at a time, so the caller must not have
  // it selected elsewhere.
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, int(info.bmWidth), int(info.bmHeight), memory, 0, 0, rop);
  // Deselected first, because a bitmap still selected into a context cannot be deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  if (loaded) DeleteObject(bitmap);
  return int32_t((uint32_t(info.bmHeight) << 16) | (uint32_t(info.bmWidth) & 0xFFFF));
}

uint32_t BitmapDibSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return 0;
  const int product = int(info.bmPlanes) * int(info.bmBitsPixel);
  // Rounds up to the next depth handled here; 16 and 32 bits both become 24, which needs no colour
  // table.
  const int depth = product <= 1 ? 1 : product <= 4 ? 4 : product <= 8 ? 8 : 24;
  // Rows are padded to 4 bytes. Ten pixels at 8 bits make (80 + 31) / 32 * 4 = 12 bytes, so a 10
  // by 10 bitmap needs 256 * 4 + 120 + 40 = 1184 bytes.
  const uint64_t rowBytes = ((uint64_t(info.bmWidth) * uint64_t(depth) + 31) / 32) * 4;
  const uint64_t total = uint64_t(ColorsForDepth(depth)) * 4 + rowBytes * uint64_t(info.bmHeight) + 40;
  return uint32_t(std::min<uint64_t>(total, 0x7FFFFFFF));
}

void* BitmapToDib(HBITMAP bitmap, HPALETTE palette) {
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return nullptr;
  const int product = int(info.bmPlanes) * int(info.bmBitsPixel);
  const int depth = product <= 1 ? 1 : product <= 4 ? 4 : product <= 8 ? 8 : 24;
  // BitmapDibSize picks the depth by the same rule as the lines above. The two must change
  // together, or the block no longer fits what is written into it.
  const uint32_t size = BitmapDibSize(bitmap);
  const uint32_t rowBytes = uint32_t(((int64_t(info.bmWidth) * depth + 31) / 32) * 4);
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = WORD(depth);
  header.biSizeImage = rowBytes * uint32_t(info.bmHeight);
  std::memcpy(bytes, &header, sizeof header);
  HDC screen = GetDC(nullptr);
  HPALETTE old = palette != nullptr ? SelectPalette(screen, palette, FALSE) : nullptr;
  // The palette has to be realized before GetDIBits, which derives the colours of a palette bitmap
  // from it.
  if (palette != nullptr) RealizePalette(screen);
  // The bits follow the header and colour table, at offset 40 + 1024 = 1064 for 8 bits and at 40
  // for 24 bits. GetDIBits fills in the colour table as well.
  const int lines = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight),
                              bytes + 40 + ColorsForDepth(depth) * 4,
                              reinterpret_cast<BITMAPINFO*>(bytes), 0);
  if (palette != nullptr) SelectPalette(screen, old, FALSE);
  ReleaseDC(nullptr, screen);
  GlobalUnlock(block);
  if (lines == 0) {
    GlobalFree(block);
    return nullptr;
  }
  // This is the unlocked handle and not an address; the caller has to lock it to read it and free
  // it afterwards.
  return block;
}

void SetStatusBarText(const char* text) {
  // The message is sent, not posted, so the text need only live until this call returns. Without a
  // status window nothing happens.
  if (HWND bar = GetStatusWindow()) SendMessage(bar, kInfoBoxSetText, 0, reinterpret_cast<LPARAM>(text));
}
