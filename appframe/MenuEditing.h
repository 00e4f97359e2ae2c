#pragma once
// Small menu edits the engine makes on menus it fills at run time.
#include "appframe/MenuManager.h"
#include "toolbox/CountedString.h"

class TBaseDocument;

// Deletes the items from position n (1-based) to the end.
void DeleteMenuItemsFrom(MenuRecord* menu, int n);
// Inserts the placeholder item "X" after position - 1, then gives item
// `position` the text.
void SetMenuItemTextAt(MenuRecord* menu, int position, const CountedString& text);
// Appends the name of each channel of the mask (0 to 25) after the last item;
// with split set, channel 0 of an indexed document as three items named for
// red, green and blue. The items take the keys "1" to "9" in order while they
// last.
void AppendChannelMenuItems(MenuRecord* menu, TBaseDocument* document, uint32_t mask, bool split);
// Enables item n when mode n of the list may be used for the context (a, b)
// and, for a restricted mode, only with allowRestricted; disables the others.
// The item of the normal mode (0) takes general string 111, or 112 when a is
// 0 or 2.
void EnableBlendModeMenuItems(MenuRecord* menu, const int32_t* list, int16_t a, int16_t b, bool allowRestricted);
