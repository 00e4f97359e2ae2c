#pragma once
// The 'path' suite: geometry drawn into 1-bit mask buffers, edge tables that
// turn outlines into spans, anti-aliased coverage or regions, cubic Bezier
// flattening and fitting.
//
// Geometry points are LongPoints in 1/32 pixel (pixel p covers [32p, 32p + 32));
// a point becomes a pixel by an arithmetic shift right by 5. Rectangles are in
// pixels unless a routine says otherwise.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Fixed.h"
#include "toolbox/LongRect.h"

struct PortRegion;

// Raised when an edge-table record or the run buffer has no room left for
// an outline, and answered when a region would exceed 32,766 bytes.
constexpr ErrorCode kShapeTooComplexErr = ErrorCode(40106);

// One of the three mask buffers of the pool. The pixel record is a 1-bit
// bitmap over the caller's memory, bounds at (0, 0), rows of whole 32-bit
// words; origin is the image position of its top-left pixel.
struct MaskBuffer {
  LongPoint origin;
  ZoomPair scale;
  void* owner = nullptr;
  PortPixelRecord pixels;
};
constexpr int kMaskBufferPoolSize = 3;

// What DrawBufferToPort takes for its source: a MaskBuffer-shaped record whose
// owner points at an object that holds the source pixel record 8 bytes in.
struct BufferPixelsOwner {
  void* header = nullptr;
  PortPixelRecord pixels;
};

// An edge table: this 22-byte header, then one record per sub-row of `stride`
// 16-bit words: a count, then that many crossings. A crossing is (x << 1) | d,
// x the sub-column relative to `left`, d = 1 where the boundary goes down.
// After ResolveCrossings a record holds sorted x values taken in pairs as
// spans [start, end). Allocate EdgeTableSize bytes for one.
struct EdgeTable {
  int32_t top;     // sub-rows
  int32_t left;    // sub-columns
  int32_t bottom;  // exclusive
  int32_t right;   // exclusive
  int16_t stride;  // words per record: crossings per row + 1
  int16_t verticalSubsamples;
  int16_t horizontalSubsamples;
};
constexpr int32_t kEdgeTableHeaderBytes = 22;
inline int16_t* EdgeTableRecord(EdgeTable* table, int32_t index) {
  return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(table) + kEdgeTableHeaderBytes) +
         int64_t(index) * table->stride;
}
inline const int16_t* EdgeTableRecord(const EdgeTable* table, int32_t index) {
  return EdgeTableRecord(const_cast<EdgeTable*>(table), index);
}

// Receives each fitted cubic: (index of its first point, smooth-start flag,
// smooth-end flag, first control point, second control point, end point, user
// data); a non-zero answer stops the fitting with that code.
using FitEmitRoutine = int16_t (*)(int32_t first, uint8_t smoothStart, uint8_t smoothEnd,
                                   const LongPoint* control1, const LongPoint* control2,
                                   const LongPoint* end, void* user);

namespace path {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kPath, Index, Signature>;

// (a, b in 1/32, both made odd and written back; clip in pixels with bottom and
// right inside; out: pixel a, pixel b, clipped pixel a, clipped pixel b): true
// when the segment meets the clip.
using ClipSegmentToRect = Slot<0, bool(LongPoint*, LongPoint*, const LongRect*, LongPoint*,
                                      LongPoint*, LongPoint*, LongPoint*)>;
// (a, b in 1/32, start pixel, end pixel, run cursor): appends the run list of
// h-steps per row; the cursor stays on the last count.
using TraceRowRuns = Slot<1, void(LongPoint, LongPoint, LongPoint, LongPoint, int16_t**)>;
// The same with v and h exchanged: v-steps per column.
using TraceColumnRuns = Slot<2, void(LongPoint, LongPoint, LongPoint, LongPoint, int16_t**)>;
using ReverseRuns = Slot<3, void(int16_t*, int32_t)>;
using PadMaskRect = Slot<4, void(LongRect*)>;
// (size: v height, h width): bytes of a buffer for it after PadMaskRect.
using MaskBufferSizeFor = Slot<5, int32_t(LongPoint)>;
// (rectangle, scale, pixel memory, owner, mask out). Raises -108 while all
// three buffers are held.
using AcquireMaskBuffer = Slot<6, void(const LongRect*, ZoomPair, void*, void*, MaskBuffer**)>;
// Frees the buffer; answers its owner.
using ReleaseMaskBuffer = Slot<7, void*(MaskBuffer*)>;
using GetMaskBounds = Slot<8, void(const MaskBuffer*, LongRect*)>;
using GetMaskScale = Slot<9, ZoomPair(const MaskBuffer*)>;
using ClearMaskArea = Slot<10, void(MaskBuffer*, LongRect*)>;
// (mask, rectangle in image pixels, destination): XORs the mask onto the screen.
using XorMaskToView = Slot<11, void(MaskBuffer*, const LongRect*, const ShortRect*)>;
// (mask, rectangle, source bitmap, source point)
using AndMaskBits = Slot<12, void(MaskBuffer*, const LongRect*, const PortPixelRecord*, LongPoint)>;
// (source, destination, rectangle in and out, widened to whole bytes)
using XorMaskBytes = Slot<13, void(const MaskBuffer*, MaskBuffer*, LongRect*)>;
using OrMaskBytes = Slot<14, void(const MaskBuffer*, MaskBuffer*, LongRect*)>;
using ClearMaskBytes = Slot<15, void(const MaskBuffer*, MaskBuffer*, LongRect*)>;
// (mask, start pixel, end pixel, run list); the list is reversed in place
// when the end lies before the start.
using PaintRowRuns = Slot<16, void(MaskBuffer*, LongPoint, LongPoint, int16_t*)>;
using PaintColumnRuns = Slot<17, void(MaskBuffer*, LongPoint, LongPoint, int16_t*)>;
using SetMaskPixel = Slot<18, void(MaskBuffer*, LongPoint)>;
// (mask, point, 7 image bytes, 7 mask bytes)
using StampMarker = Slot<19, void(MaskBuffer*, LongPoint, const uint8_t*, const uint8_t*)>;
// (buffer of 16-bit runs, length in entries); null removes it. The buffer
// must be zero when installed.
using SetRunBuffer = Slot<20, void(int16_t*, int32_t)>;
// (mask, clip, points, count, scale by the mask's scale)
using StrokePolyline = Slot<21, void(MaskBuffer*, const LongRect*, const LongPoint*, int32_t, bool)>;
// (rows in pixels, crossings per row, subsample pair)
using EdgeTableSize = Slot<22, int32_t(int32_t, int32_t, ZoomPair)>;
// (table, rectangle in pixels, crossings per row, subsample pair)
using InitEdgeTable = Slot<23, void(EdgeTable*, const LongRect*, int32_t, ZoomPair)>;
// (table, points, count, scale by the subsample pair)
using AddPolygonEdges = Slot<24, void(EdgeTable*, const LongPoint*, int32_t, bool)>;
// (table, true for the non-zero winding rule, false for even-odd)
using ResolveCrossings = Slot<25, void(EdgeTable*, bool)>;
// (table, 8-bit samples of a tile, tile rectangle in pixels, row stride)
using AccumulateCoverage = Slot<26, void(const EdgeTable*, uint8_t*, const LongRect*, int32_t)>;
// (resolved table with 1 x 1 subsamples, region): 0, 40106 or a memory error.
using EdgeTableToRegion = Slot<27, ErrorCode(const EdgeTable*, PortRegion*)>;
// (four control points, clip in 1/32, output cursor): writes the points after
// the first, at most 128.
using FlattenBezier = Slot<28, void(const LongPoint*, const LongRect*, LongPoint**)>;
// (mask, clip in image pixels, four control points, scaled in place)
using StrokeBezier = Slot<29, void(MaskBuffer*, const LongRect*, LongPoint*)>;
// (table, four control points, scaled in place)
using AddBezierEdges = Slot<30, void(EdgeTable*, LongPoint*)>;
// (mask, rectangle in image pixels, 8 pattern bytes)
using AndMaskPattern = Slot<31, void(MaskBuffer*, const LongRect*, const uint8_t*)>;
// (closed point list, count, tolerance, emit, user data): 0 or the code that
// stopped the fitting.
using FitBezierCurves = Slot<32, ErrorCode(const LongPoint*, int32_t, Fixed, FitEmitRoutine, void*)>;
using NoPathOperation = Slot<33, int32_t()>;
using AlignMaskRectH = Slot<34, void(LongRect*)>;
using MaskRectBytes = Slot<35, int32_t(const LongRect*)>;
// (rectangle in and out, byte budget): answers the new bottom.
using LimitMaskRectRows = Slot<36, int32_t(LongRect*, int32_t)>;
// (buffer record, rectangle in image pixels, destination)
using DrawBufferToPort = Slot<37, void(const MaskBuffer*, const LongRect*, const ShortRect*)>;

}  // namespace path

void InstallPathRoutines();
