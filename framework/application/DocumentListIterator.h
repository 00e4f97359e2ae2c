#pragma once
// Walks the application's documents, first to last.
#include "framework/objects/CollectionIterator.h"

class TApplication;

class TListIterator : public TArrayIterator {
 public:
  explicit TListIterator(TApplication* application);
  TBaseObject* FirstDocument() { return FirstObject(); }
  TBaseObject* NextDocument() { return NextObject(); }
};
