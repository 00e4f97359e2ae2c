#pragma once
// The forward and inverse DCT of one 8 x 8 block, each with a scalar
// reference and a SIMD form that gives exactly the reference's numbers.
#include <cstddef>
#include <cstdint>

#include "jpeg/JPEGQuantise.h"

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
void InverseDCTReference(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride);

// The dequantisation factors as InverseBlocks reads them: each row of eight
// twice over (for two blocks side by side), and in natural order.
struct InverseBlockTables {
  alignas(64) uint32_t dequant[8][16];
  uint32_t natural[64];
};
void SetInverseBlockTables(InverseBlockTables& t, const uint32_t* dequant);

// `count` blocks side by side in the output (block i's samples at out + 8 i,
// rows `stride` apart) from their coefficients (block i's at coef + 64 i),
// which are set back to zero. A block whose withAC entry is 0 has only its DC
// coefficient and takes that one sample throughout. The SIMD form works on
// two blocks at once where it can.
void InverseBlocks(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t, uint8_t* out,
                   size_t stride);
void InverseBlocksReference(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t,
                            uint8_t* out, size_t stride);
// One block with only its DC coefficient.
void FillWithDC(uint32_t* coef, const InverseBlockTables& t, uint8_t* out, size_t stride);

// Forward: the row pass in 16.16 with integer products, the column pass with
// shift-and-add multiplications; 64 scaled coefficients in natural order. The
// DC output carries the level shift. Answers the coefficients that reach
// their thresholds (natural order): bit n is set unless -t <= out[n] < t for
// t = threshold[n].
uint64_t ForwardDCTReference(const uint8_t* src, size_t stride, const uint32_t* threshold, int32_t* out);

// One quantisation table as ForwardBlocks reads it: the thresholds and the
// quantiser, each row of eight entries twice over (for two blocks side by
// side), and the plain tables in natural order.
struct ForwardBlockTables {
  alignas(64) uint32_t threshold[8][16];
  alignas(64) uint32_t twiceThreshold[8][16];
  alignas(64) uint32_t q[8][16];
  alignas(64) uint32_t reciprocal[8][16];
  alignas(64) uint32_t oddReciprocal[8][16];  // each odd lane's also in the even lane below it
  alignas(64) uint32_t shift[8][16];
  uint32_t thresholdNatural[64];
  NaturalQuantiser natural;
};
void SetForwardBlockTables(ForwardBlockTables& t, const uint32_t* threshold, const NaturalQuantiser& q);

// A block after the forward DCT, its thresholds and quantisation: the
// coefficients that reach their thresholds and the DC coefficient as
// QuantiseBlockReference gives them. The others are not defined (the block
// coder reads only these): ForwardBlocksReference sets them to 0, the SIMD
// forms leave whole rows past the last that has a coefficient reaching its
// threshold as they were, and quantise the rest of the others as well.
struct CodedBlock {
  uint32_t coded[64];  // natural order
  uint64_t reached;    // as ForwardDCTReference answers
};

// `count` blocks side by side (block i's samples start at src + 8 i, rows
// `stride` apart), as ForwardDCTReference and QuantiseBlockReference make
// them; the SIMD form works on two blocks at once where it can.
void ForwardBlocks(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t, CodedBlock* out);
void ForwardBlocksReference(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t,
                            CodedBlock* out);
