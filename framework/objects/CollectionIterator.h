#pragma once
// Iterators over the framework's arrays. An iterator registers with its array
// for its lifetime, so that insertions and deletions made during the walk keep
// it on the same element: a walk that deletes its current element continues
// with the one that followed it, and one that inserts before its current
// element does not visit it twice. Iterators live on the stack; a failure that
// passes ends them like the end of their scope.
//
//   TArrayIterator it(list);
//   for (TBaseObject* o = it.FirstObject(); it.More(); o = it.NextObject()) ...
#include <cstddef>
#include <cstdint>

#include "framework/objects/ElementArray.h"
#include "toolbox/Failure.h"

class TCollectionIterator : public TStackObject {
 public:
  // Walks 1 .. count forward, or count .. 1 backward. Without a collection
  // More is false.
  explicit TCollectionIterator(TElementArray* collection, bool forward = true);
  // Leaves the collection; the last iterator of a collection freed during the
  // walk frees it.
  ~TCollectionIterator() override;

  virtual bool More() const;
  virtual void Reset();
  virtual void Advance();

  int32_t CurrentIndex() const { return current_; }
  int32_t FirstIndex() const { return first_; }
  int32_t LastIndex() const { return last_; }
  bool Forward() const { return forward_; }
  TElementArray* Collection() const { return collection_; }

 private:
  friend class TElementArray;
  void ElementsInserted(int32_t index, int32_t n);
  void ElementsDeleted(int32_t index, int32_t n);

  int32_t current_ = 0;
  int32_t first_ = 1;
  int32_t last_ = 0;
  TElementArray* collection_ = nullptr;
  bool forward_ = true;
  TCollectionIterator* previous_ = nullptr;
  TCollectionIterator* next_ = nullptr;
};

class TArrayIterator : public TCollectionIterator {
 public:
  using TCollectionIterator::TCollectionIterator;

  // Object values of an object list: null when there is nothing (more).
  TBaseObject* FirstObject();
  TBaseObject* NextObject();
  // 32-bit values of a value list: 0 when there is nothing (more).
  int32_t FirstElement();
  int32_t NextElement();

 private:
  std::size_t ElementBytes(std::size_t wanted) const;
  TBaseObject* ObjectAtCurrent() const;
  int32_t ElementAtCurrent() const;
};

class TSimpleArrayIterator : public TArrayIterator {
 public:
  using TArrayIterator::TArrayIterator;
};
