#pragma once
// Moving the pixels of one plane into another under a geometric mapping:
// flips and quarter turns (exact copies), rotation by any angle, one-axis
// affine passes whose offset and scale change from line to line, the
// trapezoid of a perspective and the projective mapping of a rectangle onto
// any convex quadrilateral. Every mapping that is not an exact copy runs as
// two passes along lines, each a one-dimensional resampling.
//
// Angles are hundredths of a degree, positive clockwise on screen. The
// outside mode says what pixels mapped from beyond the source take: -1 the
// nearest edge pixel, 0..255 that value.
#include <array>
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "operations/ChannelPortCells.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/LongRect.h"
#include "toolbox/RealPoint.h"

// A rotated size above this on a side raises 39956.
inline constexpr int32_t kMaxRotatedSide = 30000;
inline constexpr ErrorCode kRotatedTooLargeError = ErrorCode(uint16_t(39956));
// A quadrilateral with three corners in line.
inline constexpr ErrorCode kDegenerateQuadError = 1;

double RoundHalfAwayFromZero(double value);

// Reflects the rectangle within the reference bounds, makes it relative to
// their top-left, exchanges its axes when asked and adds the top-left of
// the destination origin rectangle.
void MapRectThroughFlip(LongRect& rect, const LongRect& reference, const LongRect& destinationOrigin, bool flipH,
                        bool flipV, bool swapAxes);
// Copies the source plane into the destination plane flipped and/or
// transposed (8-bit and 1-bit planes); with no flag a plain shifted copy.
void FlipBuffer(const PlaneRef& source, const PlaneRef& destination, bool flipH, bool flipV, bool swapAxes);

// Brings the angle into (-18000, 18000] and splits off a multiple of 90
// degrees as flips; the rest lies in -4500..4500.
void SplitRotationAngle(int32_t& angle, bool& flipH, bool& flipV, bool& swapAxes);
// The (rows, columns) of an image of that size turned by the angle.
LongPoint RotatedSize(LongPoint size, int32_t angle);
// The bounds of the rectangle turned about the centre of the other one.
void RotatedBounds(const LongRect& rect, const LongRect& centre, int32_t angle, LongRect& out);

// Rotates the source plane's bounds into the destination plane's bounds.
void RotateImage(const PlaneRef& source, const PlaneRef& destination, int32_t angle, bool nearest, int16_t outsideMode);
void RotateImageGeneral(const RotateRequest& request);

// One-axis affine passes: line i of n (t = (i + 0.5) / n) maps the source
// line's pixel u to S + k u, S = a + (b - a) t and k = c + (d - c) t, from
// the destination rectangle's first pixel.
void AffineRowPass(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, double a, double b, double c, double d, int16_t mode,
                   int16_t outsideMode);
void AffineColumnPass(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, double a, double b, double c, double d, int16_t mode,
                      int16_t outsideMode);
void TransformRowsAffine(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                         const LongRect& destinationRect, double a, double b, double c, double d, bool nearest,
                         int16_t outsideMode);
void TransformColumnsAffine(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                            const LongRect& destinationRect, double a, double b, double c, double d, bool nearest,
                            int16_t outsideMode);

// Trapezoids: the left and right edges (horizontal) or the top and bottom
// edges (vertical) scaled by the two scales, centred.
void PerspectiveImageHorizontal(const PlaneRef& source, const PlaneRef& destination, double startScale,
                                double endScale, bool nearest, int16_t outsideMode);
void PerspectiveImageVertical(const PlaneRef& source, const PlaneRef& destination, double startScale,
                              double endScale, bool nearest, int16_t outsideMode);

// The source plane's bounds onto the quadrilateral (top-left, top-right,
// bottom-right, bottom-left); three corners in line raise 1.
void DistortImage(const PlaneRef& source, const PlaneRef& destination, const std::array<LongPoint, 4>& corners,
                  bool nearest, int16_t outsideMode);
void DistortImageGeneral(const PlaneRef& source, const PlaneRef& destination, const std::array<LongPoint, 4>& corners,
                         int16_t mode, int16_t outsideMode);

// The projective map of the unit square (u along rows, v down columns;
// corners (0,0), (1,0), (1,1), (0,1)) onto four points (x horizontal, y
// vertical): x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) /
// (g u + h v + 1). A parallelogram gives g = h = 0; three points in line
// raise 1.
struct ProjectiveMap {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  RealPoint At(double u, double v) const;
};
ProjectiveMap ProjectiveMapOnto(const std::array<double, 4>& x, const std::array<double, 4>& y);

// The record of one line of a projective pass: the numerator n(x) = ns x +
// nc and denominator q(x) = qs x + qc, over `pixels` destination pixels,
// whose ratio times the source line's length, less half a pixel, is the
// source position.
PerspectiveRow ProjectiveLineRecord(double ns, double nc, double qs, double qc, int32_t length, int32_t pixels);
