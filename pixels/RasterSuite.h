#pragma once
// The 'rast' suite (version 2): block reductions and enlargements of byte
// planes. The engine does not call it; plug-ins reach it by its descriptor.
// Block sizes and counts are 16-bit; output rows and columns count blocks.
#include <cstdint>

#include "pixels/RoutineTable.h"

namespace rast {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kRaster, Index, Signature>;

using P = const uint8_t*;

// (source, destination, output rows, output columns, source stride,
// destination stride, block width, block height): each output byte the sum
// of its block, modulo 256.
using SumBlocks = Slot<0, void(P, uint8_t*, int16_t, int16_t, int32_t, int32_t, int16_t, int16_t)>;
// (..., table of block width x block height x 255 + 1 entries): table[sum].
using SumBlocksThroughTable = Slot<1, void(P, uint8_t*, int16_t, int16_t, int32_t, int32_t, int16_t, int16_t, P)>;
// (source, destination, counts, output rows, output columns, source stride,
// destination stride, counts stride, block width, block height): the mean of
// the c non-white samples of each block whose count c is not 0, the others
// taken as 255; outputs with a count of 0 are left.
using AverageBlocksOverWhite =
    Slot<2, void(P, uint8_t*, P, int16_t, int16_t, int32_t, int32_t, int32_t, int16_t, int16_t)>;
// (source, destination, rows, columns, source stride, destination stride,
// factor across, factor down): each source byte a block of bytes.
using ReplicateBlocks = Slot<3, void(P, uint8_t*, int16_t, int16_t, int32_t, int32_t, int16_t, int16_t)>;

}  // namespace rast

void InstallRasterRoutines();
