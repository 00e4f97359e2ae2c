#pragma once
// Scroll bars: a window's own bars (SB_HORZ, SB_VERT, shown by the WS_HSCROLL
// and WS_VSCROLL styles) and scroll-bar controls of the class "SCROLLBAR"
// (SB_CTL). A click sends WM_HSCROLL or WM_VSCROLL with the part's code, then
// SB_ENDSCROLL.
#include "platform/user/WindowTypes.h"

int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// The click of a window's own bar at a screen point (the default procedure).
void ClickWindowScrollBar(HWND window, int bar, POINT screen);
