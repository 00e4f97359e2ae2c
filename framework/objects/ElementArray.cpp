/*
 * Keeps elements in one byte vector and does the growing, shrinking, shifting and copying for the
 * lists built on it. Insertion and deletion follow one path: check the index, move the tail,
 * change count_, then tell each registered iterator. InitElementArray must come first for elements
 * larger than one byte, since it sets the stride behind every address.
 */
#include "framework/objects/ElementArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "framework/objects/CollectionIterator.h"
#include "toolbox/Failure.h"

namespace {

// Rounds up to a power of two: size 6 gives shift 3, a stride of 8, and size 8 gives the same.
uint16_t ShiftForSize(int16_t size) {
  uint16_t shift = 0;
  while ((int32_t(1) << shift) < size) ++shift;
  return shift;
}

}  // namespace

TElementArray::~TElementArray() {
  // Iterators that outlive their collection see nothing more.
  for (TCollectionIterator* it = iterators_; it != nullptr;) {
    TCollectionIterator* next = it->next_;
    it->collection_ = nullptr;
    it->previous_ = it->next_ = nullptr;
    it = next;
  }
}

void TElementArray::InitElementArray(int32_t initialCapacity, int16_t elementSize) {
  count_ = 0;
  elementSize_ = std::max<int16_t>(elementSize, 1);
  elementShift_ = ShiftForSize(elementSize_);
  int32_t capacity = std::max(initialCapacity, int32_t(0));
  // Rounds up to whole increments: a request for 7 gives (7 + 5) / 6 * 6 = 12, and 0 is raised to
  // 6.
  capacity = std::max(increment_, (capacity + increment_ - 1) / increment_ * increment_);
  ResizeStorage(capacity);
}

TBaseObject* TElementArray::Clone() const { FailUnimplemented(); }

void TElementArray::Free() {
  if (iterators_ != nullptr) {
    freePending_ = true;
    DeleteAll();
    return;
  }
  TBaseObject::Free();
}

void TElementArray::SetCapacity(int32_t capacity) { ResizeStorage(std::max(capacity, count_)); }

bool TElementArray::SetLocked(bool lock) { return std::exchange(locked_, lock); }

void TElementArray::ResizeStorage(int32_t capacity) {
  int64_t bytes = int64_t(capacity) << elementShift_;
  if (bytes > std::numeric_limits<int32_t>::max()) RaiseFailure(kMemFullErr);
  try {
    storage_.resize(std::size_t(bytes));
    if (storage_.capacity() > storage_.size() * 2) storage_.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    RaiseFailure(kMemFullErr);
  }
  // Set only after the vector has resized, so a failed growth leaves the old capacity and elements
  // in force.
  capacity_ = capacity;
}

void TElementArray::InsertElementsBefore(int32_t index, const void* source, int32_t n) {
  if (index < 1 || index > count_ + 1) FailUnimplemented();
  if (n <= 0) return;
  int64_t needed = int64_t(count_) + n;
  if (needed > capacity_) {
    // Growth leaves slack: 7 needed gives 6 * (7 / 6 + 1) = 12, and exactly 12 needed gives 18.
    int64_t capacity = int64_t(increment_) * (needed / increment_ + 1);
    if (capacity > std::numeric_limits<int32_t>::max()) RaiseFailure(kMemFullErr);
    ResizeStorage(int32_t(capacity));
  }
  std::size_t stride = std::size_t(Stride());
  // Computed after any resize, which may have moved the storage.
  std::byte* at = ElementAddress(index);
  std::memmove(at + stride * std::size_t(n), at, stride * std::size_t(count_ - index + 1));
  // The last element counts without its padding: three 6-byte elements at stride 8 take 8 * 2 + 6
  // = 22 bytes from the source.
  std::size_t bytes = stride * std::size_t(n - 1) + std::size_t(elementSize_);
  if (source != nullptr) {
    std::memcpy(at, source, bytes);
  } else {
    std::memset(at, 0, bytes);
  }
  count_ += n;
  for (TCollectionIterator* it = iterators_; it != nullptr; it = it->next_)
    it->ElementsInserted(index, n);
}

void TElementArray::DeleteElementsAt(int32_t index, int32_t n) {
  if (index < 1 || index > count_ || n <= 0) return;
  n = std::min(n, count_ - index + 1);
  std::size_t stride = std::size_t(Stride());
  std::byte* at = ElementAddress(index);
  std::memmove(at, at + stride * std::size_t(n), stride * std::size_t(count_ - index - n + 1));
  count_ -= n;
  // Shrinks only when more than one increment is spare: at capacity 18, a count of 12 changes
  // nothing, while 11 cuts it to 12.
  if (capacity_ - count_ > increment_) ResizeStorage(increment_ * (count_ / increment_ + 1));
  for (TCollectionIterator* it = iterators_; it != nullptr; it = it->next_)
    it->ElementsDeleted(index, n);
}

void TElementArray::CheckRange(int32_t index, int32_t n) const {
  if (n < 0 || index < 1 || int64_t(index) + n - 1 > count_) FailUnimplemented();
}

void TElementArray::ReplaceElementsAt(int32_t index, const void* source, int32_t n) {
  CheckRange(index, n);
  if (n == 0) return;
  std::memcpy(ElementAddress(index), source,
              std::size_t(Stride()) * std::size_t(n - 1) + std::size_t(elementSize_));
}

void TElementArray::GetElementsAt(int32_t index, void* destination, int32_t n) const {
  CheckRange(index, n);
  if (n == 0) return;
  std::memcpy(destination, ElementAddress(index),
              std::size_t(Stride()) * std::size_t(n - 1) + std::size_t(elementSize_));
}

void* TElementArray::ElementPtr(int32_t index) {
  // The bound is the capacity, not the count, so a non-null address does not prove that an element
  // is there.
  if (index <= 0 || index > capacity_) return nullptr;
  return ElementAddress(index);
}

const void* TElementArray::ElementPtr(int32_t index) const {
  if (index <= 0 || index > capacity_) return nullptr;
  return ElementAddress(index);
}

void TElementArray::AddIterator(TCollectionIterator* iterator) {
  iterator->previous_ = nullptr;
  iterator->next_ = iterators_;
  if (iterators_ != nullptr) iterators_->previous_ = iterator;
  iterators_ = iterator;
}

void TElementArray::RemoveIterator(TCollectionIterator* iterator) {
  // A null previous_ is taken to mean the head, so the iterator must be in this array's list.
  if (iterator->previous_ != nullptr) {
    iterator->previous_->next_ = iterator->next_;
  } else {
    iterators_ = iterator->next_;
  }
  if (iterator->next_ != nullptr) iterator->next_->previous_ = iterator->previous_;
  iterator->previous_ = iterator->next_ = nullptr;
}

int TSortedElementArray::Compare(const void*, const void*) const { return 0; }

void TSortedElementArray::InsertSorted(const void* key) {
  int32_t index = 1;
  // A key that compares equal goes before the match the search happens to hit, which need not be
  // the first of several equal elements.
  Search([&](int32_t i) { return Compare(key, ElementPtr(i)); }, index);
  InsertElementsBefore(index == 0 ? GetSize() + 1 : index, key, 1);
}
