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
