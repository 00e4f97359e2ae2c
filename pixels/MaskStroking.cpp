// Painting traced runs into a mask buffer and stroking 1-pixel polylines.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "pixels/CoreSuite.h"
#include "pixels/MaskBufferBits.h"
#include "pixels/PathSuite.h"
#include "pixels/PathTracing.h"

namespace {

int32_t Distance(int32_t a, int32_t b) { return int32_t(std::abs(int64_t(a) - b)); }

// Paints the run list from start to end, always in increasing order of the
// run axis (h for rows, v for columns): each row (column) gets its run of bits
// from the current position, which then moves just past them, and the walk
// moves one row (column) toward the end.
void PaintRuns(MaskBuffer* mask, LongPoint start, LongPoint end, int16_t* runs, bool columns,
               int32_t capacity = INT32_MAX) {
  if (columns) {
    std::swap(start.v, start.h);
    std::swap(end.v, end.h);
  }
  if (start.h == end.h) return;
  const int32_t lines = std::min(Distance(start.v, end.v) + 1, capacity);
  if (end.h < start.h) {
    std::swap(start, end);
    std::reverse(runs, runs + lines);
  }
  const int32_t step = end.v > start.v ? 1 : -1;
  const MaskBits bits = BitsOf(*mask);
  const int32_t originAlong = columns ? mask->origin.v : mask->origin.h;
  const int32_t originAcross = columns ? mask->origin.h : mask->origin.v;
  int32_t along = start.h - originAlong;
  int32_t across = start.v - originAcross;
  for (int32_t k = 0; k < lines; ++k, across += step) {
    const int32_t run = runs[k];
    if (columns) {
      for (int32_t i = 0; i < run; ++i) SetBit(bits, along + i, across);
    } else {
      SetBitRun(bits, across, along, run);
    }
    along += run;
  }
}

void PaintRowRuns(MaskBuffer* mask, LongPoint start, LongPoint end, int16_t* runs) {
  RoutineEntry();
  PaintRuns(mask, start, end, runs, false);
}

void PaintColumnRuns(MaskBuffer* mask, LongPoint start, LongPoint end, int16_t* runs) {
  RoutineEntry();
  PaintRuns(mask, start, end, runs, true);
}

// Marks the pixel under a point when the point lies within half a pixel (in
// the L1 sense) of that pixel's centre.
void MarkPoint(MaskBuffer* mask, const LongRect& bounds, LongPoint point) {
  const LongPoint pixel{point.v >> 5, point.h >> 5};
  if (!bounds.ContainsPoint(pixel)) return;
  const int64_t off = std::abs(32 * int64_t(pixel.v) + 16 - point.v) +
                      std::abs(32 * int64_t(pixel.h) + 16 - point.h);
  if (off <= 16) SetBit(BitsOf(*mask), pixel.v - mask->origin.v, pixel.h - mask->origin.h);
}

void StrokePolyline(MaskBuffer* mask, const LongRect* clip, const LongPoint* points, int32_t count,
                    bool scale) {
  RoutineEntry();
  if (count <= 0) return;
  LongRect maskBounds;
  path::GetMaskBounds::Call(mask, &maskBounds);
  const LongRect bounds = maskBounds.Intersect(*clip);
  const ZoomPair factors = mask->scale;
  auto pointAt = [&](int32_t i) {
    LongPoint p = points[i];
    if (scale) p.ScaleByZoomXY(factors);
    return p;
  };
  MarkPoint(mask, bounds, pointAt(0));
  ChainWalker walker(bounds, false);
  walker.Walk(count, pointAt, [&](SegmentChain& chain) {
    if (chain.met)
      PaintRuns(mask, chain.firstStart, chain.lastEnd, chain.runs, !chain.hMajor, chain.capacity);
    MarkPoint(mask, bounds, chain.endPoint);
  });
}

}  // namespace

void InstallMaskStrokingRoutines() {
  path::PaintRowRuns::Install(&PaintRowRuns);
  path::PaintColumnRuns::Install(&PaintColumnRuns);
  path::StrokePolyline::Install(&StrokePolyline);
}
