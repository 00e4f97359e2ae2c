#pragma once
// The filter suite ('filt', version 1, 63 slots): the kernels of the area
// filters on 8-bit sample planes, with the parameter cells the band filter
// engine and the filter commands set before a run.
//
// Kernel call convention (FilterKernel): (src, dst, rows, cols, src stride,
// dst stride). src points at the first sample of the first row to produce;
// the kernel reads the context it needs around it (one row and column on
// each side for 3 x 3 kernels, r for radius-r kernels), which the caller
// provides. Counts of 0 or less do nothing.
//
// The parameters P1, P2 and P3 (slot 0) are as wide as a pointer, since some
// of them are pointers (a 256-byte map, a noise table, the image bounds).
#include <cstdint>

#include "pixels/RoutineTable.h"

using FilterKernel = void(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                          int16_t srcStride, int16_t dstStride);
// Kernels that overwrite their source as they go.
using FilterKernelInPlace = void(uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                                 int16_t srcStride, int16_t dstStride);
// The filter parameters, as the filter commands set them.
using FilterParam = intptr_t;
// The parameters of one filter run, P1 to P3; what each means depends on
// the kernel (see the slots below).
struct FilterParameters {
  FilterParam p1 = 0, p2 = 0, p3 = 0;
};

// The image bounds that slots 56-60 read through P3: top, left, bottom, right.
struct FilterBounds {
  int32_t top, left, bottom, right;
};

// The record of a custom kernel (slot 11), laid out as the filter commands
// build it: this header, then `countMinus1 + 1` entries right after it.
struct CustomKernelEntry {
  int16_t row, column;   // offset of the sample from the centre
  int16_t weight;
  int16_t shift;         // < 0: sample x weight; else (sample << shift), signed by the weight
  int32_t sourceOffset;  // row x stride + column, kept up to date by the kernel
};
struct CustomKernelRecord {
  int16_t countMinus1;
  int16_t scale;
  int16_t offset;
  int16_t shift;  // < 0: divide by scale; else shift right (toward zero), negate for a negative scale
  int32_t cachedStride;
};
static_assert(sizeof(CustomKernelEntry) == 12 && sizeof(CustomKernelRecord) == 12);
inline CustomKernelEntry* CustomKernelEntries(CustomKernelRecord* record) {
  return reinterpret_cast<CustomKernelEntry*>(record + 1);
}

namespace filt {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kFilter, Index, Signature>;

// (kind, P1, P2, P3); the kind is not read.
using SetFilterParams = Slot<0, void(int32_t, FilterParam, FilterParam, FilterParam)>;
// (kind, flag A in/out, flag B out, flag C out, context rows out)
using GetKindAttributes = Slot<1, void(uint8_t, uint8_t*, uint8_t*, uint8_t*, int16_t*)>;
// (kind, size, out, out): both outputs 0.
using GetKindExtraSizes = Slot<2, void(int32_t, int32_t, int32_t*, int32_t*)>;
using KindBandHook = Slot<3, void()>;
// (kind, index 0 or 1, buffer)
using SetScratchBuffer = Slot<4, void(int32_t, int16_t, uint8_t*)>;
using Blur3x3 = Slot<5, FilterKernel>;
using BlurMore3x3 = Slot<6, FilterKernel>;
using Sharpen3x3 = Slot<7, FilterKernel>;
using SharpenMore3x3 = Slot<8, FilterKernel>;
using SobelMagnitudeMapped = Slot<9, FilterKernel>;  // P1: 256-byte map
// P1 upper level, P2 lower level, P3 256-byte colour map.
using TraceContour = Slot<10, FilterKernel>;
// (src, dst, rows, cols, 32-bit src stride, dst stride); P1: pointer to the
// pointer of the CustomKernelRecord.
using ConvolveCustom = Slot<11, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int16_t)>;
using LocalDeviation3x3 = Slot<12, FilterKernel>;
using MinimumDirection3x3 = Slot<13, FilterKernel>;
using BoxMean3x3 = Slot<14, FilterKernel>;
using FetchByDirection = Slot<15, FilterKernel>;  // dst holds directions 0..8
using SharpenEdgesOnly = Slot<16, FilterKernel>;
using BlurMoreOffEdges = Slot<17, FilterKernel>;
using FacetSmooth = Slot<18, FilterKernel>;
// (A, B, C, dst, rows, cols, A, B, C and dst strides): minimum when P1 is 0,
// else maximum.
using MinOrMaxOfThree = Slot<19, void(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                                      int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (src, dst, scratch, rows, cols, src stride, dst stride, square flag)
using MinOrMax3x3 = Slot<20, void(const uint8_t*, uint8_t*, uint8_t*, int16_t, int16_t, int16_t,
                                  int16_t, uint8_t)>;
// P1 0 minimum / else maximum, P2 alternate shapes, P3 radius.
using MinOrMaxRadius = Slot<21, FilterKernel>;
using MedianRadius = Slot<22, FilterKernel>;  // P1: radius
using Median3x3 = Slot<23, FilterKernel>;
using GetKernelLimits = Slot<24, void(int16_t*, int32_t*)>;
// (2r + 1 weights in 1/255, radius r)
using SetConvolutionKernel = Slot<25, void(const int32_t*, int16_t)>;
using GetKernelBudget = Slot<26, int32_t()>;
using ConvolveRows = Slot<27, FilterKernel>;
using ConvolveColumns = Slot<28, FilterKernel>;
using ConvolveSeparable = Slot<29, FilterKernel>;
// (spread in 16.16, flag): answers the margin the sequence needs on each side.
using PlanBoxSequence = Slot<30, int16_t(int32_t, uint8_t)>;
// (src, dst, rows, cols, src stride, dst stride, radius)
using BoxMeanRadius =
    Slot<31, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
using BoxSequenceBlur = Slot<32, FilterKernel>;
// (src, dst, rows, cols, src stride, dst stride, size n)
using BoxMeanRows =
    Slot<33, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
using BoxMeanColumns =
    Slot<34, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
using BoxSequenceRows = Slot<35, FilterKernelInPlace>;
using BoxSequenceColumns = Slot<36, FilterKernelInPlace>;
using HighPassDifference = Slot<37, FilterKernel>;  // dst holds the blurred image
using HighPassSmall = Slot<38, FilterKernel>;
using HighPassLarge = Slot<39, FilterKernel>;
using UnsharpCore = Slot<40, FilterKernel>;  // dst holds the blurred image; P2 amount %, P3 threshold
using UnsharpSmall = Slot<41, FilterKernel>;
using UnsharpLarge = Slot<42, FilterKernel>;
using RandomDirections = Slot<43, void(uint8_t*, int32_t)>;
// (buffer, count, mask, minimum distance)
using RandomSpacedValues = Slot<44, void(int16_t*, int32_t, uint16_t, int16_t)>;
// (dst, rows, cols, dst stride, source base, offsets, first index, extra offset)
using CopyRowsFromOffsets = Slot<45, void(uint8_t*, int16_t, int16_t, int16_t, const uint8_t*,
                                          const int16_t*, int32_t, int32_t)>;
using MinWithDirection = Slot<46, FilterKernel>;
using MaxWithDirection = Slot<47, FilterKernel>;
using RandomOffsets = Slot<48, void(int16_t*, int32_t, int16_t)>;  // (buffer, count, range)
using GaussianNoise = Slot<49, void(int16_t*, int32_t, int16_t)>;  // (buffer, count, amount)
// (src, dst, rows, cols, src stride, dst stride, noise, offsets, first index, extra offset)
using AddNoiseRows = Slot<50, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                   const int16_t*, const int16_t*, int32_t, int32_t)>;
// (src, dst, src stride, dst stride, cell rows, cell columns, cell height,
// cell width, scratch (not read))
using CellMeans = Slot<51, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                int16_t, int16_t, uint8_t*)>;
// (src, dst, rows, cols, src stride, dst stride, cell size)
using MosaicUnaligned =
    Slot<52, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (A, B, dst, rows, cols, source stride, dst stride, window, two row
// buffers of cols + window bytes)
using WindowMinMaxCombine = Slot<53, void(const uint8_t*, const uint8_t*, uint8_t*, int16_t, int16_t,
                                          int16_t, int16_t, int16_t, uint8_t*, uint8_t*)>;
// (src, dst, rows, cols, src stride, dst stride, offset)
using DifferenceWithOffset =
    Slot<54, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
using SetBandOrigin = Slot<55, void(int32_t, int32_t)>;  // (first row, first column)
using MosaicAligned = Slot<56, FilterKernel>;  // P1 cell size, P3 bounds
using AddNoiseBand = Slot<57, FilterKernel>;   // P1 noise, P2 row offsets, P3 bounds
using DiffuseNormal = Slot<58, FilterKernel>;  // P1 directions, P2 row offsets, P3 bounds
using DiffuseDarken = Slot<59, FilterKernel>;
using DiffuseLighten = Slot<60, FilterKernel>;
using MotionBlurRows = Slot<61, FilterKernel>;     // P2 length
using MotionBlurColumns = Slot<62, FilterKernel>;  // P1 length

}  // namespace filt

// Hands one run's parameters to the suite (slot 0), where its kernels read
// them.
inline void UseFilterParameters(int32_t kind, const FilterParameters& parameters) {
  filt::SetFilterParams::Call(kind, parameters.p1, parameters.p2, parameters.p3);
}

// The slot of the kernel a band-engine filter kind selects, or -1 for a kind
// that filters nothing.
int16_t FilterSlotForKind(int32_t kind);

void InstallFilterRoutines();
