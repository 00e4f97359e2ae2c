#pragma once
// The resampling suite ('rsmp', version 1, 14 slots): nearest-neighbour
// resampling through index tables, box averaging for reductions, separable
// filtering through a weight table of 32 phases, rows resampled along exact
// 64-bit steps for rotation and perspective, and the interpolation plug-ins
// get as image services.
//
// Filter sums are 16.16: 65,535 or less gives 0, 16,711,680 or more 255,
// anything between its integer part.
#include <cstdint>

#include "pixels/RoutineTable.h"

// The filter table: entry [tap][phase][value] at tap x 8,192 + phase x 256 +
// value, 32 phases of 256 values per tap.
inline constexpr int kResamplePhases = 32;
inline constexpr int kResampleTapSize = kResamplePhases * 256;

// One row of a perspective resampling: four 64-bit values, each as its high
// word then its low word. The source position of a pixel, in 1/32 sample,
// is the numerator over bits 16-47 of the denominator; both advance by their
// steps from pixel to pixel.
struct PerspectiveWide {
  int32_t high;
  uint32_t low;
};
struct PerspectiveRow {
  PerspectiveWide numeratorStep, numerator, denominatorStep, denominator;
};
static_assert(sizeof(PerspectiveRow) == 32);

// The record that travels with every call of the kernel routines (20
// bytes): kind 1 for an ordinary axis, 2 for a perspective one; the
// destination index of the call's first pixel; the intermediate and
// destination lengths of the axis; and, for kind 2, the scales of its two
// edges in 2.30 (at least 1). The default routines do not read it.
struct ResampleWeightRecord {
  int32_t kind = 1;
  int32_t first = 0;
  int16_t intermediate = 0;
  int16_t destination = 0;
  int32_t startScale = 0;
  int32_t endScale = 0;
};
static_assert(sizeof(ResampleWeightRecord) == 20);

namespace rsmp {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kResample, Index, Signature>;

// (source, destination, rows, columns, origin v, origin h, row index table,
// column index table, source stride, destination stride)
using ResampleByIndex = Slot<0, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                     const int16_t*, const int16_t*, int16_t, int16_t)>;
// (source bits, destination bits, rows, columns, origin v, column bias,
// source bit base, destination bit offset, row index table, column index
// table, source stride, destination stride)
using ResampleBitsByIndex =
    Slot<1, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                 const int16_t*, const int16_t*, int16_t, int16_t)>;
// (source, destination, rows, output columns, count table, source stride,
// destination stride)
using AverageColumns =
    Slot<2, void(const uint8_t*, uint8_t*, int16_t, int16_t, const int16_t*, int16_t, int16_t)>;
// (source, destination, output rows, columns, count table, source stride,
// destination stride)
using AverageRows =
    Slot<3, void(const uint8_t*, uint8_t*, int16_t, int16_t, const int16_t*, int16_t, int16_t)>;
// (tap count, 32 phases of tap-count weights, table of taps x 8,192 entries)
using BuildFilterTable = Slot<4, void(int16_t, const int16_t*, int32_t*)>;
// Selects the current kernel of slots 6 to 9: (tap count, its table, its 32
// phases of weights)
using SetFilterTable = Slot<5, void(int16_t, const int32_t*, const int16_t*)>;
// (source, destination, rows, output columns, column index table, phase
// table, source stride, destination stride, weight record)
using FilterColumns = Slot<6, void(const uint8_t*, uint8_t*, int16_t, int16_t, const int16_t*,
                                   const uint8_t*, int32_t, int32_t, const ResampleWeightRecord*)>;
// (source, destination, output rows, columns, row index table, phase table,
// source stride, destination stride, weight record)
using FilterRows = Slot<7, void(const uint8_t*, uint8_t*, int16_t, int16_t, const int16_t*,
                                const uint8_t*, int32_t, int32_t, const ResampleWeightRecord*)>;
// (source, destination, rows, columns, source length, start table, step
// table (both 24.8), source stride, destination stride, nearest flag). Each
// source row needs three edge bytes before and after it.
using ResampleRowsLinear = Slot<8, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t,
                                        const int32_t*, const int32_t*, int32_t, int32_t, uint8_t)>;
// (source, destination, rows, source length, columns, row records, source
// stride, destination stride, nearest flag)
using ResampleRowsPerspective =
    Slot<9, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, const PerspectiveRow*, int16_t,
                 int16_t, uint8_t)>;
// (16.16 positions, one per column, source (at the low bound), destination,
// rows, columns, source row step, source sample step, destination stride,
// destination step, low bound, high bound, interpolate flag)
using Interpolate1D = Slot<10, void(const int32_t*, const uint8_t*, uint8_t*, int16_t, int16_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)>;
// (16.16 position pairs (h, v), one per destination sample, row by row;
// source (at the low bounds), destination, rows, columns, source step h,
// source step v, destination stride, destination step, low h, high h,
// low v, high v, interpolate flag)
using Interpolate2D =
    Slot<11, void(const int32_t*, const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t,
                  int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)>;
// As slots 10 and 11, but a position outside the bounds leaves its
// destination sample unchanged instead of taking the nearest edge.
using Interpolate1DInside = Slot<12, void(const int32_t*, const uint8_t*, uint8_t*, int16_t, int16_t,
                                          int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)>;
using Interpolate2DInside =
    Slot<13, void(const int32_t*, const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t,
                  int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)>;

}  // namespace rsmp

void InstallResampleRoutines();
