/*
 * Makes names that differ from a list of existing ones by adding or replacing a number. Copy names
 * are built from the name itself plus the copy word; the other names come from a template split
 * into fixed text before and after the number. Both ways first collect the existing names, then
 * try or compute numbers against that snapshot. Untitled document names use the template way with
 * the names the application reports through UniqueNames().
 */
#include "toolbox/UniqueName.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "toolbox/CountedStringServices.h"

namespace {

int32_t gUntitledMatches = 0;

// The enumerator counts from 1, so the calls run from 1 to count inclusive; a count of 0 gives an
// empty list.
std::vector<CountedString> ExistingNames(const NameEnumerator& names, int count) {
  std::vector<CountedString> existing;
  for (int v = 1; v <= count; ++v) existing.push_back(names(v));
  return existing;
}

bool IsTaken(const std::vector<CountedString>& existing, const CountedString& candidate) {
  return std::find(existing.begin(), existing.end(), candidate) != existing.end();
}

// A run of decimal digits that fits in 31 bits.
bool ParseNumber(std::string_view digits, int32_t& number) {
  // Nine digits reach 999999999, so the sum below cannot overflow 32 bits. Longer runs are
  // refused, even those with leading zeros. On failure number keeps its value.
  if (digits.empty() || digits.size() > 9) return false;
  int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  number = value;
  return true;
}

// A template split around its marked part.
struct NumberedTemplate {
  CountedString prefix;
  CountedString suffix;

  explicit NumberedTemplate(const CountedString& nameTemplate) {
    CountedString text = nameTemplate;
    int start = 0, tail = 0;
    if (!FindMarkedToken(text, start, tail)) {
      // Without marks, the marked part is empty and lies one past the end. For "Layer", start is 6
      // and tail 5, so marked is 0, the prefix is the whole text and the suffix is empty.
      start = text.Length() + 1;
      tail = text.Length();
    }
    // The value tail counts the characters outside the marked part, and start is a position
    // counted from 1.
    int marked = text.Length() - tail;
    std::string_view view = text.View();
    prefix = CountedString(view.substr(0, std::size_t(start - 1)));
    suffix = CountedString(view.substr(std::size_t(start - 1 + marked)));
  }

  // The fixed text is shortened so that text and number stay within 31.
  CountedString WithNumber(int32_t number) const {
    std::string digits = std::to_string(number);
    CountedString name = prefix;
    // The prefix gives way first so that the number stays readable: a 30-character prefix with
    // number 12 and no suffix is cut to 29.
    TruncateCountedString(name, std::max(0, kMaxUniqueNameLength - int(digits.size()) -
                                                suffix.Length()));
    name.Append(digits);
    name.Append(suffix);
    // Takes effect when number and suffix alone exceed the limit, since the prefix cannot shrink
    // below empty.
    TruncateCountedString(name, kMaxUniqueNameLength);
    return name;
  }

  bool Match(const CountedString& name, int32_t& number) const {
    std::string_view view = name.View();
    std::size_t fixed = std::size_t(prefix.Length() + suffix.Length());
    // At least one character must remain for the number. This also keeps prefix and suffix from
    // overlapping in a short name and makes the substr calls below stay in range.
    if (view.size() <= fixed) return false;
    if (view.substr(0, prefix.View().size()) != prefix.View()) return false;
    if (view.substr(view.size() - suffix.View().size()) != suffix.View()) return false;
    return ParseNumber(view.substr(prefix.View().size(), view.size() - fixed), number);
  }
};

}  // namespace

void MakeUniqueName(CountedString& name, const NameEnumerator& names, int count, int32_t start) {
  CountedString word = ListString(kAppStringList, kCopyWordItem);
  std::string ending = std::string(" ").append(word.ToString());
  std::string_view view = name.View();
  CountedString prefix = name;
  int32_t carried = 0;
  // For a name made of digits alone the search answers npos, and adding 1 wraps it to 0, so the
  // digits start at the first character.
  std::size_t digitsStart = view.find_last_not_of("0123456789") + 1;
  int32_t number = 0;
  std::string_view head = view.substr(0, digitsStart);
  // A trailing number counts as a copy number when the copy word stands before it: "Layer 2 copy
  // 3" carries 3, while the 2 in "Layer 2" belongs to the name.
  if (digitsStart < view.size() && head.ends_with(ending + " ") &&
      ParseNumber(view.substr(digitsStart), number)) {
    prefix = CountedString(head.substr(0, head.size() - ending.size() - 1));
    carried = number;
  } else if (view.ends_with(ending)) {
    prefix = CountedString(view.substr(0, view.size() - ending.size()));
  }

  std::vector<CountedString> existing = ExistingNames(names, count);
  // With start 1, a carried 3 begins the search at 4; with start 3 it begins at 3.
  for (int32_t i = start < carried ? carried + 1 : start; i < INT32_MAX; ++i) {
    std::string tail = ending;
    // Numbers up to 1 are left out, so the first copy ends in the bare copy word.
    if (i > 1) tail.append(" ").append(std::to_string(i));
    CountedString candidate = prefix;
    // Room for the ending is made by shortening the name: " copy 12" takes 8 characters and leaves
    // 23.
    TruncateCountedString(candidate, std::max(0, kMaxUniqueNameLength - int(tail.size())));
    candidate.Append(tail);
    if (!IsTaken(existing, candidate)) {
      name = candidate;
      return;
    }
  }
}

void MakeUniqueNameWithSuffix(CountedString& name, const NameEnumerator& names, int count,
                              int32_t start, int mode) {
  NumberedTemplate numbered(name);
  std::vector<CountedString> existing = ExistingNames(names, count);
  int32_t number = start;
  // Mode 1 goes past the largest matching number and leaves gaps alone: with 2 and 5 in use and
  // start 1 it gives 6. The other mode tests numbers one by one and would give 1 there.
  if (mode == 1) {
    if (start == 0 && !IsTaken(existing, numbered.WithNumber(0))) {
      name = numbered.WithNumber(0);
      return;
    }
    for (const CountedString& other : existing) {
      int32_t carried = 0;
      // Match yields at most 999999999, so adding 1 does not overflow.
      if (numbered.Match(other, carried) && carried + 1 > number) number = carried + 1;
    }
  } else {
    while (number < INT32_MAX && IsTaken(existing, numbered.WithNumber(number))) ++number;
  }
  name = numbered.WithNumber(number);
}

bool MatchNumberedName(const CountedString& name, const CountedString& nameTemplate,
                       int32_t& number) {
  return NumberedTemplate(nameTemplate).Match(name, number);
}

void RenumberName(CountedString& nameTemplate, int32_t number) {
  int start = 0, tail = 0;
  // Uses the same fallback as NumberedTemplate: without marks the place of the number is the empty
  // stretch after the last character.
  if (!FindMarkedToken(nameTemplate, start, tail)) {
    start = nameTemplate.Length() + 1;
    tail = nameTemplate.Length();
  }
  ReplaceCountedSubstring(nameTemplate, CountedString(std::to_string(number)), start, tail);
}

void MakeUntitledName(CountedString& name) {
  std::vector<CountedString> open;
  // With no service installed the list stays empty and the name gets number 1.
  if (UniqueNames().openDocumentNames) open = UniqueNames().openDocumentNames();
  name = ListString(kDocumentStringList, kUntitledTemplateItem);
  MakeUniqueNameWithSuffix(
      name, [&open](int v) { return open[std::size_t(v - 1)]; }, int(open.size()), 1, 1);
}

void CountUntitledMatch(const CountedString& name) {
  CountedString untitled;
  // The untitled name is computed anew for each call, so the outcome depends on the documents open
  // at that moment.
  MakeUntitledName(untitled);
  if (name == untitled) ++gUntitledMatches;
}

int32_t UntitledMatchCount() { return gUntitledMatches; }

UniqueNameServices& UniqueNames() {
  static UniqueNameServices services;
  return services;
}
