/*
 * Scales one rectangle of a tiled plane into another. ResampleImage picks the mode and sends 8-bit
 * planes through an installed cell that comes back to ResampleImageGeneral, which chooses between
 * a plain copy, one pass, a nearest pass over both axes, or two passes with a plane between them.
 * A row or column pass copies a band of source into a locked 8-bit buffer, then averages it,
 * filters it or does both on the way to the destination tiles. The second of two passes discards
 * its temporary source as it goes.
 */
#include "operations/Resampling.h"

#include <algorithm>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/PixelMap.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/BandIterator.h"
#include "operations/BandAllocation.h"
#include "operations/ChannelPortCells.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ErrorCode kParamErr = -50;
// Columns (or rows) of source beyond each side of a kernel pass's buffer.
constexpr int32_t kMargin = 4;

int32_t Height(const LongRect& r) { return r.bottom - r.top; }
int32_t Width(const LongRect& r) { return r.right - r.left; }

// A pixel map's memory, locked for the scope.
class TLockedMap {
 public:
  // Keeps a reference to the caller's PixelMapRef, not a copy, so the map must outlive the lock.
  // The passes declare the buffer above the lock, which destroys it after the lock.
  explicit TLockedMap(const PixelMapRef& map) : map_(map), base_(map->Lock()) {}
  ~TLockedMap() { map_->Unlock(); }
  TLockedMap(const TLockedMap&) = delete;
  TLockedMap& operator=(const TLockedMap&) = delete;
  uint8_t* Base() const { return base_; }

 private:
  const PixelMapRef& map_;
  uint8_t* base_;
};

PixelBuffer BufferOver(uint8_t* base, const LongRect& bounds, int32_t rowBytes) {
  PixelBuffer buffer;
  buffer.bounds = bounds;
  buffer.base = base;
  buffer.rowBytes = rowBytes;
  buffer.depth = 8;
  return buffer;
}

// The cell returns an error code, so a raised failure is turned into one here and ResampleImage
// raises it again on the other side of the call.
int16_t ResampleCell(const PlaneRef* source, const PlaneRef* destination, const LongRect* sourceRect,
                     const LongRect* destinationRect, int16_t mode, int32_t bufferLimit) {
  return ErrorCodeOf([&] { ResampleImageGeneral(*source, *destination, *sourceRect, *destinationRect, mode, bufferLimit); });
}

const bool gCellInstalled = (hilv::Resample::Install(&ResampleCell), true);

}  // namespace

// Gives at least one line, even when memory or the limit is smaller, so budget / line size is
// never 0. With 1000-byte lines and 10000 bytes available, a limit of 500 gives 1000 and a limit
// of 4000 gives 4000; with 3000 available the latter gives 3000.
int32_t BandBudget(int32_t lineBytes, int32_t limit) {
  const int32_t available = VMAvailableBytes();
  return available >= lineBytes ? std::min(available, std::max(limit, lineBytes)) : lineBytes;
}

void ResampleRows(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                  const LongRect& destinationRect, const TResampleMap& map, bool sourceIsTemporary,
                  int32_t bufferLimit) {
  if (map.IsNearest()) {
    const ResampleMapPtr down = NewResampleMapDefault(sourceRect.top, sourceRect.bottom, destinationRect.top,
                                                      destinationRect.bottom, true);
    ResampleNearest2D(source, destination, sourceRect, destinationRect, map, *down);
    return;
  }
  const TKernelHold kernel(map.Kernel());
  // A kernel reads neighbours beyond the rectangle's edges, so the buffer gets four extra columns
  // on each side; box averaging alone stays inside and needs none.
  const int32_t margin = map.Kernel() != nullptr ? kMargin : 0;
  // Rounds up to a multiple of four: 101 source columns with two margins of 4 make 109 bytes,
  // stored as 112.
  const int32_t rowBytes = (map.SourceLength() + 2 * margin + 3) & ~3;
  const int32_t budget = BandBudget(rowBytes, bufferLimit);
  const int32_t left = sourceRect.left - margin, right = sourceRect.right + margin;
  PixelMapRef buffer;
  // A band is at most one destination tile high. The bands below are sized by the count
  // AllocateBandLines hands back, not by the request.
  const int32_t bandRows = AllocateBandLines(std::min<int32_t>(destination->TileHeight(), budget / rowBytes),
                                             [&](int32_t n) { NewPixelMap(buffer, {0, left, n, right}, rowBytes, 8); });
  const TLockedMap locked(buffer);
  uint8_t* const base = locked.Base();
  uint8_t* const grid = base + margin;  // the intermediate's first column
  const int32_t shift = sourceRect.top - destinationRect.top;
  const int32_t intermediate = map.IntermediateLength();
  ResampleWeightRecord weights;
  TBandIterator bands(destination, destinationRect, int16_t(bandRows));
  TilePiece band;
  while (bands.Next(band)) {
    PollEventsAndCheckCancel(true);
    // Both rectangles have the same height, so a fixed shift finds the source rows: with source
    // top 100 and destination top 20, band rows 20 to 52 read 100 to 132.
    const LongRect rows{band.rect.top + shift, left, band.rect.bottom + shift, right};
    {
      const TProgressRange fill(0.1);
      // With boxes the margins are left unset here, because averaging shortens the rows and moves
      // their right edge; they are filled after it.
      CopyPlaneToBuffer(*source, BufferOver(base, rows, rowBytes), 1, map.HasBox() ? kMarginLeave : kMarginRepeat,
                        false, false);
    }
    // The band's rows are already in the buffer, so everything from the top of the temporary plane
    // down to their end can go. This relies on bands coming from top to bottom.
    if (sourceIsTemporary) source->DiscardRect({source->Bounds().top, source->Bounds().left, rows.bottom, source->Bounds().right});
    // Without a kernel the box averages are the final pixels and go straight to the destination;
    // with one they are an intermediate that is filtered next.
    const bool boxToDestination = map.HasBox() && map.Kernel() == nullptr;
    if (map.HasBox() && !boxToDestination) {
      rsmp::AverageColumns::Call(grid, grid, int16_t(band.rows), int16_t(intermediate), map.BoxWidthAt(0),
                                 int16_t(rowBytes), int16_t(rowBytes));
      for (int32_t r = 0; r < band.rows; ++r) {
        uint8_t* line = grid + r * rowBytes;
        // Repeats the edge pixels for the kernel. With 50 averaged columns, columns -4 to -1 take
        // column 0 and columns 50 to 53 take column 49.
        std::fill(line - margin, line, line[0]);
        std::fill(line + intermediate, line + intermediate + margin, line[intermediate - 1]);
      }
    }
    // Each piece reads from the buffer's first row, so a band has to stay within one row of
    // destination tiles.
    TTileIterator pieces(destination, band.rect);
    TilePiece piece;
    while (pieces.Next(piece)) {
      TTileWriteLock lock(destination.Get(), piece);
      uint8_t* out = lock.Pixels();
      if (boxToDestination) {
        // The map entry is an offset from the first source column, while the box widths are
        // indexed from the destination's left edge.
        const int32_t first = piece.rect.left - destinationRect.left;
        rsmp::AverageColumns::Call(grid + *map.At(piece.rect.left), out, piece.rows, piece.columns,
                                   map.BoxWidthAt(first), int16_t(rowBytes), lock.RowStride());
      } else {
        map.GetWeights(weights, piece.rect.left);
        rsmp::FilterColumns::Call(grid, out, piece.rows, piece.columns, map.At(piece.rect.left),
                                  map.PhaseAt(piece.rect.left), rowBytes, lock.RowStride(), &weights);
      }
    }
  }
}

// Works as ResampleRows does with the axes exchanged: bands are strips of columns, and the margins
// are whole rows above and below the grid.
void ResampleColumns(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                     const LongRect& destinationRect, const TResampleMap& map, bool sourceIsTemporary,
                     int32_t bufferLimit) {
  if (map.IsNearest()) {
    const ResampleMapPtr across = NewResampleMapDefault(sourceRect.left, sourceRect.right, destinationRect.left,
                                                        destinationRect.right, true);
    ResampleNearest2D(source, destination, sourceRect, destinationRect, *across, map);
    return;
  }
  const TKernelHold kernel(map.Kernel());
  const int32_t margin = map.Kernel() != nullptr ? kMargin : 0;
  const int32_t columnBytes = map.SourceLength() + 2 * margin;
  const int32_t budget = BandBudget(columnBytes, bufferLimit);
  const int32_t top = sourceRect.top - margin, bottom = sourceRect.bottom + margin;
  PixelMapRef buffer;
  const int32_t bandColumns =
      AllocateBandLines(std::min<int32_t>(destination->TileWidth(), budget / columnBytes),
                        [&](int32_t n) { NewPixelMap(buffer, {top, 0, bottom, n}, n, 8); });
  const TLockedMap locked(buffer);
  uint8_t* const base = locked.Base();
  const int32_t stride = bandColumns;
  uint8_t* const grid = base + margin * stride;  // the intermediate's first row
  const int32_t shift = sourceRect.left - destinationRect.left;
  const int32_t intermediate = map.IntermediateLength();
  ResampleWeightRecord weights;
  TColumnBandIterator bands(destination, destinationRect, int16_t(bandColumns));
  TilePiece band;
  while (bands.Next(band)) {
    PollEventsAndCheckCancel(true);
    const LongRect columns{top, band.rect.left + shift, bottom, band.rect.right + shift};
    {
      const TProgressRange fill(0.1);
      CopyPlaneToBuffer(*source, BufferOver(base, columns, stride), 1, map.HasBox() ? kMarginLeave : kMarginRepeat,
                        false, false);
    }
    if (sourceIsTemporary)
      source->DiscardRect({source->Bounds().top, source->Bounds().left, source->Bounds().bottom, columns.right});
    const bool boxToDestination = map.HasBox() && map.Kernel() == nullptr;
    if (map.HasBox() && !boxToDestination) {
      rsmp::AverageRows::Call(grid, grid, int16_t(intermediate), band.columns, map.BoxWidthAt(0), int16_t(stride),
                              int16_t(stride));
      for (int32_t m = 1; m <= margin; ++m) {
        std::copy_n(grid, band.columns, grid - m * stride);
        std::copy_n(grid + (intermediate - 1) * stride, band.columns, grid + (intermediate - 1 + m) * stride);
      }
    }
    TTileIterator pieces(destination, band.rect);
    TilePiece piece;
    while (pieces.Next(piece)) {
      TTileWriteLock lock(destination.Get(), piece);
      uint8_t* out = lock.Pixels();
      const uint8_t* column = grid + (piece.rect.left - band.rect.left);
      if (boxToDestination) {
        const int32_t first = piece.rect.top - destinationRect.top;
        rsmp::AverageRows::Call(column + *map.At(piece.rect.top) * stride, out, piece.rows, piece.columns,
                                map.BoxWidthAt(first), int16_t(stride), lock.RowStride());
      } else {
        map.GetWeights(weights, piece.rect.top);
        rsmp::FilterRows::Call(column, out, piece.rows, piece.columns, map.At(piece.rect.top),
                               map.PhaseAt(piece.rect.top), stride, lock.RowStride(), &weights);
      }
    }
  }
}

// Works tile against tile: for each destination piece it asks the maps which source range is
// needed, then for each source tile in that range which destination pixels it feeds. Only one tile
// of each plane is locked at a time.
void ResampleNearest2D(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                       const LongRect& destinationRect, const TResampleMap& across, const TResampleMap& down) {
  (void)sourceRect;
  const bool bits = source->Depth() == 1;
  TTileIterator pieces(destination, destinationRect);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollEventsAndCheckCancel(true);
    LongRect needed;
    down.GetSourceRange(piece.rect.top, piece.rect.bottom, needed.top, needed.bottom);
    across.GetSourceRange(piece.rect.left, piece.rect.right, needed.left, needed.right);
    TTileIterator sources(source, needed);
    TilePiece from;
    while (sources.Next(from)) {
      LongRect fed;
      down.FindSourceSpan(from.rect.top, from.rect.bottom, fed.top, fed.bottom);
      across.FindSourceSpan(from.rect.left, from.rect.right, fed.left, fed.right);
      fed = fed.Intersect(piece.rect);
      // In a strong reduction a source tile can fall between the sampled positions and feed
      // nothing.
      if (fed.IsEmpty()) continue;
      TTileReadLock in(source.Get(), from);
      TTileWriteLock out(destination.Get(), fed.top, fed.left);
      // Map entries count from the map's source start, not from the tile. With the start at 100
      // and a tile at 130 the origin is 30, so entry 37 means the tile's row 7.
      const int16_t originV = int16_t(from.rect.top - down.SourceStart());
      const int16_t originH = int16_t(from.rect.left - across.SourceStart());
      if (bits) {
        rsmp::ResampleBitsByIndex::Call(in.Pixels(), out.Pixels(), int16_t(fed.bottom - fed.top),
                                        int16_t(fed.right - fed.left), originV, originH,
                                        source->BitOffset(from.rect.left), destination->BitOffset(fed.left),
                                        down.At(fed.top), across.At(fed.left), in.RowStride(), out.RowStride());
      } else {
        rsmp::ResampleByIndex::Call(in.Pixels(), out.Pixels(), int16_t(fed.bottom - fed.top),
                                    int16_t(fed.right - fed.left), originV, originH, down.At(fed.top),
                                    across.At(fed.left), in.RowStride(), out.RowStride());
      }
    }
  }
}

void ResampleImageGeneral(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                          const LongRect& destinationRect, int16_t mode, int32_t bufferLimit) {
  // Null planes, unequal depths and 16-bit planes are refused before the sizes are looked at, so
  // they raise even for an empty rectangle, which otherwise returns quietly.
  if (!source || !destination || source->Depth() != destination->Depth() || source->Depth() == 16)
    RaiseFailure(kParamErr);
  // One bit cannot hold the in-between values that averaging and filtering produce.
  if (source->Depth() == 1) mode = kInterpolateNearest;
  const int32_t sh = Height(sourceRect), sw = Width(sourceRect);
  const int32_t dh = Height(destinationRect), dw = Width(destinationRect);
  if (sh <= 0 || sw <= 0 || dh <= 0 || dw <= 0) return;
  if (sh == dh && sw == dw) {
    source->CopyRectShiftedEx({destinationRect.top - sourceRect.top, destinationRect.left - sourceRect.left},
                              destination, destinationRect, false, true);
    return;
  }
  if (sh == dh) {
    const ResampleMapPtr across =
        NewResampleMap(sourceRect.left, sourceRect.right, destinationRect.left, destinationRect.right, mode);
    ResampleRows(source, destination, sourceRect, destinationRect, *across, false, bufferLimit);
    return;
  }
  if (sw == dw) {
    const ResampleMapPtr down =
        NewResampleMap(sourceRect.top, sourceRect.bottom, destinationRect.top, destinationRect.bottom, mode);
    ResampleColumns(source, destination, sourceRect, destinationRect, *down, false, bufferLimit);
    return;
  }
  const ResampleMapPtr across =
      NewResampleMap(sourceRect.left, sourceRect.right, destinationRect.left, destinationRect.right, mode);
  const ResampleMapPtr down =
      NewResampleMap(sourceRect.top, sourceRect.bottom, destinationRect.top, destinationRect.bottom, mode);
  if (across->IsNearest() && down->IsNearest()) {
    ResampleNearest2D(source, destination, sourceRect, destinationRect, *across, *down);
    return;
  }
  PlaneRef intermediate;
  // Chooses the order with the smaller plane in between. From 100 x 400 to 200 x 100 (width by
  // height), columns first needs 100 * 100 pixels and rows first 400 * 200. The products are
  // 64-bit because large sizes overflow 32 bits; a tie goes to rows first.
  if (int64_t(sw) * dh < int64_t(sh) * dw) {
    // Columns first: the intermediate has the destination's rows.
    const LongRect middle{destinationRect.top, sourceRect.left, destinationRect.bottom, sourceRect.right};
    intermediate = NewTiledPlane(middle, 8);
    {
      const TProgressRange half(0.5);
      ResampleColumns(source, intermediate, sourceRect, middle, *down, false, bufferLimit);
    }
    ResampleRows(intermediate, destination, middle, destinationRect, *across, true, bufferLimit);
  } else {
    const LongRect middle{sourceRect.top, destinationRect.left, sourceRect.bottom, destinationRect.right};
    intermediate = NewTiledPlane(middle, 8);
    {
      const TProgressRange half(0.5);
      ResampleRows(source, intermediate, sourceRect, middle, *across, false, bufferLimit);
    }
    ResampleColumns(intermediate, destination, middle, destinationRect, *down, true, bufferLimit);
  }
}

void ResampleImage(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, bool nearest, int32_t bufferLimit) {
  const int16_t mode = nearest ? int16_t(kInterpolateNearest) : InterpolationPreference();
  // Null planes skip the cell and reach the check in ResampleImageGeneral.
  if (source && destination && source->Depth() == 8 && destination->Depth() == 8) {
    FailIfErrorCode(hilv::Resample::Call(&source, &destination, &sourceRect, &destinationRect, mode, bufferLimit));
    return;
  }
  ResampleImageGeneral(source, destination, sourceRect, destinationRect, mode, bufferLimit);
}
