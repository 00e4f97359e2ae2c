/*
 * Converts coordinates between view and image at a signed zoom, where the sign decides which
 * direction multiplies and which divides. Points and rectangles are built from the
 * single-coordinate functions and differ only in rounding. NormalizeZoom turns 0 into 1, which
 * matters because image-to-view conversion divides by the zoom.
 */
#include "imageviews/ZoomArithmetic.h"

#include <algorithm>

int32_t FloorDivide(int32_t a, int32_t b) {
  // Plain division truncates toward zero: -7 / 2 gives -3, corrected here to -4.
  const int32_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int32_t CeilDivide(int32_t a, int32_t b) {
  const int32_t q = a / b;
  return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

int32_t ViewToImageCoord(int32_t a, int16_t zoom, bool roundUp) {
  if (zoom < 0) return a * -zoom;
  if (zoom <= 1) return a;
  return roundUp ? CeilDivide(a, zoom) : FloorDivide(a, zoom);
}

int32_t ImageToViewCoord(int32_t a, int16_t zoom, bool roundUp) {
  if (zoom > 0) return a * zoom;
  if (zoom == -1) return a;
  return roundUp ? CeilDivide(a, -zoom) : FloorDivide(a, -zoom);
}

LongPoint ViewToImagePointAt(LongPoint p, int16_t zoom) {
  return {ViewToImageCoord(p.v, zoom, false), ViewToImageCoord(p.h, zoom, false)};
}

LongRect ViewToImageRectAt(const LongRect& r, int16_t zoom) {
  // The far edge goes through the last pixel inside: at zoom 4, view 3..9 becomes image 0..3, as
  // pixel 8 lies in image pixel 2.
  return {ViewToImageCoord(r.top, zoom, false), ViewToImageCoord(r.left, zoom, false),
          ViewToImageCoord(r.bottom - 1, zoom, false) + 1, ViewToImageCoord(r.right - 1, zoom, false) + 1};
}

LongPoint ImageToViewPointAt(LongPoint p, int16_t zoom) {
  return {ImageToViewCoord(p.v, zoom, false), ImageToViewCoord(p.h, zoom, false)};
}

LongRect ImageToViewRectAt(const LongRect& r, int16_t zoom) {
  // At -2, image 3..7 becomes view 2..4, whose pixels sample 4 and 6.
  return {ImageToViewCoord(r.top, zoom, true), ImageToViewCoord(r.left, zoom, true),
          ImageToViewCoord(r.bottom, zoom, true), ImageToViewCoord(r.right, zoom, true)};
}

int32_t ViewToImageSubpixelCoord(int32_t v, int16_t zoom) {
  // Shifted as unsigned because v may be negative.
  const int32_t scaled = int32_t(uint32_t(v) << 5);
  if (zoom > 1) return scaled / zoom;
  if (zoom == 1) return scaled;
  return scaled * -zoom;
}

int32_t ImageSubpixelToViewCoord(int32_t i, int16_t zoom) {
  int32_t x = i;
  if (zoom > 1)
    x = i * zoom;
  else if (zoom <= 0 && zoom != -1)
    x = -(i / zoom);
  // Adding 16, half a pixel, rounds: 100 at zoom -2 gives 50, then 66 >> 5 = 2.
  return (x + 16) >> 5;
}

LongPoint ViewToImageSubpixelAt(LongPoint p, int16_t zoom) {
  return {ViewToImageSubpixelCoord(p.v, zoom), ViewToImageSubpixelCoord(p.h, zoom)};
}

LongPoint ImageSubpixelToViewAt(LongPoint p, int16_t zoom) {
  return {ImageSubpixelToViewCoord(p.v, zoom), ImageSubpixelToViewCoord(p.h, zoom)};
}

int16_t NormalizeZoom(int16_t zoom, int16_t minimum, int16_t maximum) {
  if (zoom == -1 || zoom == 0) zoom = 1;
  return std::clamp(zoom, minimum, maximum);
}

int16_t FitZoomFor(LongPoint imageSize, LongPoint area, int16_t minimum) {
  int16_t zoom = 1;
  for (;;) {
    const int32_t v = ImageToViewCoord(imageSize.v, zoom, true);
    const int32_t h = ImageToViewCoord(imageSize.h, zoom, true);
    // Stops at the minimum even without a fit. A 1000 by 600 image in 400 by 400 gives -3 (334 by
    // 200).
    if ((v <= area.v && h <= area.h) || zoom <= minimum) return zoom;
    zoom = zoom == 1 ? int16_t(-2) : int16_t(zoom - 1);
  }
}
