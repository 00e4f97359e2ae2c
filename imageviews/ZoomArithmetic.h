#pragma once
// The mapping between view and image coordinates at a signed zoom factor:
// z >= 1 shows z screen pixels per image pixel, z <= -2 one screen pixel per
// -z image pixels (each view pixel samples the top-left pixel of its block).
#include <cstdint>

#include "toolbox/LongRect.h"

// Division rounding toward minus or plus infinity.
int32_t FloorDivide(int32_t a, int32_t b);
int32_t CeilDivide(int32_t a, int32_t b);

// One coordinate, view to image (a divide at positive factors).
int32_t ViewToImageCoord(int32_t a, int16_t zoom, bool roundUp);
// One coordinate, image to view (a divide at negative factors).
int32_t ImageToViewCoord(int32_t a, int16_t zoom, bool roundUp);

// Points round down. A view rectangle covers every image pixel it touches
// (at reductions: from the pixel the first view pixel samples to the one the
// last samples); an image rectangle maps both corners rounding up.
LongPoint ViewToImagePointAt(LongPoint p, int16_t zoom);
LongRect ViewToImageRectAt(const LongRect& r, int16_t zoom);
LongPoint ImageToViewPointAt(LongPoint p, int16_t zoom);
LongRect ImageToViewRectAt(const LongRect& r, int16_t zoom);

// Tracking works in 1/32 image pixel (pixel p is p << 5). View to sub-pixel
// image coordinates: (v << 5) / z at z > 1, v << 5 at 1, (v << 5) x -z at
// z <= 0 (divisions truncate toward zero). Back: i x z, i, or -(i / z), then
// to the nearest view pixel ((x + 16) >> 5).
int32_t ViewToImageSubpixelCoord(int32_t v, int16_t zoom);
int32_t ImageSubpixelToViewCoord(int32_t i, int16_t zoom);
LongPoint ViewToImageSubpixelAt(LongPoint p, int16_t zoom);
LongPoint ImageSubpixelToViewAt(LongPoint p, int16_t zoom);

// The factor after the view's rules: -1 becomes 1, then clamped to the range.
int16_t NormalizeZoom(int16_t zoom, int16_t minimum, int16_t maximum);
// The largest factor of 1, -2, -3, ..., minimum at which an image of the size
// given fits the area (sizes as (v, h)).
int16_t FitZoomFor(LongPoint imageSize, LongPoint area, int16_t minimum);
