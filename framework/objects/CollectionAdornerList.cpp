/*
 * Stores entries of priority and adorner as raw bytes in a sorted array, copying them in and out
 * with memcpy. Only the priority decides the order.
 */
#include "framework/objects/CollectionAdornerList.h"

#include <cstring>

void TAdornerList::InitAdornerList() { InitElementArray(0, int16_t(sizeof(Entry))); }

int TAdornerList::Compare(const void* key, const void* element) const {
  Entry a{}, b{};
  std::memcpy(&a, key, sizeof a);
  std::memcpy(&b, element, sizeof b);
  return a.priority < b.priority ? -1 : (a.priority > b.priority ? 1 : 0);
}

// The whole list is scanned because Compare ignores the adorner: equal priority does not mean the
// same entry. One adorner under priorities 1 and 2 is kept twice.
void TAdornerList::AddUnique(TAdorner* adorner, int8_t priority) {
  for (int32_t i = 1; i <= GetSize(); ++i) {
    Entry e = EntryAt(i);
    if (e.adorner == adorner && e.priority == priority) return;
  }
  Entry entry{priority, adorner};
  InsertSorted(&entry);
}

TAdornerList::Entry TAdornerList::EntryAt(int32_t index) const {
  Entry entry{0, nullptr};
  if (index >= 1 && index <= GetSize()) std::memcpy(&entry, ElementPtr(index), sizeof entry);
  return entry;
}

TAdorner* TAdornerList::AdornerAt(int32_t index) const { return EntryAt(index).adorner; }

int8_t TAdornerList::PriorityAt(int32_t index) const { return EntryAt(index).priority; }
