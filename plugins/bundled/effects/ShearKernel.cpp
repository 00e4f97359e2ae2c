/*
 * Moves each row sideways by a curve's value at its height. The points are sorted and freed of
 * duplicates once per run, since evaluating the curve relies on strictly rising heights. Each
 * row's move then becomes a fixed-point shift, and the row is blended from pairs of neighbouring
 * source pixels, with columns beyond the sides wrapped or clamped.
 */
#include "plugins/bundled/effects/ShearKernel.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr int kWeightBits = 10;
constexpr int kOne = 1 << kWeightBits;

// The points in order of height, one for each height.
std::vector<ShearPoint> Ordered(std::vector<ShearPoint> points) {
  // The sort must be stable: of points at the same height, the one given last replaces the earlier
  // ones.
  std::stable_sort(points.begin(), points.end(), [](const ShearPoint& a, const ShearPoint& b) { return a.y < b.y; });
  std::vector<ShearPoint> unique;
  for (const ShearPoint& p : points) {
    if (!unique.empty() && unique.back().y == p.y)
      unique.back() = p;
    else
      unique.push_back(p);
  }
  return unique;
}

// At either end the missing neighbour is replaced by the point itself, giving a one-sided slope.
// Needs two or more points at distinct heights, or it divides by zero.
double Slope(const std::vector<ShearPoint>& p, size_t i) {
  const size_t before = i == 0 ? 0 : i - 1;
  const size_t after = std::min(i + 1, p.size() - 1);
  return (p[after].offset - p[before].offset) / (p[after].y - p[before].y);
}

double OffsetOnOrdered(const std::vector<ShearPoint>& p, double y) {
  if (p.empty()) return 0;
  if (p.size() == 1 || y <= p.front().y) return p.front().offset;
  if (y >= p.back().y) return p.back().offset;
  // The search stops in bounds because y is already known to lie below the last height.
  size_t i = 0;
  while (y > p[i + 1].y) ++i;
  const double h = p[i + 1].y - p[i].y;
  const double t = (y - p[i].y) / h;
  // Slopes are per unit of height, but the cubic runs over t from 0 to 1, hence the factor h.
  const double m0 = Slope(p, i) * h, m1 = Slope(p, i + 1) * h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p[i].offset + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p[i + 1].offset +
         (t3 - t2) * m1;
}

// Pixels left .. left + count - 1 of a row `width` pixels wide, each read
// from `shift` pixels to its left (in 1/1024 pixel).
void ShiftRow(const uint8_t* in, uint8_t* out, int width, int left, int count, int channels, bool alpha,
              int64_t shift, bool wrap) {
  // Rounding down keeps the weights positive for negative shifts: -1536 (-1.5 pixels) gives whole
  // = -2 and w1 = 512, halfway between x - 2 and x - 1.
  const int64_t whole = shift >> kWeightBits;  // floor
  const uint32_t w1 = uint32_t(shift & (kOne - 1)), w0 = kOne - w1;
  auto index = [&](int64_t x) -> int {
    if (wrap) {
      const int64_t m = x % width;
      return int(m < 0 ? m + width : m);
    }
    return int(std::clamp<int64_t>(x, 0, width - 1));
  };
  for (int i = 0; i < count; ++i) {
    const int64_t x = left + i;
    const uint8_t* p0 = in + ptrdiff_t(index(x + whole)) * channels;
    const uint8_t* p1 = in + ptrdiff_t(index(x + whole + 1)) * channels;
    uint8_t* o = out + ptrdiff_t(i) * channels;
    if (!alpha) {
      for (int k = 0; k < channels; ++k) o[k] = uint8_t((p0[k] * w0 + p1[k] * w1 + kOne / 2) >> kWeightBits);
      continue;
    }
    const int a = channels - 1;
    // Colours are weighted by their opacity too, so a transparent neighbour does not bleed its
    // colour in. With both transparent, total is 0 and the plain blend avoids dividing by it.
    const uint32_t v0 = w0 * p0[a], v1 = w1 * p1[a], total = v0 + v1;
    o[a] = uint8_t((total + kOne / 2) >> kWeightBits);
    for (int k = 0; k < a; ++k)
      o[k] = total == 0 ? uint8_t((p0[k] * w0 + p1[k] * w1 + kOne / 2) >> kWeightBits)
                        : uint8_t((v0 * p0[k] + v1 * p1[k] + total / 2) / total);
  }
}

}  // namespace

double ShearOffset(const std::vector<ShearPoint>& points, double y) { return OffsetOnOrdered(Ordered(points), y); }

bool RunShear(const ShearSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress) {
  const std::vector<ShearPoint> points = Ordered(settings.points);
  const bool wrap = settings.edge == ShearEdge::kWrapAround;
  // Must come before the loop, which divides by the height and wraps by the width.
  if (source.width <= 0 || source.height <= 0) return true;
  for (int i = 0; i < dest.height; ++i) {
    if (i % kRowsPerReport == 0 && !ReportProgress(progress, i, dest.height)) return false;
    const int y = dest.top + i;
    // The curve is read at the row's centre; an offset of 0.5 on a width of 400 moves the row 100
    // pixels right.
    const double move = OffsetOnOrdered(points, (y + 0.5) / source.height) * source.width / 2.0;
    // A row moved right by `move` reads from `move` to the left.
    const int64_t shift = std::llround(std::clamp(-move, -1e9, 1e9) * kOne);
    ShiftRow(source.Row(std::clamp(y, 0, source.height - 1)), dest.Row(i), source.width, dest.left, dest.width,
             source.channels, source.alpha, shift, wrap);
  }
  return ReportProgress(progress, dest.height, dest.height);
}

}  // namespace effects
