#pragma once
// Menus picked by a person: the popup is shown on the screen under the point
// given, follows the pointer and the arrow keys, and answers the command of
// the item clicked, of the item under Enter or of the item whose mnemonic
// was typed; 0 when Escape or a click elsewhere closes it. The display
// installs it as the menu chooser when a person drives the program.
#include <string>

#include "platform/user/WindowTypes.h"

UINT TrackMenuOnScreen(HMENU menu, int x, int y);

// The face the menu bar and the popups draw their items with.
HFONT MenuFont();
// An item's text as shown: each '&' that marks a mnemonic left out.
std::string WithoutMarkers(const std::string& text);
// A line of one pixel in a system colour (the edges of menus and titles).
void DrawMenuLine(HDC dc, int x0, int y0, int x1, int y1, int colour);
// Draws an item's text at x, y with its mnemonic underlined.
void DrawMnemonicText(HDC dc, int x, int y, const std::string& text);

// The popup of a menu-bar title being tracked (platform internals): opened
// from the keyboard its first item is highlighted; Left in it, or Right on an
// item without a submenu, closes it and asks for the title before or after
// (step -1 or +1); the pointer on another title of the bar, or a click on
// it, closes it and asks for that title (jumpTo).
struct MenuBarTracking {
  bool active = false;
  bool byKeyboard = false;
  HWND window = nullptr;
  int title = -1;
  int step = 0;
  int jumpTo = -1;
  bool Leaving() const { return step != 0 || jumpTo >= 0; }
};
MenuBarTracking& CurrentMenuBarTracking();
