#pragma once
// The font a standard control draws with: the one WM_SETFONT gave it, or the
// dialog face until then.
#include "platform/gdi/GdiTypes.h"
#include "platform/user/WindowTypes.h"

HGDIOBJ ControlFont(HFONT font);
// The cell height of the control's font (at least 1).
int ControlFontHeight(HWND window, HFONT font);
