/*
 * Works on unsigned magnitudes and puts the sign back at the end. MulDivFloor prepares its
 * rounding in the product and leaves the division to WideDivide, except for a divisor of magnitude
 * 2^31, which does not fit in an int32_t.
 */
#include "pixels/WideArithmetic.h"

namespace {
// Subtracting as unsigned gives 2^63 for the lowest int64_t, whose signed negation would overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }
}  // namespace

bool WideDivide(int64_t dividend, int32_t divisor, int32_t* quotient) {
  if (divisor == 0) return true;
  const bool negative = (dividend < 0) != (divisor < 0);
  const uint64_t q = Magnitude(dividend) / Magnitude(divisor);
  // A negative quotient may reach 2^31, one more than a positive one.
  const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
  if (q > limit) return true;
  if (quotient != nullptr) *quotient = negative ? int32_t(0 - uint32_t(q)) : int32_t(q);
  return false;
}

int32_t MulDivFloor(int32_t a, int32_t b, int32_t d) {
  const bool negative = ((a < 0) ^ (b < 0) ^ (d < 0)) != 0;
  const uint64_t divisor = Magnitude(d);
  uint64_t product = Magnitude(a) * Magnitude(b);
  // Adding divisor - 1 rounds the magnitude up, which is down once negated: -7 x 1 / 2 gives (7 +
  // 1) / 2 = 4, so -4.
  if (negative && divisor != 0) product += divisor - 1;
  int32_t quotient = 0;
  // The magnitude goes in as a positive dividend: at most 2^62 + 2^31.
  if (divisor > 0x7FFFFFFFu) {
    // |d| = 2^31: the quotient is product >> 31.
    const uint64_t q = product >> 31;
    if (q > 0x7FFFFFFFu) return 0;
    quotient = int32_t(q);
  } else if (WideDivide(int64_t(product), int32_t(divisor), &quotient)) {
    return 0;
  }
  return negative ? -quotient : quotient;
}

Wide128 WideMultiply64(int64_t a, int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  const uint64_t x = Magnitude(a), y = Magnitude(b);
  const uint64_t x0 = x & 0xFFFFFFFFu, x1 = x >> 32, y0 = y & 0xFFFFFFFFu, y1 = y >> 32;
  const uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  uint64_t low = (p00 & 0xFFFFFFFFu) | (middle << 32);
  uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  if (negative) {
    low = ~low + 1;
    // The carry of the negation reaches the high half only when the low half becomes 0.
    high = ~high + (low == 0 ? 1 : 0);
  }
  return {int64_t(high), low};
}
