/*
 * Allocates pixel buffers for working through planes in bands of rows or columns when the whole
 * may not fit in memory. Each allocator works out a starting count from the available memory and
 * the tile size or the caller's limit, then tries to allocate, going on with smaller counts after
 * failures. The count that succeeded comes back through the reference parameter, and callers must
 * step by that count, not by the one they hoped for. When not even one row or column fits, a
 * memory failure is raised.
 */
#include "imagedata/BandBuffers.h"

#include <algorithm>
#include <cmath>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/MemoryAlignment.h"
#include "toolbox/RetryOnFailure.h"

namespace {

// The largest count an int16_t holds, since counts are handed back in that type; it caps columns
// as well as rows.
constexpr int32_t kMostRows = 0x7FFF;

int32_t NinetyPercent(int32_t count, void*) { return int32_t(std::lround(count * 0.9)); }

// Ninety percent, rounded down to the memory alignment when above it.
int32_t NinetyPercentAligned(int32_t count, void*) {
  const int32_t shrunk = NinetyPercent(count, nullptr);
  // Rounding a count below the alignment would give zero, so small counts stay unrounded.
  return shrunk > MemoryAlignment() ? RoundDownToMemoryAlignment(shrunk) : shrunk;
}

// Runs `make` with a count that shrinks after each failure; answers the
// count that succeeded.
template <class Make>
int32_t WithShrinkingCount(int32_t count, RetryNextValue shrink, Make&& make) {
  // The retry service takes a plain function, so `make` travels as an untyped pointer and is cast
  // back inside. The 1 is the smallest count to try.
  return RunWithRetryOnFailure(
      count, 1, shrink, nullptr, [](int32_t n, void* data) { (*static_cast<Make*>(data))(n); }, &make);
}

int32_t RowBytesOf(int32_t width, int16_t depth) {
  // Bits are rounded up to whole bytes before the alignment: 100 pixels of depth 1 need (100 + 7)
  // / 8 = 13 bytes. The product is taken in 64 bits so that wide rows do not overflow.
  return RoundUpToMemoryAlignment(int32_t((int64_t(width) * depth + 7) / 8));
}

void BandBufferFor(PixelMapRef& out, const TTiledPlane& p, int32_t rowBytes, int16_t extra, int16_t& rows) {
  const LongRect& bounds = p.Bounds();
  if (rowBytes == 0) rowBytes = RowBytesOf(bounds.right - bounds.left, p.Depth());
  // Memory is shared between this buffer and `extra` more of its size. With 1,000,000 bytes free,
  // rows of 1000 bytes and one extra, 500 rows fit, and a tile height of 128 then limits the band
  // to 128. The lower bound of 1 avoids dividing by zero for a plane without width.
  const int64_t fit = int64_t(VMAvailableBytes()) / (int64_t(extra) + 1) / std::max(rowBytes, 1);
  const int32_t wanted = int32_t(std::min<int64_t>(p.TileHeight(), fit));
  if (wanted <= 0) RaiseFailure(kMemFullErr);
  // `rows` is set only after an allocation succeeded; a failure that gets out leaves the caller's
  // value alone.
  rows = int16_t(WithShrinkingCount(wanted, &NinetyPercent, [&](int32_t n) {
    NewPixelMap(out, {bounds.top, bounds.left, bounds.top + n, bounds.right}, rowBytes, p.Depth());
  }));
}

// Both buffers of a pair, or neither.
void NewPair(PixelMapRef& source, const LongRect& sourceBounds, int32_t sourceRowBytes, PixelMapRef& destination,
             const LongRect& destinationBounds, int32_t destinationRowBytes, int16_t depth) {
  try {
    NewPixelMap(source, sourceBounds, sourceRowBytes, depth);
    NewPixelMap(destination, destinationBounds, destinationRowBytes, depth);
  } catch (...) {
    // If the second buffer fails, the first is given up too, so that a retry with a smaller count
    // starts without it. Rethrowing is what tells the retry service to go on.
    source.Clear();
    destination.Clear();
    throw;
  }
}

}  // namespace

// The reference is followed without a test, so it must hold a plane.
void NewBandBuffer(PixelMapRef& out, const PlaneRef& plane, int32_t rowBytes, int16_t extra, int16_t& rows) {
  BandBufferFor(out, *plane, rowBytes, extra, rows);
}

void NewBandBufferForPlane(PixelMapRef& out, const TTiledPlane& plane, int16_t& rows) {
  BandBufferFor(out, plane, 0, 0, rows);
}

void NewBandBufferForRef(PixelMapRef& out, const PlaneRef& plane, int16_t& rows) {
  NewBandBuffer(out, plane, 0, 0, rows);
}

void NewColumnBuffer(PixelMapRef& out, const TTiledPlane& plane, int16_t extra, int16_t& columns) {
  const LongRect& bounds = plane.Bounds();
  // A plane without height counts as one row, which keeps the division below valid.
  const int32_t height = std::max(bounds.bottom - bounds.top, 1);
  int32_t wanted =
      int32_t(std::min<int64_t>(plane.TileWidth(), int64_t(VMAvailableBytes()) / (int64_t(extra) + 1) / height));
  // A full tile width is kept as it is; only a count cut down by memory is rounded. With an
  // alignment of 16 and tiles 128 wide, 100 columns become 96.
  if (wanted > MemoryAlignment() && wanted < plane.TileWidth()) wanted = RoundDownToMemoryAlignment(wanted);
  if (wanted <= 0) RaiseFailure(kMemFullErr);
  columns = int16_t(WithShrinkingCount(wanted, &NinetyPercentAligned, [&](int32_t n) {
    NewPixelMap(out, {bounds.top, bounds.left, bounds.bottom, bounds.left + n}, n, plane.Depth());
  }));
}

void NewColumnBufferForPlane(PixelMapRef& out, const TTiledPlane& plane, int16_t& columns) {
  NewColumnBuffer(out, plane, 0, columns);
}

void NewColumnBufferForRef(PixelMapRef& out, const PlaneRef& plane, int16_t& columns) {
  NewColumnBuffer(out, *plane, 0, columns);
}

void AllocateBandPairDepth(int32_t sourceWidth, int32_t destinationWidth, int16_t depth, int16_t& rows,
                           PixelMapRef& source, PixelMapRef& destination) {
  // Old buffers are let go before the available memory is measured.
  source.Clear();
  destination.Clear();
  const int32_t sourceBytes = RowBytesOf(sourceWidth, depth);
  const int32_t destinationBytes = RowBytesOf(destinationWidth, depth);
  // On entry a positive `rows` is the caller's limit; zero or less asks for as many as fit. With
  // 1000 and 3000 bytes a row and 1,000,000 bytes free, that is 250 rows in each buffer.
  int32_t wanted = rows > 0 ? rows : kMostRows;
  wanted = int32_t(std::min<int64_t>(wanted, int64_t(VMAvailableBytes()) /
                                                 std::max<int64_t>(int64_t(sourceBytes) + destinationBytes, 1)));
  if (wanted <= 0) RaiseFailure(kMemFullErr);
  rows = int16_t(WithShrinkingCount(wanted, &NinetyPercent, [&](int32_t n) {
    NewPair(source, {0, 0, n, sourceWidth}, sourceBytes, destination, {0, 0, n, destinationWidth}, destinationBytes,
            depth);
  }));
}

void AllocateColumnPair(int32_t sourceHeight, int32_t destinationHeight, int16_t depth, int16_t& columns,
                        PixelMapRef& source, PixelMapRef& destination) {
  source.Clear();
  destination.Clear();
  int32_t wanted = columns > 0 ? columns : kMostRows;
  // Both buffers share the column count, so one column costs the two heights together, at one byte
  // a pixel.
  wanted = int32_t(std::min<int64_t>(wanted, int64_t(VMAvailableBytes()) /
                                                 std::max<int64_t>(int64_t(sourceHeight) + destinationHeight, 1)));
  // The caller's own limit is rounded too: 100 columns with an alignment of 16 come back as 96.
  if (wanted > MemoryAlignment()) wanted = RoundDownToMemoryAlignment(wanted);
  if (wanted <= 0) RaiseFailure(kMemFullErr);
  columns = int16_t(WithShrinkingCount(wanted, &NinetyPercentAligned, [&](int32_t n) {
    NewPair(source, {0, 0, sourceHeight, n}, n, destination, {0, 0, destinationHeight, n}, n, depth);
  }));
}
