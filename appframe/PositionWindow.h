#pragma once
// Placing a dialog over its parent or the desktop.
#include <cstdint>

#include "platform/user/WindowTypes.h"

constexpr uint32_t kPositionCentreHorizontally = 0x001;
constexpr uint32_t kPositionCentreVertically = 0x002;
constexpr uint32_t kPositionOnDesktop = 0x100;
constexpr uint32_t kPositionCaptionOffset = 0x200;

// Moves the window (no size change) within its parent's client area, or the
// desktop with kPositionOnDesktop or without a parent: centred across with
// flag 1 (less a caption button's width with 0x200) and down with flag 2,
// kept on the screen. Without flag 1 it goes to the reference's left edge;
// without flag 2 to just under the reference's caption, or, on the desktop,
// it keeps its top.
void PositionWindow(HWND window, uint32_t flags);
