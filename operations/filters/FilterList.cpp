/*
 * Holds the filter entries and hands them out by position, name or command. Append adds at the end
 * and does not keep the order, so Sort has to run after the last Append for the list to be grouped
 * by category. Both lookups walk the entries in list order and return a borrowed pointer, which is
 * good until the list's destructor frees the entries. The global pointer is merely stored here;
 * setting it neither frees the former list nor copies the new one.
 */
#include "operations/filters/FilterList.h"

#include <algorithm>

#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kFilterTitleList = 4001;
constexpr uint16_t kDefaultCategoryItem = 3;

TFilterList* gList = nullptr;

std::string CategoryOf(TFilterParams* entry) {
  CountedString category;
  entry->GetCategory(category);
  return category.Length() == 0 ? DefaultFilterCategory().ToString() : category.ToString();
}

std::string NameOf(TFilterParams* entry) {
  CountedString name;
  entry->GetName(name);
  return name.ToString();
}

}  // namespace

TFilterList::~TFilterList() {
  for (TFilterParams* entry : entries_) entry->Free();
}

void TFilterList::Append(TFilterParams* entry) { entries_.push_back(entry); }

void TFilterList::Sort() {
  const std::string fallback = DefaultFilterCategory().ToString();
  struct Key {
    bool isDefault;
    std::string category;
    std::string name;
    TFilterParams* entry;
  };
  // The texts are fetched once per entry, since comparisons would otherwise repeat the virtual
  // getters and their string copies.
  std::vector<Key> keys;
  keys.reserve(entries_.size());
  for (TFilterParams* entry : entries_) {
    const std::string category = CategoryOf(entry);
    keys.push_back({category == fallback, category, NameOf(entry), entry});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    // An entry that spells out the default category's text compares equal to one with an empty
    // category, so both land in the same last group.
    if (a.isDefault != b.isDefault) return !a.isDefault;
    if (a.category != b.category) return a.category < b.category;
    return a.name < b.name;
  });
  for (size_t i = 0; i < keys.size(); ++i) entries_[i] = keys[i].entry;
}

TFilterParams* TFilterList::FindByName(const CountedString& name) const {
  const std::string wanted = name.ToString();
  for (TFilterParams* entry : entries_)
    if (NameOf(entry) == wanted) return entry;
  return nullptr;
}

TFilterParams* TFilterList::FindByCommand(CommandNumber command) const {
  // 0 is the command an entry starts with, so it must not match entries that were never given one.
  if (command == 0) return nullptr;
  for (TFilterParams* entry : entries_)
    if (entry->Command() == command) return entry;
  return nullptr;
}

CountedString DefaultFilterCategory() { return CountedString(IndexedString(kFilterTitleList, kDefaultCategoryItem)); }

TFilterList* GlobalFilterList() { return gList; }
void SetGlobalFilterList(TFilterList* list) { gList = list; }
