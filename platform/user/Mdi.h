#pragma once
// The multiple-document interface: the "MDICLIENT" class (created with a
// CLIENTCREATESTRUCT) that makes, activates and arranges its document
// children, and the default procedures of the frame and of the children.
#include "platform/user/WindowTypes.h"

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes and Ctrl+F6 moves to the next child; answers TRUE when taken.
BOOL TranslateMDISysAccel(HWND client, MSG* message);
