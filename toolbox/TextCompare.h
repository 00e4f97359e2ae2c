#pragma once
// Comparing texts as the system's string comparison does: letters compare
// without case first, and only equal texts are then told apart by case,
// lower case first.
#include "toolbox/CountedString.h"

int CompareTextLikeSystem(const char* a, const char* b, bool caseSensitive);
// -1, 0 or 1.
int16_t CompareCountedStrings(const CountedString& a, const CountedString& b, bool caseSensitive);
int16_t EqualCountedStringsNoCase(const CountedString& a, const CountedString& b);
