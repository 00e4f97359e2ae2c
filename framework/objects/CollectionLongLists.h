#pragma once
// Lists of 32-bit values on the framework's arrays (4-byte elements, room for
// 6 at initialisation).
#include <cstdint>

#include "framework/objects/ElementArray.h"

// Values kept where InsertSorted places them (Compare answers 0 unless a
// derived class replaces it).
class TSortedLongList : public TSortedElementArray {
 public:
  void InitLongList();

  // Deletes the values one by one from the back.
  void DeleteAllValues();
  void DeleteAllAndFree();
  // The value at index; 0 outside the storage.
  int32_t At(int32_t index) const;
  void DeleteAt(int32_t index) { DeleteElementsAt(index, 1); }
  // Deletes the first element equal to the value; nothing when none.
  void DeleteValue(int32_t value);
  template <class Procedure>
  void Each(Procedure&& procedure) const {
    int32_t count = GetSize();
    for (int32_t i = 1; i <= count && i <= GetSize(); ++i) procedure(At(i));
  }
  virtual void Insert(int32_t value);
  // The last value; 0 for an empty list.
  int32_t Last() const { return At(GetSize()); }
};

// Insert appends.
class TLongList : public TSortedLongList {
 public:
  void Insert(int32_t value) override;
};

// Values in ascending order of insertion: a value goes before the first
// greater one.
class TLongArrayC : public TSortedElementArray {
 public:
  void InitLongArrayC();

  void Insert(int32_t value);
  int32_t At(int32_t index) const;
  // Deletes the first occurrence; nothing when none.
  void DeleteValue(int32_t value);
  // First index holding the value; 0 when none.
  int32_t IndexOf(int32_t value) const;

 protected:
  void PutAt(int32_t index, int32_t value);
};

class TLongArrayD : public TLongArrayC {
 public:
  void InitLongArrayD() { InitLongArrayC(); }

  void Append(int32_t value);
  // First index whose test answers 0: found. Else count + 1 and false.
  template <class Test>
  bool LinearSearch(Test&& test, int32_t& index) const {
    for (int32_t i = 1; i <= GetSize(); ++i) {
      if (test(At(i)) == 0) {
        index = i;
        return true;
      }
    }
    index = GetSize() + 1;
    return false;
  }
  // Replaces the value at an index within 1 .. count.
  void AtPut(int32_t index, int32_t value);
  void InsertBefore(int32_t index, int32_t value);
  void InsertFirst(int32_t value) { InsertBefore(1, value); }
  void AppendThroughInsert(int32_t value) { InsertBefore(GetSize() + 1, value); }
  void Push(int32_t value) { Append(value); }
  // The last value, removed; 0 when empty.
  int32_t PopLast();
};
