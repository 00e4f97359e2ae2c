#include "pixels/PathTracing.h"

#include <algorithm>
#include <utility>

#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/PathSuite.h"
#include "pixels/WideArithmetic.h"
#include "toolbox/Failure.h"

namespace {

int16_t* gRunBuffer = nullptr;
int32_t gRunBufferLength = 0;

int32_t Pixel(int32_t value) { return value >> 5; }
int32_t Times32(int32_t value) { return int32_t(uint32_t(value) << 5); }

// The pixel where a-b crosses the boundary `at` (1/32) of one axis: the other
// axis's coordinate there, as a pixel. Axis 0 crosses a row boundary (v = at),
// axis 1 a column boundary (h = at).
int32_t CrossingPixel(const LongPoint& a, const LongPoint& b, int32_t at, int axis) {
  if (axis == 0) {
    if (b.v == a.v) return Pixel(a.h);
    return Pixel(int32_t(uint32_t(MulDivFloor(int32_t(uint32_t(at) - uint32_t(a.v)),
                                              int32_t(uint32_t(b.h) - uint32_t(a.h)),
                                              int32_t(uint32_t(b.v) - uint32_t(a.v)))) +
                         uint32_t(a.h)));
  }
  if (b.h == a.h) return Pixel(a.v);
  return Pixel(int32_t(uint32_t(MulDivFloor(int32_t(uint32_t(at) - uint32_t(a.h)),
                                            int32_t(uint32_t(b.v) - uint32_t(a.v)),
                                            int32_t(uint32_t(b.h) - uint32_t(a.h)))) +
                       uint32_t(a.v)));
}

[[noreturn]] void RunBufferFull() { RaiseFailure(kShapeTooComplexErr, 0); }

}  // namespace

bool ClipSegment(LongPoint& a, LongPoint& b, const LongRect& clip, LongPoint& pixelA,
                 LongPoint& pixelB, LongPoint& clippedA, LongPoint& clippedB) {
  a.v |= 1;
  a.h |= 1;
  b.v |= 1;
  b.h |= 1;
  if (a.h < b.h)
    a.h &= ~1;
  else if (b.h < a.h)
    b.h &= ~1;
  pixelA = {Pixel(a.v), Pixel(a.h)};
  pixelB = {Pixel(b.v), Pixel(b.h)};
  if (clip.top >= clip.bottom || clip.left >= clip.right) return false;

  LongPoint ca = pixelA, cb = pixelB;
  // Rows: the upper endpoint moves down to the top row, the lower one up to
  // the bottom row, each to where the segment crosses that row's boundary.
  {
    const bool aUpper = a.v <= b.v;
    LongPoint& upper = aUpper ? ca : cb;
    LongPoint& lower = aUpper ? cb : ca;
    if (lower.v < clip.top || upper.v > clip.bottom) return false;
    if (upper.v < clip.top) upper = {clip.top, CrossingPixel(a, b, Times32(clip.top), 0)};
    if (lower.v > clip.bottom)
      lower = {clip.bottom, CrossingPixel(a, b, Times32(clip.bottom + 1), 0)};
  }
  // Columns, the same with v and h exchanged.
  {
    const bool aLeft = a.h <= b.h;
    LongPoint& left = aLeft ? ca : cb;
    LongPoint& right = aLeft ? cb : ca;
    if (right.h < clip.left || left.h > clip.right) return false;
    if (left.h < clip.left) left = {CrossingPixel(a, b, Times32(clip.left), 1), clip.left};
    if (right.h > clip.right)
      right = {CrossingPixel(a, b, Times32(clip.right + 1), 1), clip.right};
  }
  clippedA = ca;
  clippedB = cb;
  return true;
}

void TraceRuns(LongPoint a, LongPoint b, LongPoint start, LongPoint end, int16_t*& cursor,
               const int16_t* last, bool columns) {
  if (columns) {
    std::swap(a.v, a.h);
    std::swap(b.v, b.h);
    std::swap(start.v, start.h);
    std::swap(end.v, end.h);
  }
  int64_t remaining = std::abs(int64_t(end.v) - start.v) + std::abs(int64_t(end.h) - start.h);
  if (remaining == 0) return;
  int64_t dv = int64_t(b.v) - a.v, dh = int64_t(b.h) - a.h;
  // Distances from a to the next row and column boundary in the direction of travel.
  int64_t x = 32 * int64_t(start.v) + 32 - a.v;
  int64_t y = 32 * int64_t(start.h) + 32 - a.h;
  if (dv < 0) x -= 32;
  if (dh < 0) y -= 32;
  int64_t d = x * dh - y * dv;
  if (dv < 0) {
    d = -d;
    dv = -dv;
  }
  if (dh < 0) {
    d = -d;
    dh = -dh;
  }
  int64_t decision = d >> 5;
  int64_t count = *cursor;
  // The walk alternates runs along the row with steps to the next row. After
  // a run the decision lies in [-dv, 0); one row step later it lies in
  // [dh - dv, dh), where the next run is q or q + 1 steps long, q = dh / dv.
  const int64_t q = dv == 0 ? 0 : dh / dv;
  const int64_t qdv = q * dv;
  bool afterRun = false;
  while (remaining > 0) {
    if (decision < 0) {
      // Steps to the next row while the decision stays negative.
      int64_t steps = decision + dh >= 0 ? 1
                      : dh == 0          ? remaining
                                         : std::min(remaining, (-decision + dh - 1) / dh);
      steps = std::min(steps, remaining);
      afterRun = afterRun && steps == 1;
      remaining -= steps;
      decision += steps * dh;
      for (; steps > 0; --steps) {
        if (last != nullptr && cursor >= last) RunBufferFull();
        *cursor++ = int16_t(count);
        count = 0;
      }
    } else {
      // Steps along the row until the decision turns negative.
      int64_t steps;
      if (dv == 0)
        steps = remaining;
      else if (afterRun)
        steps = decision >= qdv ? q + 1 : q;
      else
        steps = decision / dv + 1;
      steps = std::min(remaining, steps);
      remaining -= steps;
      decision -= steps * dv;
      count += steps;
      afterRun = true;
    }
  }
  *cursor = int16_t(count);
}

int16_t* RunBufferStart() { return gRunBuffer; }
int32_t RunBufferLength() { return gRunBufferLength; }

// ---- Chains ----

bool ChainWalker::Continues(int64_t dv, int64_t dh) const {
  const int64_t av = std::abs(dv), ah = std::abs(dh);
  if (chain_.hMajor ? ah < av : av < ah) return false;
  if (dv != 0 && signV_ != 0 && Sign(dv) != signV_) return false;
  if (dh != 0 && signH_ != 0 && Sign(dh) != signH_) return false;
  return true;
}

void ChainWalker::Open(int64_t dv, int64_t dh) {
  if (gRunBuffer == nullptr || gRunBufferLength < 1) RunBufferFull();
  open_ = true;
  firstSegment_ = true;
  signV_ = signH_ = 0;
  chain_ = SegmentChain{};
  chain_.hMajor = std::abs(dh) > std::abs(dv);
  chain_.runs = chain_.cursor = gRunBuffer;
  chain_.capacity = gRunBufferLength;
}

void ChainWalker::Note(int64_t dv, int64_t dh) {
  if (signV_ == 0) signV_ = Sign(dv);
  if (signH_ == 0) signH_ = Sign(dh);
}

void ChainWalker::Segment(LongPoint p, LongPoint q) {
  chain_.endPoint = q;
  LongPoint a = p, b = q;
  if (shiftBoth_ || !chain_.hMajor) {
    a.v += 16;
    b.v += 16;
  }
  if (shiftBoth_ || chain_.hMajor) {
    a.h += 16;
    b.h += 16;
  }
  LongPoint pixelA, pixelB, clippedA, clippedB;
  const bool meets = ClipSegment(a, b, clip_, pixelA, pixelB, clippedA, clippedB);
  if (firstSegment_) chain_.firstPixel = pixelA;
  firstSegment_ = false;
  chain_.lastPixel = pixelB;
  if (!meets) return;
  if (!chain_.met) chain_.firstStart = clippedA;
  chain_.met = true;
  chain_.lastEnd = clippedB;
  TraceRuns(a, b, clippedA, clippedB, chain_.cursor, gRunBuffer + gRunBufferLength - 1,
            !chain_.hMajor);
}

void ChainWalker::Close() {
  open_ = false;
  const int32_t used = int32_t(chain_.cursor - chain_.runs) + 1;
  memo::FillBytes::Call(reinterpret_cast<uint8_t*>(chain_.runs), used * 2, 0);
}

// ---- Slots ----

namespace {

bool ClipSegmentToRect(LongPoint* a, LongPoint* b, const LongRect* clip, LongPoint* pixelA,
                       LongPoint* pixelB, LongPoint* clippedA, LongPoint* clippedB) {
  RoutineEntry();
  return ClipSegment(*a, *b, *clip, *pixelA, *pixelB, *clippedA, *clippedB);
}

void TraceRowRuns(LongPoint a, LongPoint b, LongPoint start, LongPoint end, int16_t** cursor) {
  RoutineEntry();
  TraceRuns(a, b, start, end, *cursor, nullptr, false);
}

void TraceColumnRuns(LongPoint a, LongPoint b, LongPoint start, LongPoint end, int16_t** cursor) {
  RoutineEntry();
  TraceRuns(a, b, start, end, *cursor, nullptr, true);
}

void ReverseRuns(int16_t* runs, int32_t count) {
  RoutineEntry();
  if (count > 1) std::reverse(runs, runs + count);
}

void SetRunBuffer(int16_t* buffer, int32_t length) {
  gRunBuffer = buffer;
  gRunBufferLength = buffer != nullptr ? std::max(length, 0) : 0;
}

}  // namespace

void InstallPathTracingRoutines() {
  path::ClipSegmentToRect::Install(&ClipSegmentToRect);
  path::TraceRowRuns::Install(&TraceRowRuns);
  path::TraceColumnRuns::Install(&TraceColumnRuns);
  path::ReverseRuns::Install(&ReverseRuns);
  path::SetRunBuffer::Install(&SetRunBuffer);
}
