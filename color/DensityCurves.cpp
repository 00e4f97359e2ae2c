/*
 * Raises values to a power with integer arithmetic, using tables of scaled logarithms. Each
 * function looks up the density of its input, multiplies it by the exponent as a rounded fraction
 * and finds the entry nearest to the product by bisection. The tables are built on first use and
 * must fall strictly, or the bisection fails.
 */
#include "color/DensityCurves.h"

#include <array>
#include <cmath>

namespace {

constexpr double kDensityScale256 = 10182.135;
constexpr double kDensityScale4097 = 7272.9586;

template <size_t N>
std::array<uint16_t, N> BuildDensities(double top, double scale) {
  std::array<uint16_t, N> table{};
  // Zero has no finite logarithm, so entry 0 gets the largest 16-bit value, which keeps it above
  // entry 1.
  table[0] = 65535;
  for (size_t i = 1; i < N; ++i) table[i] = uint16_t(std::lround(scale * std::log(top / double(i))));
  return table;
}

const std::array<uint16_t, 256>& Table256() {
  static const auto table = BuildDensities<256>(255.0, kDensityScale256);
  return table;
}

const std::array<uint16_t, 4097>& Table4097() {
  static const auto table = BuildDensities<4097>(4096.0, kDensityScale4097);
  return table;
}

// The index of the 4097-entry table whose density is nearest to d, for
// 2 <= d <= 60494; on a tie the larger index.
int32_t NearestLinearIndex(int64_t d) {
  const auto& t = Table4097();
  int32_t lo = 0, hi = 4096;  // t[lo] > d > t[hi]
  while (hi - lo > 1) {
    int32_t mid = (lo + hi) / 2;
    if (t[size_t(mid)] == d) return mid;
    if (t[size_t(mid)] > d) lo = mid; else hi = mid;
  }
  return (t[size_t(lo)] - d) < (d - t[size_t(hi)]) ? lo : hi;
}

// The level whose 256-entry density is nearest to d, for 21 <= d <= 56421;
// on a tie the smaller level.
int32_t NearestLevel(int64_t d) {
  const auto& t = Table256();
  int32_t lo = 0, hi = 255;
  while (hi - lo > 1) {
    int32_t mid = (lo + hi) / 2;
    if (t[size_t(mid)] == d) return mid;
    if (t[size_t(mid)] > d) lo = mid; else hi = mid;
  }
  return (t[size_t(lo)] - d) <= (d - t[size_t(hi)]) ? lo : hi;
}

// Entry 1 is 60495 and entry 4095 is 2, so densities beyond them are settled here, and the
// bisection never has to return index 0.
int32_t LinearFromDensity(int64_t d, int64_t zeroFrom) {
  if (d >= zeroFrom) return 0;
  if (d > 60494) return 1;
  if (d < 2) return 4096;
  return NearestLinearIndex(d);
}

}  // namespace

const uint16_t* DensityTable256() { return Table256().data(); }
const uint16_t* DensityTable4097() { return Table4097().data(); }

int32_t LevelToLinear(int32_t level, int32_t gamma100) {
  if (level <= 0) return 0;
  if (level > 255) level = 255;
  // The 256-entry scale is about 1.4 times the other one, so dividing by 140 applies gamma100 /
  // 100 and changes scale at once. Level 128 with gamma100 220: density 7018, d 11028, result 899.
  int64_t d = (int64_t(Table256()[size_t(level)]) * gamma100 + 70) / 140;
  return LinearFromDensity(d, 65536);
}

int32_t LinearToLevel(int32_t x, int32_t gamma100) {
  if (x <= 0 || gamma100 == 0) return 0;
  if (x > 4096) x = 4096;
  int64_t d = (int64_t(Table4097()[size_t(x)]) * 140 + gamma100 / 2) / gamma100;
  if (d >= 63480) return 0;
  if (d > 56421) return 1;
  if (d <= 20) return 255;
  return NearestLevel(d);
}

int32_t PowerCurve4097(int32_t x, int32_t num, int32_t den) {
  if (x <= 0 || den == 0) return 0;
  if (x > 4096) x = 4096;
  int64_t d = (int64_t(Table4097()[size_t(x)]) * num + den / 2) / den;
  return LinearFromDensity(d, 65536);
}

int32_t InverseCurveLookup8(int32_t level, int32_t num, int32_t den) {
  // Both conversions round: level 128 becomes 2056, and with num equal to den it comes back as
  // 128.
  int32_t x = (level * 4096 + 127) / 255;
  int32_t r = PowerCurve4097(x, num, den);
  return (r * 255 + 2048) >> 12;
}
