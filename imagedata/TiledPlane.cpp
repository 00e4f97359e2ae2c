#include "imagedata/TiledPlane.h"

#include <algorithm>
#include <cstring>

#include "imagedata/MemoryBudget.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

void TTiledPlane::Init(const LongRect& bounds, int16_t depth, bool singleBlock, bool allocateNow) {
  try {
    bounds_ = allocation_ = bounds;
    depth_ = depth;
    const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width < 1 || height < 1) RaiseFailure(-1);
    const TileShape shape = TileGeometry(height, width, depth, VMPageSize());
    tileHeight_ = shape.rows;
    tileWidth_ = shape.columns;
    rowStride_ = shape.rowBytes;
    const int32_t across = (width + tileWidth_ - 1) / tileWidth_;
    const int32_t down = (height + tileHeight_ - 1) / tileHeight_;
    singleBlock_ = singleBlock;
    const int64_t count = singleBlock ? 1 : int64_t(across) * down;
    if (count > 0x7FFF) RaiseFailure(kMemFullErr);
    tilesAcross_ = int16_t(across);
    tilesDown_ = int16_t(down);
    tiles_ = NewTileTable(uint16_t(count), singleBlock, allocateNow, &BlockGeometry, this);
  } catch (...) {
    Free();
    throw;
  }
}

void TTiledPlane::BlockGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride, void* data) {
  const auto* plane = static_cast<const TTiledPlane*>(data);
  const int32_t height = plane->allocation_.bottom - plane->allocation_.top;
  const int32_t columns = plane->allocation_.right - plane->allocation_.left;
  rows = plane->tileHeight_;
  int32_t used = plane->tileWidth_;
  if (!plane->singleBlock_) {
    if (index / plane->tilesAcross_ == plane->tilesDown_ - 1 && height % plane->tileHeight_ != 0)
      rows = int16_t(height % plane->tileHeight_);
    if (index % plane->tilesAcross_ == plane->tilesAcross_ - 1 && columns % plane->tileWidth_ != 0)
      used = columns % plane->tileWidth_;
  }
  width = (plane->depth_ * used + 7) / 8;
  stride = plane->rowStride_;
}

uint16_t TTiledPlane::TileIndexAt(int32_t v, int32_t h) const {
  if (singleBlock_) return 0;
  return uint16_t((v - allocation_.top) / tileHeight_ * tilesAcross_ + (h - allocation_.left) / tileWidth_);
}

void TTiledPlane::TileRect(uint16_t index, LongRect& rect) const {
  rect.left = allocation_.left + (index % tilesAcross_) * tileWidth_;
  rect.top = allocation_.top + (index / tilesAcross_) * tileHeight_;
  rect.right = std::min(rect.left + tileWidth_, allocation_.right);
  rect.bottom = std::min(rect.top + tileHeight_, allocation_.bottom);
}

int32_t TTiledPlane::OffsetInTile(int32_t v, int32_t h) const {
  return ((h - allocation_.left) % tileWidth_) * depth_ / 8 + rowStride_ * ((v - allocation_.top) % tileHeight_);
}

uint8_t TTiledPlane::GetPixel(int32_t v, int32_t h) const {
  TTileReadLock lock(this, v, h);
  const uint8_t byte = *lock.Pixels();
  if (depth_ != 1) return byte;
  return (byte & (0x80 >> BitOffset(h))) != 0 ? 255 : 0;
}

void TTiledPlane::FillAll(uint8_t value) {
  NoteChanged();
  tiles_->SetAllUniform(value);
}

void TTiledPlane::FillRect(const LongRect& rect, uint8_t value) {
  NoteChanged();
  TTileIterator tiles;
  tiles.InitOnPlane(this, rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    LongRect tile;
    TileRect(TileIndexAt(piece.rect.top, piece.rect.left), tile);
    if (!singleBlock_ && piece.rect == tile) {
      tiles_->SetUniform(TileIndexAt(piece.rect.top, piece.rect.left), value);
      continue;
    }
    TTileWriteLock lock(this, piece.rect.top, piece.rect.left);
    uint8_t* row = lock.Pixels();
    const size_t bytes = size_t(piece.columns) * size_t(depth_ / 8);
    for (int16_t y = 0; y < piece.rows; ++y, row += lock.RowStride()) std::memset(row, value, bytes);
  }
  tiles.Finish();
}

void NewTiledPlane(PlaneRef& out, const LongRect& bounds, int16_t depth) {
  auto* plane = new TTiledPlane;
  plane->Init(bounds, depth, false, true);
  out.Assign(plane);
}

void NewSingleBlockPlane(PlaneRef& out, const LongRect& bounds, int16_t depth, uint8_t value) {
  auto* plane = new TTiledPlane;
  plane->Init(bounds, depth, true, true);
  PlaneRef held(plane);
  plane->FillAll(value);
  out = held;
}
