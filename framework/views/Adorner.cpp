/*
 * Carries out the drawing and highlighting that a view hands to its adorners, mostly by calling
 * back into the view or its window. Adorners without settings of their own come from one shared
 * set looked up by key. TAdornerIterator walks the list a view holds, starting with FirstAdorner
 * and going on with NextAdorner until it gives null.
 */
#include "framework/views/Adorner.h"

#include <array>

#include "framework/objects/CollectionAdornerList.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "toolbox/PenDrawing.h"

// Shared adorners stay alive here, since other views may still use them.
void TAdorner::Release() {
  if (owned_) Free();
}

void TAdorner::Invalidate(TView* view) {
  if (view != nullptr) view->ForceRedraw();
}

void TDrawAdorner::Draw(TView* view, const LongRect& rect) {
  ResetPortPen();
  view->Draw(rect);
}

void TSidesAdorner::Draw(TView* view, const LongRect&) {
  // Right and bottom lie just outside the extent, hence the minus 1: for 10 to 110 the right line
  // is at 109. Sides 5 (1 + 4) draws top and bottom.
  const ShortRect r = view->GetExtentInWindow();
  if (sides_ & 1) {
    MovePenTo(r.left, r.top);
    DrawLineTo(int16_t(r.right - 1), r.top);
  }
  if (sides_ & 2) {
    MovePenTo(r.left, r.top);
    DrawLineTo(r.left, int16_t(r.bottom - 1));
  }
  if (sides_ & 4) {
    MovePenTo(r.left, int16_t(r.bottom - 1));
    DrawLineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
  }
  if (sides_ & 8) {
    MovePenTo(int16_t(r.right - 1), r.top);
    DrawLineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
  }
}

void TSelectionAdorner::Highlight(TView* view, const LongRect&, int16_t from, int16_t to) {
  view->ShowHighlight(from, to);
}

void TResizeAdorner::Highlight(TView* view, const LongRect&, int16_t, int16_t) {
  if (TWindow* window = view->GetWindow()) window->SizeBoxHook();
}

void TFrameAdorner::Draw(TView* view, const LongRect&) { view->DrawFocusFrame(); }

namespace {
struct SharedAdorners {
  TDrawAdorner draw;
  TEraseAdorner erase;
  TSelectionAdorner selection;
  TResizeAdorner resize;
  TPrintAdorner print;
  TFrameAdorner frame;
};
// Made once for the whole run: they are not owned, so no view frees them.
SharedAdorners& Shared() {
  static SharedAdorners shared;
  return shared;
}
}  // namespace

// Calling Shared once makes the set now rather than at the first lookup.
void InitSharedAdorners() { Shared(); }

TAdorner* SharedAdorner(FourCharCode key) {
  SharedAdorners& s = Shared();
  switch (key) {
    case kDrawAdornerKey: return &s.draw;
    case kEraseAdornerKey: return &s.erase;
    case kSelectionAdornerKey: return &s.selection;
    case kResizeAdornerKey: return &s.resize;
    case kPrintAdornerKey: return &s.print;
    case kFocusFrameAdornerKey: return &s.frame;
    // The sides adorner's key also lands here: its sides_ can differ per view, so one object could
    // not serve them all.
    default: return nullptr;
  }
}

TAdornerIterator::TAdornerIterator(TView* view, bool forward)
    : TCollectionIterator(view != nullptr ? view->AdornerListIfAny() : nullptr, forward) {}

TAdorner* TAdornerIterator::Current() const {
  // Checked before the index is used, as there is no adorner to fetch past the end.
  if (!More()) return nullptr;
  return static_cast<TAdornerList*>(Collection())->AdornerAt(CurrentIndex());
}

TAdorner* TAdornerIterator::FirstAdorner() {
  Reset();
  return Current();
}

TAdorner* TAdornerIterator::NextAdorner() {
  Advance();
  return Current();
}
