/*
 * Renders a picture by asking, for every output pixel, where in the source it comes from.
 * WarpPicture goes row by row: the mapping fills two arrays with source positions, and SampleRow
 * turns them into pixels, nearest or bilinear. Positions outside the source take its edge pixels.
 * Bilinear sampling works in integers, with the fractions held in 1/1024 pixel.
 */
#include "plugins/bundled/effects/GeometricWarp.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

// With 10 bits each way the four weights of a sample add up to 2^20, and 255 times that still fits
// in 32 bits.
constexpr int kWeightBits = 10;
constexpr int kOne = 1 << kWeightBits;

// A position clamped into [0, limit] (NaN counts as 0), in 1/1024 pixel.
inline int FixedPosition(float p, int last) {
  if (!(p > 0.0f)) return 0;
  // Returning here also keeps huge values away from the conversion to int. Inside the range, 2.25
  // becomes 2304: pixel 2 with a weight of 256 for its neighbour.
  if (p >= float(last)) return last << kWeightBits;
  return int(p * float(kOne) + 0.5f);
}

inline int NearestIndex(float p, int last) {
  if (!(p > 0.0f)) return 0;
  if (p >= float(last)) return last;
  return int(p + 0.5f);
}

void SampleBilinear(const ConstRaster& s, float fx, float fy, uint8_t* out) {
  const int tx = FixedPosition(fx, s.width - 1), ty = FixedPosition(fy, s.height - 1);
  const int x0 = tx >> kWeightBits, y0 = ty >> kWeightBits;
  const int wx = tx & (kOne - 1), wy = ty & (kOne - 1);
  const int x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
  const int c = s.channels;
  const uint8_t* p00 = s.Row(y0) + x0 * c;
  const uint8_t* p01 = s.Row(y0) + x1 * c;
  const uint8_t* p10 = s.Row(y1) + x0 * c;
  const uint8_t* p11 = s.Row(y1) + x1 * c;
  const uint32_t w00 = uint32_t(kOne - wx) * uint32_t(kOne - wy), w01 = uint32_t(wx) * uint32_t(kOne - wy);
  const uint32_t w10 = uint32_t(kOne - wx) * uint32_t(wy), w11 = uint32_t(wx) * uint32_t(wy);
  constexpr uint32_t kHalf = 1u << (2 * kWeightBits - 1);
  if (!s.alpha) {
    for (int k = 0; k < c; ++k)
      out[k] = uint8_t((p00[k] * w00 + p01[k] * w01 + p10[k] * w10 + p11[k] * w11 + kHalf) >> (2 * kWeightBits));
    return;
  }
  // Colours weighed by their transparency; under a clear result the plain mix.
  const int a = c - 1;
  // Halfway between an opaque pixel of 200 and a clear one of 0, the transparency comes to 128 but
  // the colour stays 200, as the clear pixel has no weight. These products need 64 bits.
  const uint64_t v00 = uint64_t(w00) * p00[a], v01 = uint64_t(w01) * p01[a];
  const uint64_t v10 = uint64_t(w10) * p10[a], v11 = uint64_t(w11) * p11[a];
  const uint64_t total = v00 + v01 + v10 + v11;
  out[a] = uint8_t((total + kHalf) >> (2 * kWeightBits));
  for (int k = 0; k < a; ++k) {
    if (total == 0) {
      out[k] = uint8_t((p00[k] * w00 + p01[k] * w01 + p10[k] * w10 + p11[k] * w11 + kHalf) >> (2 * kWeightBits));
    } else {
      const uint64_t sum = v00 * p00[k] + v01 * p01[k] + v10 * p10[k] + v11 * p11[k];
      out[k] = uint8_t((sum + total / 2) / total);
    }
  }
}

}  // namespace

void SampleRowReference(const ConstRaster& source, const float* xs, const float* ys, int count, uint8_t* out,
                        Interpolation interpolation) {
  const int c = source.channels;
  if (interpolation == Interpolation::kNearest) {
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = source.Row(NearestIndex(ys[i], source.height - 1)) + NearestIndex(xs[i], source.width - 1) * c;
      std::copy(p, p + c, out + i * c);
    }
    return;
  }
  for (int i = 0; i < count; ++i) SampleBilinear(source, xs[i], ys[i], out + i * c);
}

void SampleRow(const ConstRaster& source, const float* xs, const float* ys, int count, uint8_t* out,
               Interpolation interpolation) {
  SampleRowReference(source, xs, ys, count, out, interpolation);
}

// Answers false only when the progress callback asks to stop; rows already written stay in `dest`.
// An empty source or a width of zero counts as done.
bool WarpPicture(const ConstRaster& source, const Raster& dest, const RowMapping& mapping,
                 Interpolation interpolation, const ProgressCallback& progress) {
  if (source.width <= 0 || source.height <= 0 || dest.width <= 0) return true;
  std::vector<float> xs(size_t(dest.width)), ys(size_t(dest.width));
  for (int y = 0; y < dest.height; ++y) {
    if (y % kRowsPerReport == 0 && !ReportProgress(progress, y, dest.height)) return false;
    // The mapping gets positions in the whole area, offset by dest.left and dest.top, so a part
    // comes out the same as in a full run.
    mapping(dest.top + y, dest.left, dest.width, xs.data(), ys.data());
    SampleRow(source, xs.data(), ys.data(), dest.width, dest.Row(y), interpolation);
  }
  return ReportProgress(progress, dest.height, dest.height);
}

}  // namespace effects
