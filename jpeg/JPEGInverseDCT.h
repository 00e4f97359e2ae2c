#pragma once
// The inverse DCT of one 8 x 8 block, fused with dequantisation and the clamp
// to samples. 32-bit two's-complement arithmetic throughout (wrapping adds and
// products, arithmetic shifts), so crafted coefficients wrap instead of
// overflowing. The SIMD form gives exactly the reference's samples.
#include <cstddef>
#include <cstdint>

// Added to the dequantised DC term: the level shift and the rounding.
inline constexpr uint32_t kInverseDCTBias = 33685504u;

// The sample of a finished (scaled) value.
inline uint8_t InverseDCTSample(uint32_t v) {
  int32_t x = int32_t(v);
  if (x < 0) return 0;
  if (x >= (1 << 26)) return 255;
  return uint8_t(x >> 18);
}

// coef: the block's coefficients in natural order (row x 8 + column) as
// decoded; dequant: the matching factors, DCT scale folded in. Eight samples
// a row go to out, rows `stride` apart.
void InverseDCT(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride);
void InverseDCTReference(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride);
