// The copy engines between planes and buffers.
#include <algorithm>
#include <cassert>

#include "imagedata/PixelMap.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/StridedCopy.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"

namespace {

// A half-open run of rows or columns.
struct Span {
  int32_t start = 0;
  int32_t end = 0;
  bool Empty() const { return start >= end; }
};

Span Rows(const LongRect& r) { return {r.top, r.bottom}; }
Span Columns(const LongRect& r) { return {r.left, r.right}; }
LongRect RectOf(Span rows, Span columns) { return {rows.start, columns.start, rows.end, columns.end}; }

// Where the plane's samples go on one axis: the overlap when the two meet;
// otherwise the plane's nearest line into the buffer's nearest line.
void PlaceOnAxis(Span plane, Span buffer, Span& source, Span& destination) {
  const Span overlap{std::max(plane.start, buffer.start), std::min(plane.end, buffer.end)};
  if (!overlap.Empty()) {
    // Plane and buffer share one coordinate system, so an overlapping part keeps its place and the
    // caller's offset comes out as 0.
    source = destination = overlap;
  } else if (buffer.end <= plane.start) {
    // The buffer lies wholly before the plane or just touches it. Plane 100 to 200 and buffer 0 to
    // 50 give source 100 to 101 and destination 49 to 50, an offset of -51.
    source = {plane.start, plane.start + 1};
    destination = {buffer.end - 1, buffer.end};
  } else {
    source = {plane.end - 1, plane.end};
    destination = {buffer.start, buffer.start + 1};
  }
}

// A walk of buffer areas larger than the routines' 16-bit counts.
template <class Body>
void InChunks(int32_t rows, int32_t columns, Body&& body) {
  // The largest count an int16_t holds. An area 40000 columns wide is walked as 32767 and then
  // 7233, with the body told where each part starts.
  constexpr int32_t kMost = 0x7FFF;
  for (int32_t r = 0; r < rows; r += kMost)
    for (int32_t c = 0; c < columns; c += kMost)
      body(r, c, int16_t(std::min(kMost, rows - r)), int16_t(std::min(kMost, columns - c)));
}

struct BufferAddressing {
  const PixelBuffer& buffer;
  int16_t step;

  int32_t SampleBytes() const { return buffer.depth >= 8 ? buffer.depth / 8 : 0; }
  // The byte of the sample at (v, h), in buffer coordinates.
  uint8_t* At(int32_t v, int32_t h) const {
    // Worked in 64 bits because a byte offset can pass the 32-bit range: 40000 rows of 60000 bytes
    // are 2.4 billion bytes.
    const int64_t column = int64_t(h) - buffer.bounds.left;
    // At depth 1 the step plays no part: column 13 is in byte 1, and BitAt gives bit 5. At depth
    // 16 with a step of 3, column 2 starts at byte 2 x 3 x 2 = 12.
    const int64_t offset = buffer.depth == 1 ? column / 8 : column * step * SampleBytes();
    return buffer.base + (int64_t(v) - buffer.bounds.top) * buffer.rowBytes + offset;
  }
  int16_t BitAt(int32_t h) const { return int16_t((h - buffer.bounds.left) % 8); }
  // Distance from one buffer column to the next (margins, fills).
  int32_t ColumnStep() const { return step * std::max<int32_t>(SampleBytes(), 1); }
};

// The samples of one locked piece into the buffer at q.
void CopyPieceOut(const uint8_t* p, int32_t stride, const TTiledPlane& plane, const TilePiece& piece,
                  const BufferAddressing& to, uint8_t* q, int16_t bit, bool transposed) {
  const PixelBuffer& r = to.buffer;
  const int16_t depth = plane.Depth();
  const int32_t bytes = std::max(depth / 8, 1);
  const int16_t rows = piece.rows, columns = piece.columns;
  // Bits come first, since the strided copies below work in whole bytes. Both bit offsets are
  // passed because the piece may start at a different bit in the plane's byte than in the
  // buffer's.
  if (r.depth == 1) {
    memo::CopyBitArea::Call(p, q, rows, columns, plane.BitOffset(piece.rect.left), bit, stride, r.rowBytes);
    return;
  }
  if (transposed) {
    // Each plane row runs down a buffer column.
    for (int32_t i = 0; i < bytes; ++i) {
      // The plane keeps the high-order byte first, so for a reversed buffer the two bytes of a
      // 16-bit sample trade places; an 8-bit sample stays put.
      const int32_t target = r.reversed ? bytes - 1 - i : i;
      // Rows and columns are still counted in the plane. Only the buffer's strides trade places:
      // the next plane row is one buffer column on, the next plane column one buffer row down.
      memo::CopyStrided::Call(p + i, q + target, rows, columns, stride, to.ColumnStep(), bytes, r.rowBytes);
    }
    return;
  }
  // Sample 0x80 becomes 0x8080. Both bytes are equal, so the reversed flag cannot matter and this
  // case may come before the byte-order test.
  if (depth == 8 && r.depth == 16) {
    // A byte widens to both bytes of the sample (v x 257).
    for (int32_t i = 0; i < 2; ++i)
      memo::CopyStrided::Call(p, q + i, rows, columns, stride, r.rowBytes, 1, to.ColumnStep());
    return;
  }
  // Samples spaced out or in the other byte order cannot move as whole rows. From a 16-bit plane
  // into a 16-bit buffer, a step of 3 fills bytes 0 and 1, then 6 and 7.
  if (to.step > 1 || ((r.depth != 8 || depth != 8) && r.reversed)) {
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t target = r.reversed ? bytes - 1 - i : i;
      memo::CopyStrided::Call(p + i, q + target, rows, columns, stride, r.rowBytes, bytes, int32_t(to.step) * bytes);
    }
    return;
  }
  if (r.depth == 8 && depth == 16) {
    // The high-order byte of each sample.
    memo::CopyStrided::Call(p, q, rows, columns, stride, r.rowBytes, 2, 1);
    return;
  }
  // Here samples are packed alike on both sides, so rows move as plain bytes: 100 columns of 16
  // bits count as 200.
  memo::CopyArea::Call(p, q, rows, int16_t(columns * (depth / 8)), stride, r.rowBytes);
}

// The buffer's samples at q into one locked piece.
void CopyPieceIn(const BufferAddressing& from, const uint8_t* q, int16_t bit, uint8_t* p, int32_t stride,
                 const TTiledPlane& plane, const TilePiece& piece, bool transposed) {
  const PixelBuffer& r = from.buffer;
  const int16_t depth = plane.Depth();
  const int32_t bytes = std::max(depth / 8, 1);
  const int16_t rows = piece.rows, columns = piece.columns;
  if (r.depth == 1) {
    memo::CopyBitArea::Call(q, p, rows, columns, bit, plane.BitOffset(piece.rect.left), r.rowBytes, stride);
    return;
  }
  if (transposed) {
    for (int32_t i = 0; i < bytes; ++i) {
      // The same exchange as in CopyPieceOut, seen from the plane: byte 0 of a 16-bit plane sample
      // is read from byte 1 of a reversed buffer sample.
      const int32_t source = r.reversed ? bytes - 1 - i : i;
      memo::CopyStrided::Call(q + source, p + i, rows, columns, from.ColumnStep(), stride, r.rowBytes, bytes);
    }
    return;
  }
  if (r.depth == 8 && depth == 16) {
    // A byte widens to both bytes of the sample (v x 257).
    for (int32_t i = 0; i < 2; ++i)
      memo::CopyStrided::Call(q, p + i, rows, columns, r.rowBytes, stride, from.ColumnStep(), 2);
    return;
  }
  // A step of 3 over 8-bit samples reads bytes 0, 3, 6 and so on, passing over the other channels.
  if (from.step > 1 || ((r.depth != 8 || depth != 8) && r.reversed)) {
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t source = r.reversed ? bytes - 1 - i : i;
      memo::CopyStrided::Call(q + source, p + i, rows, columns, r.rowBytes, stride, int32_t(from.step) * bytes, bytes);
    }
    return;
  }
  if (depth == 8 && r.depth == 16) {
    // The high-order byte of each buffer sample.
    memo::CopyStrided::Call(q + (r.reversed ? 1 : 0), p, rows, columns, r.rowBytes, stride, 2, 1);
    return;
  }
  memo::CopyArea::Call(q, p, rows, int16_t(columns * (depth / 8)), r.rowBytes, stride);
}

// Fills the parts of the buffer outside D (buffer coordinates), byte-wise,
// one byte per column.
void FillMargins(const BufferAddressing& at, const LongRect& d, int16_t mode) {
  const LongRect& r = at.buffer.bounds;
  const int32_t step = at.ColumnStep();
  const int32_t stride = at.buffer.rowBytes;
  const int32_t width = r.right - r.left;
  const int32_t rowsOfD = d.bottom - d.top;
  auto fill = [&](int32_t top, int32_t left, int32_t rows, int32_t columns, uint8_t value) {
    InChunks(rows, columns, [&](int32_t v, int32_t h, int16_t n, int16_t m) {
      memo::FillStrided::Call(at.At(top + v, left + h), n, m, stride, step, value);
    });
  };
  // Copies a line (or, with a source row stride of 0 and column step 0, one
  // sample) over an area.
  auto repeat = [&](const uint8_t* source, int32_t sourceRowStride, int32_t sourceStep, int32_t top, int32_t left,
                    int32_t rows, int32_t columns) {
    // With a source stride or step of 0 the chunk offset drops out, so each chunk rereads the same
    // line or sample.
    InChunks(rows, columns, [&](int32_t v, int32_t h, int16_t n, int16_t m) {
      memo::CopyStrided::Call(source + int64_t(v) * sourceRowStride + int64_t(h) * sourceStep, at.At(top + v, left + h),
                              n, m, sourceRowStride, stride, sourceStep, step);
    });
  };
  // The sides are filled first, over D's rows only. Top and bottom then copy D's first and last
  // rows at full width, side margins included, which gives the corners their nearest sample. With
  // D at rows 2 to 8 and columns 3 to 7, the corner (0, 0) takes (2, 0), itself a copy of (2, 3).
  if (mode == kMarginRepeat) {
    if (d.left > r.left) repeat(at.At(d.top, d.left), stride, 0, d.top, r.left, rowsOfD, d.left - r.left);
    if (d.right < r.right) repeat(at.At(d.top, d.right - 1), stride, 0, d.top, d.right, rowsOfD, r.right - d.right);
    if (d.top > r.top) repeat(at.At(d.top, r.left), 0, step, r.top, r.left, d.top - r.top, width);
    if (d.bottom < r.bottom) repeat(at.At(d.bottom - 1, r.left), 0, step, d.bottom, r.left, r.bottom - d.bottom, width);
    return;
  }
  const uint8_t value = uint8_t(mode);
  if (d.left > r.left) fill(d.top, r.left, rowsOfD, d.left - r.left, value);
  if (d.right < r.right) fill(d.top, d.right, rowsOfD, r.right - d.right, value);
  if (d.top > r.top) fill(r.top, r.left, d.top - r.top, width, value);
  if (d.bottom < r.bottom) fill(d.bottom, r.left, r.bottom - d.bottom, width, value);
}

LongRect Swapped(const LongRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Works in two coordinate systems: p, r and d are in the buffer's, s is in the plane's. Margins
// are filled last, from the samples already copied into d.
void CopyPlaneToBuffer(const TTiledPlane& plane, const PixelBuffer& buffer, int16_t step, int16_t marginMode,
                       bool transposed, bool poll) {
  const LongRect& r = buffer.bounds;
  const LongRect p = transposed ? Swapped(plane.Bounds()) : plane.Bounds();
  // An empty buffer or plane ends the copy before margins and polls, so a buffer over an empty
  // plane keeps its old bytes whatever the margin mode.
  if (r.IsEmpty() || p.IsEmpty()) return;
  step = std::max<int16_t>(step, 1);
  Span sourceRows, sourceColumns, rows, columns;
  // Each axis is placed by itself: a buffer off the plane in both directions receives one corner
  // sample, one off to the side a run of edge samples.
  PlaceOnAxis(Rows(p), Rows(r), sourceRows, rows);
  PlaceOnAxis(Columns(p), Columns(r), sourceColumns, columns);
  const LongRect d = RectOf(rows, columns);
  const int32_t offsetV = rows.start - sourceRows.start;
  const int32_t offsetH = columns.start - sourceColumns.start;
  const LongRect s = transposed ? Swapped(RectOf(sourceRows, sourceColumns)) : RectOf(sourceRows, sourceColumns);
  const BufferAddressing to{buffer, step};
  {
    TProgressSuspension quiet;
    TTileIterator pieces;
    pieces.InitOnPlane(&plane, s, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      // Polled before the piece is locked, when the lock of the piece before has already ended, so
      // a cancel raised here leaves no tile locked by this loop.
      if (poll) core::CheckCancelAndRaise::Call();
      // The plane's columns are the buffer's rows when transposed: the sample at row 5, column 9
      // goes to row 9, column 5.
      const int32_t v = (transposed ? piece.rect.left : piece.rect.top) + offsetV;
      const int32_t h = (transposed ? piece.rect.top : piece.rect.left) + offsetH;
      uint8_t* q = to.At(v, h);
      const int16_t bufferRows = transposed ? piece.columns : piece.rows;
      const int16_t bufferColumns = transposed ? piece.rows : piece.columns;
      // A uniform tile is written from its value alone, without a lock on its pixels. The counts
      // are the buffer's, so the transposed case needs nothing more.
      if (plane.Depth() == 8 && buffer.depth == 8 && plane.TileIsUniformAt(piece.rect.top, piece.rect.left)) {
        const uint8_t value = plane.TileValueAt(piece.rect.top, piece.rect.left);
        if (step > 1) memo::FillStrided::Call(q, bufferRows, bufferColumns, buffer.rowBytes, step, value);
        else memo::FillArea::Call(q, bufferRows, bufferColumns, buffer.rowBytes, value);
        continue;
      }
      plane.ReadAhead(piece.rect.top, piece.rect.left, s, 1);
      TTileReadLock lock(&plane, piece);
      CopyPieceOut(lock.Pixels(), lock.RowStride(), plane, piece, to, q, to.BitAt(h), transposed);
    }
  }
  // Margins are bytes, one per column: 8-bit buffers only.
  if (marginMode >= kMarginRepeat && marginMode <= 255 && buffer.depth == 8 && d != r) FillMargins(to, d, marginMode);
  if (poll) core::CheckCancelAndRaise::Call();
}

// Unlike the copy out, this moves only the overlap: a buffer that misses the plane writes nothing.
// No offsets are needed, since each sample keeps its coordinates.
void CopyBufferToPlane(const PixelBuffer& buffer, TTiledPlane& plane, int16_t step, bool transposed, bool poll) {
  const LongRect p = transposed ? Swapped(plane.Bounds()) : plane.Bounds();
  const LongRect overlap = p.Intersect(buffer.bounds);
  if (overlap.IsEmpty()) return;
  step = std::max<int16_t>(step, 1);
  const LongRect a = transposed ? Swapped(overlap) : overlap;
  const BufferAddressing from{buffer, step};
  {
    TProgressSuspension quiet;
    TTileIterator pieces;
    pieces.InitOnPlane(&plane, a, false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      if (poll) core::CheckCancelAndRaise::Call();
      const int32_t v = transposed ? piece.rect.left : piece.rect.top;
      const int32_t h = transposed ? piece.rect.top : piece.rect.left;
      plane.ReadAhead(piece.rect.top, piece.rect.left, a, 1);
      const uint8_t* q = from.At(v, h);
      TTileWriteLock lock(&plane, piece);
      CopyPieceIn(from, q, from.BitAt(h), lock.Pixels(), lock.RowStride(), plane, piece, transposed);
    }
  }
  if (poll) core::CheckCancelAndRaise::Call();
}

TPlaneBandLock::TPlaneBandLock(TTiledPlane& plane, const LongRect& band, bool write)
    : plane_(plane), band_(band.Intersect(plane.Bounds())), write_(write) {
  if (plane.Depth() < 8 || plane.IsSingleBlock() || plane.IsGeometryLess()) RaiseFailure(kParamErr);
  // An empty band keeps no tiles. EachPiece then finds no overlap and returns before it uses the
  // empty lists.
  if (band_.IsEmpty()) return;
  firstTile_ = plane.TileIndexAt(band_.top, band_.left);
  // One slot per index from the first tile to the last. With tiles numbered row by row, four to a
  // row, a band over tiles 1, 2, 5 and 6 takes six slots; those for 3 and 4 keep null and -1.
  const size_t tiles = size_t(plane.TileIndexAt(band_.bottom - 1, band_.right - 1) - firstTile_ + 1);
  blocks_.resize(tiles, nullptr);
  uniform_.resize(tiles, -1);
  std::vector<TilePiece> locked;
  TTileIterator pieces;
  pieces.InitOnPlane(&plane, band_, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    const int32_t v = piece.rect.top, h = piece.rect.left;
    // As in the copy engine, a uniform 8-bit tile is read as its value.
    if (!write && plane.Depth() == 8 && plane.TileIsUniformAt(v, h)) {
      uniform_[plane.TileIndexAt(v, h) - firstTile_] = plane.TileValueAt(v, h);
      continue;
    }
    if (write) locks_.push_back(std::make_unique<TTileWriteLock>(&plane, piece));
    else locks_.push_back(std::make_unique<TTileReadLock>(&plane, piece));
    locked.push_back(piece);
  }
  // All the tiles come in as one batch with the first.
  for (size_t i = 0; i < locks_.size(); ++i) {
    const int32_t v = locked[i].rect.top, h = locked[i].rect.left;
    // Steps back from the piece's first sample to the start of the tile's block, so that Fetch and
    // Store can add OffsetInTile for whichever sample of the tile they need.
    blocks_[plane.TileIndexAt(v, h) - firstTile_] = locks_[i]->Pixels() - plane.OffsetInTile(v, h);
  }
}

// Defined here because deleting the locks needs the full TTileLock type, which the header only
// declares. Destroying locks_ lets go of the tiles.
TPlaneBandLock::~TPlaneBandLock() = default;

template <class Copy>
void TPlaneBandLock::EachPiece(const LongRect& rect, Copy&& copy) const {
  // Cut to the band, because tiles outside it have no slot or no lock.
  const LongRect overlap = band_.Intersect(rect);
  if (overlap.IsEmpty()) return;
  TTileIterator pieces;
  pieces.InitOnPlane(&plane_, overlap, false);
  TilePiece piece;
  while (pieces.Next(piece)) copy(piece, size_t(plane_.TileIndexAt(piece.rect.top, piece.rect.left) - firstTile_));
}

void TPlaneBandLock::Fetch(const PixelBuffer& buffer, int16_t step) const {
  const BufferAddressing to{buffer, std::max<int16_t>(step, 1)};
  EachPiece(buffer.bounds, [&](const TilePiece& piece, size_t tile) {
    const int32_t v = piece.rect.top, h = piece.rect.left;
    uint8_t* q = to.At(v, h);
    // A uniform tile has no lock and its block is null, so it must be served from its value before
    // blocks_ is used.
    if (uniform_[tile] >= 0) {
      const uint8_t value = uint8_t(uniform_[tile]);
      if (to.step > 1) memo::FillStrided::Call(q, piece.rows, piece.columns, buffer.rowBytes, to.step, value);
      else memo::FillArea::Call(q, piece.rows, piece.columns, buffer.rowBytes, value);
      return;
    }
    CopyPieceOut(blocks_[tile] + plane_.OffsetInTile(v, h), plane_.RowStride(), plane_, piece, to, q, to.BitAt(h),
                 false);
  });
}

void TPlaneBandLock::Store(const PixelBuffer& buffer, int16_t step) const {
  assert(write_);
  // Without assertions, a lock for reading makes this do nothing. Going on could write through the
  // null block of a uniform tile.
  if (!write_) return;
  const BufferAddressing from{buffer, std::max<int16_t>(step, 1)};
  EachPiece(buffer.bounds, [&](const TilePiece& piece, size_t tile) {
    const int32_t v = piece.rect.top, h = piece.rect.left;
    CopyPieceIn(from, from.At(v, h), from.BitAt(h), blocks_[tile] + plane_.OffsetInTile(v, h), plane_.RowStride(),
                plane_, piece, false);
  });
}

namespace {

// Channel k of an interleaved buffer: its samples start k samples in.
PixelBuffer ChannelOf(const PixelBuffer& buffer, size_t k) {
  const size_t sampleBytes = size_t(std::max(buffer.depth / 8, 1));
  return PixelBuffer{buffer.bounds, buffer.base + k * sampleBytes, buffer.rowBytes, buffer.depth, buffer.reversed};
}

}  // namespace

bool TPlaneBandLock::OfOneShape(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer) {
  // The test for two locks also keeps locks[0] from being read in an empty list.
  if (buffer.depth != 8 || locks.size() < 2) return false;
  const TPlaneBandLock& lead = *locks[0];
  const TTiledPlane& plane = lead.plane_;
  for (const TPlaneBandLock* lock : locks) {
    const TTiledPlane& other = lock->plane_;
    // With equal bounds, tile layout and band, a slot number and an offset worked out on the lead
    // lock hold for all the others.
    if (other.Depth() != 8 || other.Bounds() != plane.Bounds() || other.AllocationRect() != plane.AllocationRect() ||
        other.TileWidth() != plane.TileWidth() || other.TileHeight() != plane.TileHeight() ||
        other.RowStride() != plane.RowStride() || lock->band_ != lead.band_)
      return false;
  }
  return true;
}

void TPlaneBandLock::FetchInterleaved(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer) {
  const size_t n = locks.size();
  if (!OfOneShape(locks, buffer)) {
    for (size_t k = 0; k < n; ++k) locks[k]->Fetch(ChannelOf(buffer, k), int16_t(n));
    return;
  }
  const TPlaneBandLock& lead = *locks[0];
  const BufferAddressing to{buffer, int16_t(n)};
  const int32_t stride = lead.plane_.RowStride();
  std::vector<const uint8_t*> rows(n);
  std::vector<int32_t> steps(n);
  // A uniform tile's samples come from one row of its value.
  std::vector<std::vector<uint8_t>> values(n);
  lead.EachPiece(buffer.bounds, [&](const TilePiece& piece, size_t tile) {
    const int32_t v = piece.rect.top, h = piece.rect.left;
    const int32_t offset = lead.plane_.OffsetInTile(v, h);
    for (size_t k = 0; k < n; ++k) {
      const int16_t uniform = locks[k]->uniform_[tile];
      if (uniform >= 0) {
        // One row of the value, as wide as the piece; the step of 0 makes each buffer row read it
        // again.
        values[k].assign(size_t(piece.columns), uint8_t(uniform));
        rows[k] = values[k].data();
        steps[k] = 0;
      } else {
        rows[k] = locks[k]->blocks_[tile] + offset;
        steps[k] = stride;
      }
    }
    uint8_t* q = to.At(v, h);
    for (int16_t r = 0; r < piece.rows; ++r, q += buffer.rowBytes) {
      MergePlaneRows(rows.data(), n, q, size_t(piece.columns));
      for (size_t k = 0; k < n; ++k) rows[k] += steps[k];
    }
  });
}

void TPlaneBandLock::StoreInterleaved(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer) {
  const size_t n = locks.size();
  if (!OfOneShape(locks, buffer)) {
    for (size_t k = 0; k < n; ++k) locks[k]->Store(ChannelOf(buffer, k), int16_t(n));
    return;
  }
  // The locks are all looked at before the first byte moves, so a list with one read lock in it
  // changes nothing.
  for (const TPlaneBandLock* lock : locks) {
    assert(lock->write_);
    if (!lock->write_) return;
  }
  const TPlaneBandLock& lead = *locks[0];
  const BufferAddressing from{buffer, int16_t(n)};
  const int32_t stride = lead.plane_.RowStride();
  std::vector<uint8_t*> rows(n);
  lead.EachPiece(buffer.bounds, [&](const TilePiece& piece, size_t tile) {
    const int32_t v = piece.rect.top, h = piece.rect.left;
    const int32_t offset = lead.plane_.OffsetInTile(v, h);
    // No test for uniform tiles: a lock for writing gives each tile of the band a block.
    for (size_t k = 0; k < n; ++k) rows[k] = locks[k]->blocks_[tile] + offset;
    const uint8_t* q = from.At(v, h);
    for (int16_t r = 0; r < piece.rows; ++r, q += buffer.rowBytes) {
      // The reverse of the merge: byte k of each pixel goes to lock k's row.
      SplitPlaneRows(q, n, rows.data(), size_t(piece.columns));
      for (uint8_t*& row : rows) row += stride;
    }
  });
}
