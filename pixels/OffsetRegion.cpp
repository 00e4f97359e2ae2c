/*
 * Keeps an area's absolute position by pairing 16-bit region coordinates with a 32-bit origin.
 * Rectangles arrive in absolute coordinates and pass through Relative, which subtracts the origin
 * and clips to the window; what is left becomes a region to combine with the held one. Region
 * arguments are used as they come, so operations on two of these objects first move this one to
 * the other's origin.
 */
#include "pixels/OffsetRegion.h"

#include <algorithm>
#include <climits>

#include "toolbox/Failure.h"
#include "toolbox/PortRegion.h"

namespace {

constexpr int32_t kWindow = 30000;
constexpr LongRect kLimits{-kWindow, -kWindow, kWindow, kWindow};

// The rectangle made relative to the origin and clipped to the limits; false
// when nothing of it is left.
bool Relative(const LongRect& rect, LongPoint origin, ShortRect& out) {
  // The 64-bit difference cannot overflow, and the clamp at twice the window returns it to 32 bits
  // without pulling an outside side into the window: 100000..110000 at origin 0 becomes
  // 60000..60000, still beyond 30000.
  auto side = [](int32_t value, int32_t by) {
    return int32_t(std::clamp<int64_t>(int64_t(value) - by, -2 * kWindow, 2 * kWindow));
  };
  const LongRect moved{side(rect.top, origin.v), side(rect.left, origin.h),
                       side(rect.bottom, origin.v), side(rect.right, origin.h)};
  LongRect clipped;
  if (!moved.IntersectChecked(kLimits, clipped)) return false;
  out = clipped.ToShortRect();
  return true;
}

// A scratch region for the length of one operation.
class TempRegion {
 public:
  TempRegion() : region_(NewPortRegionOrFail()) {}
  ~TempRegion() { DisposePortRegion(region_); }
  // A copy would dispose the same region twice.
  TempRegion(const TempRegion&) = delete;
  TempRegion& operator=(const TempRegion&) = delete;
  PortRegion* get() const { return region_; }

 private:
  PortRegion* region_;
};

}  // namespace

// A rectangle outside the window leaves the held region as it is, which suits union and
// difference; an intersection would have to empty it.
template <class Combine>
void TOffsetRegion::CombineWithRect(const LongRect& rect, Combine combine) {
  ShortRect relative;
  if (!Relative(rect, origin_, relative)) return;
  TempRegion part;
  SetPortRegionToRect(part.get(), relative);
  combine(part.get());
}

TOffsetRegion* NewOffsetRegion() {
  auto* object = new TOffsetRegion;
  object->region_ = NewPortRegion();
  if (object->region_ == nullptr) {
    object->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return object;
}

TOffsetRegion* NewOffsetRegionTemp() { return NewOffsetRegion(); }

TOffsetRegion::~TOffsetRegion() { region_ = ReleasePortRegion(region_); }

TBaseObject* TOffsetRegion::Clone() const {
  TOffsetRegion* copy = NewOffsetRegion();
  copy->origin_ = origin_;
  CopyPortRegion(region_, copy->region_);
  return copy;
}

void TOffsetRegion::GetBounds(LongRect& bounds) const {
  bounds = LongRect::FromShortRect(region_->box).OffsetCopy(origin_);
}

bool TOffsetRegion::IsEmpty() const { return IsPortRegionEmpty(region_); }

void TOffsetRegion::SetEmpty() { ClearPortRegion(region_); }

bool TOffsetRegion::IsRectangular() const { return region_->size == kRectRegionSize; }

void TOffsetRegion::SetRect(const LongRect& rect) {
  ShortRect relative;
  if (Relative(rect, origin_, relative))
    SetPortRegionToRect(region_, relative);
  else
    ClearPortRegion(region_);
}

// Seen from the old origin, the new window is centred on (dv, dh). Moving v from 0 to 50000 puts
// it at 20000..80000, of which 20000..30000 is kept; steps of -30000 and -20000 then bring that to
// -30000..-20000. Clipping comes before moving so that the shifted coordinates still fit 16 bits.
void TOffsetRegion::SetOrigin(LongPoint origin) {
  if (origin == origin_) return;
  const int64_t dv = int64_t(origin.v) - origin_.v, dh = int64_t(origin.h) - origin_.h;
  if (!IsEmpty()) {
    // Keep only what lies within both windows.
    ShortRect both;
    const LongRect around{int32_t(std::clamp<int64_t>(-kWindow + dv, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(-kWindow + dh, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(kWindow + dv, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(kWindow + dh, INT32_MIN, INT32_MAX))};
    if (!Relative(around, {0, 0}, both)) {
      ClearPortRegion(region_);
    } else {
      TempRegion window;
      SetPortRegionToRect(window.get(), both);
      IntersectPortRegions(region_, window.get(), region_);
    }
  }
  // Tested again because the clipping may have emptied the region.
  if (!IsEmpty()) {
    // Move by the old origin less the new one, at most 30,000 per step.
    int64_t restV = -dv, restH = -dh;
    while (restV != 0 || restH != 0) {
      const int64_t stepV = std::clamp<int64_t>(restV, -kWindow, kWindow);
      const int64_t stepH = std::clamp<int64_t>(restH, -kWindow, kWindow);
      OffsetPortRegion(region_, int16_t(stepH), int16_t(stepV));
      restV -= stepV;
      restH -= stepH;
    }
  }
  origin_ = origin;
}

void TOffsetRegion::SectRegion(const PortRegion* region) { IntersectPortRegions(region_, region, region_); }

void TOffsetRegion::DiffRegion(const PortRegion* region) { SubtractPortRegions(region_, region, region_); }

// This object stays at the other's origin afterwards; the other one is not changed.
void TOffsetRegion::DiffOffsetRegion(TOffsetRegion& other) {
  SetOrigin(other.origin_);
  DiffRegion(other.region_);
}

void TOffsetRegion::DiffRect(const LongRect& rect) {
  CombineWithRect(rect, [&](PortRegion* part) { DiffRegion(part); });
}

// A 16-bit region can reach past the window, up to 32767, so it is cut to the limits before
// joining. Intersection and difference need no such cut, since they cannot enlarge the held
// region.
void TOffsetRegion::UnionRegion(const PortRegion* region) {
  if (kLimits.ContainsRect(LongRect::FromShortRect(region->box))) {
    UnitePortRegions(region_, region, region_);
    return;
  }
  TempRegion clipped;
  SetPortRegionToRect(clipped.get(), kLimits.ToShortRect());
  IntersectPortRegions(region, clipped.get(), clipped.get());
  UnitePortRegions(region_, clipped.get(), region_);
}

void TOffsetRegion::UnionOffsetRegion(TOffsetRegion& other) {
  SetOrigin(other.origin_);
  UnionRegion(other.region_);
}

void TOffsetRegion::UnionRect(const LongRect& rect) {
  CombineWithRect(rect, [&](PortRegion* part) { UnitePortRegions(region_, part, region_); });
}

// The output serves first as the rectangle operand and then as the result, so it must not be the
// held region, which the first step would overwrite.
void TOffsetRegion::SectRectInto(const LongRect& rect, PortRegion* out) const {
  ShortRect relative;
  if (!Relative(rect, origin_, relative)) {
    ClearPortRegion(out);
    return;
  }
  SetPortRegionToRect(out, relative);
  IntersectPortRegions(region_, out, out);
}

// An empty part gives a default rectangle, not one placed at the origin.
void TOffsetRegion::BoundsInRect(LongRect& rect) const {
  TempRegion part;
  SectRectInto(rect, part.get());
  if (IsPortRegionEmpty(part.get())) {
    rect = {};
    return;
  }
  rect = LongRect::FromShortRect(part.get()->box).OffsetCopy(origin_);
}
