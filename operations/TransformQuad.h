#pragma once
// The transform box as the image view shows it: a quadrilateral outline in
// 1/32 pixel with a handle inside each corner, drawn as tool feedback. Its
// corners, its highlight and its fill pattern change only through the
// entries below, so that the outline cache showing it redraws just what
// changed.
#include <array>
#include <cstdint>

#include "operations/TransformQuadGeometry.h"
#include "editing/SelectionShapes.h"
#include "editing/ShapeEdits.h"

class TRasterView;

class TTransformQuad final : public TPolygonShape {
 public:
  void SetCorners(const QuadCorners& fixed) { corners_ = fixed; }
  void SetHighlight(bool on) { highlight_ = on; }
  void SetPattern(const std::array<uint8_t, 8>& pattern, bool fill) {
    pattern_ = pattern;
    fill_ = fill;
  }
  const QuadCorners& Corners() const { return corners_; }
  bool Highlight() const { return highlight_; }
  bool Fills() const { return fill_; }
  const std::array<uint8_t, 8>& Pattern() const { return pattern_; }

  // The point in view pixels (the image origin at 0); the corner tolerance
  // is 8 screen pixels at the view's zoom.
  QuadHit HitTest(const TRasterView& view, LongPoint point) const;

  // The bounding box of the corners; drawing reaches 4 pixels beyond it.
  LongRect GetSubpixelBounds() const override;
  void OutsetForOutline(LongRect& rect) const override { rect.Inset(-4, -4); }
  // The outline, the pattern over the bounds when filled, and the handles.
  void FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const override;

 private:
  QuadCorners corners_{};
  std::array<uint8_t, 8> pattern_{};
  bool fill_ = false;
  bool highlight_ = false;
};
using TransformQuadRef = TRef<TTransformQuad>;

// A box over the rectangle (pixels), neither filled nor highlighted.
TransformQuadRef NewQuadShapeForRect(const LongRect& rect);

class TQuadEntry : public TShapeList {
 public:
  explicit TQuadEntry(const TransformQuadRef& quad) : quad_(quad) {}
  TShape* GetShape() const override { return quad_.Get(); }

 protected:
  TTransformQuad& Quad() const { return *quad_; }

 private:
  TransformQuadRef quad_;
};

// New corners (1/32 pixel): the old and the new corners' boxes redraw.
class TSetQuadCornersEntry final : public TQuadEntry {
 public:
  TSetQuadCornersEntry(const TransformQuadRef& quad, const QuadCorners& fixed) : TQuadEntry(quad), corners_(fixed) {}
  bool GetChangedBounds(LongRect& rect) const override;
  void Apply() override { Quad().SetCorners(corners_); }

 private:
  QuadCorners corners_;
};

// The highlight; setting it to what it is redraws nothing.
class TSetQuadFlagEntry final : public TQuadEntry {
 public:
  TSetQuadFlagEntry(const TransformQuadRef& quad, bool on) : TQuadEntry(quad), on_(on) {}
  bool GetChangedBounds(LongRect& rect) const override;
  void Apply() override { Quad().SetHighlight(on_); }

 private:
  bool on_;
};

class TSetQuadPatternEntry final : public TQuadEntry {
 public:
  TSetQuadPatternEntry(const TransformQuadRef& quad, const std::array<uint8_t, 8>& pattern, bool fill)
      : TQuadEntry(quad), pattern_(pattern), fill_(fill) {}
  bool GetChangedBounds(LongRect& rect) const override;
  void Apply() override { Quad().SetPattern(pattern_, fill_); }

 private:
  std::array<uint8_t, 8> pattern_;
  bool fill_;
};
