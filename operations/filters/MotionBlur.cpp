#include "operations/filters/MotionBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/CompositeChannels.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/GeometricTransforms.h"
#include "operations/filters/BandFilter.h"
#include "pixels/FilterSuite.h"
#include "toolbox/Fixed.h"
#include "toolbox/Progress.h"

namespace {

// Rectangles seen with rows and columns exchanged (the same rectangle when
// the lines are rows).
LongRect InFrame(const LongRect& r, bool rows) { return rows ? r : LongRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

void TMotionBlurCommand::SetMotion(int16_t angle, int16_t distance) {
  if (angle == angle_ && distance == distance_) return;
  ClearComputed();
  angle_ = angle;
  distance_ = distance;
  const Fixed radians = FixedDivide(int32_t(angle) * 65536, 3754936);
  dy_ = int16_t(-FixedRoundToInt(FractMultiply(FixedSine(radians), IntToFixed(distance))));
  dx_ = int16_t(FixedRoundToInt(FractMultiply(FixedCosine(radians), IntToFixed(distance))));
  const int16_t v = dy_ != 0 ? int16_t(std::abs(dy_) / 2 + 6) : 0;
  const int16_t h = dx_ != 0 ? int16_t(std::abs(dx_) / 2 + 6) : 0;
  SetNeighbourhood(ShortRect{int16_t(-v), int16_t(-h), v, h});
}

void TMotionBlurCommand::AdjustComputeArea(LongRect& area) { area = WorkingImage()->Bounds(); }

void TMotionBlurCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                          const PlaneRef& selectionMask, int16_t) {
  if (dy_ == 0 && dx_ == 0) {
    source->CopyTo(destination, area, false);
  } else if (dy_ == 0) {
    Box(source, destination, area, true, int16_t(std::abs(dx_)), selectionMask);
  } else if (dx_ == 0) {
    Box(source, destination, area, false, int16_t(std::abs(dy_)), selectionMask);
  } else {
    Sheared(source, destination, area, std::abs(dx_) >= std::abs(dy_), selectionMask);
  }
}

void TMotionBlurCommand::Box(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, bool rows,
                             int16_t length, const PlaneRef& selectionMask) {
  const int16_t before = int16_t(length / 2), after = int16_t(length - length / 2);
  const ShortRect neighbourhood =
      rows ? ShortRect{0, int16_t(-before), 0, after} : ShortRect{int16_t(-before), 0, after, 0};
  RunBandFilter(Source(source), Destination(destination), area, rows ? kBoxRowsKind : kBoxColumnsKind, neighbourhood,
                selectionMask, BoxParameters());
}

// The oblique direction made straight: the lines across the box's axis are
// sheared so that the direction runs along the axis, the box runs on a
// temporary plane, and the lines are sheared back. In the frame below the
// sheared lines are rows and the box runs down the columns (the vertical
// form); the horizontal form is the same with rows and columns exchanged.
void TMotionBlurCommand::Sheared(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                 bool alongRows, const PlaneRef& selectionMask) {
  const bool linesAreRows = !alongRows;
  const LongRect a = InFrame(area, linesAreRows);
  const LongRect bounds = InFrame(source->Bounds(), linesAreRows);
  const int32_t length = alongRows ? std::abs(dx_) : std::abs(dy_);
  const double r = alongRows ? double(dy_) / dx_ : double(dx_) / dy_;
  const int32_t height = a.bottom - a.top;
  auto shift = [&](double line) { return r * (line - a.top); };
  // The area grown by the shear, the temporary plane's rectangle and the
  // source rectangle it is sheared from.
  LongRect grown = a;
  grown.left += std::min(int32_t(std::floor(-1 - height * r)), 0);
  grown.right += std::max(int32_t(std::ceil(1 - height * r)), 0);
  const LongRect temporary{std::max(a.top - length / 2, bounds.top), grown.left - 4,
                           std::min(a.bottom + length - length / 2, bounds.bottom), grown.right + 4};
  const double low = std::min(shift(temporary.top), shift(temporary.bottom));
  const double high = std::max(shift(temporary.top), shift(temporary.bottom));
  const LongRect from{temporary.top, temporary.left + int32_t(std::floor(low)) - 1, temporary.bottom,
                      temporary.right + int32_t(std::ceil(high)) + 1};
  PlaneRef sheared = NewTiledPlane(InFrame(temporary, linesAreRows), 8);
  auto pass = linesAreRows ? &TransformRowsAffine : &TransformColumnsAffine;
  // A source pixel at position x of line y lands at x - r (y - top).
  const int32_t lines = temporary.bottom - temporary.top;
  const double first = from.left - temporary.left - shift(temporary.top - 0.5);
  const double last = from.left - temporary.left - shift(temporary.top + lines - 0.5);
  {
    TProgressRange share(0.3);
    pass(source, sheared, InFrame(from, linesAreRows), InFrame(temporary, linesAreRows), first, last, 1.0, 1.0, false,
         kRepeatEdgePixels);
  }
  {
    TProgressRange share(0.5);
    const FilterChannel channel{sheared, nullptr, kRepeatEdgePixels};
    const int16_t before = int16_t(length / 2), after = int16_t(length - length / 2);
    const ShortRect neighbourhood =
        alongRows ? ShortRect{0, int16_t(-before), 0, after} : ShortRect{int16_t(-before), 0, after, 0};
    RunBandFilter(channel, channel, InFrame(grown, linesAreRows), alongRows ? kBoxRowsKind : kBoxColumnsKind,
                  neighbourhood, PlaneRef(), BoxParameters());
  }
  // And back: the opposite shift over the area's lines.
  const LongRect back{a.top, temporary.left, a.bottom, temporary.right};
  pass(sheared, destination, InFrame(back, linesAreRows), area, temporary.left - a.left + shift(a.top - 0.5),
       temporary.left - a.left + shift(a.bottom - 0.5), 1.0, 1.0, false, kRepeatEdgePixels);
  if (selectionMask) {
    ChannelPlanes from1, to1;
    from1[0] = source;
    to1[0] = destination;
    CopyChannelsThroughMask(from1, to1, selectionMask, area);
  }
}
