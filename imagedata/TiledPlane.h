#pragma once
// The tiled plane: one channel of samples (1, 8 or 16 bits deep) over a
// rectangle, cut into tiles of one virtual-memory block each. Pixels are
// reached only through tile locks (TileLock.h), walked tile by tile with the
// tile iterator (TileIterator.h). Planes are reference-counted and held
// through PlaneRef.
//
// Samples of depth 16 are stored high byte first; depth 1 packs eight pixels
// in a byte, the leftmost in the high-order bit. Tile (0, 0) starts at the
// top-left of the allocation rectangle, the rectangle the grid was made for;
// the bounds (the visible rectangle) may change later, the grid stays.
#include <cstdint>

#include "framework/objects/RefCounted.h"
#include "imagedata/TileTable.h"
#include "toolbox/Failure.h"
#include "toolbox/LongRect.h"

class TStreamReader;
class TStreamWriter;
class TTiledPlane;
using PlaneRef = TRef<TTiledPlane>;

// A stored plane whose bounds or depth differ from the plane reading it.
constexpr ErrorCode kPlaneMismatchError = ErrorCode(uint16_t(40486));
// A damaged packed row in a stored plane.
constexpr ErrorCode kDamagedPackedRowError = ErrorCode(uint16_t(39836));

class TTiledPlane final : public TRefCounted {
 public:
  TTiledPlane() = default;

  // Initialisers, each called once on a new plane; a failure frees a plane
  // that no reference holds yet before it passes on.
  // Tile grid for the bounds by the tile-geometry rule; one block for every
  // tile (a single-block plane: one block for all). With allocateNow every
  // block gets its scratch page at once. An empty rectangle raises -1, more
  // than 32767 tiles -108.
  void Init(const LongRect& bounds, int16_t depth, bool singleBlock, bool allocateNow);
  // As Init, with the depth and tile shape of another plane.
  void InitLike(const LongRect& bounds, const PlaneRef& geometry, bool allocateNow);
  // Shares the source's tiles, its rectangles moved by the offset.
  void InitView(const PlaneRef& source, LongPoint offset);
  // No geometry and a table of one block.
  void InitEmpty();
  // New rectangle and the shape of another plane over the same number of
  // tiles (else -50); every tile is emptied.
  void Reshape(const PlaneRef& geometry, const LongRect& rect);

  int16_t Depth() const { return depth_; }
  int16_t RowStride() const { return rowStride_; }
  int16_t TileWidth() const { return tileWidth_; }
  int16_t TileHeight() const { return tileHeight_; }
  int16_t TilesAcross() const { return tilesAcross_; }
  int16_t TilesDown() const { return tilesDown_; }
  bool IsSingleBlock() const { return singleBlock_; }
  bool IsGeometryLess() const { return geometryLess_; }
  bool PagesDeferred() const { return pagesDeferred_; }
  void SetPagesDeferred(bool deferred) { pagesDeferred_ = deferred; }
  const LongRect& Bounds() const { return bounds_; }
  const LongRect& AllocationRect() const { return allocation_; }
  TTileTable& Tiles() const { return *tiles_; }
  const TRef<TTileTable>& TilesRef() const { return tiles_; }
  // For a view, the plane that owns the tiles; empty otherwise.
  const PlaneRef& Owner() const { return owner_; }
  int32_t ChangeCount() const { return changeCount_; }

  // Geometry and tiles.
  void SetBounds(const LongRect& rect) { bounds_ = rect; }
  void ResetBounds() { bounds_ = allocation_; }
  // Moves the bounds and the grid.
  void Offset(LongPoint by);
  bool ContainsPoint(int32_t v, int32_t h) const { return bounds_.ContainsPoint({v, h}); }
  // Widens the rectangle to the tiles of its corners, clipped to the bounds.
  void AlignRectToTiles(LongRect& rect) const;
  uint16_t TileIndexAt(int32_t v, int32_t h) const;
  // The tile's rectangle, clipped to the allocation rectangle.
  void TileRect(uint16_t index, LongRect& rect) const;
  // The rectangle of the tile holding the point, clipped to the bounds.
  void TileBoundsAt(int32_t v, int32_t h, LongRect& rect) const;
  uint16_t BlockCount() const { return tiles_ ? tiles_->Count() : 0; }
  uint8_t TileValueAt(int32_t v, int32_t h) const;
  bool TileIsUniformAt(int32_t v, int32_t h) const;
  bool TileIsUniformWith(int32_t v, int32_t h, uint8_t value) const;
  bool TileHasDataAt(int32_t v, int32_t h) const;
  // Bit of the sample at column h within its byte (depth 1).
  int16_t BitOffset(int32_t h) const { return int16_t(((h - allocation_.left) * depth_) % 8); }
  // Byte offset of (v, h) from the start of its tile's block.
  int32_t OffsetInTile(int32_t v, int32_t h) const;
  // Without allTiles only a single-block plane can be uniform; with it,
  // true when every block is uniform with the value.
  bool IsUniform(uint8_t value, bool allTiles) const;

  // The byte at the point (the high byte at depth 16); at depth 1, 255 for
  // a set bit and 0 for a clear one.
  uint8_t GetPixel(int32_t v, int32_t h) const;

  // Whole plane.
  void FillAll(uint8_t value);
  void FillEmptyTiles(uint8_t value);
  void ApplyTable(const uint8_t table[256]);
  void Invert();
  void DiscardAll();

  // Rectangles. Tiles wholly covered become uniform (or empty) without being
  // locked; the rest is written through write locks.
  void DiscardRect(const LongRect& rect);
  void FillRect(const LongRect& rect, uint8_t value);
  void ApplyTableToRect(const LongRect& rect, const uint8_t table[256]);
  void InvertRect(const LongRect& rect);

  // Copies into another plane, converting depths: 1 to 8 gives 0 for a set
  // bit and 255 for a clear one, 8 to 1 sets the bit of a byte below 128, 16
  // to 8 takes the high byte. With invert, a destination of 8 or 16 bits is
  // inverted; with poll, the copy polls for cancel.
  void CopyTo(const PlaneRef& destination, const LongRect& rect, bool invert, bool poll = false) const;
  void CopyAllTo(const PlaneRef& destination, bool invert) const;
  // CopyTo over the rectangle within both planes' bounds.
  void CopyOverlapTo(const PlaneRef& destination, const LongRect& rect, bool invert) const;
  void CopyOverlapAllTo(const PlaneRef& destination, bool invert) const;
  // Copies this plane, moved by the offset, over the rectangle.
  void CopyRectShifted(LongPoint offset, const PlaneRef& destination, const LongRect& rect, bool invert);
  void CopyRectShiftedEx(LongPoint offset, const PlaneRef& destination, const LongRect& rect, bool invert,
                         bool poll);
  // Each empty tile of the source inside the rectangle takes this plane's block.
  void FillEmptyTilesFrom(const PlaneRef& source, const LongRect& rect);
  // Each tile of the source inside the rectangle that holds data is copied here.
  void CopyPresentTilesFrom(const PlaneRef& source, const LongRect& rect);
  // Exchanges the rectangle's pixels with a plane of the same depth (else
  // -50); whole tiles of both exchange their blocks and move no pixels.
  void SwapRect(const PlaneRef& other, const LongRect& rect);

  // Shrinks the rectangle to the bounding box of the samples that differ
  // from the value (empty when none does).
  void TrimToContent(LongRect& rect, uint8_t value) const;
  void GetContentBounds(LongRect& rect, uint8_t value) const;
  // True when no sample inside the rectangle (within the bounds) reaches 128.
  bool IsClearInRect(const LongRect& rect) const;
  // Bytes held by tiles with data that are not uniform.
  int32_t DataBytes() const;
  // Pushes the tiles ahead of a walk at the point over the rectangle, so
  // that the next lock batch reads them with the locks.
  void ReadAhead(int32_t v, int32_t h, const LongRect& rect, int16_t divisor) const;
  void NoteChanged();

  // The plane stream.
  void Write(TStreamWriter& writer) const;
  void Read(TStreamReader& reader);

  void Duplicate(PlaneRef& out, bool invert) const;
  void CopyRectToNew(PlaneRef& out, const LongRect& rect, bool invert) const;
  // A single-block plane gives a single-block plane of its value.
  void CopyRectToNewRef(PlaneRef& out, const LongRect& rect) const;

 private:
  static void BlockGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride, void* plane);
  template <class Body>
  void Initialise(Body&& body);
  void MakeTable(int32_t count, bool allocateNow);
  bool SameGrid(const TTiledPlane& other) const;
  bool CoversWholeTile(const LongRect& piece, const LongRect& rect) const;
  // Each tile the rectangle covers whole is offered to wholeTile(index)
  // first; the other pieces (and tiles it declines) go to piece(pixels,
  // stride, piece, bit offset) through a write lock.
  template <class WholeTile, class Piece>
  void ChangeRect(const LongRect& rect, bool progress, WholeTile&& wholeTile, Piece&& piece);
  void CopyPiece(TTiledPlane& destination, const LongRect& piece, const LongRect& rect, bool invert,
                 bool poll) const;
  void WriteBand(TStreamWriter& writer, int32_t top, int32_t rows) const;
  void ReadBand(TStreamReader& reader, int32_t top, int32_t rows);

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
  PlaneRef owner_;
  int32_t changeCount_ = 0;
  mutable int32_t dataBytes_ = -1;
  bool geometryLess_ = false;
  bool pagesDeferred_ = false;
  mutable LongRect clearTestRect_;
  mutable bool clearTestAnswer_ = false;
};

// A new plane over the bounds, its blocks given pages now.
PlaneRef NewTiledPlane(const LongRect& bounds, int16_t depth);
// A plane of one block for the whole bounds, uniform with the value.
PlaneRef NewSingleBlockPlane(const LongRect& bounds, int16_t depth, uint8_t value);
PlaneRef NewEmptyPlane();
// A plane over the source's tiles, moved by the offset.
PlaneRef NewPlaneView(const PlaneRef& source, LongPoint offset);
void SwapPlaneRefs(PlaneRef& a, PlaneRef& b);
// Bytes a plane of rows x columns at the depth would occupy in pages.
int64_t TileGeometryFor(int32_t rows, int32_t columns, int16_t depth);
