#pragma once
// Quantisation of one block's forward-DCT coefficients for the Huffman
// coder, with a scalar reference and a SIMD form that gives exactly the
// reference's numbers.
#include <cstdint>

// A quantisation table in natural order: value = (|c| + q) / 2q rounded
// toward zero, with c's sign, computed as ((|c| + q) x reciprocal) >> (32 +
// shift), the division's own result for every |c| + q below 2^31.
struct NaturalQuantiser {
  uint32_t q[64];
  uint32_t reciprocal[64];
  uint32_t shift[64];  // the whole shift less 32
};

// Sets entry n for the quantiser q (1 to 2^30).
void SetQuantiser(NaturalQuantiser& t, int n, uint32_t q);

// The magnitude of one coefficient's value.
inline uint32_t QuantisedMagnitude(int32_t c, uint32_t q, uint32_t reciprocal, uint32_t shift) {
  const uint64_t n = uint64_t(c < 0 ? 0u - uint32_t(c) : uint32_t(c)) + q;
  return uint32_t((n * reciprocal) >> 32) >> shift;
}

// Each coefficient as the Huffman coder sends it: the size of its value
// (the bit width of the magnitude) in the low byte, the value's extra bits
// above it (the magnitude, its ones' complement for a negative value,
// masked to the size). For |c| + q below 2^31 and magnitudes below 2^24:
// the encoder's quantisers (2 x 10^4 and more) keep them below 2^16.
void QuantiseBlock(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded);
void QuantiseBlockReference(const int32_t* coef, const NaturalQuantiser& t, uint32_t* coded);

// Whether the kernels' forms for processors with the AVX3_DL group of
// instructions (and AVX512CD) run here: the forward transform, the
// quantiser and the encoder's colour rows take them themselves. This Highway builds AVX3_DL for a file only
// on request, and then the dispatch of unoptimised builds, whose choice of
// target is shared by all files, may pick it for files that lack it.
bool TakeAVX3DLForm();
