/*
 * Computes the crop rectangle, possibly rotated, while its handles are dragged. MoveCropBox,
 * RotateCropBox and ResizeCropBox each derive a new box from the one at the start of the drag and
 * the total offset, in 1/32 pixel. FitCropBox then limits angle and size to the image and yields
 * whole-pixel corners.
 */
#include "operations/CropBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "operations/GeometricTransforms.h"

namespace {

int32_t Round(double value) { return int32_t(RoundHalfAwayFromZero(value)); }

// Cuts the larger of two components (the second on a tie) so that their
// magnitudes add up to the limit, keeping its sign.
void FitComponents(int32_t& first, int32_t& second, int32_t limit) {
  // Rounding both parts up can exceed the limit by one: 71 and 30 with limit 100 become 70 and 30.
  if (std::abs(first) + std::abs(second) <= limit) return;
  int32_t& larger = std::abs(first) > std::abs(second) ? first : second;
  const int32_t smaller = std::abs(&larger == &first ? second : first);
  larger = larger < 0 ? -(limit - smaller) : limit - smaller;
}

// The shift that brings the span [low, high] inside [min, max]; the far
// side wins when both stick out.
int32_t Overshoot(int32_t low, int32_t high, int32_t min, int32_t max) {
  // A span of 90..110 in 0..100 gives -10.
  if (high > max) return max - high;
  if (low < min) return min - low;
  return 0;
}

}  // namespace

void FitCropBox(CropBox& box, const LongRect& image, QuadCorners& corners, bool keepInside) {
  constexpr double pi = std::numbers::pi;
  double angle = box.angle;
  while (angle > pi) angle -= 2 * pi;
  while (angle < -pi) angle += 2 * pi;
  // Beyond 45 degrees the angle stops at the limit: 80 degrees becomes 45.
  angle = std::clamp(angle, -pi / 4, pi / 4);
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  const double imageWidth = image.right - image.left, imageHeight = image.bottom - image.top;
  double width = box.width, height = box.height;
  // Both sides shrink by one factor, which keeps the proportions: 200 x 100 at angle 0 in a 100 x
  // 100 image becomes 100 x 50. The height test below can only shrink further, so the width still
  // fits.
  if (const double span = std::abs(sinA) * height + std::abs(cosA) * width; span > imageWidth && span > 0) {
    width /= span / imageWidth;
    height /= span / imageWidth;
  }
  if (const double span = std::abs(cosA) * height + std::abs(sinA) * width; span > imageHeight && span > 0) {
    width /= span / imageHeight;
    height /= span / imageHeight;
  }
  // The two edges as whole-pixel vectors, a along the width and b along the height. Building all
  // corners from them keeps opposite edges equal.
  int32_t aH = Round(cosA * width), aV = Round(sinA * width);
  int32_t bV = Round(cosA * height), bH = Round(sinA * height);
  FitComponents(aH, bH, int32_t(imageWidth));
  FitComponents(bV, aV, int32_t(imageHeight));

  const LongPoint c0{Round(box.centreV - (sinA * width + cosA * height) / 2),
                     Round(box.centreH - (cosA * width - sinA * height) / 2)};
  corners[0] = c0;
  corners[1] = {c0.v + aV, c0.h + aH};
  corners[2] = {corners[1].v + bV, corners[1].h - bH};
  corners[3] = {c0.v + bV, c0.h - bH};
  if (keepInside) {
    const LongRect bounds = QuadBounds(corners);
    const int32_t dv = Overshoot(bounds.top, bounds.bottom, image.top, image.bottom);
    const int32_t dh = Overshoot(bounds.left, bounds.right, image.left, image.right);
    for (LongPoint& p : corners) p = {p.v + dv, p.h + dh};
  }
  box.angle = angle;
  box.width = width;
  box.height = height;
  // The centre follows the rounded and shifted corners, while width and height stay fractional.
  box.centreV = (corners[0].v + corners[2].v) * 0.5;
  box.centreH = (corners[0].h + corners[2].h) * 0.5;
}

CropBox MoveCropBox(const CropBox& start, LongPoint offset) {
  CropBox box = start;
  // An offset of 48 moves the box 1.5 pixels.
  box.centreV += offset.v / 32.0;
  box.centreH += offset.h / 32.0;
  return box;
}

CropBox RotateCropBox(const CropBox& start, LongPoint corner, LongPoint offset, LongPoint centre, double startAngle) {
  CropBox box = start;
  // Corner, offset and centre must share one unit. The sum may leave the allowed range; FitCropBox
  // wraps and clamps it.
  box.angle += std::atan2(double(corner.v + offset.v - centre.v), double(corner.h + offset.h - centre.h)) - startAngle;
  return box;
}

CropBox ResizeCropBox(const CropBox& start, const LongRect& image, int16_t corner, LongPoint offset, double ratio) {
  CropBox box = start;
  CropBox fitted = start;
  QuadCorners before{};
  FitCropBox(fitted, image, before, false);
  // Corners run clockwise from the top left, so flipping bit 1 pairs 0 with 2 and 1 with 3.
  const int opposite = corner ^ 2;
  const double sinA = std::sin(start.angle), cosA = std::cos(start.angle);
  // The drag is projected onto the box's own axes; at angle 0 these are plain h and v.
  const double along = (offset.v * sinA + offset.h * cosA) / 32;
  const double across = (offset.v * cosA - offset.h * sinA) / 32;
  box.width += (corner == 0 || corner == 3) ? -along : along;
  box.height += (corner == 0 || corner == 1) ? -across : across;
  // Dragging past the opposite corner stops at zero instead of turning the box over.
  box.width = std::max(box.width, 0.0);
  box.height = std::max(box.height, 0.0);
  if (ratio != 0) {
    // The ratio is width to height, and the side that is too long gives way: with ratio 2, 100 x
    // 60 becomes 100 x 50 and 100 x 40 becomes 80 x 40.
    if (box.height * ratio >= box.width)
      box.height = box.width / ratio;
    else
      box.width = box.height * ratio;
  }
  // A trial fit on a copy shows where the opposite corner would land; moving the centre by the
  // difference holds that corner still. The returned size itself is not yet fitted.
  CropBox moved = box;
  QuadCorners after{};
  FitCropBox(moved, image, after, false);
  box.centreV += before[opposite].v - after[opposite].v;
  box.centreH += before[opposite].h - after[opposite].h;
  return box;
}

LongPoint ClampCornerOffset(LongPoint corner, LongPoint offset, const LongRect& image) {
  // Corners are in 1/32 pixel, the image in pixels: with right edge 100 (3200), corner 3000 and
  // offset 500 give 200.
  const int32_t v = std::clamp(corner.v + offset.v, image.top * 32, image.bottom * 32);
  const int32_t h = std::clamp(corner.h + offset.h, image.left * 32, image.right * 32);
  return {v - corner.v, h - corner.h};
}
