#pragma once
// Small edits of a shape while a tool tracks the mouse (append points to a
// point list, move its last point; the transform box has edits of its own).
// An edit is an object of its own so
// that the outline cache showing the shape can redraw just the changed part
// while the edit is applied. Edits are made on the caller's stack and
// chained; releasing the chain applies it.
#include <cstdint>

#include "editing/SelectionShapes.h"

class TShapeList {
 public:
  virtual ~TShapeList() = default;
  // Links an edit at the end of the chain.
  virtual void Append(TShapeList* edit);
  virtual TShape* GetShape() const = 0;
  // The subpixel rectangle the edit changes; false when it reports none.
  virtual bool GetChangedBounds(LongRect& rect) const = 0;
  virtual void Apply() = 0;
  TShapeList* Next() const { return next_; }

  // The union of the changed bounds of the edit and every edit after it;
  // false (the rectangle untouched) when none reports bounds.
  static bool GetChainBounds(const TShapeList* edit, LongRect& rect);
  // Applies the chain from its last edit back to the first.
  static void ApplyChain(TShapeList* edit);
  // Hands the chain to the outline cache showing the shape, which applies it
  // while redrawing the changed bounds; applied at once when none shows it.
  static void Release(TShapeList* edit);

 private:
  TShapeList* next_ = nullptr;
};

class TShapeEdit : public TShapeList {
 public:
  explicit TShapeEdit(const PointListShapeRef& shape) : shape_(shape) {}
  TShape* GetShape() const override { return shape_.Get(); }
  TPointListShape* PointShape() const { return shape_.Get(); }

 private:
  PointListShapeRef shape_;
};

// Appends points (the caller's array, which must live until the release).
class TAppendPointsEdit final : public TShapeEdit {
 public:
  TAppendPointsEdit(const PointListShapeRef& shape, const LongPoint* points, int16_t count)
      : TShapeEdit(shape), points_(points), count_(count) {}
  bool GetChangedBounds(LongRect& rect) const override;
  void Apply() override;

 private:
  const LongPoint* points_;
  int16_t count_;
};

// Moves the last point; made only for a shape that holds a point.
class TMoveLastPointEdit final : public TShapeEdit {
 public:
  TMoveLastPointEdit(const PointListShapeRef& shape, LongPoint point) : TShapeEdit(shape), point_(point) {}
  bool GetChangedBounds(LongRect& rect) const override;
  void Apply() override;

 private:
  LongPoint point_;
};
