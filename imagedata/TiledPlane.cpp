/*
 * Builds, reshapes and shares planes cut into tiles, finds the tile and byte behind a point, and
 * fills, maps, inverts or empties pixels over the whole plane or a rectangle. The initialisers
 * that create a tile table settle the geometry fields first, because the table is given
 * BlockGeometry and the plane itself to ask for block sizes. A view shares its source's table and
 * keeps the first plane alive through owner_, which also hears of changes made through the view.
 * The pixel changes here call NoteChanged before they touch the table; rectangle changes then
 * handle wholly covered tiles as blocks where they can and write the rest under locks.
 */
#include "imagedata/TiledPlane.h"

#include <algorithm>
#include <utility>

#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "pixels/MemorySuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileErrors.h"

namespace {

// Rounds towards minus infinity, where plain division rounds towards zero: with b = 64, a = -1
// gives -1 and a = -65 gives -2. Needs b above zero.
int32_t FloorDivide(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The tile shape through the replaceable cell of the tile-geometry rule.
TileShape ShapeFor(int32_t height, int32_t width, int16_t depth) {
  TileShape shape{};
  // The rule may be replaced at run time, so its answer is checked before anything divides by it.
  vm::TileGeometry::Call(height, width, depth, VMPageSize(), &shape.rows, &shape.columns, &shape.rowBytes);
  if (shape.rows < 1 || shape.columns < 1 || shape.rowBytes < 1) RaiseFailure(kParamErr);
  return shape;
}

// The tiles across and down that cover a width and height.
struct TileGrid {
  int64_t across, down;
  int64_t Count() const { return across * down; }
};

// Rounds up, so a partial tile at the right or bottom edge counts as one: 100 samples over tiles
// of 64 give (100 + 63) / 64 = 2. The 64-bit arithmetic lets callers compare the count with the
// table limit before narrowing it.
TileGrid GridOver(int64_t width, int64_t height, int64_t tileWidth, int64_t tileHeight) {
  return {(width + tileWidth - 1) / tileWidth, (height + tileHeight - 1) / tileHeight};
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialisers

template <class Body>
void TTiledPlane::Initialise(Body&& body) {
  // The body runs on a plane that may already be held, as in Reshape; then the count is above zero
  // and the failure leaves the plane to its holders.
  try {
    body();
  } catch (...) {
    // A plane that nobody holds yet goes with the failure.
    if (RefCount() <= 0) Free();
    throw;
  }
}

// The table keeps a bare pointer to this plane as the callback's data, so the plane must outlive
// it. singleBlock_ must be set before the call, since it is passed on here.
void TTiledPlane::MakeTable(int32_t count, bool allocateNow) {
  if (count > 0x7FFF) RaiseFailure(kMemFullErr);
  tiles_ = NewTileTable(uint16_t(count), singleBlock_, allocateNow, &BlockGeometry, this);
}

void TTiledPlane::Init(const LongRect& bounds, int16_t depth, bool singleBlock, bool allocateNow) {
  Initialise([&] {
    bounds_ = allocation_ = bounds;
    depth_ = depth;
    const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width < 1 || height < 1) RaiseFailure(kGeneralErr);
    if (depth != 1 && depth != 8 && depth != 16) RaiseFailure(kParamErr);
    const TileShape shape = ShapeFor(height, width, depth);
    tileHeight_ = shape.rows;
    tileWidth_ = shape.columns;
    rowStride_ = shape.rowBytes;
    const TileGrid grid = GridOver(width, height, tileWidth_, tileHeight_);
    singleBlock_ = singleBlock;
    // A single-block plane still records the full grid across and down, but its table has one
    // block that stands for every tile.
    const int64_t count = singleBlock ? 1 : grid.Count();
    if (count > 0x7FFF) RaiseFailure(kMemFullErr);
    tilesAcross_ = int16_t(grid.across);
    tilesDown_ = int16_t(grid.down);
    MakeTable(int32_t(count), allocateNow);
  });
}

void TTiledPlane::InitLike(const LongRect& bounds, const PlaneRef& geometry, bool allocateNow) {
  Initialise([&] {
    bounds_ = allocation_ = bounds;
    const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width < 1 || height < 1) RaiseFailure(kGeneralErr);
    depth_ = geometry->depth_;
    rowStride_ = geometry->rowStride_;
    tileWidth_ = geometry->tileWidth_;
    tileHeight_ = geometry->tileHeight_;
    // A plane made by InitEmpty has tile sides of zero and cannot serve as the model; GridOver
    // would divide by zero.
    if (tileWidth_ < 1 || tileHeight_ < 1) RaiseFailure(kParamErr);
    const TileGrid grid = GridOver(width, height, tileWidth_, tileHeight_);
    if (grid.Count() > 0x7FFF) RaiseFailure(kMemFullErr);
    tilesAcross_ = int16_t(grid.across);
    tilesDown_ = int16_t(grid.down);
    // The new plane gets a block for each tile even when the model is a single-block plane.
    singleBlock_ = false;
    MakeTable(int32_t(grid.Count()), allocateNow);
  });
}

void TTiledPlane::InitView(const PlaneRef& source, LongPoint offset) {
  Initialise([&] {
    const TTiledPlane& s = *source;
    bounds_ = s.bounds_.OffsetCopy(offset);
    allocation_ = s.allocation_.OffsetCopy(offset);
    depth_ = s.depth_;
    rowStride_ = s.rowStride_;
    tileWidth_ = s.tileWidth_;
    tileHeight_ = s.tileHeight_;
    singleBlock_ = s.singleBlock_;
    tilesAcross_ = s.tilesAcross_;
    tilesDown_ = s.tilesDown_;
    geometryLess_ = s.geometryLess_;
    pagesDeferred_ = s.pagesDeferred_;
    // From here both planes read and write the same blocks; no pixels are copied.
    tiles_ = s.tiles_;
    // A view of a view refers to the first plane.
    owner_ = s.owner_ ? s.owner_ : source;
  });
}

void TTiledPlane::InitEmpty() {
  Initialise([&] {
    bounds_ = allocation_ = LongRect{};
    depth_ = rowStride_ = tileWidth_ = tileHeight_ = 0;
    // One tile by one matches the table of one block, so Reshape can later give this plane any
    // geometry that needs exactly one tile.
    tilesAcross_ = tilesDown_ = 1;
    // Tile sides are zero here, so the lookups test this flag before they divide by them.
    geometryLess_ = true;
    MakeTable(1, false);
  });
}

// The arguments are checked before any field changes, so a refused shape leaves the plane as it
// was. Only the number of tiles must agree: a grid of 2 by 3 may become 3 by 2 or 6 by 1.
void TTiledPlane::Reshape(const PlaneRef& geometry, const LongRect& rect) {
  Initialise([&] {
    const TTiledPlane& g = *geometry;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width < 1 || height < 1 || g.tileWidth_ < 1 || g.tileHeight_ < 1) RaiseFailure(kParamErr);
    const TileGrid grid = GridOver(width, height, g.tileWidth_, g.tileHeight_);
    // The table stays as it is: the new grid must need just as many tiles.
    if (grid.Count() != int64_t(tilesAcross_) * tilesDown_ || singleBlock_) RaiseFailure(kParamErr);
    bounds_ = allocation_ = rect;
    depth_ = g.depth_;
    rowStride_ = g.rowStride_;
    tileWidth_ = g.tileWidth_;
    tileHeight_ = g.tileHeight_;
    tilesAcross_ = int16_t(grid.across);
    tilesDown_ = int16_t(grid.down);
    geometryLess_ = false;
    // Old blocks were laid out for the former shape, so their contents mean nothing under the new
    // one.
    DiscardAll();
  });
}

// Tells the tile table how many rows and bytes per row of a block are in use. Edge tiles report
// only their part inside the allocation rectangle: a height of 100 with tiles of 64 leaves 36 rows
// in the last row of tiles. The stride stays the same for every tile.
void TTiledPlane::BlockGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride, void* data) {
  const auto* plane = static_cast<const TTiledPlane*>(data);
  if (plane->tileWidth_ < 1 || plane->tileHeight_ < 1) {
    rows = 0;
    width = stride = 0;
    return;
  }
  const int32_t height = plane->allocation_.bottom - plane->allocation_.top;
  const int32_t columns = plane->allocation_.right - plane->allocation_.left;
  rows = plane->tileHeight_;
  int32_t used = plane->tileWidth_;
  // The one block of a single-block plane stands for inner tiles as well as edge tiles, so it is
  // reported at full tile size.
  if (!plane->singleBlock_) {
    // A remainder of zero means the last row is a full tile, and must not be reported as zero
    // rows.
    if (index / plane->tilesAcross_ == plane->tilesDown_ - 1 && height % plane->tileHeight_ != 0)
      rows = int16_t(height % plane->tileHeight_);
    if (index % plane->tilesAcross_ == plane->tilesAcross_ - 1 && columns % plane->tileWidth_ != 0)
      used = columns % plane->tileWidth_;
  }
  // Rounds up to whole bytes: 36 samples take (36 + 7) / 8 = 5 bytes at depth 1 and 72 at depth
  // 16.
  width = (plane->depth_ * used + 7) / 8;
  stride = plane->rowStride_;
}

// ---------------------------------------------------------------------------
// Factories

// A plane that fails to initialise frees itself (nobody holds it yet).
PlaneRef NewTiledPlane(const LongRect& bounds, int16_t depth) {
  auto* plane = new TTiledPlane;
  plane->Init(bounds, depth, false, true);
  return PlaneRef(plane);
}

PlaneRef NewSingleBlockPlane(const LongRect& bounds, int16_t depth, uint8_t value) {
  auto* plane = new TTiledPlane;
  // Once the scratch files are open a uniform block needs no page.
  plane->Init(bounds, depth, true, !vm::IsScratchReady::Call());
  // Taking the reference before the fill means that a failure in FillAll releases the plane.
  PlaneRef held(plane);
  plane->FillAll(value);
  return held;
}

PlaneRef NewEmptyPlane() {
  auto* plane = new TTiledPlane;
  plane->InitEmpty();
  return PlaneRef(plane);
}

PlaneRef NewPlaneView(const PlaneRef& source, LongPoint offset) {
  auto* plane = new TTiledPlane;
  plane->InitView(source, offset);
  return PlaneRef(plane);
}

void SwapPlaneRefs(PlaneRef& a, PlaneRef& b) { std::swap(a, b); }

int64_t TileGeometryFor(int32_t rows, int32_t columns, int16_t depth) {
  if (rows < 1 || columns < 1) return 0;
  const int32_t page = VMPageSize();
  const TileShape shape = ShapeFor(rows, columns, depth);
  // Counts one page for each tile, full or partial: 100 by 100 samples over tiles of 64 by 64 come
  // to 4 pages.
  return GridOver(columns, rows, shape.columns, shape.rows).Count() * page;
}

// The copy is finished before out is assigned, so a failure leaves the caller's reference
// unchanged. The new grid starts at the visible bounds, not at this plane's allocation rectangle.
void TTiledPlane::Duplicate(PlaneRef& out, bool invert) const {
  PlaneRef copy = NewTiledPlane(bounds_, depth_);
  CopyAllTo(copy, invert);
  out = copy;
}

void TTiledPlane::CopyRectToNew(PlaneRef& out, const LongRect& rect, bool invert) const {
  PlaneRef copy = NewTiledPlane(rect, depth_);
  CopyTo(copy, rect, invert);
  out = copy;
}

void TTiledPlane::CopyRectToNewRef(PlaneRef& out, const LongRect& rect) const {
  // The one block's value describes the whole plane, so no pixels need to be copied for any
  // rectangle.
  if (singleBlock_) out = NewSingleBlockPlane(rect, depth_, tiles_->UniformValue(0));
  else CopyRectToNew(out, rect, false);
}

// ---------------------------------------------------------------------------
// Geometry and tiles

void TTiledPlane::Offset(LongPoint by) {
  bounds_.Offset(by);
  allocation_.Offset(by);
  clearTestRect_ = LongRect{};
}

// Numbers tiles row by row from the top left of the allocation rectangle. With that corner at (0,
// 0), tiles of 64 by 64 and 3 across, the point (70, 130) gives 1 * 3 + 2 = 5. The point must lie
// inside the allocation rectangle, because the division doesn't floor negative distances and
// nothing checks the range.
uint16_t TTiledPlane::TileIndexAt(int32_t v, int32_t h) const {
  if (singleBlock_ || geometryLess_) return 0;
  return uint16_t((v - allocation_.top) / tileHeight_ * tilesAcross_ + (h - allocation_.left) / tileWidth_);
}

void TTiledPlane::TileRect(uint16_t index, LongRect& rect) const {
  if (geometryLess_) {
    rect = allocation_;
    return;
  }
  // Reverses TileIndexAt: with 3 tiles of 64 across a width of 150, index 5 is column 2 of row 1,
  // from column 128 to min(192, 150) = 150.
  rect.left = allocation_.left + (index % tilesAcross_) * tileWidth_;
  rect.top = allocation_.top + (index / tilesAcross_) * tileHeight_;
  rect.right = std::min(rect.left + tileWidth_, allocation_.right);
  rect.bottom = std::min(rect.top + tileHeight_, allocation_.bottom);
}

void TTiledPlane::TileBoundsAt(int32_t v, int32_t h, LongRect& rect) const {
  if (geometryLess_) {
    rect = bounds_;
    return;
  }
  // Flooring matters for points above or left of the grid: a point one row above it belongs to the
  // cell before tile 0, not to tile 0 itself.
  const int32_t top = allocation_.top + FloorDivide(v - allocation_.top, tileHeight_) * tileHeight_;
  const int32_t left = allocation_.left + FloorDivide(h - allocation_.left, tileWidth_) * tileWidth_;
  rect = LongRect{top, left, top + tileHeight_, left + tileWidth_}.Intersect(bounds_);
}

void TTiledPlane::AlignRectToTiles(LongRect& rect) const {
  if (rect.IsEmpty()) return;
  LongRect first, last;
  TileBoundsAt(rect.top, rect.left, first);
  // The bottom and right edges are exclusive. Without the - 1, a rectangle ending exactly on a
  // tile edge, such as row 64, would take in the next tile too.
  TileBoundsAt(rect.bottom - 1, rect.right - 1, last);
  rect = first.Union(last);
}

int32_t TTiledPlane::OffsetInTile(int32_t v, int32_t h) const {
  if (geometryLess_) return 0;
  // At depth 1 the division drops the bit within the byte, which BitOffset supplies: with tiles 64
  // wide, column 77 is sample 13 of its tile, so byte 1 and bit 5.
  return ((h - allocation_.left) % tileWidth_) * depth_ / 8 + rowStride_ * ((v - allocation_.top) % tileHeight_);
}

uint8_t TTiledPlane::TileValueAt(int32_t v, int32_t h) const { return tiles_->UniformValue(TileIndexAt(v, h)); }

bool TTiledPlane::TileIsUniformAt(int32_t v, int32_t h) const {
  VMBlockRecord& block = tiles_->Block(TileIndexAt(v, h));
  // An empty tile is reported as not uniform, whatever value its record carries.
  return block.HoldsData() && block.IsUniform();
}

bool TTiledPlane::TileIsUniformWith(int32_t v, int32_t h, uint8_t value) const {
  return TileIsUniformAt(v, h) && TileValueAt(v, h) == value;
}

bool TTiledPlane::TileHasDataAt(int32_t v, int32_t h) const { return tiles_->HoldsData(TileIndexAt(v, h)); }

// With allTiles, one empty tile is enough to make the answer false.
bool TTiledPlane::IsUniform(uint8_t value, bool allTiles) const {
  if (!allTiles) {
    if (!singleBlock_) return false;
    VMBlockRecord& block = tiles_->Block(0);
    return block.HoldsData() && block.IsUniform() && block.UniformValue() == value;
  }
  for (uint16_t i = 0; i < tiles_->Count(); ++i) {
    VMBlockRecord& block = tiles_->Block(i);
    if (!block.HoldsData() || !block.IsUniform() || block.UniformValue() != value) return false;
  }
  return true;
}

uint8_t TTiledPlane::GetPixel(int32_t v, int32_t h) const {
  TTileReadLock lock(this, v, h);
  // The byte is copied out while the lock is held; at depth 16 it is the high byte, since samples
  // are stored high byte first.
  const uint8_t byte = *lock.Pixels();
  if (depth_ != 1) return byte;
  return (byte & (0x80 >> BitOffset(h))) != 0 ? 255 : 0;
}

// Runs before the change itself, so remembered answers are gone even if the change fails halfway.
// News travels from a view to its owner only: the owner does not tell its views, and that is why
// views do not trust remembered answers.
void TTiledPlane::NoteChanged() {
  dataBytes_ = -1;
  ++changeCount_;
  // A remembered clear test may no longer hold.
  clearTestRect_ = LongRect{};
  if (owner_) owner_->NoteChanged();
}

// ---------------------------------------------------------------------------
// Whole plane

void TTiledPlane::FillAll(uint8_t value) {
  NoteChanged();
  tiles_->SetAllUniform(value);
}

void TTiledPlane::FillEmptyTiles(uint8_t value) {
  NoteChanged();
  tiles_->FillEmpty(value);
}

void TTiledPlane::ApplyTable(const uint8_t table[256]) {
  NoteChanged();
  tiles_->ApplyTable(table);
}

void TTiledPlane::Invert() {
  NoteChanged();
  tiles_->Invert();
}

void TTiledPlane::DiscardAll() {
  NoteChanged();
  tiles_->DiscardAll();
}

// ---------------------------------------------------------------------------
// Rectangles

bool TTiledPlane::CoversWholeTile(const LongRect& piece, const LongRect& rect) const {
  if (singleBlock_) return rect.ContainsRect(bounds_);
  LongRect tile;
  TileRect(TileIndexAt(piece.top, piece.left), tile);
  return rect.ContainsRect(tile.Intersect(bounds_));
}

void TTiledPlane::DiscardRect(const LongRect& rect) {
  NoteChanged();
  if (singleBlock_) {
    // The single block stands for the whole plane, so it cannot be emptied for part of it; a
    // smaller rectangle leaves it alone.
    if (rect.ContainsRect(allocation_)) tiles_->Discard(0);
    return;
  }
  TTileIterator tiles;
  tiles.InitOnPlane(this, rect.Intersect(allocation_), false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    const uint16_t index = TileIndexAt(piece.rect.top, piece.rect.left);
    LongRect tile;
    TileRect(index, tile);
    // Measured against the tile within the allocation rectangle, not the bounds, so hidden pixels
    // keep a tile from being emptied. Partly covered tiles keep all their data.
    if (rect.ContainsRect(tile)) tiles_->Discard(index);
  }
}

template <class WholeTile, class Piece>
void TTiledPlane::ChangeRect(const LongRect& rect, bool progress, WholeTile&& wholeTile, Piece&& piece) {
  NoteChanged();
  TTileIterator tiles;
  tiles.InitOnPlane(this, rect.Intersect(allocation_), progress);
  TilePiece p;
  while (tiles.Next(p)) {
    // The order matters: wholeTile changes the block as a side effect, so it may run only once
    // coverage is known. The write lock is taken only when it declines.
    if (CoversWholeTile(p.rect, rect) && wholeTile(TileIndexAt(p.rect.top, p.rect.left))) continue;
    TTileWriteLock lock(this, p);
    piece(lock.Pixels(), lock.RowStride(), p, BitOffset(p.rect.left));
  }
}

void TTiledPlane::FillRect(const LongRect& rect, uint8_t value) {
  ChangeRect(
      rect, false,
      [&](uint16_t index) {
        tiles_->SetUniform(index, value);
        // The old contents don't matter to a fill, so no covered tile is declined.
        return true;
      },
      [&](uint8_t* p, int32_t stride, const TilePiece& piece, int16_t bit) {
        FillPiece(p, stride, piece, depth_, bit, value);
      });
}

void TTiledPlane::ApplyTableToRect(const LongRect& rect, const uint8_t table[256]) {
  memo::SetLookupTable::Call(table);
  ChangeRect(
      rect, true,
      [&](uint16_t index) {
        // One lookup can replace the work only when all bytes are alike. Other tiles, empty ones
        // included, are declined and go through the write lock.
        if (!tiles_->Block(index).HoldsData() || !tiles_->Block(index).IsUniform()) return false;
        tiles_->SetUniform(index, table[tiles_->UniformValue(index)]);
        return true;
      },
      [&](uint8_t* p, int32_t stride, const TilePiece& piece, int16_t bit) {
        MapPiece(p, stride, piece, depth_, bit, table);
      });
}

void TTiledPlane::InvertRect(const LongRect& rect) {
  ChangeRect(
      rect, true,
      [&](uint16_t index) {
        if (!tiles_->Block(index).HoldsData() || !tiles_->Block(index).IsUniform()) return false;
        // 255 - value flips all eight bits of the byte, so it also inverts packed samples of depth
        // 1.
        tiles_->SetUniform(index, uint8_t(255 - tiles_->UniformValue(index)));
        return true;
      },
      [&](uint8_t* p, int32_t stride, const TilePiece& piece, int16_t bit) {
        InvertPiece(p, stride, piece, depth_, bit);
      });
}
