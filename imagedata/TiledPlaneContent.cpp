// What a plane holds: content bounds, clear tests, data bytes; and the
// read-ahead that queues the next tiles of a walk.
#include <algorithm>

#include "imagedata/BlockTable.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/TiledPlane.h"
#include "pixels/MemorySuite.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/Progress.h"

namespace {

// Bounds, relative to the piece, of the samples that differ from the value.
ShortRect DifferingBounds(const uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit,
                          uint8_t value) {
  // Starts inside out, with top and left at their largest and bottom and right at zero. The first
  // differing sample sets all four edges; if there is none, top stays at or past bottom and the
  // caller sees an empty result.
  ShortRect found{piece.rows, piece.columns, 0, 0};
  if (depth == 1) {
    for (int16_t y = 0; y < piece.rows; ++y, p += stride)
      for (int16_t x = 0; x < piece.columns; ++x) {
        // The piece may start in the middle of a byte. With bit = 3 and x = 6, b is 9: byte 1,
        // mask 0x40.
        const int32_t b = bit + x;
        const uint8_t mask = uint8_t(0x80 >> (b & 7));
        if ((p[b >> 3] & mask) == (value & mask)) continue;
        found.top = std::min(found.top, y);
        found.bottom = std::max<int16_t>(found.bottom, int16_t(y + 1));
        found.left = std::min(found.left, x);
        found.right = std::max<int16_t>(found.right, int16_t(x + 1));
      }
    return found;
  }
  memo::FindValueBounds::Call(p, piece.rows, int16_t(PieceRowBytes(piece.columns, depth)), int16_t(stride), value,
                              &found);
  // The search ran over bytes, so columns are halved to samples, left rounding down and right
  // rounding up. Bytes 5 up to 7 become samples 2 up to 4, because one differing byte makes its
  // whole sample differ.
  if (depth == 16 && found.top < found.bottom) {
    found.left = int16_t(found.left / 2);
    found.right = int16_t((found.right + 1) / 2);
  }
  return found;
}

// True when some sample of the piece reaches 128.
bool AnySampleSet(const uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit) {
  if (depth == 8) return sele::ClassifyMask::Call(p, piece.rows, piece.columns, int16_t(stride)) >= 2;
  for (int16_t y = 0; y < piece.rows; ++y, p += stride)
    for (int16_t x = 0; x < piece.columns; ++x) {
      if (depth == 16) {
        // The high byte comes first and decides alone whether the sample reaches the upper half.
        if (p[2 * x] >= 128) return true;
      } else if (p[(bit + x) >> 3] & (0x80 >> ((bit + x) & 7))) {
        return true;
      }
    }
  return false;
}

}  // namespace

// Grows one box over the pieces of the rectangle within the allocation rectangle, taking the
// cheapest route for each: skip it, judge it by its uniform value, or lock and scan it.
void TTiledPlane::TrimToContent(LongRect& rect, uint8_t value) const {
  LongRect result;
  bool found = false;
  auto add = [&](const LongRect& r) {
    result = found ? result.Union(r) : r;
    found = true;
  };
  const LongRect area = rect.Intersect(allocation_);
  TTileIterator pieces;
  pieces.InitOnPlane(this, area, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    // A piece already inside the box can't widen it, so it is neither read nor locked.
    if (found && result.ContainsRect(piece.rect)) continue;
    const uint16_t index = TileIndexAt(piece.rect.top, piece.rect.left);
    // An empty tile holds nothing to find.
    if (!tiles_->HoldsData(index)) continue;
    if (tiles_->Block(index).IsUniform()) {
      if (tiles_->UniformValue(index) != value) add(piece.rect);
      continue;
    }
    // Comes before the lock so that the tiles queued here can be read in the same batch.
    ReadAhead(piece.rect.top, piece.rect.left, area, 1);
    TTileReadLock lock(this, piece);
    const ShortRect b =
        DifferingBounds(lock.Pixels(), lock.RowStride(), piece, depth_, BitOffset(piece.rect.left), value);
    if (b.top >= b.bottom || b.left >= b.right) continue;
    // Moves the piece's own coordinates back to the plane's: a piece at row 64 with differing rows
    // 2 up to 10 adds rows 66 up to 74.
    add(LongRect{piece.rect.top + b.top, piece.rect.left + b.left, piece.rect.top + b.bottom,
                 piece.rect.left + b.right});
  }
  rect = found ? result : LongRect{};
}

void TTiledPlane::GetContentBounds(LongRect& rect, uint8_t value) const {
  rect = bounds_;
  TrimToContent(rect, value);
}

bool TTiledPlane::IsClearInRect(const LongRect& rect) const {
  const LongRect area = rect.Intersect(bounds_).Intersect(allocation_);
  if (area.IsEmpty()) return true;
  // The remembered rectangle is kept relative to the grid's corner. An emptied one can't match
  // here, since area is known to hold something.
  const LongRect relative = area.OffsetBackCopy({allocation_.top, allocation_.left});
  // A view does not hear of changes made through its owner: it keeps no answer.
  const bool remember = !owner_;
  if (remember && relative == clearTestRect_) return clearTestAnswer_;
  // A clear answer holds for any smaller rectangle inside. A negative one doesn't, as the set
  // sample may lie outside the smaller rectangle, so it is reused only for an exact match.
  if (remember && clearTestAnswer_ && clearTestRect_.ContainsRect(relative)) return true;
  bool clear = true;
  TTileIterator pieces;
  pieces.InitOnPlane(this, area, false);
  TilePiece piece;
  while (clear && pieces.Next(piece)) {
    const uint16_t index = TileIndexAt(piece.rect.top, piece.rect.left);
    if (!tiles_->HoldsData(index)) continue;
    if (tiles_->Block(index).IsUniform()) {
      const uint8_t value = tiles_->UniformValue(index);
      // At depth 1 any nonzero byte holds a set bit: the value 1 is below 128 and yet not clear.
      // The loop condition then stops the walk at the first tile that isn't clear.
      clear = depth_ == 1 ? value == 0 : value < 128;
      continue;
    }
    TTileReadLock lock(this, piece);
    clear = !AnySampleSet(lock.Pixels(), lock.RowStride(), piece, depth_, BitOffset(piece.rect.left));
  }
  if (remember) {
    clearTestRect_ = relative;
    clearTestAnswer_ = clear;
  }
  return clear;
}

int32_t TTiledPlane::DataBytes() const {
  // A negative count means it must be worked out again. A view recounts each time, because changes
  // made through its owner don't reset its count.
  if (dataBytes_ >= 0 && !owner_) return dataBytes_;
  TProgressSuspension suspended;
  int64_t bytes = 0;
  TTileIterator pieces;
  pieces.InitOnPlane(this, bounds_.Intersect(allocation_), false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    VMBlockRecord& block = tiles_->Block(TileIndexAt(piece.rect.top, piece.rect.left));
    // Each row of a piece is rounded up to whole bytes: 10 samples at depth 1 count as 2 bytes.
    if (block.HoldsData() && !block.IsUniform()) bytes += int64_t((depth_ * piece.columns + 7) / 8) * piece.rows;
  }
  // The cap keeps a huge total from turning negative, which would read as a count not yet made.
  dataBytes_ = int32_t(std::min<int64_t>(bytes, 0x7FFFFFFF));
  return dataBytes_;
}

void TTiledPlane::ReadAhead(int32_t v, int32_t h, const LongRect& rect, int16_t divisor) const {
  if (singleBlock_ || geometryLess_ || divisor < 1) return;
  if (!allocation_.ContainsPoint({v, h})) return;
  // If the tile at the point is already at hand, the coming lock has no read to share, so nothing
  // is queued.
  if (tiles_->IsResidentAndReadable(TileIndexAt(v, h))) return;
  // The divisor splits the batch among callers that walk several planes together. With a hint of
  // 60 and divisor 1, depth 8 gives 60 / 3 - 1 = 19, cut to 10 below, and depth 1 gives 60 / 8 - 1
  // = 6.
  int32_t n = ReadBatchHint() / divisor / (depth_ == 1 ? 8 : 3) - 1;
  if (n < 1) return;
  n = std::min(n, 10);
  const LongRect area = rect.Intersect(allocation_);
  if (area.IsEmpty()) return;
  const int32_t firstColumn = (area.left - allocation_.left) / tileWidth_;
  const int32_t lastColumn = (area.right - 1 - allocation_.left) / tileWidth_;
  const int32_t lastRow = (area.bottom - 1 - allocation_.top) / tileHeight_;
  int32_t column = (h - allocation_.left) / tileWidth_;
  int32_t row = (v - allocation_.top) / tileHeight_;
  // Only tiles whose data is on scratch are worth queueing: uniform and
  // empty ones never need a read.
  for (int32_t pushed = 0; pushed < n && row <= lastRow; ++pushed) {
    const uint16_t index = uint16_t(row * tilesAcross_ + column);
    const VMBlockRecord& block = tiles_->Block(index);
    // The data may be on scratch in two ways: the block itself is on disk, or it is resident in a
    // buffer whose own contents are still on disk.
    if (block.state == BlockState::kOnDisk || (block.IsResident() && block.buffer->state == BufferState::kOnDisk))
      tiles_->NoteUse(index);
    // Past the last column of the rectangle the walk goes on at its first column one row down,
    // leaving out tiles outside it.
    if (++column > lastColumn) {
      column = firstColumn;
      ++row;
    }
  }
}
