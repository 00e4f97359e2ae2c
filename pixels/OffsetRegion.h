#pragma once
// A drawing-layer region placed at a 32-bit origin, so that an area anywhere
// in an image larger than 16-bit coordinates reach can be held with 16-bit
// region coordinates. The held region stays within -30000..30000 of the
// origin; whatever lies outside that window is treated as absent.
#include "framework/objects/RootObject.h"
#include "toolbox/LongRect.h"

struct PortRegion;

class TOffsetRegion : public TBaseObject {
 public:
  ~TOffsetRegion() override;
  // A copy with a region of its own.
  TBaseObject* Clone() const override;

  const LongPoint& Origin() const { return origin_; }
  // The held region, relative to the origin.
  PortRegion* Region() const { return region_; }

  // The bounding box in absolute coordinates.
  void GetBounds(LongRect& bounds) const;
  bool IsEmpty() const;
  void SetEmpty();
  bool IsRectangular() const;
  void SetRect(const LongRect& rect);
  // Moves the origin, keeping the region where it is in absolute coordinates
  // as far as it lies within both windows.
  void SetOrigin(LongPoint origin);
  // Region arguments lie at this region's origin.
  void SectRegion(const PortRegion* region);
  void DiffRegion(const PortRegion* region);
  void DiffOffsetRegion(TOffsetRegion& other);
  void DiffRect(const LongRect& rect);
  void UnionRegion(const PortRegion* region);
  void UnionOffsetRegion(TOffsetRegion& other);
  void UnionRect(const LongRect& rect);
  // out = the part of this region inside the rectangle, at this origin.
  void SectRectInto(const LongRect& rect, PortRegion* out) const;
  // Replaces the rectangle by the bounds of the part of the region inside it.
  void BoundsInRect(LongRect& rect) const;

 private:
  friend TOffsetRegion* NewOffsetRegion();
  TOffsetRegion() = default;
  // Calls combine with the rectangle as a region at this origin, unless
  // nothing of it lies within the window.
  template <class Combine>
  void CombineWithRect(const LongRect& rect, Combine combine);

  LongPoint origin_;
  PortRegion* region_ = nullptr;
};

// Both raise -108 and leave nothing allocated when memory is short.
TOffsetRegion* NewOffsetRegion();
TOffsetRegion* NewOffsetRegionTemp();
