#pragma once
// Moving pixels: each pixel of the result is read from a position of the
// source picture that the effect's mapping gives, between pixels by
// bilinear interpolation (or the nearest pixel), positions beyond the
// picture taking its edge pixels. Transparency weighs the colours it mixes,
// so that no colour of a clear pixel shows at the edge of an opaque one.
#include <vector>

#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class Interpolation { kNearest, kBilinear };

// Positions are in pixels, the centre of the top-left pixel at (0, 0).
// Bilinear weights are taken to 1/1024 of a pixel.
void SampleRow(const ConstRaster& source, const float* xs, const float* ys, int count, uint8_t* out,
               Interpolation interpolation);
// The same row pixel by pixel, without vector instructions.
void SampleRowReference(const ConstRaster& source, const float* xs, const float* ys, int count, uint8_t* out,
                        Interpolation interpolation);

// Fills xs and ys (count each) with the source positions of the pixels
// (left .. left + count - 1, y) of the area.
using RowMapping = std::function<void(int y, int left, int count, float* xs, float* ys)>;

// dest (the source's channels, any part of its area, not overlapping it)
// from the source through the mapping; false when the progress callback
// stopped it.
bool WarpPicture(const ConstRaster& source, const Raster& dest, const RowMapping& mapping,
                 Interpolation interpolation, const ProgressCallback& progress);

}  // namespace effects
