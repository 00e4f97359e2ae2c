#pragma once
// Unique numbered names for new documents, layers, channels and copies.
//
// A name template holds the place of the number between "<<<" and ">>>"
// (for example "Layer <<<1>>>"); without marks the number goes at the end.
// Names made here stay within 31 characters; comparisons are case-sensitive.
#include <cstdint>
#include <functional>
#include <vector>

#include "toolbox/CountedString.h"

constexpr int kMaxUniqueNameLength = 31;

// The name of existing item v, for v = 1..count.
using NameEnumerator = std::function<CountedString(int v)>;

// Names for copies: "Layer 2" gives "Layer 2 copy", then "Layer 2 copy 2"
// and so on; "Layer 2 copy 3" gives "Layer 2 copy 4". The copy word is item
// 115 of the application's string list. Numbers start above the one the name
// carries, or at start when that is not below it.
void MakeUniqueName(CountedString& name, const NameEnumerator& names, int count, int32_t start);

// The template becomes itself with a number in the marked place. Mode 0: the
// first number from start up that gives a new name. Mode 1: one above the
// largest number that existing names of this template carry, at least start;
// with start 0 the number 0 when that name is new.
void MakeUniqueNameWithSuffix(CountedString& name, const NameEnumerator& names, int count,
                              int32_t start, int mode);

// True when name is the template with a decimal number in the marked place;
// the number is answered.
bool MatchNumberedName(const CountedString& name, const CountedString& nameTemplate,
                       int32_t& number);
// Writes the number into the template's marked place.
void RenumberName(CountedString& nameTemplate, int32_t number);

// The default document name (item 8 of string list 250) numbered above the
// open documents of that name.
void MakeUntitledName(CountedString& name);
// A name equal to the untitled name MakeUntitledName gives now counts a match.
void CountUntitledMatch(const CountedString& name);
int32_t UntitledMatchCount();

// The application installs the names of its open documents here.
struct UniqueNameServices {
  std::function<std::vector<CountedString>()> openDocumentNames;
};
UniqueNameServices& UniqueNames();
