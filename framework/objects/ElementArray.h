#pragma once
// The framework's dynamic arrays: fixed-size elements with 1-based indexes.
// Storage grows and shrinks by an allocation increment (6 elements) and each
// element takes a power-of-two stride, so an element's address is a shift and
// an add. An element address holds only until the next insertion, deletion or
// capacity change.
//
// Iterators (TCollectionIterator) register with the array they walk: every
// insertion and deletion keeps each running iterator on the same element, and
// an array freed during a walk is only emptied until the last iterator ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/objects/RootObject.h"

class TCollectionIterator;

class TElementArray : public TBaseObject {
 public:
  static constexpr int32_t kDefaultIncrement = 6;

  // No storage, count 0, element size 1, increment 6, no iterators.
  TElementArray() = default;
  ~TElementArray() override;

  // Count 0; room for the smallest multiple of the increment that holds the
  // initial capacity, and at least one increment. Raises -108 without memory.
  void InitElementArray(int32_t initialCapacity, int16_t elementSize);

  // Collections cannot be cloned: raises 0x8001.
  TBaseObject* Clone() const override;
  // While iterators run the array is only emptied, and the last iterator to
  // end frees it; otherwise storage and object are freed now.
  void Free() override;

  int32_t GetSize() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int16_t ElementSize() const { return elementSize_; }
  int32_t Stride() const { return int32_t(1) << elementShift_; }
  // Never below the count.
  void SetCapacity(int32_t capacity);
  // Locks or unlocks the storage; answers the previous state.
  bool SetLocked(bool lock);

  // Raises 0x8001 for an index outside 1 .. count + 1. The source is laid
  // out with the array's stride; none inserts zeroed elements.
  void InsertElementsBefore(int32_t index, const void* source, int32_t n);
  // Deleting past the end deletes up to the end; indexes outside 1 .. count
  // delete nothing.
  void DeleteElementsAt(int32_t index, int32_t n);
  void DeleteAll() { DeleteElementsAt(1, count_); }
  // Copy n elements in or out; a range outside 1 .. count raises 0x8001.
  void ReplaceElementsAt(int32_t index, const void* source, int32_t n);
  void GetElementsAt(int32_t index, void* destination, int32_t n) const;
  // Address of an element; null for an index of 0 or less, or beyond the
  // storage.
  void* ElementPtr(int32_t index);
  const void* ElementPtr(int32_t index) const;

  // First index (forward from 1, backward from the count) for which
  // test(index) holds; 0 when none.
  template <class Test>
  int32_t FirstIndexThat(Test&& test, bool forward = true) const {
    return FirstIndexInRangeThat(1, count_, test, forward);
  }
  // The same within from .. to (backward from the upper bound).
  template <class Test>
  int32_t FirstIndexInRangeThat(int32_t from, int32_t to, Test&& test, bool forward = true) const {
    if (forward) {
      for (int32_t i = from; i <= to; ++i)
        if (test(i)) return i;
    } else {
      for (int32_t i = to; i >= from; --i)
        if (test(i)) return i;
    }
    return 0;
  }

  bool HasIterators() const { return iterators_ != nullptr; }
  bool IsFreePending() const { return freePending_; }

 protected:
  std::byte* ElementAddress(int32_t index) {
    return storage_.data() + (std::size_t(index - 1) << elementShift_);
  }
  const std::byte* ElementAddress(int32_t index) const {
    return storage_.data() + (std::size_t(index - 1) << elementShift_);
  }

 private:
  friend class TCollectionIterator;
  void ResizeStorage(int32_t capacity);
  void AddIterator(TCollectionIterator* iterator);
  void RemoveIterator(TCollectionIterator* iterator);
  void CheckRange(int32_t index, int32_t n) const;

  TCollectionIterator* iterators_ = nullptr;  // the newest running iterator
  int32_t count_ = 0;
  int16_t elementSize_ = 1;
  uint16_t elementShift_ = 0;
  int32_t increment_ = kDefaultIncrement;
  int32_t capacity_ = 0;
  bool freePending_ = false;
  bool locked_ = false;
  std::vector<std::byte> storage_;
};

// An array kept in an order its class defines through Compare.
class TSortedElementArray : public TElementArray {
 public:
  // -1, 0 or 1 for a key against an element; 0 in this class.
  virtual int Compare(const void* key, const void* element) const;
  // Inserts the key (one element's bytes) where Search places it.
  void InsertSorted(const void* key);

  // Binary search with compare(index) answering the key's order against the
  // element at index. Found: true with its index. Not found: false with the
  // insertion position (1 for an empty array).
  template <class CompareAt>
  bool Search(CompareAt&& compare, int32_t& index) const {
    if (GetSize() == 0) {
      index = 1;
      return false;
    }
    int32_t low = 1, high = GetSize(), mid = 1;
    int last = 0;
    while (low <= high) {
      mid = (low + high) / 2;
      last = compare(mid);
      if (last < 0) {
        high = mid - 1;
      } else if (last > 0) {
        low = mid + 1;
      } else {
        index = mid;
        return true;
      }
    }
    index = last > 0 ? mid + 1 : mid;
    if (index < 1 || index > GetSize() + 1) index = 0;
    return false;
  }
};
