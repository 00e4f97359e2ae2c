#pragma once
// The frame's client area: the guided interface on the left and top, the MDI
// client in the rest, the status bar along the bottom.
#include "platform/user/WindowManager.h"

// Lays out the status bar, then sizes the MDI client to the frame's width
// from its own left edge, down to the status bar's top while the bar shows,
// else to the frame's height.
void LayoutMdiClientForStatusBar(HWND frame, int width, int height);
// The bar height, or -1 when there is no bar.
int LayoutStatusBar(HWND frame);
HWND GetStatusWindow();
void SetStatusWindow(HWND bar);
// The frame for a screen mode: code 20 the standard layout (the frame and its
// document windows go back to where they were), 21 full screen keeping the
// menu bar, 22 full screen; the active document window fills the screen.
void LayoutFrameForScreenMode(HWND frame, int code);
// The window whose caption takes a copy of the menu bar in full screen
// without it (code 22): the guide window once it is built, else the shared
// palette window, noted as it is built.
void SetScreenModePaletteWindow(HWND window);
