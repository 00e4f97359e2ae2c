/*
 * Point-samples one tiled plane into another, with no averaging. ReducePlaneForCopy makes the
 * plane that receives the samples, and ReducePlaneRect fills a rectangle of it by working out the
 * reduced rectangle and its source point for ReduceTileInto. ReduceTileInto first clips the
 * rectangle to what both planes can supply. It then walks the destination tile by tile and splits
 * each piece where the source crosses a tile edge, so that one read lock serves each run. The bit
 * and byte samplers below it work on plain memory and check no bounds.
 */
#include "imagedata/PlaneReduction.h"

#include <algorithm>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/FileErrors.h"

namespace {

// Count of k >= 0 with start + k x step < limit.
int32_t StepsBelow(int32_t start, int32_t limit, int32_t step) {
  // Rounds up: from 5 to a limit of 12 in steps of 4 the hits are 5 and 9, and (12 - 5 + 3) / 4 =
  // 2.
  return start >= limit ? 0 : (limit - start + step - 1) / step;
}

// Samples rows x columns pixels, the source stepping by n, at depth 8 or 16
// (bytes per pixel b).
void SampleBytes(const uint8_t* source, int32_t sourceStride, uint8_t* destination, int32_t destinationStride,
                 int32_t rows, int32_t columns, int32_t n, int32_t bytes) {
  const int32_t step = n * bytes;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = source + int64_t(r) * n * sourceStride;
    uint8_t* d = destination + int64_t(r) * destinationStride;
    if (bytes == 1) {
      for (int32_t c = 0; c < columns; ++c) d[c] = s[int64_t(c) * step];
    } else {
      for (int32_t c = 0; c < columns; ++c) {
        // Both bytes of a 16-bit sample are moved as they lie, so neither alignment nor byte order
        // matters.
        d[2 * c] = s[int64_t(c) * step];
        d[2 * c + 1] = s[int64_t(c) * step + 1];
      }
    }
  }
}

// The same for packed bits; the bit offsets are those of the first pixels.
void SampleBits(const uint8_t* source, int32_t sourceStride, int32_t sourceBit, uint8_t* destination,
                int32_t destinationStride, int32_t destinationBit, int32_t rows, int32_t columns, int32_t n) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = source + int64_t(r) * n * sourceStride;
    uint8_t* d = destination + int64_t(r) * destinationStride;
    for (int32_t c = 0; c < columns; ++c) {
      // Offsets count from the high-order bit: offset 10 is byte 1 with mask 0x80 >> 2 = 0x20. A
      // first offset above 7 is fine.
      const int64_t from = sourceBit + int64_t(c) * n;
      const int64_t to = destinationBit + c;
      const bool set = (s[from >> 3] & (0x80 >> (from & 7))) != 0;
      const uint8_t bit = uint8_t(0x80 >> (to & 7));
      // Changes this one bit, so pixels outside the run that share the byte keep their values.
      d[to >> 3] = set ? uint8_t(d[to >> 3] | bit) : uint8_t(d[to >> 3] & ~bit);
    }
  }
}

}  // namespace

void ReduceTileInto(const TTiledPlane& source, LongPoint sourcePoint, TTiledPlane& destination,
                    const LongRect& destinationRect, int16_t factor) {
  if (source.Depth() != destination.Depth()) RaiseFailure(kParamErr);
  // Factors 0 and 1 both sample every pixel; -4 and 4 both step by 4.
  const int32_t n = factor < 0 ? -factor : std::max<int32_t>(factor, 1);
  const LongRect& from = source.Bounds();
  // Keep to destination pixels whose source pixel exists.
  LongRect rect = destinationRect.Intersect(destination.Bounds());
  if (rect.IsEmpty()) return;
  // Measured from the corner of the rectangle asked for, not the clipped one, so clipping does not
  // shift the sampling grid.
  const auto sourceAt = [&](int32_t v, int32_t h) {
    return LongPoint{sourcePoint.v + (v - destinationRect.top) * n, sourcePoint.h + (h - destinationRect.left) * n};
  };
  const LongPoint first = sourceAt(rect.top, rect.left);
  // Rounds up to the first row whose source exists: with first.v = -5, a source top of 0 and n =
  // 4, top moves by (5 + 3) / 4 = 2 rows, to source row 3.
  if (first.v < from.top) rect.top += (from.top - first.v + n - 1) / n;
  if (first.h < from.left) rect.left += (from.left - first.h + n - 1) / n;
  const LongPoint start = sourceAt(rect.top, rect.left);
  rect.bottom = std::min(rect.bottom, rect.top + StepsBelow(start.v, from.bottom, n));
  rect.right = std::min(rect.right, rect.left + StepsBelow(start.h, from.right, n));
  if (rect.IsEmpty()) return;

  const int32_t depth = destination.Depth();
  TTileIterator pieces(&destination, rect);
  TilePiece piece;
  while (pieces.Next(piece)) {
    TTileWriteLock target(&destination, piece);
    // The piece in runs that each read from one source tile.
    for (int32_t v = piece.rect.top; v < piece.rect.bottom;) {
      const int32_t sv = sourceAt(v, piece.rect.left).v;
      LongRect tile;
      source.TileBoundsAt(sv, sourceAt(v, piece.rect.left).h, tile);
      // The first destination row that needs another source tile. With n = 4, sv = 250 and a tile
      // bottom of 256, two rows (250 and 254) are taken. As sv lies inside the tile, the count is
      // at least 1 and the loop moves on.
      const int32_t vEnd = std::min(piece.rect.bottom, v + StepsBelow(sv, tile.bottom, n));
      for (int32_t h = piece.rect.left; h < piece.rect.right;) {
        const int32_t sh = sourceAt(v, h).h;
        // Looked up again for each run, because the source tile changes with the column.
        source.TileBoundsAt(sv, sh, tile);
        const int32_t hEnd = std::min(piece.rect.right, h + StepsBelow(sh, tile.right, n));
        TTileReadLock read(&source, sv, sh);
        const uint8_t* s = read.Pixels();
        uint8_t* base = target.Pixels();
        const int32_t dv = v - piece.rect.top, dh = h - piece.rect.left;
        if (depth == 1) {
          const int32_t firstBit = destination.BitOffset(piece.rect.left) + dh;
          SampleBits(s, read.RowStride(), source.BitOffset(sh), base + int64_t(dv) * target.RowStride(),
                     target.RowStride(), firstBit, vEnd - v, hEnd - h, n);
        } else {
          const int32_t bytes = depth / 8;
          SampleBytes(s, read.RowStride(), base + int64_t(dv) * target.RowStride() + int64_t(dh) * bytes,
                      target.RowStride(), vEnd - v, hEnd - h, n, bytes);
        }
        h = hEnd;
      }
      v = vEnd;
    }
  }
}

void ReducePlaneForCopy(PlaneRef& out, const PlaneRef& plane, int16_t factor) {
  // Cleared first, so each early return leaves no plane.
  out.Clear();
  if (!plane) return;
  LongRect bounds;
  ScaleLongRect(bounds, plane->Bounds(), factor);
  if (bounds.IsEmpty()) return;
  if (plane->IsUniform(255, true)) {
    out = NewSingleBlockPlane(bounds, plane->Depth(), 255);
    return;
  }
  auto* reduced = new TTiledPlane;
  reduced->Init(bounds, plane->Depth(), false, false);
  reduced->SetPagesDeferred(true);
  out.Assign(reduced);
}

void ReducePlaneRect(const PlaneRef& source, TTiledPlane& destination, const LongRect& rect, int16_t factor) {
  if (!source) return;
  LongRect to;
  ScaleLongRect(to, rect.Intersect(source->Bounds()), factor);
  if (to.IsEmpty()) return;
  LongPoint from{to.top, to.left};
  // Goes back from the reduced corner to the source, so samples stay on multiples of n whatever
  // rectangle is asked for, and rectangles reduced separately line up.
  DividePointRounded(from, from, factor, false);
  ReduceTileInto(*source, from, destination, to, factor);
}
