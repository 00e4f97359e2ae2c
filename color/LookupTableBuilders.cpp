/*
 * Fills 256-entry byte tables from a few primitives: constant runs, linear and quadratic ramps,
 * and gamma curves. The gamma ramp falls back on the linear ramp or the plain gamma table where
 * those suffice, and the three weight curves are runs and ramps laid end to end. The ramps accept
 * end points outside the table and write just the part that falls inside it.
 */
#include "color/LookupTableBuilders.h"

#include <algorithm>
#include <cmath>

#include "color/DensityCurves.h"
#include "pixels/MathRoutines.h"

namespace {

void Put(uint8_t* table, int32_t index, int32_t value) {
  if (index >= 0 && index <= 255) table[index] = uint8_t(value);
}

// Nearest integer, halves away from zero.
int32_t RoundAway(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

// The smooth dark end of a gamma curve above 1.0: a cubic Hermite segment
// from (0, 0) with the slope 2^(g / 100) to (L, entry L) with the curve's
// own slope there.
void SmoothDarkEnd(uint8_t* table, int32_t gamma100) {
  // L is where the cubic joins the power curve. For gamma100 200, r is 0.5 and the exponent 1 - 4
  // = -3, so L is 255 / 8 rounded, 32, the largest it gets. For 110 it rounds to 0 and the table
  // is left as it was.
  const double r = 100.0 / gamma100;
  const int32_t L = RoundAway(255.0 * std::pow(2.0, 1.0 + 1.0 / ((r - 1.0) * r)));
  if (L < 2 || L > 255) return;
  const int32_t V = table[L];
  const Fixed S = RoundAway(65536.0 * std::pow(2.0, 1.0 / r));
  const Fixed T = RoundAway(65536.0 * r * V / L);
  // With w = i / L and a = 1 - w, a - w + 2 is the Hermite factor 3 - 2w. Entries 0 and L keep
  // their values, so the cubic meets the curve without a step.
  for (int32_t i = 1; i < L; ++i) {
    const Fixed w = PixFixedDivide(i, L);
    const Fixed a = PixFixedDivide(L - i, L);
    const Fixed inner = (a - w + 2 * kFixedOne) * V - PixFixedMultiply(T * L, a);
    const Fixed value = PixFixedMultiply(PixFixedMultiply(w, w), inner) +
                        PixFixedMultiply(PixFixedMultiply(S * L, w), PixFixedMultiply(a, a));
    table[i] = uint8_t(std::clamp(PixFixedRound(value), 0, 255));
  }
}

}  // namespace

void FillTableRange(uint8_t* table, int32_t first, int32_t last, int32_t value) {
  for (int32_t i = std::max(first, 0); i <= std::min(last, 255); ++i) table[i] = uint8_t(value);
}

void FillTableLinearRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to) {
  if (first == last) {
    Put(table, first, to);
    return;
  }
  const int32_t span = last - first;
  const int32_t d = to - from;
  // Division truncates toward zero, so the rounding term takes the sign of d. From 10 to 0 over
  // entries 0..4, entry 1 is 10 + (-10 - 2) / 4 = 7.
  const int32_t half = d < 0 ? -(span / 2) : span / 2;
  for (int32_t i = std::max(first, 0); i <= std::min(last, 255); ++i)
    table[i] = uint8_t(from + ((i - first) * d + half) / span);
}

void FillTableQuadraticRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to,
                            bool flatAtLow) {
  if (first == last) {
    Put(table, first, to);
    return;
  }
  const bool up = to > from;
  const int32_t g = std::abs(to - from);
  const int32_t low = std::min(from, to);
  const int32_t span = last - first;
  const double h = double(g) / (double(span) * span);
  for (int32_t i = 0; i <= span; ++i) {
    // i counts from the flat end, which is first when flatAtLow and up agree and last otherwise.
    // From (65, 255) to (85, 127), flat at the high end, entry 75 is 255 - 0.32 x 100 = 223.
    const int32_t p = flatAtLow == up ? first + i : last - i;
    const int32_t q = int32_t(h * i * i);
    Put(table, p, flatAtLow ? low + q : low + g - q);
  }
}

void FillTableGamma(uint8_t* table, int32_t gamma100) {
  for (int32_t i = 0; i < 256; ++i)
    table[i] = uint8_t(gamma100 == 100 ? i : InverseCurveLookup8(i, 100, gamma100));
  // Above 100 the exponent is below 1 and the pure curve is infinitely steep at 0, hence the cubic
  // there.
  if (gamma100 > 100) SmoothDarkEnd(table, gamma100);
}

void FillTableGammaRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to,
                        double gamma) {
  if (first == last && from == to) {
    Put(table, first, from);
    return;
  }
  const int32_t e = RoundAway(gamma * 100.0);
  const int32_t n = last - first;
  const int32_t d = to - from;
  // This must come before the division by n: a single entry with differing values has n = 0 and
  // ends here, taking `to`.
  if (e == 100 || n <= 1 || d == 0) {
    FillTableLinearRamp(table, first, last, from, to);
    return;
  }
  if (n == 255 && d == 255) {
    FillTableGamma(table, e);
    return;
  }
  uint8_t curve[256];
  FillTableGamma(curve, e);
  const int32_t bias = d < 0 ? -127 : 127;
  for (int32_t p = std::max(first, 0); p <= std::min(last, 255); ++p) {
    // The position is scaled to 0..255 with rounding: entry 50 of a ramp over 0..100 reads
    // curve[128].
    const int32_t k = ((p - first) * 255 + n / 2) / n;
    table[p] = uint8_t(from + (curve[k] * d + bias) / 255);
  }
}

void KeepTableContrast(uint8_t* table) {
  if (std::abs(table[255] - table[0]) >= 64) return;
  const int32_t s = table[0] + table[255];
  // The middle is held within 32..223 so that 32 either side stays in a byte. Ends of 100 and 120
  // have the middle 110 and become 78 and 142.
  const int32_t m = s < 64 ? 32 : std::min(s / 2, 223);
  const bool rising = table[255] >= table[0];
  table[0] = uint8_t(rising ? m - 32 : m + 32);
  table[255] = uint8_t(rising ? m + 32 : m - 32);
}

void FillTableScaleToward(int32_t amount, int32_t top, uint8_t* table) {
  const int32_t k = amount * top / 100;
  const uint32_t c = uint32_t(top);
  for (uint32_t i = 0; i < 256; ++i) {
    // With top 128 the unsigned c - i in the else branch wraps for i above 128, but 128 divides
    // 2^32, so the low byte still comes out right: amount 50 turns entry 200 into 164. Another top
    // below 255 would need signed arithmetic.
    if (k <= 0) table[i] = uint8_t((c / 2 + i * (c + uint32_t(k))) / c);
    else table[i] = uint8_t(c - (c / 2 + (c - i) * (c - uint32_t(k))) / c);
  }
}

// Full weight up to 65, 127 at 85 and none from 105 on. The midtone curve rises over the same
// entries, so the two add up to about 255 there; midtones and highlights cross the same way over
// 150..190.
void BuildShadowWeights(uint8_t* table) {
  FillTableRange(table, 0, 65, 255);
  FillTableQuadraticRamp(table, 65, 85, 255, 127, false);
  FillTableQuadraticRamp(table, 85, 105, 127, 0, true);
  FillTableRange(table, 105, 255, 0);
}

void BuildMidtoneWeights(uint8_t* table) {
  FillTableRange(table, 0, 65, 0);
  FillTableQuadraticRamp(table, 65, 85, 0, 127, true);
  FillTableQuadraticRamp(table, 85, 105, 127, 255, false);
  FillTableRange(table, 105, 150, 255);
  FillTableQuadraticRamp(table, 150, 170, 255, 127, false);
  FillTableQuadraticRamp(table, 170, 190, 127, 0, true);
  FillTableRange(table, 190, 255, 0);
}

void BuildHighlightWeights(uint8_t* table) {
  FillTableRange(table, 0, 150, 0);
  FillTableQuadraticRamp(table, 150, 170, 0, 127, true);
  FillTableQuadraticRamp(table, 170, 190, 127, 255, false);
  FillTableRange(table, 190, 255, 255);
}
