// Copies and exchanges between planes.
#include <algorithm>

#include "framework/objects/RowBuffer.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/TiledPlane.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/PixelServices.h"
#include "toolbox/FileErrors.h"

namespace {

// CopyPiece calls this once per piece, before it takes any tile lock. A cancel raised here leaves
// the pieces already copied in the destination.
void PollIfPolling(bool poll) {
  if (!poll) return;
  const auto& services = PixelServices();
  if (services.isLongOperationOpen && services.isLongOperationOpen()) core::CheckCancelAndRaise::Call();
}

// The destination byte (pattern) of a whole piece whose source tile holds
// one value; false when the source's value is a pattern of bits that does
// not convert to one.
bool UniformFill(uint8_t value, int16_t sourceDepth, int16_t destinationDepth, uint8_t& fill) {
  if (sourceDepth == 1) {
    // Only a byte of eight equal bits stands for a single sample value. 0x55 would mean
    // alternating samples 255 and 0, so it is refused and the caller copies the pixels instead.
    if (value != 0 && value != 0xFF) return false;
    if (destinationDepth == 1) fill = value;
    else fill = value == 0xFF ? 0 : 255;  // a set bit is sample 0
    return true;
  }
  // Dark samples become set bits, split at 128: 100 gives 0xFF and 200 gives 0x00. For deeper
  // destinations the byte is kept as it is.
  fill = destinationDepth == 1 ? (value < 128 ? 0xFF : 0x00) : value;
  return true;
}

// Depths the copy routines have no cell for, sample by sample.
void ConvertRows(const uint8_t* s, uint8_t* d, const TilePiece& piece, int16_t sourceDepth, int16_t sourceBit,
                 int32_t sourceStride, int16_t destinationDepth, int16_t destinationBit,
                 int32_t destinationStride) {
  // Among depths of 1, 8 and 16 bits, CopyPiece comes here for 1 to 16, 8 to 16 and 16 to 1. Each
  // sample passes through an 8-bit value on the way.
  for (int16_t y = 0; y < piece.rows; ++y, s += sourceStride, d += destinationStride) {
    for (int16_t x = 0; x < piece.columns; ++x) {
      uint8_t sample;
      if (sourceDepth == 1) {
        const int32_t b = sourceBit + x;
        // Bits count from the high end of a byte: sourceBit 5 and x 4 give b = 9, which is mask
        // 0x40 in byte 1.
        sample = (s[b >> 3] & (0x80 >> (b & 7))) != 0 ? 0 : 255;
      } else {
        // The second byte of a 16-bit sample is dropped.
        sample = s[x * (sourceDepth / 8)];
      }
      if (destinationDepth == 1) {
        const int32_t b = destinationBit + x;
        const uint8_t mask = uint8_t(0x80 >> (b & 7));
        // Just the masked bit changes, so pixels that share the byte but lie outside the piece
        // survive.
        if (sample < 128) d[b >> 3] |= mask;
        else d[b >> 3] &= uint8_t(~mask);
      } else if (destinationDepth == 16) {
        // Doubling the byte keeps the full range: 255 becomes 0xFFFF and 128 becomes 0x8080,
        // whatever the byte order.
        d[2 * x] = d[2 * x + 1] = sample;
      } else {
        d[x] = sample;
      }
    }
  }
}

}  // namespace

// When this is true, a tile index names the same rectangle with the same row layout in both
// planes. CopyAllTo and FillEmptyTilesFrom rely on that to copy tiles by index.
bool TTiledPlane::SameGrid(const TTiledPlane& other) const {
  return depth_ == other.depth_ && rowStride_ == other.rowStride_ && tileWidth_ == other.tileWidth_ &&
         tileHeight_ == other.tileHeight_ && allocation_ == other.allocation_ &&
         tilesAcross_ == other.tilesAcross_ && tilesDown_ == other.tilesDown_ && !geometryLess_ &&
         !other.geometryLess_;
}

// CopyTo passes an area inside one source tile, and the iterator cuts it again along the
// destination's tiles. Each piece therefore lies in a single tile on both sides and needs one lock
// on each. rect is the whole copy and serves the read-ahead.
void TTiledPlane::CopyPiece(TTiledPlane& destination, const LongRect& area, const LongRect& rect, bool invert,
                            bool poll) const {
  TTileIterator pieces;
  pieces.InitOnPlane(&destination, area, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollIfPolling(poll);
    ReadAhead(piece.rect.top, piece.rect.left, rect, 2);
    destination.ReadAhead(piece.rect.top, piece.rect.left, rect, 2);
    const int16_t d = destination.depth_;
    // invert takes effect here for destinations deeper than one bit.
    const bool inverted = invert && d != 1;
    uint8_t fill = 0;
    // A uniform source tile is handled from its value alone, with no lock on its pixels. A pattern
    // that UniformFill refuses falls through to the locked copy below.
    if (TileIsUniformAt(piece.rect.top, piece.rect.left) &&
        UniformFill(TileValueAt(piece.rect.top, piece.rect.left), depth_, d, fill)) {
      // Inverting the byte also suits 16 bits: 40 becomes 215, so 0x2828 becomes 0xD7D7.
      if (inverted) fill = uint8_t(255 - fill);
      const uint16_t index = destination.TileIndexAt(piece.rect.top, piece.rect.left);
      LongRect tile;
      destination.TileRect(index, tile);
      // A destination tile that is covered completely just records the value. A partly covered one
      // has other pixels to keep, so it is filled through a lock.
      if (!destination.singleBlock_ && piece.rect == tile) {
        destination.tiles_->SetUniform(index, fill);
        continue;
      }
      TTileWriteLock out(&destination, piece);
      FillPiece(out.Pixels(), out.RowStride(), piece, d, destination.BitOffset(piece.rect.left), fill);
      continue;
    }
    TTileWriteLock out(&destination, piece);
    TTileReadLock in(this, piece);
    const uint8_t* s = in.Pixels();
    uint8_t* o = out.Pixels();
    const int32_t ss = in.RowStride(), ds = out.RowStride();
    const int16_t sourceBit = BitOffset(piece.rect.left), destinationBit = destination.BitOffset(piece.rect.left);
    // This case must stand ahead of the equal-depth one: CopyArea is given whole bytes per row and
    // no bit offsets, while 1-bit pieces may start in the middle of a byte.
    if (depth_ == 1 && d == 1) {
      memo::CopyBitArea::Call(s, o, piece.rows, piece.columns, sourceBit, destinationBit, ss, ds);
    } else if (depth_ == 8 && d == 1) {
      memo::BytesToBits::Call(s, o, piece.rows, piece.columns, destinationBit, ss, ds);
    } else if (depth_ == 1 && d == 8) {
      memo::BitsToBytes::Call(s, o, piece.rows, piece.columns, sourceBit, ss, ds);
    } else if (depth_ == 16 && d == 8) {
      memo::CopyStrided::Call(s, o, piece.rows, piece.columns, ss, ds, 2, 1);
    } else if (depth_ == d) {
      memo::CopyArea::Call(s, o, piece.rows, int16_t(PieceRowBytes(piece.columns, d)), ss, ds);
    } else {
      ConvertRows(s, o, piece, depth_, sourceBit, ss, d, destinationBit, ds);
    }
    // Inversion comes last and works on the destination's pixels, so the source stays as it was.
    if (inverted) memo::InvertArea::Call(o, piece.rows, int16_t(PieceRowBytes(piece.columns, d)), ds);
  }
}

void TTiledPlane::CopyTo(const PlaneRef& destination, const LongRect& wanted, bool invert, bool poll) const {
  TTiledPlane& out = *destination;
  // Nothing lies outside either grid.
  const LongRect rect = wanted.Intersect(allocation_).Intersect(out.allocation_);
  if (rect.IsEmpty()) return;
  if (out.tiles_.Get() == tiles_.Get()) {
    // The same tiles on both sides (a plane and its view): the source goes
    // through a copy of its own, so no tile is emptied or overwritten before
    // it has been read.
    const LongRect area = rect.Intersect(bounds_);
    if (area.IsEmpty()) return;
    // The recursion ends after one step, because the copy has its own tiles and fails the
    // shared-tiles test.
    PlaneRef copy;
    CopyRectToNew(copy, area, false);
    copy->CopyTo(destination, area, invert, poll);
    return;
  }
  out.NoteChanged();
  // Whole tiles of the destination need no read of what they held.
  out.DiscardRect(rect);
  // The source's tiles cut the rectangle first, then CopyPiece cuts along the destination's. If
  // one source tile spans columns 0 to 256 and a destination tile edge lies at 100, the pieces are
  // 0 to 100 and 100 to 256.
  TTileIterator pieces;
  pieces.InitOnPlane(this, rect, true);
  TilePiece piece;
  while (pieces.Next(piece)) CopyPiece(out, piece.rect, rect, invert, poll);
}

void TTiledPlane::CopyAllTo(const PlaneRef& destination, bool invert) const {
  TTiledPlane& out = *destination;
  // The tables can be copied whole only if no allocated pixel lies outside the bounds on either
  // side, since this path does no clipping. Otherwise CopyTo goes piece by piece.
  if (bounds_ == allocation_ && out.bounds_ == out.allocation_ && !singleBlock_ && !out.singleBlock_ &&
      SameGrid(out) && out.tiles_.Get() != tiles_.Get()) {
    out.NoteChanged();
    out.tiles_->CopyAllFrom(*tiles_, invert);
    return;
  }
  CopyTo(destination, bounds_, invert);
}

void TTiledPlane::CopyOverlapTo(const PlaneRef& destination, const LongRect& rect, bool invert) const {
  // CopyTo clips to the allocations alone; clipping to both bounds here keeps allocated pixels
  // beyond the bounds untouched.
  const LongRect area = rect.Intersect(bounds_).Intersect(destination->bounds_);
  if (!area.IsEmpty()) CopyTo(destination, area, invert);
}

void TTiledPlane::CopyOverlapAllTo(const PlaneRef& destination, bool invert) const {
  CopyOverlapTo(destination, bounds_, invert);
}

void TTiledPlane::CopyRectShifted(LongPoint offset, const PlaneRef& destination, const LongRect& rect,
                                  bool invert) {
  CopyRectShiftedEx(offset, destination, rect, invert, false);
}

void TTiledPlane::CopyRectShiftedEx(LongPoint offset, const PlaneRef& destination, const LongRect& rect,
                                    bool invert, bool poll) {
  // This reference needs a plane already managed by reference counting; on a plane without an
  // owner, its release would dispose of the object.
  PlaneRef self(this);
  PlaneRef view = NewPlaneView(self, offset);
  // rect is in the view's coordinates, which are also the destination's. Shifting a plane onto
  // itself works, because the view shares its tiles and CopyTo then reads through a separate copy.
  const LongRect area = rect.Intersect(view->bounds_).Intersect(destination->bounds_);
  if (!area.IsEmpty()) view->CopyTo(destination, area, invert, poll);
}

void TTiledPlane::FillEmptyTilesFrom(const PlaneRef& source, const LongRect& rect) {
  // The plane passed as source is the one written: its tiles without data are filled from this
  // plane, and tiles that hold data are left alone.
  TTiledPlane& target = *source;
  target.NoteChanged();
  const bool blocks = SameGrid(target) && !target.singleBlock_;
  PlaneRef self(this);
  TTileIterator pieces;
  pieces.InitOnPlane(&target, rect.Intersect(target.allocation_), false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    const uint16_t index = target.TileIndexAt(piece.rect.top, piece.rect.left);
    if (target.tiles_->HoldsData(index)) continue;
    if (blocks) {
      target.tiles_->CopyBlockFrom(*tiles_, index, false);
    } else {
      LongRect tile;
      target.TileRect(index, tile);
      // The whole tile is copied, even where rect covers only part of it, as the block copy above
      // does too.
      CopyOverlapTo(source, tile, false);
    }
  }
}

void TTiledPlane::CopyPresentTilesFrom(const PlaneRef& source, const LongRect& rect) {
  PlaneRef self(this);
  TTileIterator pieces;
  pieces.InitOnPlane(source.Get(), rect.Intersect(source->allocation_), false);
  TilePiece piece;
  // Pixels travel from source to this plane. Where a source tile has no data, this plane keeps
  // what it had.
  while (pieces.Next(piece))
    if (source->TileHasDataAt(piece.rect.top, piece.rect.left)) source->CopyTo(self, piece.rect, false);
}

void TTiledPlane::SwapRect(const PlaneRef& other, const LongRect& wanted) {
  TTiledPlane& b = *other;
  // Depths are compared before either plane is marked or altered, so this failure leaves both as
  // they were.
  if (b.depth_ != depth_) RaiseFailure(kParamErr);
  NoteChanged();
  b.NoteChanged();
  const LongRect rect = wanted.Intersect(allocation_).Intersect(b.allocation_);
  if (rect.IsEmpty()) return;
  TRowBufferLock rowBuffer;
  TTileIterator outer;
  outer.InitOnPlane(this, rect, true);
  TilePiece area;
  while (outer.Next(area)) {
    // The second cut, along the other plane's tiles, leaves pieces that lie in one tile of each
    // plane, so i and j below are unambiguous.
    TTileIterator inner;
    inner.InitOnPlane(&b, area.rect, false);
    TilePiece piece;
    while (inner.Next(piece)) {
      const uint16_t i = TileIndexAt(piece.rect.top, piece.rect.left);
      const uint16_t j = b.TileIndexAt(piece.rect.top, piece.rect.left);
      LongRect mine, theirs;
      TileRect(i, mine);
      b.TileRect(j, theirs);
      // Exchanging blocks moves no pixels, but it takes the entire tile along. Both tiles must
      // therefore match the piece exactly and have equal row strides.
      if (!singleBlock_ && !b.singleBlock_ && rowStride_ == b.rowStride_ && piece.rect == mine &&
          piece.rect == theirs) {
        // Whole tiles on both sides: the blocks change places.
        const VMBlockId a = tiles_->Id(i), c = b.tiles_->Id(j);
        tiles_->SetBlockId(i, c);
        b.tiles_->SetBlockId(j, a);
        // Each block's record must name its new table and index; otherwise it would still refer to
        // the tile it left.
        GetVMBlockRecord(c).Rebind(tiles_.Get(), i);
        GetVMBlockRecord(a).Rebind(b.tiles_.Get(), j);
        continue;
      }
      ReadAhead(piece.rect.top, piece.rect.left, rect, 2);
      b.ReadAhead(piece.rect.top, piece.rect.left, rect, 2);
      TTileWriteLock first(this, piece);
      TTileWriteLock second(&b, piece);
      uint8_t* p = first.Pixels();
      uint8_t* q = second.Pixels();
      if (depth_ == 1) {
        const int16_t bitA = BitOffset(piece.rect.left), bitB = b.BitOffset(piece.rect.left);
        uint8_t* buffer = rowBuffer.Buffer();
        // Rows in the buffer start at bit 0 and get one spare byte: 13 columns need 2 bytes, so
        // the stride is 3.
        const int32_t stride = (piece.columns + 7) / 8 + 1;
        // The product is taken in 64 bits so that it cannot wrap before the comparison. A failure
        // here leaves earlier pieces already exchanged.
        if (buffer == nullptr || int64_t(stride) * piece.rows > int64_t(RowBufferSize()))
          RaiseFailure(kMemFullErr);
        // The exchange goes through the buffer in three copies, each shifting between bit offsets,
        // since the two planes may start the piece at different bits.
        memo::CopyBitArea::Call(p, buffer, piece.rows, piece.columns, bitA, 0, first.RowStride(), stride);
        memo::CopyBitArea::Call(q, p, piece.rows, piece.columns, bitB, bitA, second.RowStride(),
                                first.RowStride());
        memo::CopyBitArea::Call(buffer, q, piece.rows, piece.columns, 0, bitB, stride, second.RowStride());
      } else {
        memo::SwapArea::Call(p, q, piece.rows, int16_t(PieceRowBytes(piece.columns, depth_)), first.RowStride(),
                             second.RowStride());
      }
    }
  }
}
