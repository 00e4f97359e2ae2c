#pragma once
// Fitting texts into a pixel width with a truncation mark (item 3 of the
// application's string list, item 4 on double-byte systems).
#include "toolbox/CountedString.h"

// A string no wider than the width in the current port's font stays as it is;
// otherwise the characters that fit together with the mark are kept and the
// mark appended.
void TruncateStringToWidth(CountedString& s, int width);
void AppendTruncationMark(CountedString& s);
// A string ending in either truncation mark loses it.
void StripKnownSuffix(CountedString& s);
