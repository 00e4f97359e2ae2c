#pragma once
// Fixed-point arithmetic in two formats, so that geometry, scale factors and
// angles come out the same on every processor:
//   Fixed  16.16: v / 65536      (-32768 .. 32767.99998)
//   Fract   2.30: v / 2^30       (-2 .. 1.99999999907)
// Angles are radians in 16.16. Every function is pure.
#include <cstdint>

using Fixed = int32_t;
using Fract = int32_t;

constexpr Fixed kFixedOne = 0x10000;
constexpr Fract kFractOne = 0x40000000;
constexpr Fixed kFixedPiOver4 = 51472;
constexpr Fixed kFixedPiOver2 = 102944;
constexpr Fixed kFixedPi = 205888;
constexpr Fract kFractTanPiOver8 = 0x1A82799A;
constexpr Fract kFractArcTanScale = 0x40000BE5;  // slightly above 1.0

constexpr Fixed IntToFixed(int32_t value) { return Fixed(uint32_t(value) << 16); }
// Rounds towards minus infinity.
constexpr int32_t FixedFloorToInt(Fixed value) { return value >> 16; }
// Nearest integer, halves away from zero, within -32768 .. 32767.
int32_t FixedRoundToInt(Fixed value);

constexpr double FixedToDouble(Fixed value) { return value / 65536.0; }
constexpr double FractToDouble(Fract value) { return value / 1073741824.0; }
// Truncated towards zero; out-of-range values saturate by sign.
Fixed DoubleToFixed(double value);
Fract DoubleToFract(double value);

// Exact product shifted into the format, truncated towards zero. There is no
// saturation: the result keeps the product's sign and the low 31 bits of the
// shifted magnitude.
Fixed FixedMultiply(Fixed a, Fixed b);
// Also fraction times any value, which keeps that value's format.
Fract FractMultiply(Fract a, int32_t b);

// Quotients that do not fit saturate to 0x7FFFFFFF when a and b have the same
// sign (b = 0 counts as positive), else to 0x80000000.
Fixed FixedDivide(int32_t a, int32_t b);
Fract FractDivide(int32_t a, int32_t b);

uint32_t RoundedSquareRoot(uint32_t value);
// Square root of the 64-bit value high:low, rounded to the nearest integer.
uint32_t WideSquareRoot(uint32_t low, uint32_t high);
// The value counts as unsigned, so 0x80000000 is 2.0.
Fract FractSquareRoot(Fract value);

Fract FixedSine(Fixed angle);
Fract FixedCosine(Fixed angle);
// Direction of (x, y) from the positive x axis, in -pi .. pi: atan2(y, x).
Fixed FixedVectorAngle(int32_t x, int32_t y);
