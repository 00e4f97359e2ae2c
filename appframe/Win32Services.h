#pragma once
// The application frame's Win32 toolkit: the INI flag word read at start-up, the code
// page of the version resource, menu and window utilities, 3-D frames and
// bevels, DIB helpers, global memory blocks, a second message pump and key
// states.
#include <cstdint>
#include <cstddef>
#include <initializer_list>

#include "platform/kernel/Module.h"
#include "platform/user/WindowTypes.h"

// INI flag bits (GetIniFlag answers them; PRINTMODE is 3 bits wide).
constexpr int kIniFlagShowPalettes = 3;
constexpr int kIniFlagShowRasterFonts = 7;
constexpr int kIniFlagCoolSplash = 8;
constexpr int kIniFlagRedrawBackgroundDocuments = 9;
constexpr int kIniFlagYieldOnMouseDown = 10;
constexpr int kIniFlagNoOptimizeRedraw = 11;
constexpr int kIniFlagAllowNetworkScratch = 12;
constexpr int kIniFlagAllowRemovableScratch = 13;
constexpr int kIniFlagAlwaysImportClip = 14;
constexpr int kIniFlagRealVerticalText = 15;

// Reads every flag from the program INI section with its default, masked to
// its width. On Win32s VMASYNCIO and ASYNCIO are not read and stay 0.
void ReadIniFlags(bool win32s = false);

// The code page of the program's version resource (1252 without one);
// computed once.
uint16_t GetVersionCodePage();

// Menus.
// Alignment 1: at the rectangle's top right; 0: its bottom left; other: its
// bottom right, centred. A menu that would pass the screen's bottom opens
// above the rectangle. Answers what TrackPopupMenu answered.
BOOL TrackPopupMenuAt(HWND window, HMENU menu, const RECT& rect, int alignment);
int MenuHeight(HMENU menu);
void UncheckAllMenuItems(HMENU menu);
int FindMenuItemWithState(HMENU menu, int start, UINT mask);
HMENU FindMenuHoldingCommand(HMENU menu, UINT command);
void EnableMenuCommands(HMENU menu, bool enable, std::initializer_list<UINT> commands);
int MenuPositionFromFilterIndex(HMENU menu, int n, bool reverse);
void BreakLongMenu(HMENU menu);

// Windows.
void GetScreenRect(RECT& out);
HWND TopLevelWindowOf(HWND window);
bool IsCursorInWindow(HWND window);
void MoveWindowBy(HWND window, int dx, int dy);
void MoveWindowTo(HWND window, int x, int y, bool fromScreen);
void GrowWindowBy(HWND window, int dw, int dh);
// A negative width or height keeps the current one.
void SizeWindow(HWND window, int width, int height);
void ChangeWindowStyle(HWND window, DWORD bits, bool set, bool refresh);
// When the focused window is a combo box with its list dropped, the list
// closes.
void CloseOpenComboDropDown();
// Whether the window's procedure is the content windows' (framework views).
bool UsesContentWindowProc(HWND window);
void GetWindowFrameInsets(HWND window, RECT& out);
void MapRectBetweenWindows(RECT& rect, HWND from, HWND to);
void KeepRectInArea(const RECT& area, RECT& rect, int w, int h);
void EnableDialogItems(HWND dialog, bool enable, std::initializer_list<int> ids);
void ShowDialogItems(HWND dialog, bool show, std::initializer_list<int> ids);
// The text of the status bar's first field (the information field).
void SetStatusBarText(const char* text);
void SendCommandToWindow(HWND window, int id, int notification, HWND control);
void PostCommandToWindow(HWND window, int id, int notification, HWND control);

// Drawing.
HBRUSH MakePatternBrush(uint32_t pattern);
void DrawShadowEdges(HDC dc, const RECT& rect, HPEN pen, int n);
void DrawLightEdges(HDC dc, const RECT& rect, HPEN pen, int n);
void DrawDottedFrame(HDC dc, const RECT& rect);

// DIBs and the screen.
int ColorsForDepth(int bits);
int ScreenColorCount();
int ScreenDepth();

// Makes the Windows folder's drive current and, with the flag, the Windows
// folder itself.
void SetCurrentDriveToWindows(bool changeFolder);

// Memory, messages and keys.
void* AllocLockedGlobalMemory(uint32_t bytes);
void FreeLockedGlobalMemory(void* pointer);
void PumpMessages(bool yield);
void SplitLParamPoint(LPARAM lParam, int& x, int& y);
bool IsKeyDown(int key);
bool IsKeyDownNow(int key);
bool IsKeyToggled(int key);

// The program's interface greys.
constexpr COLORREF kUiGrey = RGB(192, 192, 192);
constexpr COLORREF kUiShadowGrey = RGB(128, 128, 128);

// Selects the program's palette into the device context; answers the one it
// replaced (none without a program palette).
HPALETTE SelectProgramPalette(HDC dc);

// A 3-D button frame: the rectangle inset by 1, filled when asked, bevelled
// (pressed: dark upper-left, light lower-right) and framed in black. With
// uiGrey false the system's button face replaces the UI greys.
void DrawButtonFrame(HDC dc, const RECT& rect, bool pressed, int thickness, bool fill, bool uiGrey);
// Paints the window's client area in a colour (-1: the UI grey), the
// program's palette selected.
void FillWindowBackground(HWND window, HDC dc, COLORREF colour);
// A bitmap, or a resource id of the library loaded for the call.
int32_t GetBitmapSize(HBITMAP bitmapOrId, bool load, HMODULE library);
int32_t DrawBitmapAt(HBITMAP bitmapOrId, HDC dc, int x, int y, DWORD rop, bool load,
                     HMODULE library);
// Bytes of a DIB holding the bitmap: colour table, rows and the 40-byte header.
uint32_t BitmapDibSize(HBITMAP bitmap);
size_t GlobalSizeOfPointer(const void* pointer);
// A movable global block holding the bitmap as a DIB (40-byte header, colour
// table, rows padded to 4 bytes); null when memory or the bits fail.
void* BitmapToDib(HBITMAP bitmap, HPALETTE palette);
