/*
 * Steps through a view's subviews by position and answers each as a TView.
 */
#include "framework/views/SubviewIterator.h"

#include "framework/views/View.h"

TSubviewIterator::TSubviewIterator(const TView* view, bool forward)
    : TCollectionIterator(view != nullptr ? view->GetSubviews() : nullptr, forward) {}

TView* TSubviewIterator::Current() const {
  // Past the last subview there is no item to fetch, so the walk ends with null.
  if (!More()) return nullptr;
  return static_cast<TView*>(static_cast<TObjectList*>(Collection())->At(CurrentIndex()));
}

TView* TSubviewIterator::FirstView() {
  Reset();
  return Current();
}

TView* TSubviewIterator::NextView() {
  Advance();
  return Current();
}
