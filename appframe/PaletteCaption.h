#pragma once
// The thin caption bar of floating palettes, in their non-client area, with
// a menu box and a zoom box. Its layout comes from the window's style: bit 0
// a menu box, bit 3 the caption down the left side, bit 4 a zoom box, bit 8
// sizable, bit 9 no caption bar at all (a window fixed in its place, with
// only its frame). The property "menu" holds the menu of the menu box.
#include <optional>

#include "platform/user/WindowManager.h"

// The answer when the message was handled, else none.
std::optional<LRESULT> PaletteCaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int PaletteCaptionHeight(HWND window);
// The menu of a palette's menu box (the menu manager answers it); null when none.
void SetPaletteMenuLookup(HMENU (*lookup)(HWND window));

constexpr LONG_PTR kNoCaptionStripBit = 0x200;

constexpr UINT kSetPaletteMenuMessage = 1252;
constexpr UINT kGetPaletteMenuMessage = 1234;
constexpr UINT kCaptionBoxMessage = 1258;
