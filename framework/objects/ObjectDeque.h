#pragma once
// An object list that also works as a queue or a stack: InsertFirst and
// PopLast make a first-in first-out queue, Push and PopLast a stack.
#include <cstdint>

#include "framework/objects/ObjectList.h"

class TObjectDeque : public TObjectList {
 public:
  void InitObjectDeque() { InitObjectList(); }

  // Replaces the value at an index within 1 .. count.
  void AtPut(int32_t index, TBaseObject* value);
  // Index count + 1 appends.
  void InsertAt(int32_t index, TBaseObject* value);
  void InsertFirst(TBaseObject* value);
  void Append(TBaseObject* value);
  void Push(TBaseObject* value) { Append(value); }
  // The last value, removed; null when empty.
  TBaseObject* PopLast();
};

// A new, initialised deque; raises -108 without memory.
TObjectDeque* NewObjectDeque();
TObjectDeque* NewObjectListDefault();
