#pragma once
// Small menu edits the engine makes on menus it fills at run time.
#include "shell/MenuManager.h"
#include "toolbox/CountedString.h"

// Deletes the items from position n (1-based) to the end.
void DeleteMenuItemsFrom(MenuRecord* menu, int n);
// Inserts the placeholder item "X" after position - 1, then gives item
// `position` the text.
void SetMenuItemTextAt(MenuRecord* menu, int position, const CountedString& text);
