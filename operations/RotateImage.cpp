// Rotation by any angle and the perspective trapezoids: an exact flip or
// quarter turn where one fits, and two affine line passes for the rest.
#include <cmath>
#include <numbers>

#include "operations/GeometricTransforms.h"
#include "operations/ResampleKernel.h"
#include "operations/Resampling.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"

namespace {

// Reports a failure of the rotation as an error number, which RotateImage turns back into a raised
// failure with FailIfErrorCode.
int16_t RotateCell(const RotateRequest* request) { return ErrorCodeOf([&] { RotateImageGeneral(*request); }); }

// The initializer runs before main for its side effect, putting RotateCell in place for
// RotateImage's 8-bit calls; the comma expression only gives the constant a value.
const bool gCellInstalled = (hilv::Rotate::Install(&RotateCell), true);

int16_t ModeFor(bool nearest) { return nearest ? int16_t(kInterpolateNearest) : InterpolationPreference(); }

}  // namespace

void RotateImageGeneral(const RotateRequest& request) {
  const PlaneRef& source = request.source;
  const PlaneRef& destination = request.destination;
  int32_t angle = request.angle;
  bool flipH = false, flipV = false, swapAxes = false;
  SplitRotationAngle(angle, flipH, flipV, swapAxes);
  // Nothing is left to resample when the angle splits into flips and an axis swap alone, as 9000
  // does (flipV, swapAxes, 0). This exact path comes before the depth test, so planes other than
  // 8-bit can take it.
  if (angle == 0) {
    FlipBuffer(source, destination, flipH, flipV, swapAxes);
    return;
  }
  if (source->Depth() != 8 || destination->Depth() != 8) RaiseFailure(kParamErr);
  PlaneRef turned = source;
  if (flipH || flipV || swapAxes) {
    LongRect bounds = source->Bounds();
    MapRectThroughFlip(bounds, source->Bounds(), source->Bounds(), flipH, flipV, swapAxes);
    PlaneRef flipped = NewTiledPlane(bounds, source->Depth());
    {
      const TProgressRange part(0.1);
      FlipBuffer(source, flipped, flipH, flipV, swapAxes);
    }
    turned = flipped;
  }
  const LongRect& from = turned->Bounds();
  const LongRect& to = destination->Bounds();
  const double h1 = from.bottom - from.top, w1 = from.right - from.left, w2 = to.right - to.left;
  // Angles are hundredths of a degree, so 18000 is pi. Only the magnitude goes into theta; the
  // sign picks the offsets below. The split leaves at most 4500, which keeps the cosine above 0.7
  // for the divisions.
  const double theta = std::abs(angle) * std::numbers::pi / 18000.0;
  const double sine = std::sin(theta), cosine = std::cos(theta), tangent = std::tan(theta);
  // The row pass settles the width and the column pass the height, so the plane between them has
  // the source's rows and the destination's columns.
  const LongRect middle{from.top, from.left, from.bottom, from.left + (to.right - to.left)};
  PlaneRef intermediate = NewTiledPlane(middle, source->Depth());
  {
    const TProgressRange half(0.5);
    // Each row shrinks by the cosine and is shifted by its distance from one edge times the sine.
    // For a positive angle the top row starts h1 * sine in and the bottom row at 0; a negative
    // angle reverses this.
    AffineRowPass(turned, intermediate, from, middle, angle >= 0 ? h1 * sine : 0, angle >= 0 ? 0 : h1 * sine, cosine,
                  cosine, request.mode, request.outsideMode);
  }
  // Lets go of the flipped copy before the second pass needs its memory. The from rectangle may
  // belong to that plane, so nothing below reads it.
  turned.Clear();
  const double k = w1 * sine - w2 * tangent;
  // The slant that undoes the row pass's shear: 100 by 100 at 3000 has w2 = 137, so columns start
  // at k = 50 - 79.1 = -29.1 on the left and at 50 on the right, stretched by 1 / 0.866.
  AffineColumnPass(intermediate, destination, middle, to, angle >= 0 ? k : w1 * sine, angle >= 0 ? w1 * sine : k,
                   1 / cosine, 1 / cosine, request.mode, request.outsideMode);
}

void RotateImage(const PlaneRef& source, const PlaneRef& destination, int32_t angle, bool nearest, int16_t outsideMode) {
  RotateRequest request{source, destination, angle, ModeFor(nearest), outsideMode};
  // Other depths skip the cell and go straight to the general code, which accepts them only for
  // flips and quarter turns.
  if (source->Depth() == 8 && destination->Depth() == 8) {
    FailIfErrorCode(hilv::Rotate::Call(&request));
    return;
  }
  RotateImageGeneral(request);
}

void PerspectiveImageHorizontal(const PlaneRef& source, const PlaneRef& destination, double startScale,
                                double endScale, bool nearest, int16_t outsideMode) {
  const LongRect& from = source->Bounds();
  const LongRect& to = destination->Bounds();
  const ResampleMapPtr across =
      NewPerspectiveResampleMap(startScale, endScale, from.left, from.right, to.left, to.right, nearest);
  const LongRect middle{from.top, to.left, from.bottom, to.right};
  PlaneRef intermediate = NewTiledPlane(middle, 8);
  {
    const TProgressRange half(0.5);
    ResampleRows(source, intermediate, from, middle, *across, false, kNoBufferLimit);
  }
  const double t = to.bottom - to.top, v = middle.bottom - middle.top;
  // Column heights run from startScale to endScale of the destination's height, each centred. With
  // t = 200, v = 400 and startScale 0.5, the first column starts 50 down and is scaled by 0.25 to
  // 100 rows.
  AffineColumnPass(intermediate, destination, middle, to, (1 - startScale) * t / 2, (1 - endScale) * t / 2,
                   t * startScale / v, t * endScale / v, ModeFor(nearest), outsideMode);
}

void PerspectiveImageVertical(const PlaneRef& source, const PlaneRef& destination, double startScale, double endScale,
                              bool nearest, int16_t outsideMode) {
  const LongRect& from = source->Bounds();
  const LongRect& to = destination->Bounds();
  const ResampleMapPtr down =
      NewPerspectiveResampleMap(startScale, endScale, from.top, from.bottom, to.top, to.bottom, nearest);
  const LongRect middle{to.top, from.left, to.bottom, from.right};
  // The same two passes with the axes exchanged: rows are spaced unevenly first, then each is
  // narrowed about the centre.
  PlaneRef intermediate = NewTiledPlane(middle, 8);
  {
    const TProgressRange half(0.5);
    ResampleColumns(source, intermediate, from, middle, *down, false, kNoBufferLimit);
  }
  const double t = to.right - to.left, v = middle.right - middle.left;
  AffineRowPass(intermediate, destination, middle, to, (1 - startScale) * t / 2, (1 - endScale) * t / 2,
                t * startScale / v, t * endScale / v, ModeFor(nearest), outsideMode);
}
