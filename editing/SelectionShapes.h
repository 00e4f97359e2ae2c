#pragma once
// The selection shapes a selection tool describes what the user outlined
// with: a rectangle (in 1/32 pixel), an ellipse (inscribed in a pixel
// rectangle) and a polygon given by a list of points. Each frames its
// outline into a view's 1-bit outline bitmap and renders itself as an 8-bit
// mask into a plane, with or without anti-aliasing. Polygons are filled by
// scan conversion of their edges, band by band, under the non-zero winding
// rule.
#include <cstdint>

#include "pixels/PathSuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Memory.h"
#include "imageviews/Shape.h"

struct EdgeTable;

// A point list that cannot grow any more, or a crossing buffer for which not
// even one row fits the memory budget, raises kShapeTooComplexErr (40106).
// The scratch space is full: the virtual memory could not give a crossing
// buffer (retried with fewer rows).
constexpr ErrorCode kVMBlockShortError = ErrorCode(uint16_t(40476));

class TRectShape final : public TShape {
 public:
  explicit TRectShape(const LongRect& subpixel) : rect_(subpixel) {}
  LongRect GetSubpixelBounds() const override { return rect_; }
  // A one-pixel frame through the corners, kept only where the 50 %
  // checkerboard is set.
  void FrameOutline(MaskBuffer* bitmap, const LongRect& clip) const override;
  // The rectangle rounded outward becomes 255, anti-aliased or not.
  void RenderMask(const PlaneRef& plane, bool antiAlias) const override;

 private:
  LongRect rect_;
};

class TEllipseShape final : public TShape {
 public:
  explicit TEllipseShape(const LongRect& pixels) : rect_(pixels) {}
  LongRect GetSubpixelBounds() const override { return LongRectToSubpixel(rect_); }
  // Writes the ellipse's coverage (or, without anti-aliasing, 0 below 128
  // and 255 from it) over the part of its rectangle inside the plane.
  void RenderMask(const PlaneRef& plane, bool antiAlias) const override;

 private:
  LongRect rect_;
};

// The base of every shape drawn by scan conversion of its edges.
class TPolygonShape : public TShape {
 public:
  void FrameOutline(MaskBuffer* bitmap, const LongRect& clip) const override;
  // Adds the coverage to the plane's pixels, which must be 0 inside the
  // shape's bounds on entry.
  void RenderMask(const PlaneRef& plane, bool antiAlias) const override;

  // An upper bound of the edge crossings of one scan line between pixel
  // rows top and bottom (0 in the base).
  virtual uint16_t CountCrossings(int32_t top, int32_t bottom) const;
  virtual void FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const;
  virtual void AddCrossings(EdgeTable* buffer, const LongRect& rect) const;

  void UseNonZeroWinding() { nonZeroWinding_ = true; }
  bool NonZeroWinding() const { return nonZeroWinding_; }

 private:
  void RenderBand(const PlaneRef& plane, const LongRect& band, ZoomPair factors, const uint8_t* table) const;

  bool nonZeroWinding_ = false;
};

class TPointListShape final : public TPolygonShape {
 public:
  static constexpr int32_t kFirstCapacity = 1024;
  static constexpr int32_t kMaximumCapacity = 8192;

  ~TPointListShape() override;
  // Room for the first 1,024 points, the non-zero winding rule.
  void Init();

  // Stores the point at the end, growing the list first when it would leave
  // no room for the closing point.
  void AddPoint(LongPoint point);
  void SetLastPoint(LongPoint point);
  // Appends the first point (again until the list holds three); once.
  void Close();
  // Distinct points: the closing point is not counted.
  int32_t CountPoints() const { return closed_ ? count_ - 1 : count_; }
  LongPoint GetPoint(int32_t index) const;
  // Doubles the capacity up to 8,192 points; raises 40106 beyond.
  void Grow();
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool IsClosed() const { return closed_; }

  LongRect GetSubpixelBounds() const override;
  uint16_t CountCrossings(int32_t top, int32_t bottom) const override;
  void FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const override;
  void AddCrossings(EdgeTable* buffer, const LongRect& rect) const override;

 private:
  const LongPoint* Points() const { return HandleData<LongPoint>(points_); }
  LongPoint* Points() { return HandleData<LongPoint>(points_); }

  MemoryHandle points_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  bool closed_ = false;
};
using PointListShapeRef = TRef<TPointListShape>;

ShapeRef NewRectShape(const LongRect& subpixel);
ShapeRef NewEllipseShape(const LongRect& pixels);
// An empty open list; a failure frees the half-made shape and passes on.
PointListShapeRef NewPointListShape();
