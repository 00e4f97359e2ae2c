#include "framework/objects/DependencyRegistry.h"

#include <algorithm>

namespace {

TDependencyRegistry* gRegistry = nullptr;

using Entry = TDependencyTable::Entry;
using EntryList = std::vector<Entry>;

// Entries compare by their first value, then by their second when both are
// non-zero: a second value of 0 matches any.
bool Greater(const Entry& entry, const Entry& key) {
  if (entry.first != key.first) return entry.first > key.first;
  if (entry.second != 0 && key.second != 0) return entry.second > key.second;
  return false;
}

bool Matches(const Entry& entry, const Entry& key) {
  return !Greater(entry, key) && !Greater(key, entry);
}

// Lists are kept in descending order; the search stops at the first entry
// that is not greater than the key.
EntryList::iterator Search(EntryList& list, const Entry& key) {
  return std::partition_point(list.begin(), list.end(),
                              [&](const Entry& entry) { return Greater(entry, key); });
}

EntryList::iterator Find(EntryList& list, const Entry& key) {
  auto at = Search(list, key);
  return at != list.end() && Matches(*at, key) ? at : list.end();
}

void InsertUnlessThere(EntryList& list, const Entry& entry) {
  auto at = Search(list, entry);
  if (at != list.end() && Matches(*at, entry)) return;
  list.insert(at, entry);
}

// Removes the first entry matching the key and its mirror in the other list.
bool RemoveWithMirror(EntryList& list, EntryList& mirrors, const Entry& key) {
  auto at = Find(list, key);
  if (at == list.end()) return false;
  Entry mirror{at->second, at->first, at->value};
  list.erase(at);
  auto other = Find(mirrors, mirror);
  if (other != mirrors.end()) mirrors.erase(other);
  return true;
}

uintptr_t Key(const TBaseObject* object) { return reinterpret_cast<uintptr_t>(object); }

}  // namespace

TDependencyRegistry::~TDependencyRegistry() {
  if (gRegistry == this) gRegistry = nullptr;
}

void TDependencyRegistry::AddDependency(TBaseObject*, TBaseObject*, int32_t) {}
void TDependencyRegistry::RemoveDependency(TBaseObject*, TBaseObject*, int32_t) {}
void TDependencyRegistry::RemoveAllDependencies(TBaseObject*) {}
void TDependencyRegistry::Notify(TBaseObject*, int32_t, void*) {}

void TDependencyTable::AddDependency(TBaseObject* object, TBaseObject* dependent, int32_t value) {
  InsertUnlessThere(forward_, Entry{Key(object), Key(dependent), value});
  InsertUnlessThere(backward_, Entry{Key(dependent), Key(object), value});
}

void TDependencyTable::RemoveDependency(TBaseObject* object, TBaseObject* dependent, int32_t value) {
  RemoveWithMirror(forward_, backward_, Entry{Key(object), Key(dependent), value});
}

void TDependencyTable::RemoveAllDependencies(TBaseObject* object) {
  Entry key{Key(object), 0, 0};
  while (RemoveWithMirror(forward_, backward_, key)) {
  }
  while (RemoveWithMirror(backward_, forward_, key)) {
  }
}

void TDependencyTable::Notify(TBaseObject*, int32_t, void*) {}

TDependencyRegistry* GetDependencyRegistry() { return gRegistry; }
void SetDependencyRegistry(TDependencyRegistry* registry) { gRegistry = registry; }
