#pragma once
// The painting suite ('pntg', version 1, 49 slots): the kernels of the brush
// engine. A stroke works in one multi-plane 8-bit scratch buffer (slot 3):
// planes hold the brush tip, the stroke's coverage and copies of image
// channels. A plane cell (plane, row, column) is base + plane x plane size +
// row x stride + column; rows and columns given to the slots are relative to
// the plane's origin and are not clipped. Areas outside the buffer are
// (pointer, 16-bit stride).
//
// Fractional results are dithered with the noise buffer: a kernel takes one
// noise byte for each sample it changes (two in the two-stage slots 12 and
// 15) and moves the shared noise pointer on by the column count after each
// row.
#include <cstdint>

#include "pixels/RoutineTable.h"

// The scratch buffer as slot 3 set it.
struct PaintScratchBuffer {
  uint8_t* base = nullptr;
  int16_t rows = 0, columns = 0, stride = 0, planeCount = 0;
  int32_t planeSize = 0;  // rows x stride
};
const PaintScratchBuffer& CurrentPaintBuffer();

namespace pntg {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kPainting, Index, Signature>;

using Plane = int16_t;
using Count = int16_t;

// (destination, rows, columns, stride, fractional v, fractional h (quarter
// pixels), radius a, radius b, cosine, sine, mode, hardness)
using RenderBrushTip = Slot<0, void(uint8_t*, Count, Count, int16_t, int16_t, int16_t, int16_t,
                                    int16_t, int16_t, int16_t, int16_t, uint16_t)>;
// (source, destination, rows, columns, stride, phase 1..3)
using InterpolateColumns = Slot<1, void(const uint8_t*, uint8_t*, Count, Count, int16_t, int16_t)>;
using InterpolateRows = Slot<2, void(const uint8_t*, uint8_t*, Count, Count, int16_t, int16_t)>;
// (base, rows, columns, stride, plane count)
using SetPaintBuffer = Slot<3, void(uint8_t*, Count, Count, int16_t, int16_t)>;
using Reserved4 = Slot<4, void()>;
using TouchPlanes = Slot<5, void(Plane, Count)>;  // (plane, count)
// (plane, row, col, rows, columns, destination, destination stride, value)
using BlendToValue = Slot<6, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
using RaiseToValue = Slot<7, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
// (plane a, plane b, level)
using SubtractLevelPlane = Slot<8, void(Plane, Plane, uint8_t)>;
// (plane, threshold, row, col, rows, columns, destination, stride, value)
using ThresholdToValue =
    Slot<9, void(Plane, uint8_t, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
// (plane, threshold, row, col, rows, columns, destination bits, bit offset,
// stride, set flag)
using ThresholdToBits = Slot<10, void(Plane, uint8_t, int16_t, int16_t, Count, Count, uint8_t*,
                                      int16_t, int16_t, uint8_t)>;
using ThresholdRaise =
    Slot<11, void(Plane, uint8_t, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
// (plane, row, col, rows, columns, destination, stride, value, amount)
using BlendToValueScaled =
    Slot<12, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t, uint8_t)>;
// (plane, row, col, rows, columns, source, source stride)
using LoadPlane = Slot<13, void(Plane, int16_t, int16_t, Count, Count, const uint8_t*, int16_t)>;
using StorePlane = Slot<14, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t)>;
// (mask plane, source plane, row, col, rows, columns, destination, stride, amount)
using BlendToPlaneScaled =
    Slot<15, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
// (first plane, plane count, row, col, rows, columns, extend top, bottom,
// left, right): the result for (r, c) lands at (r - 1, c - 1).
using BlurPlanes = Slot<16, void(Plane, Count, int16_t, int16_t, Count, Count, uint8_t, uint8_t,
                                 uint8_t, uint8_t)>;
using SharpenPlanes = Slot<17, void(Plane, Count, int16_t, int16_t, Count, Count, uint8_t, uint8_t,
                                    uint8_t, uint8_t)>;
using FillPlane = Slot<18, void(Plane, uint8_t)>;
// (mask plane, source plane, row, col, rows, columns, destination, stride)
using BlendToPlane = Slot<19, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t)>;
// (source plane, destination plane, plane count, row, col, rows, columns, amount)
using BlendPlanesByAmount =
    Slot<20, void(Plane, Plane, Count, int16_t, int16_t, Count, Count, uint8_t)>;
// (plane, row, col, rows, columns, red, green, blue, their stride)
using LuminanceToPlane = Slot<21, void(Plane, int16_t, int16_t, Count, Count, const uint8_t*,
                                       const uint8_t*, const uint8_t*, int16_t)>;
using Reserved22 = Slot<22, void()>;
// (plane, row, col, rows, columns, bits, bit offset, bits stride)
using BitsToPlane =
    Slot<23, void(Plane, int16_t, int16_t, Count, Count, const uint8_t*, int16_t, int16_t)>;
using PlaneToBits = Slot<24, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, int16_t)>;
using Reserved25 = Slot<25, bool()>;  // answers false
// Slot 9 on three or four destinations in turn, each with its own value.
using ThresholdToValue3 = Slot<26, void(Plane, uint8_t, int16_t, int16_t, Count, Count, uint8_t*,
                                        uint8_t*, uint8_t*, int16_t, uint8_t, uint8_t, uint8_t)>;
using ThresholdToValue4 =
    Slot<27, void(Plane, uint8_t, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*, uint8_t*,
                  uint8_t*, int16_t, uint8_t, uint8_t, uint8_t, uint8_t)>;
// Slot 6 on three or four destinations.
using BlendToValue3 = Slot<28, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                    uint8_t*, int16_t, uint8_t, uint8_t, uint8_t)>;
using BlendToValue4 = Slot<29, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                    uint8_t*, uint8_t*, int16_t, uint8_t, uint8_t, uint8_t, uint8_t)>;
// Slot 12 on three or four destinations, one amount for all.
using BlendToValueScaled3 = Slot<30, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                          uint8_t*, int16_t, uint8_t, uint8_t, uint8_t, uint8_t)>;
using BlendToValueScaled4 =
    Slot<31, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                  int16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t)>;
// Slot 13 from three or four sources into planes p, p + 1, ...
using LoadPlanes3 = Slot<32, void(Plane, int16_t, int16_t, Count, Count, const uint8_t*,
                                  const uint8_t*, const uint8_t*, int16_t)>;
using LoadPlanes4 = Slot<33, void(Plane, int16_t, int16_t, Count, Count, const uint8_t*,
                                  const uint8_t*, const uint8_t*, const uint8_t*, int16_t)>;
// Slot 14 from planes p, p + 1, ... into three or four destinations.
using StorePlanes3 =
    Slot<34, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*, uint8_t*, int16_t)>;
using StorePlanes4 = Slot<35, void(Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                   uint8_t*, uint8_t*, int16_t)>;
// Slot 19 per channel, source planes s, s + 1, ...
using BlendToPlane3 = Slot<36, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                    uint8_t*, int16_t)>;
using BlendToPlane4 = Slot<37, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, uint8_t*,
                                    uint8_t*, uint8_t*, int16_t)>;
// Slot 15 per channel, source planes s, s + 1, ...
using BlendToPlaneScaled3 = Slot<38, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*,
                                          uint8_t*, uint8_t*, int16_t, uint8_t)>;
using BlendToPlaneScaled4 = Slot<39, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*,
                                          uint8_t*, uint8_t*, uint8_t*, int16_t, uint8_t)>;
// (coverage plane, ratio plane, row, col, rows, columns, destination, stride)
using ScreenIntoPlane =
    Slot<40, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t)>;
// (source plane, destination plane, row, col, rows, columns, factor)
using ScalePlane = Slot<41, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t)>;
// (first plane, count, mask plane, row, col, rows, columns): each plane
// multiplied by (slot 42) or divided by (slot 43) the mask, in place.
using MultiplyPlanesByMask = Slot<42, void(Plane, Count, Plane, int16_t, int16_t, Count, Count)>;
using DividePlanesByMask = Slot<43, void(Plane, Count, Plane, int16_t, int16_t, Count, Count)>;
// (first data plane, count, mask plane, row, col, rows, columns)
using SpreadAcrossMaskEdges = Slot<44, void(Plane, Count, Plane, int16_t, int16_t, Count, Count)>;
// (plane a, plane b, plane c, row, col, rows, columns)
using CompositePlanes = Slot<45, void(Plane, Plane, Plane, int16_t, int16_t, Count, Count)>;
// (coverage plane, ratio plane, row, col, rows, columns, destination, stride, limit)
using BuildUpToLimit =
    Slot<46, void(Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t, uint8_t)>;
// (coverage plane, ratio plane, limit plane, row, col, rows, columns,
// destination, stride)
using BuildUpToPlane =
    Slot<47, void(Plane, Plane, Plane, int16_t, int16_t, Count, Count, uint8_t*, int16_t)>;
// (source plane, destination plane, scratch plane, offset v, offset h, scale)
using ResamplePlane = Slot<48, void(Plane, Plane, Plane, int16_t, int16_t, int16_t)>;

}  // namespace pntg

// The brush falloff: 1,024 levels in 8.8 falling from 65,280 to 4, close to
// 65,280 x e^(-6.26 t^2) with t = index / 1,024.
const uint16_t* BrushFalloffTable();

void InstallPaintingRoutines();
