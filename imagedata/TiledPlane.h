#pragma once
// The tiled plane: one channel of samples (1, 8 or 16 bits deep) over a
// rectangle, cut into tiles of one virtual-memory block each. Pixels are
// reached only through tile locks (TileLock.h), walked tile by tile with the
// tile iterator (TileIterator.h). Planes are reference-counted and held
// through PlaneRef.
#include <cstdint>

#include "framework/objects/RefCounted.h"
#include "imagedata/TileTable.h"
#include "toolbox/LongRect.h"

class TTiledPlane;
using PlaneRef = TRef<TTiledPlane>;

class TTiledPlane final : public TRefCounted {
 public:
  // Tile grid for the bounds by the tile-geometry rule; one block for every
  // tile (a single-block plane: one block for all). With allocateNow every
  // block gets its scratch page at once. An empty rectangle raises -1, more
  // than 32767 tiles -108.
  void Init(const LongRect& bounds, int16_t depth, bool singleBlock, bool allocateNow);

  int16_t Depth() const { return depth_; }
  int16_t RowStride() const { return rowStride_; }
  int16_t TileWidth() const { return tileWidth_; }
  int16_t TileHeight() const { return tileHeight_; }
  int16_t TilesAcross() const { return tilesAcross_; }
  int16_t TilesDown() const { return tilesDown_; }
  bool IsSingleBlock() const { return singleBlock_; }
  const LongRect& Bounds() const { return bounds_; }
  const LongRect& AllocationRect() const { return allocation_; }
  TTileTable& Tiles() const { return *tiles_; }
  int32_t ChangeCount() const { return changeCount_; }

  uint16_t TileIndexAt(int32_t v, int32_t h) const;
  void TileRect(uint16_t index, LongRect& rect) const;
  uint16_t BlockCount() const { return tiles_ ? tiles_->Count() : 0; }
  // Bit of the sample at column h within its byte (depth 1).
  int16_t BitOffset(int32_t h) const { return int16_t(((h - allocation_.left) * depth_) % 8); }
  // Byte offset of (v, h) from the start of its tile's block.
  int32_t OffsetInTile(int32_t v, int32_t h) const;
  // The byte at the point (the high byte at depth 16); at depth 1, 255 for
  // a set bit and 0 for a clear one.
  uint8_t GetPixel(int32_t v, int32_t h) const;

  // Every block becomes uniform with the value.
  void FillAll(uint8_t value);
  // Whole tiles inside the rectangle become uniform; the rest is written
  // through write locks (8-bit planes).
  void FillRect(const LongRect& rect, uint8_t value);
  void NoteChanged() { ++changeCount_; }

 private:
  static void BlockGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride, void* plane);

  int16_t depth_ = 0;
  int16_t rowStride_ = 0;
  int16_t tileWidth_ = 0;
  int16_t tileHeight_ = 0;
  bool singleBlock_ = false;
  LongRect bounds_;
  LongRect allocation_;
  TRef<TTileTable> tiles_;
  int16_t tilesAcross_ = 1;
  int16_t tilesDown_ = 1;
  int32_t changeCount_ = 0;
};

// A new plane over the bounds, its blocks given pages now.
void NewTiledPlane(PlaneRef& out, const LongRect& bounds, int16_t depth);
// A plane of one block for the whole bounds, uniform with the value.
void NewSingleBlockPlane(PlaneRef& out, const LongRect& bounds, int16_t depth, uint8_t value);
