/*
 * Adds indexed and end operations to the object list, all of them working through the base array's
 * storage, so running iterators hear of each insertion and removal.
 */
#include "framework/objects/ObjectDeque.h"


#include "toolbox/Failure.h"

void TObjectDeque::AtPut(int32_t index, TBaseObject* value) {
  // PutAt checks only against the capacity; this test keeps writes within the count.
  if (index < 1 || index > GetSize()) FailUnimplemented();
  PutAt(index, value);
}

void TObjectDeque::InsertAt(int32_t index, TBaseObject* value) {
  if (index == GetSize() + 1) {
    Append(value);
    return;
  }
  InsertElementsBefore(index, &value, 1);
}

void TObjectDeque::InsertFirst(TBaseObject* value) { InsertElementsBefore(1, &value, 1); }

void TObjectDeque::Append(TBaseObject* value) { InsertElementsBefore(GetSize() + 1, &value, 1); }

TBaseObject* TObjectDeque::PopLast() {
  if (GetSize() == 0) return nullptr;
  // Read before the deletion, which drops the slot but does not free the object.
  TBaseObject* value = Last();
  DeleteAt(GetSize());
  return value;
}

TObjectDeque* NewObjectDeque() {
  auto deque = new TObjectDeque;
  FailureCleanup cleanup([deque] { deque->Free(); });
  deque->InitObjectDeque();
  cleanup.Unregister();
  return deque;
}

TObjectDeque* NewObjectListDefault() { return NewObjectDeque(); }
