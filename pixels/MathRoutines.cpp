/*
 * Holds the default maths routines and the table of cells that points to them. The wrappers for
 * random numbers, fractions, quadratic zeros and products read their cell on each call, so a
 * replaced cell takes effect at once. The random generator carries its state in one seed shared by
 * the whole program, and the 16-bit lookup depends on the memory suite's current table; the other
 * routines work from their arguments alone.
 */
#include "pixels/MathRoutines.h"

#include <cstdlib>
#include <cstring>

#include "pixels/MemorySuite.h"

namespace {

// ParkMillerRandom stores each result here, so RandomSeed also returns the last number drawn.
int32_t gRandomSeed = 0;

// 32-bit arithmetic that wraps like the machine's registers.
constexpr int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t Neg(int32_t a) { return int32_t(0 - uint32_t(a)); }
constexpr int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// Multiplies by a fraction where 4096 is 1.0; adding 2048 rounds to nearest, so 3 x 2048 gives 2.
int16_t RoundProduct12(int32_t x, int32_t f) { return int16_t((x * f + 2048) >> 12); }

}  // namespace

// The initialisers are positional and must keep the order of the struct's fields. constinit has
// the cells filled before any code runs.
MathRoutineCells& MathRoutines() {
  static constinit MathRoutineCells cells = {
      &ParkMillerRandom,           &BytesEqual,       &InterpolateLut16,
      &DefaultInterpolateFraction, &DefaultFindQuadraticZero, &DefaultCompareProducts,
      &NearestCubeColor,           &MultiplyColorMatrix,      &DefaultTrilinearInterpolate,
  };
  return cells;
}

int32_t CallRandom() { return MathRoutines().random(); }
void SetRandomSeed(int32_t seed) { gRandomSeed = seed; }
int32_t RandomSeed() { return gRandomSeed; }

int32_t InterpolateFraction(int32_t a, int32_t b, int32_t fraction) {
  return MathRoutines().interpolateFraction(a, b, fraction);
}
int32_t FindQuadraticZero(int32_t p0, int32_t p1, int32_t p2) {
  return MathRoutines().findQuadraticZero(p0, p1, p2);
}
int32_t CompareProducts(int32_t a, int32_t b, int32_t d, int32_t e) {
  return MathRoutines().compareProducts(a, b, d, e);
}
int16_t TrilinearInterpolate(int16_t f0, int16_t f1, int16_t f2, const int16_t k[8]) {
  return DefaultTrilinearInterpolate(f0, f1, f2, k);
}

int32_t ParkMillerRandom() {
  const int32_t s = gRandomSeed;
  // Computes 16807 x s modulo 2147483647 without leaving 32 bits, as 2147483647 = 16807 x 127773 +
  // 2836. A negative difference needs the modulus added once.
  int32_t next = 16807 * (s % 127773) - 2836 * (s / 127773);
  if (next < 0) next += 2147483647;
  gRandomSeed = next;
  return next;
}

bool BytesEqual(const uint8_t* a, const uint8_t* b, int32_t count) {
  return count <= 0 || std::memcmp(a, b, size_t(count)) == 0;
}

void InterpolateLut16(const uint8_t* source, uint8_t* destination, int32_t count) {
  const uint8_t* table = CurrentLookupTable();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = uint32_t(source[2 * i]) << 8 | source[2 * i + 1];
    // 65535 is 255 x 257, so q picks a table entry and r the position toward the next. For v =
    // 300, q is 1 and r is 43; entries 10 and 12 give 2570 + 86 = 2656. At 65535 r is 0, so entry
    // 256 is never read.
    const uint32_t q = v / 257, r = v % 257;
    const int32_t t = table[q];
    uint16_t result = uint16_t(t * 257);
    if (r != 0) result = uint16_t(t * 257 + (int32_t(table[q + 1]) - t) * int32_t(r));
    destination[2 * i] = uint8_t(result >> 8);
    destination[2 * i + 1] = uint8_t(result);
  }
}

int32_t DefaultInterpolateFraction(int32_t a, int32_t b, int32_t fraction) {
  // The sum is taken modulo 2^64 and bits 30-61 answered.
  const uint64_t sum = uint64_t(int64_t(b) * fraction) +
                       uint64_t(int64_t(a) * (int64_t(1 << 30) - fraction)) + (uint64_t(1) << 29);
  return int32_t(uint32_t(sum >> 30));
}

// Flips signs so that the curve starts at or above zero, then halves the interval 30 times,
// collecting one result bit per step.
int32_t DefaultFindQuadraticZero(int32_t p0, int32_t p1, int32_t p2) {
  if (p0 < 0) {
    p0 = Neg(p0);
    p1 = Neg(p1);
    p2 = Neg(p2);
  } else if (p0 == 0) {
    if (p2 == 0) return -1;
    if (p2 > 0) {
      p1 = Neg(p1);
      p2 = Neg(p2);
    }
  }
  if (p2 >= 0 && p1 >= 0) return -1;
  if (p2 < 0 && p0 == 0 && p1 <= 0) return -1;
  // v is the value at the start of the current interval, d and s the drops between its control
  // points, all scaled by two per halving. A left half adds a 0 bit to r, a right half a 1. Points
  // 1, 0, -1 give 2^29, which is 0.5.
  int32_t v = p0, d = Sub(p0, p1), s = Sub(p1, p2), r = 0;
  for (int i = 0; i < 30; ++i) {
    const int32_t h = Add(d, s) >> 1;
    const int32_t e = Sub(d, v);
    if (v < e || v < Add(h, e)) {
      s = h;
      v = Add(v, v);
      r = Add(r, r);
    } else {
      v = Sub(v, Add(h, e));
      // All three control points of the right half are positive, so the curve can't reach zero
      // there.
      if (v > h && Add(s, h) < v) return -1;
      r = Add(Add(r, r), 1);
      d = h;
    }
  }
  return r;
}

int32_t DefaultCompareProducts(int32_t a, int32_t b, int32_t d, int32_t e) {
  const int64_t left = int64_t(a) * b, right = int64_t(d) * e;
  return left < right ? -1 : left > right ? 1 : 0;
}

void NearestCubeColor(const int16_t color[3], int16_t result[3], const int16_t table[216][3]) {
  int16_t best = 32767;
  int bestIndex = 0;
  for (int i = 0; i < 216; ++i) {
    int16_t distance = 0;
    for (int c = 0; c < 3; ++c)
      distance = int16_t(distance + std::abs(int16_t(color[c] - table[i][c])));
    // The strict comparison keeps the lowest index on a tie.
    if (distance < best) {
      best = distance;
      bestIndex = i;
    }
  }
  // The index is read as three base-6 digits: 100 gives levels 2, 4, 4 and the result 1638, 3277,
  // 3277.
  const int levels[3] = {bestIndex / 36, bestIndex / 6 % 6, bestIndex % 6};
  for (int c = 0; c < 3; ++c) result[c] = int16_t((4096 * levels[c] + 2) / 5);
}

void MultiplyColorMatrix(const int16_t color[3], const int16_t matrix[9], int16_t result[3]) {
  // The local copy lets result be the same array as color. Matrix entries have eight fraction
  // bits, and the starting 128 rounds the sum.
  int16_t out[3];
  for (int i = 0; i < 3; ++i) {
    int32_t sum = 128;
    for (int j = 0; j < 3; ++j) sum = Add(sum, Mul(matrix[3 * i + j], color[j]));
    out[i] = int16_t(sum >> 8);
  }
  std::memcpy(result, out, sizeof out);
}

int16_t DefaultTrilinearInterpolate(int16_t f0, int16_t f1, int16_t f2, const int16_t k[8]) {
  // Entries 3, 2, 1 and 7 are slopes along f0, added to the base values 6, 4, 5 and 0. The four
  // results are then blended along f1 and f2, and the last shift drops two extra bits of
  // precision.
  const int16_t p = int16_t(k[6] + RoundProduct12(k[3], f0));
  const int16_t q = int16_t(k[4] + RoundProduct12(k[2], f0));
  const int16_t r = int16_t(k[5] + RoundProduct12(k[1], f0));
  const int16_t s = int16_t(k[0] + RoundProduct12(k[7], f0));
  const int16_t e = int16_t(p + RoundProduct12(int16_t(q - p), f1));
  const int16_t f = int16_t(r + RoundProduct12(int16_t(s - r), f1));
  const int16_t g = int16_t(e + RoundProduct12(int16_t(f - e), f2));
  return int16_t(g >> 2);
}
