#pragma once
// One row of a radial blur pass: planes of 16-bit samples read at the row's
// points (bilinearly, or the nearest sample), alone or averaged with a row
// of samples already made.
#include <cstddef>
#include <cstdint>

namespace effects {

// Planes over the box [left, left + width) x [top, top + height) of an area
// areaWidth x areaHeight. Each plane row holds `width` samples and one
// more, so that a pair of neighbours can be read at once at the last
// sample; the extra one is never weighed in.
struct PlaneRows {
  const uint16_t* const* planes;  // `count` planes of `height` rows
  int count = 0;
  int left = 0, top = 0, width = 0, height = 0;
  size_t stride = 0;  // samples from one row to the next
  int areaWidth = 0, areaHeight = 0;
};

// Pixel x of the row reads at (ax + bx x, ay + by x), area coordinates of
// pixel centres, clamped into the area (and, should it stray, the box).
struct RowLine {
  float ax = 0, bx = 1, ay = 0, by = 0;
};

// For the pixels x of [from, to) (area columns within the box):
// out[k][x - left] = the sample read, or (first[k][x - left] + the sample
// read + 1) / 2 when `first` is given. Bilinear weights are taken to 1/256
// of a sample.
void SampleAverageRow(const PlaneRows& in, const RowLine& line, bool nearest, const uint16_t* const* first,
                      uint16_t* const* out, int from, int to);
// The same, one pixel after another.
void SampleAverageRowReference(const PlaneRows& in, const RowLine& line, bool nearest,
                               const uint16_t* const* first, uint16_t* const* out, int from, int to);

}  // namespace effects
