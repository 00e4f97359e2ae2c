#pragma once
// Exact products and quotients of 32-bit values, on native wide integers.
#include <cstdint>

// dividend / divisor truncated toward zero. Answers true (overflow) when the
// divisor is 0 or the quotient does not fit in 32 signed bits; the quotient
// is stored only on success, and only when a place is given.
bool WideDivide(int64_t dividend, int32_t divisor, int32_t* quotient);

// a x b / d rounded toward minus infinity, exact; 0 when the division overflows.
int32_t MulDivFloor(int32_t a, int32_t b, int32_t d);

// The exact signed 128-bit product of two 64-bit values.
struct Wide128 {
  int64_t high;
  uint64_t low;
};
Wide128 WideMultiply64(int64_t a, int64_t b);
