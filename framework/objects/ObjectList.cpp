/*
 * Stores object pointers as array elements and adds searching, ordering and freeing. Values pass
 * through At and PutAt, which copy the pointer's bytes to or from the slot. IndexOfEqual,
 * InsertOrdered and Sort take their order from the virtual CompareValues, while IndexOf and Delete
 * compare the pointers themselves.
 */
#include "framework/objects/ObjectList.h"

#include <cstring>

#include "framework/objects/CollectionIterator.h"
#include "toolbox/Failure.h"

void TObjectList::InitObjectList() { InitElementArray(6, int16_t(sizeof(TBaseObject*))); }

void TObjectList::FreeAllAndSelf() {
  FreeAllObjects();
  TElementArray::Free();
}

void TObjectList::FreeAllObjects() {
  {
    // An iterator keeps the walk in place when freeing an object removes it from the list. The
    // inner block ends the iterator before the list is emptied.
    TArrayIterator it(this);
    for (TBaseObject* object = it.FirstObject(); it.More(); object = it.NextObject())
      if (object != nullptr) object->Free();
  }
  DeleteAll();
}

TBaseObject* TObjectList::At(int32_t index) const {
  const void* element = ElementPtr(index);
  TBaseObject* value = nullptr;
  if (element != nullptr) std::memcpy(&value, element, sizeof value);
  return value;
}

void TObjectList::PutAt(int32_t index, TBaseObject* value) {
  void* element = ElementPtr(index);
  if (element != nullptr) std::memcpy(element, &value, sizeof value);
}

int32_t TObjectList::IndexOf(const TBaseObject* value) const {
  return FirstIndexThat([&](int32_t i) { return At(i) == value; });
}

int32_t TObjectList::IndexOfEqual(const TBaseObject* value) const {
  for (int32_t i = 1; i <= GetSize(); ++i)
    if (CompareValues(At(i), value) == 0) return i;
  return 0;
}

void TObjectList::InsertOrdered(TBaseObject* value) {
  // Equal values go in front: adding 20 to 10, 20, 30 inserts at index 2.
  int32_t index = FirstIndexThat([&](int32_t i) { return CompareValues(At(i), value) >= 0; });
  InsertElementsBefore(index == 0 ? GetSize() + 1 : index, &value, 1);
}

int TObjectList::CompareValues(const TBaseObject* a, const TBaseObject* b) const {
  auto ua = reinterpret_cast<uintptr_t>(a);
  auto ub = reinterpret_cast<uintptr_t>(b);
  return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

void TObjectList::Sort() {
  for (int32_t i = 1; i <= GetSize(); ++i) {
    for (int32_t j = i + 1; j <= GetSize(); ++j) {
      TBaseObject* a = At(i);
      TBaseObject* b = At(j);
      // Only exactly 1 causes a swap, so an override of CompareValues must not answer other
      // positive numbers.
      if (CompareValues(a, b) == 1) {
        PutAt(i, b);
        PutAt(j, a);
      }
    }
  }
}

void TObjectList::Delete(const TBaseObject* value) {
  int32_t index = IndexOf(value);
  if (index != 0) DeleteAt(index);
}

void TObjectList::FailNoneFound() { FailUnimplemented(); }
