#pragma once
// Walks the program's document windows front to back.
#include "framework/objects/CollectionIterator.h"

class TWindow;

class TWindowIterator : public TStackObject {
 public:
  TWindowIterator() { Reset(); }
  bool More() const { return current_ != nullptr; }
  void Reset();
  void Advance();
  TWindow* Current() const { return current_; }

 private:
  TWindow* current_ = nullptr;
};
