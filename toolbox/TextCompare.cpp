/*
 * Orders texts in two passes, the first blind to case and the second settling ties by case. The
 * counted-string calls convert their arguments to C strings and reduce the outcome to -1, 0 or 1.
 */
#include "toolbox/TextCompare.h"

#include <cctype>

int CompareTextLikeSystem(const char* a, const char* b, bool caseSensitive) {
  auto fold = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  size_t i = 0;
  for (; a[i] != 0 && b[i] != 0; ++i)
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  // One text has ended first, and the shorter sorts first: "ab" before "abc".
  if (a[i] != 0 || b[i] != 0) return a[i] == 0 ? -1 : 1;
  if (!caseSensitive) return 0;
  // Both texts now have the same length and differ at most in case, so the first unequal character
  // decides: "abc" sorts before "aBc".
  for (i = 0; a[i] != 0; ++i) {
    if (a[i] == b[i]) continue;
    // Lower case sorts before upper case.
    return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  }
  return 0;
}

int16_t CompareCountedStrings(const CountedString& a, const CountedString& b, bool caseSensitive) {
  const int r = CompareTextLikeSystem(a.ToString().c_str(), b.ToString().c_str(), caseSensitive);
  return int16_t(r < 0 ? -1 : r > 0 ? 1 : 0);
}

// Answers an order, not a truth value: 0 means the texts are equal.
int16_t EqualCountedStringsNoCase(const CountedString& a, const CountedString& b) {
  return CompareCountedStrings(a, b, false);
}
