#pragma once
// The maths routine cells: a group of nine cells with no descriptor, offered
// to no plug-in; the engine reaches them through the functions below.
#include <cstdint>

#include "toolbox/Fixed.h"

struct MathRoutineCells {
  int32_t (*random)();
  // (a, b, count): true when count <= 0 or the runs are equal.
  bool (*bytesEqual)(const uint8_t* a, const uint8_t* b, int32_t count);
  // (16-bit samples high byte first, destination, count) through the memory
  // suite's current lookup table.
  void (*interpolateLut16)(const uint8_t* source, uint8_t* destination, int32_t count);
  int32_t (*interpolateFraction)(int32_t a, int32_t b, int32_t fraction);
  int32_t (*findQuadraticZero)(int32_t p0, int32_t p1, int32_t p2);
  int32_t (*compareProducts)(int32_t a, int32_t b, int32_t d, int32_t e);
  void (*nearestCubeColor)(const int16_t color[3], int16_t result[3], const int16_t table[216][3]);
  void (*multiplyColorMatrix)(const int16_t color[3], const int16_t matrix[9], int16_t result[3]);
  int16_t (*trilinearInterpolate)(int16_t f0, int16_t f1, int16_t f2, const int16_t k[8]);
};

MathRoutineCells& MathRoutines();

// The engine's random generator (Park-Miller minimal standard): from a seed in
// 1..2147483646 every result lies in 1..2147483646; a seed of 0 stays 0.
int32_t CallRandom();
void SetRandomSeed(int32_t seed);
int32_t RandomSeed();

// (a x (2^30 - f) + b x f + 2^29) >> 30 for a 2.30 fraction f, exact.
int32_t InterpolateFraction(int32_t a, int32_t b, int32_t fraction);
// The 2.30 parameter where the quadratic Bezier p0, p1, p2 crosses zero on
// [0, 1), or -1.
int32_t FindQuadraticZero(int32_t p0, int32_t p1, int32_t p2);
// Sign of a x b - d x e: -1, 0 or 1.
int32_t CompareProducts(int32_t a, int32_t b, int32_t d, int32_t e);
// Fractions 0..4096, eight coefficients; calls the default routine directly.
int16_t TrilinearInterpolate(int16_t f0, int16_t f1, int16_t f2, const int16_t k[8]);

// The default routines of the cells.
int32_t ParkMillerRandom();
bool BytesEqual(const uint8_t* a, const uint8_t* b, int32_t count);
void InterpolateLut16(const uint8_t* source, uint8_t* destination, int32_t count);
int32_t DefaultInterpolateFraction(int32_t a, int32_t b, int32_t fraction);
int32_t DefaultFindQuadraticZero(int32_t p0, int32_t p1, int32_t p2);
int32_t DefaultCompareProducts(int32_t a, int32_t b, int32_t d, int32_t e);
void NearestCubeColor(const int16_t color[3], int16_t result[3], const int16_t table[216][3]);
void MultiplyColorMatrix(const int16_t color[3], const int16_t matrix[9], int16_t result[3]);
int16_t DefaultTrilinearInterpolate(int16_t f0, int16_t f1, int16_t f2, const int16_t k[8]);

// Routine-library names of the toolbox's fixed-point services.
inline Fixed PixFixedMultiply(Fixed a, Fixed b) { return FixedMultiply(a, b); }
inline Fixed PixFixedDivide(int32_t a, int32_t b) { return FixedDivide(a, b); }
inline Fract PixFractMultiply(Fract a, int32_t b) { return FractMultiply(a, b); }
inline Fract PixFractDivide(int32_t a, int32_t b) { return FractDivide(a, b); }
inline int32_t PixFixedRound(Fixed value) { return FixedRoundToInt(value); }
