#pragma once
// The random numbers of the effects: hashes of a position and the seed, so
// that a pixel, a cell or a stroke gets the same number whichever band or
// preview computes it, and the same seed always gives the same picture.
#include <cstdint>

namespace effects {

inline uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// A number for (a, b) under the seed; `salt` tells the uses apart.
inline uint32_t Hash(int32_t a, int32_t b, uint32_t seed, uint32_t salt = 0) {
  return Mix(uint32_t(a) * 0x9E3779B1u ^ Mix(uint32_t(b) * 0x85EBCA77u ^ Mix(seed * 0xC2B2AE3Du + salt)));
}

// The same as a fraction from 0 up to (not including) 1, in steps of 2^-24.
inline float Unit(uint32_t hash) { return float(hash >> 8) * (1.0f / 16777216.0f); }

// Division rounding towards minus infinity (grid cells left of and above
// the picture's origin).
inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace effects
