#pragma once
// The forward and inverse DCT of one 8 x 8 block, each with a scalar
// reference and a SIMD form that gives exactly the reference's numbers.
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

// Inverse: fused with dequantisation and the clamp to samples. 32-bit
// two's-complement arithmetic throughout (wrapping adds and products,
// arithmetic shifts), so crafted coefficients wrap instead of overflowing.
// coef: the block's coefficients in natural order (row x 8 + column) as
// decoded; dequant: the matching factors, DCT scale folded in. Eight samples
// a row go to out, rows `stride` apart.
void InverseDCT(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride);
void InverseDCTReference(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride);

// Forward: the row pass in 16.16 with integer products, the column pass with
// shift-and-add multiplications; 64 scaled coefficients in natural order. The
// DC output carries the level shift. Answers the coefficients that reach
// their thresholds (natural order): bit n is set unless -t <= out[n] < t for
// t = threshold[n].
uint64_t ForwardDCT(const uint8_t* src, size_t stride, const uint32_t* threshold, int32_t* out);
uint64_t ForwardDCTReference(const uint8_t* src, size_t stride, const uint32_t* threshold, int32_t* out);
