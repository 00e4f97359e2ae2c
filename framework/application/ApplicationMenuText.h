#pragma once
// Menu texts as the application shows them elsewhere.
#include "toolbox/CountedString.h"

// Removes the first "...", on double-byte systems the first "(&x)" group,
// every '&' (of "&&" one stays) and everything from the first tab on.
void StripMenuDecorations(CountedString& text, bool doubleByteSystem = false);
// Appends string 62 of the first resource library, at most 64 characters.
void AppendUndoSuffix(CountedString& text);
