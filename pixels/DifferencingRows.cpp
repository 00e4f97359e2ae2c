// Undoing horizontal differencing. The running sum is taken 16 bytes at a
// time: within a block by adding the block to itself shifted by one, two,
// four and eight pixels, then the last pixel of the block before is added
// to every pixel. Compiled once per instruction set and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/DifferencingRows.cpp"
#include "hwy/foreach_target.h"  // must come before highway.h

#include "hwy/highway.h"

#ifndef LUMI_DIFFERENCING_ROWS_ONCE
#define LUMI_DIFFERENCING_ROWS_ONCE

#include <cstddef>

namespace {

// The scalar sum from `from` on, the samples of the pixel before in
// registers.
template <int Samples>
void UndoFrom(uint8_t* row, size_t from, size_t bytes) {
  if (from + Samples > bytes) return;
  uint8_t previous[Samples];
  for (int k = 0; k < Samples; ++k) previous[k] = row[from - Samples + size_t(k)];
  for (size_t i = from; i + Samples <= bytes; i += Samples)
    for (int k = 0; k < Samples; ++k) {
      previous[k] = uint8_t(row[i + size_t(k)] + previous[k]);
      row[i + size_t(k)] = previous[k];
    }
}

}  // namespace

#endif  // LUMI_DIFFERENCING_ROWS_ONCE

HWY_BEFORE_NAMESPACE();
namespace differencing_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Blocks of 16 bytes holding whole pixels (15 for three samples), read one
// block ahead: with three samples each block's store reaches the first byte
// of the next, which is read before it.
template <int Samples>
void UndoRow(uint8_t* row, size_t bytes) {
#if HWY_TARGET == HWY_SCALAR
  UndoFrom<Samples>(row, Samples, bytes);
#else
  const hn::Full128<uint8_t> d;
  constexpr size_t kStep = 16 / Samples * Samples;
  if (bytes < Samples + 16) {
    UndoFrom<Samples>(row, Samples, bytes);
    return;
  }
  // Lane j picks sample j mod Samples of the first pixel, or of the last
  // whole pixel of a block.
  alignas(16) uint8_t firstPixel[16], lastPixel[16];
  for (size_t j = 0; j < 16; ++j) {
    firstPixel[j] = uint8_t(j % Samples);
    lastPixel[j] = uint8_t(kStep - Samples + j % Samples);
  }
  const auto pickFirst = hn::Load(d, firstPixel);
  const auto pickLast = hn::Load(d, lastPixel);
  auto carry = hn::TableLookupBytes(hn::LoadU(d, row), pickFirst);
  size_t i = Samples;
  auto block = hn::LoadU(d, row + i);
  for (;;) {
    const size_t following = i + kStep;
    const bool more = following + 16 <= bytes;
    const auto ahead = more ? hn::LoadU(d, row + following) : block;
    auto sum = hn::Add(block, hn::ShiftLeftBytes<Samples>(d, block));
    if constexpr (2 * Samples < 16) sum = hn::Add(sum, hn::ShiftLeftBytes<2 * Samples>(d, sum));
    if constexpr (4 * Samples < 16) sum = hn::Add(sum, hn::ShiftLeftBytes<4 * Samples>(d, sum));
    if constexpr (8 * Samples < 16) sum = hn::Add(sum, hn::ShiftLeftBytes<8 * Samples>(d, sum));
    sum = hn::Add(sum, carry);
    hn::StoreU(sum, d, row + i);
    carry = hn::TableLookupBytes(sum, pickLast);
    if (!more) {
      // The byte past the last whole pixel goes back as it stood.
      if constexpr (kStep < 16) row[following] = hn::ExtractLane(block, kStep);
      i = following;
      break;
    }
    i = following;
    block = ahead;
  }
  UndoFrom<Samples>(row, i, bytes);
#endif
}

void UndoDifferencing(uint8_t* row, size_t bytes, int samples) {
  switch (samples) {
    case 1: UndoRow<1>(row, bytes); break;
    case 2: UndoRow<2>(row, bytes); break;
    case 3: UndoRow<3>(row, bytes); break;
    case 4: UndoRow<4>(row, bytes); break;
    default: break;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace differencing_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "pixels/DifferencingRows.h"

namespace differencing_rows {
HWY_EXPORT(UndoDifferencing);
}  // namespace differencing_rows

void UndoDifferencingRow(uint8_t* row, int32_t bytes, int samples) {
  if (bytes <= 0 || samples < 1 || samples > 4) return;
  HWY_DYNAMIC_DISPATCH(differencing_rows::UndoDifferencing)(row, size_t(bytes), samples);
}

void UndoDifferencingRowReference(uint8_t* row, int32_t bytes, int samples) {
  if (bytes <= 0) return;
  switch (samples) {
    case 1: UndoFrom<1>(row, 1, size_t(bytes)); break;
    case 2: UndoFrom<2>(row, 2, size_t(bytes)); break;
    case 3: UndoFrom<3>(row, 3, size_t(bytes)); break;
    case 4: UndoFrom<4>(row, 4, size_t(bytes)); break;
    default: break;
  }
}

#endif  // HWY_ONCE
