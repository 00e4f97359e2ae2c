#pragma once
// Helpers shared by the blend tests: reference arithmetic written from the
// definitions, seeded random buffers, and the one-time set-up of the tables
// the blend routines read.
#include <cstdint>
#include <random>
#include <vector>

namespace blendtest {

// round(a x b / 255) and the saturated rounded ratio, from their definitions.
inline int M(int a, int b) { return (a * b + 127) / 255; }
inline int D(int a, int b) {
  if (a == 0) return 0;
  if (b <= a) return 255;
  return (255 * a + b / 2) / b;
}
// d moves toward t by k.
inline int Toward(int d, int t, int k) { return t > d ? d + M(t - d, k) : d - M(d - t, k); }

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = uint8_t(rng());
  return bytes;
}

// Random bytes in which 0 and 255 are common, as they are in real masks.
inline std::vector<uint8_t> RandomMask(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) {
    const uint32_t r = rng() % 4;
    b = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng());
  }
  return bytes;
}

// Builds the arithmetic tables and the noise buffer and installs the blend
// suite's defaults, once.
void PrepareBlendRoutines();

}  // namespace blendtest
