#pragma once
// The 'sele' suite: the kernels behind colour-based selection and mask work.
// Histograms of sampled colours and similarity masks from them (the colour
// wand and colour range), border marking and region growing with a bounded
// flood fill, luminance histograms, an anti-aliased ellipse, defringing,
// spreading with decay, mask classification, outlines and zoomed mask bits.
//
// A mask byte of 128 or more is selected. Where a slot takes an optional
// mask, null means every pixel counts, otherwise only pixels whose mask byte
// exceeds the threshold. Where a slot takes a transparency t, a sample v
// counts as (v x t + 127) / 255. The difference bin of samples x and y is
// ((x - y) >> 1) + 128. Histograms and tables are installed through their
// own slots first and stay installed (global, none at start).
//
// Colour histograms have six banks of 256 counters: banks 0-2 the three
// channels, banks 3-5 the difference bins of channels 1-2, 2-3 and 3-1 (two
// channels: bank 3 their difference bin, bank 4 their mean bin (x + y) >> 1).
// Similarity tables are six tables of 256 bytes in the same order.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/ShortRect.h"

namespace sele {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kSelection, Index, Signature>;

using P = const uint8_t*;
// (rows, columns, source stride, mask stride, mask threshold)
#define LUMI_SELE_HISTOGRAM_AREA int16_t, int16_t, int16_t, int16_t, int16_t

using SetColorHistogram = Slot<0, void(uint32_t*)>;
using Reserved1 = Slot<1, void()>;
// (channels 1-3, transparency, mask, area)
using HistogramRGBPremultiplied = Slot<2, void(P, P, P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
using HistogramRGB = Slot<3, void(P, P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
using HistogramTwoChannelsPremultiplied = Slot<4, void(P, P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
using HistogramTwoChannels = Slot<5, void(P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
using HistogramPremultiplied = Slot<6, void(P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
using HistogramOneChannel = Slot<7, void(P, P, LUMI_SELE_HISTOGRAM_AREA)>;
// (index 0..25, 256 counters)
using SetIndexedHistogram = Slot<8, void(int16_t, uint32_t*)>;
using Reserved9 = Slot<9, void()>;
// (channel, mask, index, area)
using HistogramIndexed = Slot<10, void(P, P, int16_t, LUMI_SELE_HISTOGRAM_AREA)>;
using SetSimilarityTables = Slot<11, void(const uint8_t*)>;
using Reserved12 = Slot<12, void()>;
// (channels..., destination, rows, columns, source stride, destination stride)
using SimilarityRGBPremultiplied = Slot<13, void(P, P, P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using SimilarityRGB = Slot<14, void(P, P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using SimilarityTwoChannelsPremultiplied = Slot<15, void(P, P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using SimilarityTwoChannels = Slot<16, void(P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using SimilarityPremultiplied = Slot<17, void(P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using SimilarityOneChannel = Slot<18, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
// (index 0..25, 256-byte table)
using SetIndexedSimilarity = Slot<19, void(int16_t, const uint8_t*)>;
using Reserved20 = Slot<20, void()>;
// (channel, destination, index, rows, columns, source stride, destination stride)
using MinWithIndexedSimilarity = Slot<21, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
using SetEdgeHistogram = Slot<22, void(uint32_t*)>;
using Reserved23 = Slot<23, void()>;
// (mask, rows, columns, stride): the unselected value of each pair of
// neighbours of which one is selected.
using HistogramEdgesVertical = Slot<24, void(P, int16_t, int16_t, int32_t)>;
using HistogramEdgesHorizontal = Slot<25, void(P, int16_t, int16_t, int32_t)>;
// (mask, rows, columns, stride): an unselected byte beside a selected one
// gets 128 added.
using MarkBordersVertical = Slot<26, void(uint8_t*, int16_t, int16_t, int32_t)>;
using MarkBordersHorizontal = Slot<27, void(uint8_t*, int16_t, int16_t, int32_t)>;

// Region marks: 127 a candidate, 254 a reached seed, 255 filled.
// (source, marks, rows, columns, source stride, marks stride, threshold)
using GrowStep = Slot<28, bool(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, uint8_t)>;
// (marks, bits, count, step)
using MarkFromBits = Slot<29, void(uint8_t*, P, int16_t, int16_t)>;
// (marks, source bits, destination bits, count, mark step)
using MarkIsolatedBits = Slot<30, bool(P, P, uint8_t*, int16_t, int16_t)>;
// (marks, rows, columns, stride, bounds out, span stack, stack bytes): the
// stack holds entries of 12 bytes; any room for one entry completes.
using FloodFillMarks = Slot<31, bool(uint8_t*, int16_t, int16_t, int32_t, ShortRect*, void*, int32_t)>;
constexpr int32_t kFloodSpanBytes = 12;

// (plane, lines, samples per line, line step, sample step, decrement)
using SpreadWithDecay = Slot<32, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (mask, rows, columns, stride): 0 empty or all 0, 1 all below 128, 2 both
// kinds, 3 all 128 or more, 4 all 255.
using ClassifyMask = Slot<33, int16_t(P, int16_t, int16_t, int16_t)>;
// (destination, rows, columns, stride, ellipse height, ellipse width, top, left)
using RenderEllipseMask = Slot<34, void(uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t, int32_t, int32_t)>;
// (mask, image, lines, length, line step, sample step, write-back flag)
using DefringeLines = Slot<35, void(uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t, uint8_t)>;
using SetLuminanceHistogram = Slot<36, void(uint32_t*)>;
using Reserved37 = Slot<37, void()>;
// (red, green, blue, mask, area)
using HistogramLuminance = Slot<38, void(P, P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
// (red, green, blue, weight, mask, area)
using HistogramLuminanceWeighted = Slot<39, void(P, P, P, P, P, LUMI_SELE_HISTOGRAM_AREA)>;
// (256 counts, colour table of 256 red, 256 green and 256 blue, luminance counters)
using RGBHistogramToLuminance = Slot<40, void(const uint32_t*, P, uint32_t*)>;
// (source, destination, rows, columns, source stride, destination stride, invert)
using SubtractMask = Slot<41, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, uint8_t)>;
// (source, destination, output rows, output columns, vertical phase,
// horizontal phase, source stride, destination stride, factor)
using ReplicatePixels =
    Slot<42, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (source, destination bits, rows, columns, source stride, destination
// stride, mode): the caller gives one row and one byte of margin around.
using MaskOutline = Slot<43, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, uint8_t)>;
// (source, destination bits, rows, columns, bit offset, source stride,
// destination stride, low threshold, invert, zoom)
using MaskToBitsZoomed =
    Slot<44, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, uint8_t, uint8_t, int16_t)>;
// (plane, index, rows, columns, sample step, line stride)
using HistogramIndexedStrided = Slot<45, void(P, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (source, destination bits, rows, columns, bit offset, source column step,
// source row stride, destination stride, threshold, invert, zoom)
using ClearBitsByThresholdZoomed = Slot<46, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                                 uint8_t, uint8_t, int16_t)>;
// (a, b, c, destination, rows, columns, source stride, destination stride)
using ExcessOverMax = Slot<47, void(P, P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
using ShortfallUnderMin = Slot<48, void(P, P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
// (a, b, c, destination, table a, table b, table c, rows, columns, source
// stride, destination stride)
using MinOfThreeTables = Slot<49, void(P, P, P, uint8_t*, P, P, P, int16_t, int16_t, int32_t, int32_t)>;

#undef LUMI_SELE_HISTOGRAM_AREA

}  // namespace sele

void InstallSelectionRoutines();
