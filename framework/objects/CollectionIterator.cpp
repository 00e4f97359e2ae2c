/*
 * Walks an array by 1-based position while the array may change. The constructor notes the bounds
 * and registers; insertions and deletions then shift the bounds and the current position, until
 * the destructor signs off. The typed iterator copies the current element out as a pointer or a
 * 32-bit value.
 */
#include "framework/objects/CollectionIterator.h"

#include <algorithm>
#include <cstring>

TCollectionIterator::TCollectionIterator(TElementArray* collection, bool forward)
    : collection_(collection), forward_(forward) {
  if (collection_ == nullptr) return;
  first_ = 1;
  last_ = collection_->GetSize();
  current_ = forward_ ? first_ : last_;
  collection_->AddIterator(this);
}

// RemoveIterator comes first so that HasIterators counts only the others; a pending Free is
// carried out by whichever iterator leaves last.
TCollectionIterator::~TCollectionIterator() {
  if (collection_ == nullptr) return;
  TElementArray* collection = collection_;
  collection->RemoveIterator(this);
  collection_ = nullptr;
  if (collection->IsFreePending() && !collection->HasIterators()) collection->Free();
}

bool TCollectionIterator::More() const {
  if (collection_ == nullptr) return false;
  return forward_ ? current_ <= last_ : current_ >= first_;
}

void TCollectionIterator::Reset() { current_ = forward_ ? first_ : last_; }

void TCollectionIterator::Advance() { current_ += forward_ ? 1 : -1; }

void TCollectionIterator::ElementsInserted(int32_t index, int32_t n) {
  if (first_ >= index) first_ += n;
  if (last_ >= index) last_ += n;
  // Walking backward at 3, an insertion at 3 leaves current_ alone, so the next step goes to 2 and
  // skips the new element.
  if (forward_ ? current_ >= index : current_ > index) current_ += n;
}

void TCollectionIterator::ElementsDeleted(int32_t index, int32_t n) {
  // Positions behind the deleted range move down by n; positions inside it
  // move to its edge, so that a walk goes on with the element that followed
  // (or, walking backward, preceded) the range and never leaves 1 .. count.
  int32_t end = index + n;  // the first position behind the range
  if (first_ > index) first_ = first_ >= end ? first_ - n : index;
  if (last_ >= index) last_ = last_ >= end ? last_ - n : index - 1;
  // Deleting 3 and 4 with current_ at 4: forward it becomes 2 and Advance reaches 3, formerly 5;
  // backward it becomes 3 and Advance reaches 2.
  if (forward_ ? current_ >= index : current_ > index)
    current_ = current_ >= end ? current_ - n : (forward_ ? index - 1 : index);
}

// Elements narrower than the variable fill only part of it; the rest keeps its initial zero and
// nothing behind the element is read.
std::size_t TArrayIterator::ElementBytes(std::size_t wanted) const {
  return std::min(wanted, std::size_t(Collection()->ElementSize()));
}

TBaseObject* TArrayIterator::ObjectAtCurrent() const {
  if (!More()) return nullptr;
  const void* element = Collection()->ElementPtr(CurrentIndex());
  TBaseObject* object = nullptr;
  if (element != nullptr) std::memcpy(&object, element, ElementBytes(sizeof object));
  return object;
}

int32_t TArrayIterator::ElementAtCurrent() const {
  if (!More()) return 0;
  const void* element = Collection()->ElementPtr(CurrentIndex());
  int32_t value = 0;
  if (element != nullptr) std::memcpy(&value, element, ElementBytes(sizeof value));
  return value;
}

TBaseObject* TArrayIterator::FirstObject() {
  Reset();
  return ObjectAtCurrent();
}

TBaseObject* TArrayIterator::NextObject() {
  Advance();
  return ObjectAtCurrent();
}

int32_t TArrayIterator::FirstElement() {
  Reset();
  return ElementAtCurrent();
}

int32_t TArrayIterator::NextElement() {
  Advance();
  return ElementAtCurrent();
}
