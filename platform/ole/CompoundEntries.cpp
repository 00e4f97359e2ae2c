// Names and copies of the entries of a compound file's tree.
#include "platform/ole/CompoundFile.h"

namespace {

// The upper case the format compares names in, for the letters of Latin,
// Greek and Cyrillic.
char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
  if (c < 0xE0) return c;
  // 0xF7 is the division sign, which sits among the letters but has no case.
  if (c <= 0xFE) return c == 0xF7 ? c : char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  // In these ranges the capital is the even code: 0x101 becomes 0x100.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
  // Here the capital is the odd code: 0x13A becomes 0x139.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : char16_t(c - 1);
  // Final sigma shares its capital with the ordinary sigma; subtracting 0x20 would give 0x3A2,
  // which is no letter.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return char16_t(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  return c;
}

}  // namespace

int CompareElementNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperCase(a[i]), y = UpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidElementName(const std::u16string& name) {
  if (name.empty() || name.size() > kLongestElementName) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  return true;
}

// Recurses once per level of nesting. Stream bytes are duplicated, so later changes to either tree
// do not show in the other.
CompoundEntryRef CopyCompoundTree(const CompoundEntry& entry) {
  auto copy = std::make_shared<CompoundEntry>();
  copy->name = entry.name;
  copy->type = entry.type;
  copy->clsid = entry.clsid;
  copy->stateBits = entry.stateBits;
  copy->created = entry.created;
  copy->modified = entry.modified;
  copy->data = entry.data;
  copy->children.reserve(entry.children.size());
  for (const CompoundEntryRef& child : entry.children) copy->children.push_back(CopyCompoundTree(*child));
  return copy;
}

// The result shares ownership of the entry in the tree and is not a copy: changes made through it
// change the storage's element.
CompoundEntryRef FindElement(const CompoundEntry& storage, const std::u16string& name) {
  for (const CompoundEntryRef& child : storage.children)
    if (CompareElementNames(child->name, name) == 0) return child;
  return nullptr;
}
