#pragma once
// Lists of object references (also usable for other pointer-sized values),
// 1-based, on the framework's arrays.
#include <cstdint>

#include "framework/objects/ElementArray.h"

class TObjectList : public TSortedElementArray {
 public:
  // Room for 6 references.
  void InitObjectList();

  // Frees every object in the list, then the list.
  void FreeAllAndSelf();
  // Frees every non-null object front to back (the objects may leave the
  // list meanwhile), then empties the list.
  void FreeAllObjects();

  // The value at index; null outside the storage.
  TBaseObject* At(int32_t index) const;
  TBaseObject* First() const { return GetSize() > 0 ? At(1) : nullptr; }
  TBaseObject* Last() const { return GetSize() > 0 ? At(GetSize()) : nullptr; }

  // Calls procedure(value) for elements 1 .. count as the walk starts. The
  // procedure must not insert into or delete from this list: walks that do
  // take an iterator.
  template <class Procedure>
  void Each(Procedure&& procedure) const {
    int32_t count = GetSize();
    for (int32_t i = 1; i <= count && i <= GetSize(); ++i) procedure(At(i));
  }
  // First value (forward from 1, backward from the count) for which test
  // holds; none raises 0x8001.
  template <class Test>
  TBaseObject* FirstThatValue(Test&& test, bool forward = true) const {
    int32_t index = FirstIndexThat([&](int32_t i) { return bool(test(At(i))); }, forward);
    if (index == 0) FailNoneFound();
    return At(index);
  }
  template <class Test>
  TBaseObject* FirstThat(Test&& test) const {
    return FirstThatValue(test, true);
  }

  // First index holding the value; 0 when none.
  int32_t IndexOf(const TBaseObject* value) const;
  // First index whose value compares equal by CompareValues; 0 when none.
  int32_t IndexOfEqual(const TBaseObject* value) const;
  // Before the first element that compares greater or equal; else appended.
  void InsertOrdered(TBaseObject* value);
  // -1, 0 or 1: the values compared as unsigned numbers.
  virtual int CompareValues(const TBaseObject* a, const TBaseObject* b) const;
  // Exchange sort by CompareValues.
  void Sort();
  void DeleteAt(int32_t index) { DeleteElementsAt(index, 1); }
  // Deletes the first element holding the value; nothing when none.
  void Delete(const TBaseObject* value);

 protected:
  void PutAt(int32_t index, TBaseObject* value);

 private:
  [[noreturn]] static void FailNoneFound();
};

// Frees a collection with its objects when there is one; answers null.
template <class List>
List* FreeCollection(List* collection) {
  if (collection != nullptr) collection->FreeAllAndSelf();
  return nullptr;
}
