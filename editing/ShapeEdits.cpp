/*
 * Links edits of a shape into a chain and applies them while the outline cache redraws the changed
 * area. Release measures the whole chain before applying any of it, because the bounds are worked
 * out from points that Apply is about to change. Each edit is therefore measured against the shape
 * as it stood before the chain.
 */
#include "editing/ShapeEdits.h"

#include "imageviews/OutlineCaches.h"

void TShapeList::Append(TShapeList* edit) {
  TShapeList* last = this;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = edit;
}

bool TShapeList::GetChainBounds(const TShapeList* edit, LongRect& rect) {
  bool found = false;
  LongRect all;
  for (; edit != nullptr; edit = edit->next_) {
    LongRect changed;
    if (!edit->GetChangedBounds(changed)) continue;
    all = found ? all.Union(changed) : changed;
    found = true;
  }
  if (found) rect = all;
  return found;
}

void TShapeList::ApplyChain(TShapeList* edit) {
  if (edit == nullptr) return;
  // Recursing before applying makes the last edit go first, so the recursion is as deep as the
  // chain is long.
  ApplyChain(edit->next_);
  edit->Apply();
}

void TShapeList::Release(TShapeList* edit) {
  if (edit == nullptr) return;
  LongRect changed;
  const bool hasBounds = GetChainBounds(edit, changed);
  ApplyShapeChangeThroughCache(*edit->GetShape(), hasBounds ? &changed : nullptr, [edit] { ApplyChain(edit); });
}

bool TAppendPointsEdit::GetChangedBounds(LongRect& rect) const {
  TPointListShape* shape = PointShape();
  const int32_t n = shape->CountPoints();
  const LongPoint first = points_[0];
  // The new outline starts at the last stored point, so that point belongs to the area. An empty
  // shape starts at the first new point, and the edit must hold at least one.
  LongRect bounds = n == 0 ? LongRect{first.v, first.h, first.v, first.h}
                           : LongRect::FromPoints(first, shape->GetPoint(shape->Count() - 1));
  for (int16_t i = 1; i < count_; ++i) bounds = bounds.UnionWithPoint(points_[i]);
  rect = bounds;
  return true;
}

void TAppendPointsEdit::Apply() {
  for (int16_t i = 0; i < count_; ++i) PointShape()->AddPoint(points_[i]);
}

bool TMoveLastPointEdit::GetChangedBounds(LongRect& rect) const {
  TPointListShape* shape = PointShape();
  const int32_t n = shape->CountPoints();
  LongRect bounds = LongRect::FromPoints(point_, shape->GetPoint(n - 1));
  // The segment from the point before the last moves too, so its fixed end is included.
  if (n > 1) bounds = bounds.UnionWithPoint(shape->GetPoint(n - 2));
  rect = bounds;
  return true;
}

void TMoveLastPointEdit::Apply() { PointShape()->SetLastPoint(point_); }
