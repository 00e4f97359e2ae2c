#pragma once
// A view's adorners with their drawing priorities, in ascending priority.
#include <cstdint>

#include "framework/objects/ElementArray.h"

class TAdorner;

class TAdornerList : public TSortedElementArray {
 public:
  struct Entry {
    int8_t priority;
    TAdorner* adorner;
  };

  void InitAdornerList();
  // Compares the priority bytes of an Entry key and an element.
  int Compare(const void* key, const void* element) const override;
  // Inserts in priority order unless the same adorner with the same priority
  // is there already.
  void AddUnique(TAdorner* adorner, int8_t priority);
  // null or 0 outside 1 .. count.
  TAdorner* AdornerAt(int32_t index) const;
  int8_t PriorityAt(int32_t index) const;

 private:
  Entry EntryAt(int32_t index) const;
};
