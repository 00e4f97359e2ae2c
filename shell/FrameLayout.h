#pragma once
// The frame's client area: the guided interface on the left and top, the MDI
// client in the rest, the status bar along the bottom.
#include "platform/user/Window.h"

// Lays out the status bar, then sizes the MDI client to the frame's width
// from its own left edge, down to the status bar's top while the bar shows,
// else to the frame's height.
void LayoutMdiClientForStatusBar(HWND frame, int width, int height);
// The bar height, or -1 when there is no bar.
int LayoutStatusBar(HWND frame);
HWND GetStatusWindow();
void SetStatusWindow(HWND bar);
