/*
 * Converts one destination band at a time, so memory use depends on the band and not on the image.
 * Two index maps, one per direction, pick the source pixel for each destination pixel; the samples
 * land in a packed 8-bit band, which the table and the error diffusion then change in place. The
 * band is finally written as bits, through a threshold tile if there is one and otherwise by the
 * method. Error diffusion carries its error rows from one band to the next, so the bands depend on
 * their order.
 */
#include "operations/modes/BitmapConversion.h"

#include <algorithm>
#include <vector>

#include "imagedata/BandIterator.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/ChannelModeConversion.h"
#include "operations/ResampleMap.h"
#include "pixels/ConversionSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ErrorCode kParamErr = -50;

void Require(bool condition) {
  if (!condition) RaiseFailure(kParamErr, 0);
}

// The pixel kernels take 16-bit counts, so a rectangle passed here must not exceed 32767 on a
// side.
int16_t Rows(const LongRect& r) { return int16_t(r.bottom - r.top); }
int16_t Columns(const LongRect& r) { return int16_t(r.right - r.left); }

}  // namespace

void ThresholdChannelWithTile(const uint8_t* band, int32_t bandStride, const PlaneRef& destination,
                              const PlaneRef& tile, const LongRect& rect) {
  Require(destination && destination->Depth() == 1 && tile && tile->Depth() == 8);
  // The repeat is counted from the plane's corner and not from the rectangle, so bands converted
  // in separate calls join without a seam.
  const LongRect& origin = destination->Bounds();
  const LongRect& tileBounds = tile->Bounds();
  const int32_t th = tileBounds.bottom - tileBounds.top, tw = tileBounds.right - tileBounds.left;
  Require(th > 0 && tw > 0);
  // The remainder in C++ keeps the sign of the dividend, so the period is added and the remainder
  // taken again: for -3 and a period of 8, -3 becomes 5.
  const auto phase = [](int32_t at, int32_t period) { return ((at % period) + period) % period; };
  TTileIterator tiles;
  tiles.InitOnPlane(destination.Get(), rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    PollEventsAndCheckCancel(true);
    TTileWriteLock out(destination.Get(), piece);
    // Cut the piece where the tile repeats, and by the tile's own tiles.
    for (int32_t v = piece.rect.top; v < piece.rect.bottom;) {
      const int32_t ty = phase(v - origin.top, th);
      // Stops at the end of the piece or of the repeat, whichever comes first. With a tile 8 rows
      // high and v 10 rows below the origin, ty is 2 and at most 6 rows are done; the next pass
      // starts at ty 0.
      const int32_t rows = std::min(piece.rect.bottom - v, th - ty);
      for (int32_t h = piece.rect.left; h < piece.rect.right;) {
        const int32_t tx = phase(h - origin.left, tw);
        const int32_t columns = std::min(piece.rect.right - h, tw - tx);
        const LongRect inTile{tileBounds.top + ty, tileBounds.left + tx, tileBounds.top + ty + rows,
                              tileBounds.left + tx + columns};
        // The threshold tile is itself a tiled plane, so one repeat may span several of its
        // storage tiles, each of which needs its own lock.
        TTileIterator parts;
        parts.InitOnPlane(tile.Get(), inTile, false);
        TilePiece part;
        while (parts.Next(part)) {
          TTileReadLock thresholds(tile.Get(), part);
          const int32_t dv = v + (part.rect.top - inTile.top), dh = h + (part.rect.left - inTile.left);
          // The piece may begin inside a byte, so its bit offset is added before splitting into
          // byte and bit. With an offset of 3 and a part 10 pixels in, bit 13 is byte 1, bit 5.
          uint8_t* bits = out.Pixels() + (dv - piece.rect.top) * out.RowStride() +
                          ((dh - piece.rect.left) + destination->BitOffset(piece.rect.left)) / 8;
          const int16_t firstBit = int16_t(((dh - piece.rect.left) + destination->BitOffset(piece.rect.left)) % 8);
          const uint8_t* values = band + (dv - rect.top) * bandStride + (dh - rect.left);
          conv::PatternGrayToBitmap::Call(values, thresholds.Pixels(), bits, part.rows, part.columns, 0, 0,
                                          part.rows, part.columns, firstBit, bandStride, thresholds.RowStride(),
                                          out.RowStride());
        }
        h += columns;
      }
      v += rows;
    }
  }
}

namespace {

// Writes an 8-bit band into a piece of a bitmap plane, by the ordered dither
// or the 50% threshold.
void WriteBandPiece(const uint8_t* values, int32_t stride, TTiledPlane& destination, const TilePiece& piece,
                    int16_t method) {
  TTileWriteLock out(&destination, piece);
  const int16_t bit = destination.BitOffset(piece.rect.left);
  // Every method except the pattern one ends here when there is no threshold tile. For diffusion
  // the band has already been diffused, so only the packing into bits remains.
  if (method != kPatternMethod) {
    memo::BytesToBits::Call(values, out.Pixels(), piece.rows, piece.columns, bit, stride, out.RowStride());
    return;
  }
  const LongRect& origin = destination.Bounds();
  // The position within the 8 x 8 cell is counted from the plane's corner, so the pattern runs on
  // across pieces and bands; a piece 13 rows down starts at cell row 5.
  const int16_t row = int16_t((piece.rect.top - origin.top) & 7), column = int16_t((piece.rect.left - origin.left) & 7);
  if (bit == 0) {
    conv::OrderedGrayToBitmap::Call(values, out.Pixels(), piece.rows, piece.columns, row, column, stride,
                                    out.RowStride());
    return;
  }
  // The cell writes whole bytes from the first bit: dither into a row of
  // its own, then lay the bits in at the piece's offset.
  const int32_t rowBytes = (piece.columns + 7) / 8;
  // Rows are rounded up to whole bytes: 13 columns take 2 bytes. CopyBitArea then shifts the bits
  // to the piece's offset.
  std::vector<uint8_t> bits(size_t(rowBytes) * size_t(piece.rows));
  conv::OrderedGrayToBitmap::Call(values, bits.data(), piece.rows, piece.columns, row, column, stride, rowBytes);
  memo::CopyBitArea::Call(bits.data(), out.Pixels(), piece.rows, piece.columns, 0, bit, rowBytes, out.RowStride());
}

}  // namespace

void ConvertGrayChannelToBitmap(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                const LongRect& destinationRect, int16_t method, const PlaneRef& tile,
                                const uint8_t* table) {
  Require(source && destination && source->Depth() == 8 && destination->Depth() == 1);
  // An empty rectangle is not an error: the call returns with the destination unchanged.
  if (sourceRect.IsEmpty() || destinationRect.IsEmpty()) return;
  const ResampleMapPtr down =
      NewResampleMapDefault(sourceRect.top, sourceRect.bottom, destinationRect.top, destinationRect.bottom, true);
  const ResampleMapPtr across =
      NewResampleMapDefault(sourceRect.left, sourceRect.right, destinationRect.left, destinationRect.right, true);
  const bool diffuse = method == kDiffusionMethod;
  const int32_t columns = Columns(destinationRect);
  // Two rows of error values, each two entries wider than the image: 100 columns need 204. They
  // start at zero and live outside the band loop, so that errors pass from one band into the next.
  // The other methods leave the vector empty.
  std::vector<int16_t> errors(diffuse ? size_t(columns + 2) * 2 : 0, 0);
  const int16_t bandRows = std::max<int16_t>(1, destination->TileHeight());
  std::vector<uint8_t> band(size_t(columns) * size_t(bandRows));
  // MapArea takes no table argument; it uses the one set here, so this must come before the loop.
  if (table != nullptr) memo::SetLookupTable::Call(table);
  TBandIterator bands(destination, destinationRect, bandRows);
  TilePiece piece;
  while (bands.Next(piece)) {
    PollEventsAndCheckCancel(true);
    const LongRect& rows = piece.rect;
    {
      // Nearest-neighbour resampling straight into the band.
      const TProgressRange resample(diffuse ? 0.33 : 0.5);
      LongRect needed;
      // Narrows the walk to the source rows that this band samples, so that other source tiles are
      // not visited.
      down->GetSourceRange(rows.top, rows.bottom, needed.top, needed.bottom);
      needed.left = sourceRect.left;
      needed.right = sourceRect.right;
      TTileIterator sources(source, needed);
      TilePiece from;
      while (sources.Next(from)) {
        LongRect fed;
        down->FindSourceSpan(from.rect.top, from.rect.bottom, fed.top, fed.bottom);
        across->FindSourceSpan(from.rect.left, from.rect.right, fed.left, fed.right);
        // A source tile can feed rows above or below this band as well, so its span is clipped. In
        // a strong reduction a tile may fall between samples and feed nothing, which the empty
        // test skips.
        fed = fed.Intersect(rows);
        if (fed.IsEmpty()) continue;
        TTileReadLock in(source.Get(), from);
        uint8_t* into = band.data() + size_t(fed.top - rows.top) * size_t(columns) + size_t(fed.left - rows.left);
        // The map entries begin at the clipped span, and the tile's distance from the start of the
        // map's source lets the kernel turn them into positions within this tile.
        rsmp::ResampleByIndex::Call(in.Pixels(), into, Rows(fed), Columns(fed),
                                    int16_t(from.rect.top - down->SourceStart()),
                                    int16_t(from.rect.left - across->SourceStart()), down->At(fed.top),
                                    across->At(fed.left), in.RowStride(), int16_t(columns));
      }
    }
    if (table != nullptr) {
      const TProgressRange map(0.1);
      memo::MapArea::Call(band.data(), band.data(), piece.rows, piece.columns, columns, columns);
    }
    if (diffuse) {
      const TProgressRange part(0.5);
      // The row number is counted from the top of the destination rectangle and not from the band,
      // so it continues across bands along with the error rows.
      conv::DiffuseGrayToBilevel::Call(band.data(), band.data(), piece.rows, piece.columns,
                                       int16_t(rows.top - destinationRect.top), columns, columns, errors.data());
    }
    const TProgressRange write(1.0);
    if (tile) {
      // The tile replaces the method's own writer, so the rest of the pass is skipped.
      ThresholdChannelWithTile(band.data(), columns, destination, tile, rows);
      continue;
    }
    TTileIterator tiles;
    tiles.InitOnPlane(destination.Get(), rows, false);
    TilePiece part;
    while (tiles.Next(part)) {
      const uint8_t* values = band.data() + size_t(part.rect.top - rows.top) * size_t(columns) +
                              size_t(part.rect.left - rows.left);
      WriteBandPiece(values, columns, *destination, part, method);
    }
  }
}

void ConvertGrayChannelToBitmapDefault(const PlaneRef& source, const PlaneRef& destination,
                                       const LongRect& sourceRect, const LongRect& destinationRect, int16_t method) {
  ConvertGrayChannelToBitmap(source, destination, sourceRect, destinationRect, method, PlaneRef(), nullptr);
}

void InstallBitmapConversion() {
  SetGrayToBitmapDiffusion([](const PlaneRef& gray, const PlaneRef& bits, const LongRect& rect, const uint8_t* table) {
    // The same rectangle serves as source and destination, so nothing is scaled. The table may be
    // null, which leaves out the mapping step.
    ConvertGrayChannelToBitmap(gray, bits, rect, rect, kDiffusionMethod, PlaneRef(), table);
  });
}
