/*
 * Gives each interactive transform its destination bounds and its per-plane engine call. The box
 * or angle is held by the command, and the base command's preparation asks first for the bounds
 * and then for each plane. Where the source may differ from the area, its corners are mapped
 * through the box, so a layer's pixels and its linked mask move together although their bounds
 * differ.
 */
#include "operations/TransformCommands.h"

#include <cmath>

#include "imagedata/document/ImageDocument.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"

// One flag shared by the whole program; the reference lets callers both read and set it.
bool& ResizeModeFlag() {
  static bool flag = false;
  return flag;
}

namespace {

// The corners of the source rectangle mapped through the box onto whole
// pixels.
std::array<LongPoint, 4> RoundedCorners(const LongRect& source, const LongRect& area, const QuadCorners& corners) {
  const std::array<RealPoint, 4> mapped = MapQuadCorners(source, area, corners);
  std::array<LongPoint, 4> out;
  // Halves move away from zero, so 10.5 becomes 11 and -10.5 becomes -11. The vertical value comes
  // first.
  for (size_t i = 0; i < 4; ++i)
    out[i] = {int32_t(RoundHalfAwayFromZero(mapped[i].v)), int32_t(RoundHalfAwayFromZero(mapped[i].h))};
  return out;
}

}  // namespace

// The box describes where Area() goes, not the source. If an area of columns 0 to 100 is stretched
// to 0 to 200, a source at 50 to 100 lands at 100 to 200.
LongRect TDistortCommand::DestinationBounds(const LongRect& source) const {
  return MapRectBoundsThroughQuad(source, Area(), Corners());
}

void TDistortCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                     const LongRect&, bool nearest, int16_t outsideMode) {
  DistortImage(source, destination, RoundedCorners(sourceRect, Area(), Corners()), nearest, outsideMode);
}

// Skew starts through here as well, so both commands begin without a chosen axis.
LongRect TPerspectiveCommand::InitializeAs(CommandNumber number, TView* view) {
  horizontalDrag = verticalDrag = false;
  return TQuadTransformCommand::Initialize(number, view);
}

void TPerspectiveCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect&,
                                         const LongRect& destinationRect, bool nearest, int16_t outsideMode) {
  const QuadCorners& p = Corners();
  if (horizontalDrag) {
    // Each edge's length is passed as a share of the destination width: a top edge from 20 to 80
    // over a bottom edge from 0 to 100 gives 0.6 and 1.0.
    const double d = destinationRect.right - destinationRect.left;
    PerspectiveImageVertical(source, destination, (p[1].h - p[0].h) / d, (p[2].h - p[3].h) / d, nearest, outsideMode);
  } else {
    // Also taken before any drag has chosen an axis; with the box unchanged both shares are 1.
    const double d = destinationRect.bottom - destinationRect.top;
    PerspectiveImageHorizontal(source, destination, (p[3].v - p[0].v) / d, (p[2].v - p[1].v) / d, nearest, outsideMode);
  }
}

LongRect TSkewCommand::DestinationBounds(const LongRect& source) const {
  return MapRectBoundsThroughQuad(source, Area(), Corners());
}

void TSkewCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                  const LongRect& destinationRect, bool nearest, int16_t outsideMode) {
  const std::array<RealPoint, 4> m = MapQuadCorners(sourceRect, Area(), Corners());
  const RealPoint &tl = m[0], &tr = m[1], &br = m[2], &bl = m[3];
  if (horizontalDrag) {
    const double w = sourceRect.right - sourceRect.left;
    // Passes the start offset and scale of the top and bottom edges. With a source 100 wide whose
    // top edge moved 30 right and a destination starting at 0, the offsets are 30 and 0 and both
    // scales are 1.
    TransformRowsAffine(source, destination, sourceRect, destinationRect,
                        RoundHalfAwayFromZero(tl.h) - destinationRect.left, RoundHalfAwayFromZero(bl.h) - destinationRect.left,
                        (tr.h - tl.h) / w, (br.h - bl.h) / w, nearest, outsideMode);
  } else {
    // The same by columns: the left and right edges supply the offsets and scales.
    const double h = sourceRect.bottom - sourceRect.top;
    TransformColumnsAffine(source, destination, sourceRect, destinationRect,
                           RoundHalfAwayFromZero(tl.v) - destinationRect.top, RoundHalfAwayFromZero(tr.v) - destinationRect.top,
                           (bl.v - tl.v) / h, (br.v - tr.v) / h, nearest, outsideMode);
  }
}

// The command carries kFreeRotateNumber (2100), not kFreeRotateCommand (2105).
LongRect TFreeRotateCommand::Initialize(TView* view) {
  angle_ = 0;
  return TTransformCommand::Initialize(kFreeRotateNumber, view);
}

// Angles are compared as given, without folding full turns: 36000 differs from 0.
void TFreeRotateCommand::SetAngle(int32_t angle) {
  if (angle == angle_) return;
  Invalidate();
  angle_ = angle;
}

// The area is passed along with the source, so sources with different bounds turn about the same
// centre.
LongRect TFreeRotateCommand::DestinationBounds(const LongRect& source) const {
  LongRect out;
  RotatedBounds(source, Area(), angle_, out);
  return out;
}

// Needs no rectangles, because TransformPlaneArea has already limited both planes to them.
void TFreeRotateCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect&,
                                        const LongRect&, bool nearest, int16_t outsideMode) {
  RotateImage(source, destination, angle_, nearest, outsideMode);
}

// The flag is read once, here; changing it later does not alter the number of a started command.
LongRect TFreeResizeCommand::Initialize(TView* view) {
  return TQuadTransformCommand::Initialize(ResizeModeFlag() ? kGuidedResizeCommand : kFreeResizeCommand, view);
}

LongRect TFreeResizeCommand::DestinationBounds(const LongRect& source) const {
  return MapRectBoundsThroughQuad(source, Area(), Corners());
}

// The box stays a rectangle, so this is plain scaling from one rectangle to the other, and
// outsideMode is not used.
void TFreeResizeCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                        const LongRect& destinationRect, bool nearest, int16_t) {
  ResampleImage(source, destination, sourceRect, destinationRect, nearest, kNoBufferLimit);
}
