#pragma once
// Painting of windows: update regions, WM_PAINT with BeginPaint/EndPaint, and
// redrawing. Window device contexts (GetDC, GetWindowDC in platform/gdi/Gdi.h)
// draw onto the virtual screen at the window's origin, clipped to what of the
// window shows.
#include "platform/user/WindowTypes.h"

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);  // null rect: whole client
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL ValidateRgn(HWND window, HRGN region);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND window, HRGN region, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// Moves the client pixels of the scroll rectangle (null: the client area)
// that show on the screen, within the clip rectangle (null: the client
// area), and marks the rest of it for drawing again; the child windows move
// with the pixels.
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
// The device context of the whole screen drawing over every window.
HDC GetDCEx(HWND window, HRGN clip, DWORD flags);
constexpr DWORD DCX_WINDOW = 0x0001;
constexpr DWORD DCX_CACHE = 0x0002;
constexpr DWORD DCX_CLIPCHILDREN = 0x0008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x0010;
constexpr DWORD DCX_INTERSECTRGN = 0x0080;
// Paints every window waiting for it now (tests: before reading the screen).
void PaintAllWindows();
