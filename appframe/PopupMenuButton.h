#pragma once
// The "PopMenu" control: a popup-menu button that shows the current item of
// its menu and pops the menu up when clicked or tabbed into. After a choice
// the parent gets WM_COMMAND with both words of wParam 0xFFFF and the control
// in lParam.
#include "platform/user/WindowTypes.h"

constexpr const char* kPopupMenuButtonClassName = "PopMenu";
constexpr int kPopupMenuButtonWindowExtra = 14;

// Style bits.
constexpr DWORD kPopMenuChoiceBecomesCurrent = 0x1000;
constexpr DWORD kPopMenuChoiceTogglesCheck = 0x4000;
constexpr DWORD kPopMenuIconForm = 0x800;  // UI bitmap (style & 0x1FF)
constexpr DWORD kPopMenuIconMask = 0x1FF;

// Messages to the control.
// Choose an item: wParam the position when lParam is 1, else an item
// identifier; answers 1 when a toggled item became checked, else 0.
constexpr UINT kPopMenuChooseItem = 0x4A6;
constexpr UINT kPopMenuGetCurrent = 0x4D0;
constexpr UINT kPopMenuGetMenu = 0x4D2;
// wParam the new menu; answers the old one, or null when it was destroyed.
constexpr UINT kPopMenuReplaceMenu = 0x4D3;
// lParam non-zero: borrow the menu wParam; 0: load the program's menu
// resource numbered wParam (owned). Answers the new menu.
constexpr UINT kPopMenuSetMenu = 0x4E4;

// The UI bitmap of the arrow on the right edge.
constexpr int kPopMenuArrowBitmap = 148;

LRESULT PopupMenuButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// After every choice from its menu the control lets the guided tool palette
// show the current tool; the palette registers that call when it exists.
using ToolPaletteToolUpdater = void (*)();
void SetToolPaletteToolUpdater(ToolPaletteToolUpdater updater);
