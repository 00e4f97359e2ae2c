#pragma once
// Walks a view's subviews: forward (back to front, the drawing order) or
// backward (front to back, for hit-testing). Survives insertions and
// deletions during the walk, like every collection iterator.
//
//   TSubviewIterator it(view);
//   for (TView* v = it.FirstView(); it.More(); v = it.NextView()) ...
#include "framework/objects/CollectionIterator.h"

class TView;

class TSubviewIterator : public TCollectionIterator {
 public:
  explicit TSubviewIterator(const TView* view, bool forward = true);

  // Resets and answers the first subview (null without any).
  TView* FirstView();
  // Advances and answers the subview at the new position.
  TView* NextView();

 private:
  TView* Current() const;
};
