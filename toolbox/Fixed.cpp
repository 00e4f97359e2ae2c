/*
 * Does 16.16 and 2.30 arithmetic entirely with integers, apart from the conversions from double
 * and the first estimate of a square root. Products and quotients are worked out on unsigned
 * magnitudes in 64 bits and get their sign last, so they truncate towards zero. Sine and the
 * vector angle first fold their input into a small range, evaluate a polynomial there through
 * Horner, then undo the folding. Nothing is kept between calls.
 */
#include "toolbox/Fixed.h"

#include <array>
#include <cmath>

namespace {

// Coefficients run from the highest power down to the constant, the order Horner reads them in.
// The sine and arctangent results are multiplied by the variable once more afterwards, which makes
// their powers odd.
constexpr std::array<Fract, 5> kSineTable = {1514941, -27269092, 286327093, -1431643586,
                                             2147477558};
constexpr std::array<Fract, 6> kCosineTable = {-302987,    6817254,     -95442094,
                                               715819763, -2147471468, 1073741824};
constexpr std::array<Fract, 5> kArcTanTable = {119304647, -153391689, 214748365, -357913941,
                                               1073741824};

// Negating as unsigned gives -2^31 its true magnitude 2^31, where a signed negation would
// overflow.
uint32_t Magnitude(int32_t value) {
  return value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
}

int32_t WithSign(uint32_t magnitude, bool negative) {
  return int32_t(negative ? uint32_t(0) - magnitude : magnitude);
}

// 32-bit sums wrap as the processor's do.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

int32_t ShiftedProduct(int32_t a, int32_t b, int shift) {
  int64_t product = int64_t(a) * int64_t(b);
  uint64_t magnitude = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  uint32_t kept = uint32_t(magnitude >> shift) & 0x7FFFFFFFu;
  return WithSign(kept, product < 0);
}

// |a| x 2^shift / |b|; saturates when |a| >> (32 - shift) is not below |b|
// or the quotient reaches 2^31.
int32_t ShiftedQuotient(int32_t a, int32_t b, int shift) {
  uint32_t ma = Magnitude(a);
  uint32_t mb = Magnitude(b);
  bool sameSign = (a < 0) == (b < 0);
  // Also catches b = 0, since any magnitude is at least 0, so the division below never sees a zero
  // divisor. Passing this test keeps the quotient below 2^32.
  if ((ma >> (32 - shift)) >= mb) return sameSign ? 0x7FFFFFFF : int32_t(0x80000000u);
  uint64_t quotient = (uint64_t(ma) << shift) / mb;
  if (quotient >= 0x80000000u) return sameSign ? 0x7FFFFFFF : int32_t(0x80000000u);
  return WithSign(uint32_t(quotient), !sameSign);
}

uint64_t IntegerSquareRoot(uint64_t value) {
  if (value == 0) return 0;
  // A double holds 53 bits, so for large values the estimate can be off, and the loops step it
  // down, then up. The bound on root + 1 ends the climb where the square would no longer fit in 64
  // bits.
  uint64_t root = uint64_t(std::sqrt(double(value)));
  while (root * root > value) --root;
  while ((root + 1) * (root + 1) <= value && root + 1 < (uint64_t(1) << 32)) ++root;
  return root;
}

// Rounds without fractions: 6 has root 2 and remainder 2, which stays 2; 7 has remainder 3, more
// than the root, and becomes 3.
uint64_t RoundedWideSquareRoot(uint64_t value) {
  uint64_t root = IntegerSquareRoot(value);
  // (root + 0.5)^2 = root^2 + root + 0.25
  if (value - root * root > root) ++root;
  return root;
}

int32_t DoubleToScaled(double value, double scale) {
  // NaN and out-of-range values are dealt with before the cast, which is undefined for them.
  // DoubleToFract(2.0) scales to 2^31 and so gives 0x7FFFFFFF.
  if (std::isnan(value)) return 0;
  double scaled = std::trunc(value * scale);
  if (scaled >= 2147483647.0) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0) return int32_t(0x80000000u);
  return int32_t(scaled);
}

template <std::size_t N>
Fract Horner(const std::array<Fract, N>& table, Fract variable) {
  Fract result = table[0];
  for (std::size_t i = 1; i < N; ++i) result = WrapAdd(FractMultiply(result, variable), table[i]);
  return result;
}

}  // namespace

int32_t FixedRoundToInt(Fixed value) {
  // From 32767.5 upwards rounding would give 32768, outside the promised range.
  if (value >= 0x7FFF8000) return 32767;
  uint32_t magnitude = Magnitude(value);
  int32_t rounded = int32_t((uint64_t(magnitude) + 0x8000) >> 16);
  return value < 0 ? -rounded : rounded;
}

Fixed DoubleToFixed(double value) { return DoubleToScaled(value, 65536.0); }
Fract DoubleToFract(double value) { return DoubleToScaled(value, 1073741824.0); }

Fixed FixedMultiply(Fixed a, Fixed b) { return ShiftedProduct(a, b, 16); }
Fract FractMultiply(Fract a, int32_t b) { return ShiftedProduct(a, b, 30); }

Fixed FixedDivide(int32_t a, int32_t b) { return ShiftedQuotient(a, b, 16); }
Fract FractDivide(int32_t a, int32_t b) { return ShiftedQuotient(a, b, 30); }

uint32_t RoundedSquareRoot(uint32_t value) { return uint32_t(RoundedWideSquareRoot(value)); }

uint32_t WideSquareRoot(uint32_t low, uint32_t high) {
  uint64_t root = RoundedWideSquareRoot((uint64_t(high) << 32) | low);
  // Values within half a unit of 2^64 would round to 2^32: keep the largest
  // 32-bit answer instead of wrapping to 0.
  return root > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(root);
}

Fract FractSquareRoot(Fract value) {
  // The value counts as unsigned (0 .. 4): the vector angle takes the root of
  // t x t + 1 for t up to 1.0, which is 2.0 = 0x80000000.
  uint64_t wide = uint64_t(uint32_t(value)) << 30;
  // The 30 extra bits keep the format, because the root halves the scale: 1.0 is 2^30, widened to
  // 2^60, whose root is 2^30 again.
  return Fract(WideSquareRoot(uint32_t(wide), uint32_t(wide >> 32)));
}

Fract FixedSine(Fixed angle) {
  uint32_t magnitude = Magnitude(angle);
  uint32_t octant = magnitude / uint32_t(kFixedPiOver4);
  uint32_t reduced = magnitude % uint32_t(kFixedPiOver4);
  // Odd octants are measured back from their far end, so the reduced angle stays within 0 .. pi/4
  // and the sine and cosine polynomials meet at the octant borders.
  if (octant & 1) reduced = uint32_t(kFixedPiOver4) - reduced;
  // Half the reduced angle as a fraction.
  Fract x = Fract(reduced << 13);
  Fract x2 = FractMultiply(x, x);
  // Adding four octants is half a turn, which flips the sign as sin(-a) = -sin(a) needs. For pi/2,
  // 102944, the octant is 2 and the rest 0, so the cosine table gives exactly kFractOne.
  uint32_t o = (angle < 0 ? octant + 4 : octant) % 8;
  Fract g;
  if (o == 1 || o == 2 || o == 5 || o == 6) {
    g = Horner(kCosineTable, x2);
  } else {
    g = FractMultiply(Horner(kSineTable, x2), x);
  }
  return o >= 4 ? int32_t(uint32_t(0) - uint32_t(g)) : g;
}

Fract FixedCosine(Fixed angle) { return FixedSine(WrapAdd(angle, kFixedPiOver2)); }

Fixed FixedVectorAngle(int32_t x, int32_t y) {
  uint32_t mx = Magnitude(x);
  uint32_t my = Magnitude(y);
  uint32_t smaller = mx < my ? mx : my;
  uint32_t larger = mx < my ? my : mx;
  // The magnitudes go through the divide as unsigned values: only the
  // saturation test sees a sign, and both are non-negative here.
  Fract t;
  // As smaller is never above larger, this holds only when both are 0, and keeps that case out of
  // the division.
  if ((smaller >> 2) >= larger) {
    t = 0x7FFFFFFF;
  } else {
    uint64_t quotient = (uint64_t(smaller) << 30) / larger;
    t = quotient >= 0x80000000u ? 0x7FFFFFFF : Fract(quotient);
  }
  bool doubled = false;
  // Above tan(pi/8) the half angle is used, tan(a/2) = (sqrt(1 + t x t) - 1) / t, so the
  // polynomial sees a small argument; 1.0 becomes about 0.414. The angle is doubled again below.
  if (t > kFractTanPiOver8) {
    Fract root = FractSquareRoot(WrapAdd(FractMultiply(t, t), kFractOne));
    t = FractDivide(WrapAdd(root, -kFractOne), t);
    doubled = true;
  }
  Fract g = FractMultiply(t, t);
  Fract h = Horner(kArcTanTable, g);
  Fract angle = FractMultiply(FractMultiply(h, t), kFractArcTanScale);
  if (doubled) angle = Fract(uint32_t(angle) << 1);
  Fixed result = angle >> 14;
  // The folds are undone in this order: swapped axes, left half, lower half. For (0, -5) t is 0,
  // the swap gives 102944 and the last step -102944, which is -pi/2.
  if (mx < my) result = kFixedPiOver2 - result;
  if (x < 0) result = kFixedPi - result;
  if (y < 0) result = -result;
  return result;
}
