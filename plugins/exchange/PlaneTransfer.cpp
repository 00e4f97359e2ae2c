#include "plugins/exchange/PlaneTransfer.h"

#include <algorithm>
#include <array>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Progress.h"

namespace {

constexpr int32_t kLongestRun = 0x7FFF;

// Rounded toward plus infinity; b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The buffer seen along the planes' rows (axis a) and columns (axis b):
// module coordinates of its first sample on each, and where samples are.
class BufferMap {
 public:
  BufferMap(const PlaneTransfer& t, int32_t firstA, int32_t firstB)
      : data_(t.data), depth_(t.depth), transposed_(t.transposed), steps_(t.steps), firstA_(firstA), firstB_(firstB) {}

  // The byte of the sample (its bit at depth 1, from the high-order end).
  uint8_t* At(int k, int64_t a, int64_t b, int& bit) const {
    uint8_t* base = data_ + int64_t(k) * steps_.plane;
    const int64_t i = a - firstA_, j = b - firstB_;
    if (depth_ == 1) {
      const int64_t row = transposed_ ? j : i, column = transposed_ ? i : j;
      bit = int(column % 8);
      return base + row * steps_.row + column / 8;
    }
    bit = 0;
    return base + i * StepA() + j * StepB();
  }
  uint8_t* At(int k, int64_t a, int64_t b) const {
    int bit = 0;
    return At(k, a, b, bit);
  }
  int32_t StepA() const { return transposed_ ? steps_.column : steps_.row; }
  int32_t StepB() const { return transposed_ ? steps_.row : steps_.column; }
  int32_t RowBytes() const { return steps_.row; }

  uint16_t Get(int k, int64_t a, int64_t b) const {
    int bit = 0;
    const uint8_t* p = At(k, a, b, bit);
    switch (depth_) {
      case 1:
        return (p[0] >> (7 - bit)) & 1;
      case 16:
        return uint16_t(p[0] | p[1] << 8);
      default:
        return p[0];
    }
  }
  void Put(int k, int64_t a, int64_t b, uint16_t value) const {
    int bit = 0;
    uint8_t* p = At(k, a, b, bit);
    switch (depth_) {
      case 1:
        p[0] = value != 0 ? uint8_t(p[0] | (0x80 >> bit)) : uint8_t(p[0] & ~(0x80 >> bit));
        break;
      case 16:
        p[0] = uint8_t(value), p[1] = uint8_t(value >> 8);
        break;
      default:
        p[0] = uint8_t(value);
        break;
    }
  }
  // Samples b..b+count-1 of row a.
  void FillRow(int k, int64_t a, int64_t b, int64_t count, uint16_t value) const {
    if (depth_ == 8) {
      for (int64_t done = 0; done < count; done += kLongestRun)
        memo::FillStrided::Call(At(k, a, b + done), 1, int16_t(std::min<int64_t>(count - done, kLongestRun)), 0,
                                StepB(), uint8_t(value));
      return;
    }
    for (int64_t j = 0; j < count; ++j) Put(k, a, b + j, value);
  }
  void CopyRow(int k, int64_t from, int64_t to, int64_t b, int64_t count) const {
    if (depth_ == 8) {
      for (int64_t done = 0; done < count; done += kLongestRun)
        memo::CopyStrided::Call(At(k, from, b + done), At(k, to, b + done), 1,
                                int16_t(std::min<int64_t>(count - done, kLongestRun)), 0, 0, StepB(), StepB());
      return;
    }
    for (int64_t j = 0; j < count; ++j) Put(k, to, b + j, Get(k, from, b + j));
  }

 private:
  uint8_t* data_;
  int16_t depth_;
  bool transposed_;
  BufferSteps steps_;
  int32_t firstA_, firstB_;
};

// One axis of a read: the buffer's extent and the part taken from the
// plane (module coordinates), and the plane coordinate of that part's
// first sample.
struct Axis {
  int64_t first = 0, end = 0;
  int64_t inFirst = 0, inEnd = 0;
  int64_t source = 0;
  bool Empty() const { return inFirst >= inEnd; }
};

Axis PlanAxis(int32_t first, int32_t end, int32_t planeLow, int32_t planeHigh, int32_t offset, int32_t rate,
              int16_t padding) {
  Axis axis{first, end, 0, 0, 0};
  axis.inFirst = std::max<int64_t>(first, CeilDiv(int64_t(planeLow) - offset, rate));
  axis.inEnd = std::min<int64_t>(end, CeilDiv(int64_t(planeHigh) - offset, rate));
  if (!axis.Empty()) {
    axis.source = offset + axis.inFirst * rate;
    return axis;
  }
  axis.inFirst = axis.inEnd = first;
  // Repeating the edge of an image the buffer does not meet: the plane's
  // nearest line goes into the buffer's nearest line.
  if (padding != kPadRepeatEdge || first >= end || planeLow >= planeHigh) return axis;
  if (offset + int64_t(first) * rate >= planeHigh) {
    axis.inFirst = first, axis.inEnd = first + 1, axis.source = planeHigh - 1;
  } else {
    axis.inFirst = end - 1, axis.inEnd = end, axis.source = planeLow;
  }
  return axis;
}

// The plane of buffer plane k, checked: present and of the depth.
struct CheckedPlanes {
  std::array<TTiledPlane*, kChannelSlotCount> plane{};
  int count = 0;
  LongRect bounds;  // the first one's
};

CheckedPlanes CheckPlanes(const PlaneTransfer& t) {
  if (t.depth != 1 && t.depth != 8 && t.depth != 16) RaiseFailure(t.error, 0);
  if (t.depth == 1 && t.lowest != t.highest) RaiseFailure(t.error, 0);
  if (t.planes == nullptr || t.data == nullptr || t.highest < t.lowest || t.lowest < 0) RaiseFailure(t.error, 0);
  CheckedPlanes checked;
  checked.count = t.highest - t.lowest + 1;
  if (checked.count > (t.map != nullptr ? kPlaneMapEntries : kChannelSlotCount)) RaiseFailure(t.error, 0);
  for (int k = 0; k < checked.count; ++k) {
    const int channel = t.map != nullptr ? t.map[k] : t.lowest + k;
    if (channel < 0 || channel >= kChannelSlotCount || !(*t.planes)[int16_t(channel)]) RaiseFailure(t.error, 0);
    TTiledPlane* plane = (*t.planes)[int16_t(channel)].Get();
    if (plane->Depth() != t.depth) RaiseFailure(t.error, 0);
    checked.plane[size_t(k)] = plane;
  }
  checked.bounds = checked.plane[0]->Bounds();
  return checked;
}

// Every rate-th sample of every rate-th row of a locked piece into the
// buffer, starting at plane (v, h) and buffer (a, b).
void CopyPieceOut(const PlaneTransfer& t, const BufferMap& buffer, int k, const TTiledPlane& plane, uint8_t* source,
                  int32_t stride, int32_t h, int64_t a, int64_t b, int16_t rows, int16_t columns) {
  const int32_t r = t.rate;
  int bit = 0;
  uint8_t* destination = buffer.At(k, a, b, bit);
  if (t.depth == 8) {
    memo::CopyStrided::Call(source, destination, rows, columns, stride * r, buffer.StepA(), r, buffer.StepB());
  } else if (t.depth == 16) {
    for (int i = 0; i < rows; ++i) {
      const uint8_t* s = source + int64_t(i) * stride * r;
      uint8_t* d = destination + int64_t(i) * buffer.StepA();
      for (int j = 0; j < columns; ++j, s += 2 * r, d += buffer.StepB()) d[0] = s[1], d[1] = s[0];
    }
  } else if (r == 1 && !t.transposed) {
    memo::CopyBitArea::Call(source, destination, rows, columns, plane.BitOffset(h), int16_t(bit), stride,
                            buffer.RowBytes());
  } else if (r == 1) {
    memo::TransposeBits::Call(source, destination, columns, rows, plane.BitOffset(h), int16_t(bit), stride,
                              buffer.RowBytes());
  } else {
    const int first = plane.BitOffset(h);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) {
        const int at = first + j * r;
        const uint8_t* s = source + int64_t(i) * stride * r + at / 8;
        buffer.Put(k, a + i, b + j, (s[0] >> (7 - at % 8)) & 1);
      }
  }
}

// The outside of the part read, in up to eight pieces around it.
void Pad(const PlaneTransfer& t, const BufferMap& buffer, int k, const Axis& a, const Axis& b) {
  if (t.padding == kPadLeave || t.padding == kPadRefuse) return;
  uint16_t value = 0;
  if (t.padding >= 0) value = t.depth == 16 ? uint16_t(t.padding * 257) : t.depth == 1 ? t.padding < 128 : t.padding;
  const bool repeat = t.padding == kPadRepeatEdge && !a.Empty() && !b.Empty();
  if (!repeat && t.padding < 0) return;
  for (int64_t row = a.first; row < a.end; ++row) {
    const bool middleRow = row >= a.inFirst && row < a.inEnd;
    const int64_t from = std::clamp(row, a.inFirst, a.inEnd - 1);
    // Left, middle and right runs of the row; the middle of a middle row is
    // the part read.
    const int64_t runs[3][2] = {{b.first, b.inFirst}, {b.inFirst, b.inEnd}, {b.inEnd, b.end}};
    for (int run = 0; run < 3; ++run) {
      const int64_t start = std::max(runs[run][0], b.first), stop = std::min(runs[run][1], b.end);
      if (start >= stop || (middleRow && run == 1)) continue;
      if (!repeat)
        buffer.FillRow(k, row, start, stop - start, value);
      else if (run == 1)
        buffer.CopyRow(k, from, row, start, stop - start);
      else
        buffer.FillRow(k, row, start, stop - start, buffer.Get(k, from, run == 0 ? b.inFirst : b.inEnd - 1));
    }
  }
}

}  // namespace

void ReadPlanesIntoBuffer(const PlaneTransfer& t) {
  if (t.padding > 255) RaiseFailure(t.error, 0);
  if (t.padding < kPadRefuse || t.rate < 1) RaiseFailure(kExchangeNotSupported, 0);
  if ((t.padding == kPadRepeatEdge || t.padding >= 0) && t.rate != 1 && t.depth != 8)
    RaiseFailure(kExchangeNotSupported, 0);
  const CheckedPlanes planes = CheckPlanes(t);
  if (t.rect.IsEmpty()) return;
  const LongRect& pb = planes.bounds;
  const int32_t firstA = t.transposed ? t.rect.left : t.rect.top, endA = t.transposed ? t.rect.right : t.rect.bottom;
  const int32_t firstB = t.transposed ? t.rect.top : t.rect.left, endB = t.transposed ? t.rect.bottom : t.rect.right;
  const int32_t r = t.rate;
  if (t.padding == kPadRefuse) {
    const LongRect asked = t.within.value_or(t.rect);
    const LongRect held = t.transposed ? LongRect{asked.left, asked.top, asked.right, asked.bottom} : asked;
    const bool inside = t.offset.v + int64_t(held.top) * r >= pb.top && t.offset.v + int64_t(held.bottom) * r <= pb.bottom &&
                        t.offset.h + int64_t(held.left) * r >= pb.left && t.offset.h + int64_t(held.right) * r <= pb.right;
    if (!inside) RaiseFailure(t.error, 0);
  }
  const Axis a = PlanAxis(firstA, endA, pb.top, pb.bottom, t.offset.v, r, t.padding);
  const Axis b = PlanAxis(firstB, endB, pb.left, pb.right, t.offset.h, r, t.padding);
  const BufferMap buffer(t, firstA, firstB);
  if (!a.Empty() && !b.Empty()) {
    TProgressSuspension quiet;
    // The plane samples read: every rate-th from each part's first.
    const LongRect source{int32_t(a.source), int32_t(b.source), int32_t(a.source + (a.inEnd - a.inFirst - 1) * r + 1),
                          int32_t(b.source + (b.inEnd - b.inFirst - 1) * r + 1)};
    TTileIterator pieces;
    pieces.InitOnPlane(planes.plane[0], source, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      for (int k = 0; k < planes.count; ++k) planes.plane[size_t(k)]->ReadAhead(piece.rect.top, piece.rect.left, source, 1);
      for (int k = 0; k < planes.count; ++k) {
        core::CheckCancelAndRaise::Call();
        const TTiledPlane& plane = *planes.plane[size_t(k)];
        TTileIterator own;
        own.InitOnPlane(&plane, piece.rect.Intersect(plane.Bounds()), false);
        TilePiece q;
        while (own.Next(q)) {
          const int64_t v = a.source + CeilDiv(q.rect.top - a.source, r) * r;
          const int64_t h = b.source + CeilDiv(q.rect.left - b.source, r) * r;
          if (v >= q.rect.bottom || h >= q.rect.right) continue;
          const auto rows = int16_t((q.rect.bottom - v + r - 1) / r);
          const auto columns = int16_t((q.rect.right - h + r - 1) / r);
          const int64_t atA = a.inFirst + (v - a.source) / r, atB = b.inFirst + (h - b.source) / r;
          if (!plane.TileHasDataAt(int32_t(v), int32_t(h))) continue;
          if (t.depth == 8 && plane.TileIsUniformAt(int32_t(v), int32_t(h))) {
            memo::FillStrided::Call(buffer.At(k, atA, atB), rows, columns, buffer.StepA(), buffer.StepB(),
                                    plane.TileValueAt(int32_t(v), int32_t(h)));
            continue;
          }
          TTileReadLock lock(&plane, int32_t(v), int32_t(h));
          CopyPieceOut(t, buffer, k, plane, lock.Pixels(), lock.RowStride(), int32_t(h), atA, atB, rows, columns);
        }
      }
    }
  }
  for (int k = 0; k < planes.count; ++k) Pad(t, buffer, k, a, b);
}

void WriteBufferToPlanes(const PlaneTransfer& t) {
  const CheckedPlanes planes = CheckPlanes(t);
  if (t.rect.IsEmpty()) return;
  const int32_t firstA = t.transposed ? t.rect.left : t.rect.top;
  const int32_t firstB = t.transposed ? t.rect.top : t.rect.left;
  LongRect part = t.rect;
  if (t.within) part = part.Intersect(*t.within);
  if (part.IsEmpty()) return;
  const LongRect inPlanes = t.transposed ? LongRect{part.left + t.offset.v, part.top + t.offset.h,
                                                    part.right + t.offset.v, part.bottom + t.offset.h}
                                         : part.OffsetCopy(t.offset);
  const LongRect written = inPlanes.Intersect(planes.bounds);
  if (written.IsEmpty()) return;
  const BufferMap buffer(t, firstA, firstB);
  TProgressSuspension quiet;
  for (int k = 0; k < planes.count; ++k) {
    core::CheckCancelAndRaise::Call();
    TTiledPlane* plane = planes.plane[size_t(k)];
    TTileIterator pieces;
    pieces.InitOnPlane(plane, written.Intersect(plane->Bounds()), false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      plane->ReadAhead(piece.rect.top, piece.rect.left, written, 1);
      const int64_t atA = piece.rect.top - t.offset.v, atB = piece.rect.left - t.offset.h;
      int bit = 0;
      const uint8_t* source = buffer.At(k, atA, atB, bit);
      TTileWriteLock lock(plane, piece);
      uint8_t* destination = lock.Pixels();
      const int32_t stride = lock.RowStride();
      if (t.depth == 8) {
        memo::CopyStrided::Call(source, destination, piece.rows, piece.columns, buffer.StepA(), stride,
                                buffer.StepB(), 1);
      } else if (t.depth == 16) {
        for (int i = 0; i < piece.rows; ++i) {
          const uint8_t* s = source + int64_t(i) * buffer.StepA();
          uint8_t* d = destination + int64_t(i) * stride;
          for (int j = 0; j < piece.columns; ++j, s += buffer.StepB(), d += 2) d[0] = s[1], d[1] = s[0];
        }
      } else if (!t.transposed) {
        memo::CopyBitArea::Call(source, destination, piece.rows, piece.columns, int16_t(bit),
                                plane->BitOffset(piece.rect.left), buffer.RowBytes(), stride);
      } else {
        memo::TransposeBits::Call(source, destination, piece.rows, piece.columns, int16_t(bit),
                                  plane->BitOffset(piece.rect.left), buffer.RowBytes(), stride);
      }
    }
  }
}
