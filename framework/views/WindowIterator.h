#pragma once
// Walks the program's document windows front to back, and the application's
// documents.
#include "framework/objects/CollectionIterator.h"

class TApplication;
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

class TListIterator : public TArrayIterator {
 public:
  explicit TListIterator(TApplication* application);
  TBaseObject* FirstDocument() { return FirstObject(); }
  TBaseObject* NextDocument() { return NextObject(); }
};
