// Flips and quarter turns: exact copies, tile piece by tile piece.
#include <utility>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "operations/GeometricTransforms.h"
#include "pixels/MemorySuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileErrors.h"
#include "toolbox/ProgressPolling.h"

// Flips and quarter-turns a plane without resampling, by walking the destination's tiles and
// fetching the source pieces that land in each. MapRectThroughFlip serves both directions:
// backwards to find the source area a tile needs, then forwards to place each piece found. It
// flips within the reference, then swaps the axes, then moves to the new origin. The two copy
// helpers must keep that same order of flip before swap, or a piece would land in the right place
// with its pixels wrongly turned.
void MapRectThroughFlip(LongRect& rect, const LongRect& reference, const LongRect& destinationOrigin, bool flipH,
                        bool flipV, bool swapAxes) {
  if (flipH) {
    // Edges are half open, so they mirror about left + right and change roles: in a reference from
    // 0 to 100, columns 10 to 30 become 70 to 90.
    const int32_t sum = reference.left + reference.right;
    rect = {rect.top, sum - rect.right, rect.bottom, sum - rect.left};
  }
  if (flipV) {
    const int32_t sum = reference.top + reference.bottom;
    rect = {sum - rect.bottom, rect.left, sum - rect.top, rect.right};
  }
  rect.OffsetBack({reference.top, reference.left});
  if (swapAxes) rect = {rect.left, rect.top, rect.right, rect.bottom};
  rect.Offset({destinationOrigin.top, destinationOrigin.left});
}

namespace {

void CopyBytesFlipped(const uint8_t* from, int32_t fromStride, const TilePiece& source, uint8_t* to, int32_t toStride,
                      const LongRect& target, bool flipH, bool flipV, bool swapAxes) {
  // The source pixel that lands on the target's top-left, and the steps
  // along a target row and down a target column.
  const int32_t lastRow = source.rows - 1, lastColumn = source.columns - 1;
  // A flip starts at the far row or column and steps backwards. The 64-bit product keeps a large
  // row offset from overflowing.
  const uint8_t* start = from + int64_t(flipV ? lastRow : 0) * fromStride + (flipH ? lastColumn : 0);
  const int32_t columnStep = flipH ? -1 : 1;
  const int32_t rowStep = flipV ? -fromStride : fromStride;
  const int16_t rows = int16_t(target.bottom - target.top), columns = int16_t(target.right - target.left);
  // With swapped axes a step along a target row is a step down the source. With flipV as well, the
  // first target row reads the source's left column from the bottom up, a quarter turn clockwise.
  if (swapAxes)
    memo::CopyStrided::Call(start, to, rows, columns, columnStep, toStride, rowStep, 1);
  else
    memo::CopyStrided::Call(start, to, rows, columns, rowStep, toStride, columnStep, 1);
}

void CopyBitsFlipped(const uint8_t* from, int32_t fromStride, int16_t fromBit, uint8_t* to, int32_t toStride,
                     int16_t toBit, const LongRect& target, bool flipH, bool flipV, bool swapAxes) {
  const int16_t rows = int16_t(target.bottom - target.top), columns = int16_t(target.right - target.left);
  // Pixels smaller than a byte can't be reversed by a negative byte step, so the bits are first
  // copied or transposed and then flipped in place in the target.
  if (swapAxes)
    memo::TransposeBits::Call(from, to, rows, columns, fromBit, toBit, fromStride, toStride);
  else
    memo::CopyBitArea::Call(from, to, rows, columns, fromBit, toBit, fromStride, toStride);
  // In the target's orientation a swap exchanges the two flips.
  const bool mirror = swapAxes ? flipV : flipH;
  const bool upsideDown = swapAxes ? flipH : flipV;
  if (mirror) memo::MirrorBitRows::Call(to, rows, columns, toBit, toStride);
  if (upsideDown) memo::FlipBitArea::Call(to, rows, columns, toBit, toStride);
}

}  // namespace

void FlipBuffer(const PlaneRef& source, const PlaneRef& destination, bool flipH, bool flipV, bool swapAxes) {
  const LongRect& from = source->Bounds();
  const LongRect& to = destination->Bounds();
  if (!flipH && !flipV && !swapAxes) {
    source->CopyRectShiftedEx({to.top - from.top, to.left - from.left}, destination, to, false, true);
    return;
  }
  if (source->Depth() != destination->Depth() || source->Depth() == 16) RaiseFailure(kParamErr);
  const bool bits = source->Depth() == 1;
  // Backwards the flips come after the swap, so they change places.
  const bool backH = swapAxes ? flipV : flipH, backV = swapAxes ? flipH : flipV;
  TTileIterator pieces(destination, to);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollEventsAndCheckCancel(true);
    LongRect needed = piece.rect;
    // For a flipH with swap on a source 4 wide and 2 high, source row 0, column 0 lands on row 3,
    // column 0. Going back, backV turns row 3 into row 0 before the swap; flipping columns instead
    // would give row 1, column 3.
    MapRectThroughFlip(needed, to, from, backH, backV, swapAxes);
    TTileIterator sources(source, needed.Intersect(from));
    TilePiece part;
    // The needed area can span several source tiles. With planes of matching size each part maps
    // back inside the current destination piece, so one write lock at its top-left corner is
    // enough.
    while (sources.Next(part)) {
      LongRect target = part.rect;
      MapRectThroughFlip(target, from, to, flipH, flipV, swapAxes);
      TTileReadLock in(source.Get(), part);
      TTileWriteLock out(destination.Get(), target.top, target.left);
      if (bits)
        CopyBitsFlipped(in.Pixels(), in.RowStride(), source->BitOffset(part.rect.left), out.Pixels(), out.RowStride(),
                        destination->BitOffset(target.left), target, flipH, flipV, swapAxes);
      else
        CopyBytesFlipped(in.Pixels(), in.RowStride(), part, out.Pixels(), out.RowStride(), target, flipH, flipV,
                         swapAxes);
    }
  }
}
