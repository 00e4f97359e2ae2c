/*
 * Holds the pixel windows that a band filter reads from and writes to, and the pool that can
 * supply their memory. A window is a buffer addressed in plane coordinates: SetGeometry fixes its
 * stride, Allocate gets the memory, and placing it over a rectangle decides which pixel each byte
 * stands for, so they are called in that order. The source window fills itself from tiles, matte
 * and edge rule, reuses what it already holds, or points straight into a locked tile. The
 * destination window collects the routine's output, which may be mixed with the source through a
 * selection mask, and writes it back through the matte.
 */
#include "operations/filters/BandWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagedata/CompositeState.h"
#include "imagedata/MemoryAlignment.h"
#include "imagedata/TileIterator.h"
#include "operations/filters/ChannelMattes.h"
#include "pixels/BlendSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/FilterSuite.h"

namespace {

// The remainder in C++ takes the sign of a: -3 % 16 is -3, which becomes 13 here. PlaceAt needs
// this for windows that begin left of the plane.
int32_t PositiveModulo(int32_t a, int32_t b) {
  const int32_t m = a % b;
  return m < 0 ? m + b : m;
}

}  // namespace

// ---- The reserved pool ----

TReservedBlockPool::TReservedBlockPool(int32_t size) : size_(size) {
  block_ = NewVMBlock(size);
  block_->Lock();
}

TReservedBlockPool::~TReservedBlockPool() {
  if (block_) block_->Unlock();
  block_.Clear();
  FailureFrame frame;
  // The hook runs in a frame of its own and its failure is caught, so that nothing is raised out
  // of the destructor.
  if (!frame.Try([] { filt::KindBandHook::Call(); })) frame.Catch();
  frame.Pop();
}

// Hands out pieces one after the other; none can be given back singly. With alignment 16 and 100
// bytes used, a request for 50 starts at 112 and leaves 162 used. The test subtracts from size_ so
// that a large request cannot overflow, and its error counts as a shortage, which makes RunPass
// retry with a lower band.
uint8_t* TReservedBlockPool::Take(int32_t bytes) {
  const int32_t start = RoundUpToMemoryAlignment(used_);
  if (bytes < 0 || start > size_ || bytes > size_ - start) RaiseFailure(kScratchSpaceFullError);
  used_ = start + bytes;
  return static_cast<uint8_t*>(block_->Address()) + start;
}

// ---- The window ----

void TBandWindow::SetGeometry(int32_t width) {
  // Narrow windows get a smaller alignment so that padding does not outweigh the pixels: width 5
  // brings 64 down to 8. The loop ends at 1 even for width 0.
  alignment_ = MemoryAlignment();
  while (alignment_ >= 2 * width && alignment_ > 1) alignment_ /= 2;
  // Rounds the width up to the alignment: 100 columns at 16 give a stride of 112. A stride beyond
  // 16 bits is raised as a shortage, which leads RunBandFilter to narrower strips.
  stride_ = (width + alignment_ - 1) / alignment_ * alignment_;
  // The kernels take 16-bit strides.
  if (stride_ > INT16_MAX) RaiseFailure(kMemFullErr);
}

// A buffer from the pool leaves block_ empty, so Release has nothing to unlock and the memory goes
// with the pool; the window must not be used after that. The cached rectangle is emptied because
// the new memory holds no pixels yet.
void TBandWindow::Allocate(int32_t rows, int32_t minimum, TReservedBlockPool* pool) {
  Release();
  const int32_t bytes = std::max(BufferBytes(rows), minimum);
  if (pool != nullptr) {
    buffer_ = pool->Take(bytes);
  } else {
    block_ = NewVMBlock(bytes);
    block_->Lock();
    buffer_ = static_cast<uint8_t*>(block_->Address());
  }
  rows_ = rows;
  cached_ = LongRect{};
}

void TBandWindow::Release() {
  if (block_) block_->Unlock();
  block_.Clear();
  buffer_ = nullptr;
  cached_ = LongRect{};
}

// Gives the buffer's columns the same position within the alignment as the plane's. With the
// allocation starting at 0 and alignment 16, a window from column -3 gets offset 13, so plane
// column 0 falls on byte 16 of its row.
void TBandWindow::PlaceAt(const LongRect& rect) {
  cached_ = rect;
  columnOffset_ = plane_ ? PositiveModulo(rect.left - plane_->AllocationRect().left, alignment_) : 0;
}

// No range check: v and h must lie inside cached_, or the address falls outside the pixels the
// window stands for.
uint8_t* TBandWindow::BufferAt(int32_t v, int32_t h) const {
  return buffer_ + ptrdiff_t(v - cached_.top) * stride_ + columnOffset_ + (h - cached_.left);
}

// Callers get a pointer into the locked tile or into the buffer without knowing which, so they
// must step rows with RowStride and not with a stride of their own.
uint8_t* TBandWindow::At(int32_t v, int32_t h) const {
  if (direct_) return directOrigin_ + ptrdiff_t(v - directRect_.top) * directStride_ + (h - directRect_.left);
  return BufferAt(v, h);
}

// ---- The source window ----

TSourceBandWindow::TSourceBandWindow(const FilterChannel& channel, const LongRect& limit)
    : TBandWindow(channel.plane), limit_(limit), outsideValue_(channel.outsideValue) {
  // An empty matteMask_ stands for no matte in force; the loading code tests nothing else.
  if (MatteInForce(channel.matte)) {
    matteMask_ = channel.matte->mask;
    matteKind_ = channel.matte->kind;
  }
}

TSourceBandWindow::~TSourceBandWindow() { DropDirect(); }

void TSourceBandWindow::DropDirect() {
  directLock_.reset();
  direct_ = false;
  directRect_ = LongRect{};
}

// Reading the tile in place is possible when one tile holds the whole rectangle and no pixel needs
// changing. That rules out rectangles reaching beyond the plane, and mattes other than a uniform
// 255 there, since such pixels would have to be composited first.
bool TSourceBandWindow::TryDirect(const LongRect& rect) {
  if (!allowDirect_) return false;
  const TTiledPlane& plane = *plane_;
  if (!plane.Bounds().ContainsRect(rect)) return false;
  LongRect tile;
  plane.TileBoundsAt(rect.top, rect.left, tile);
  if (!tile.ContainsRect(rect)) return false;
  if (matteMask_) {
    LongRect maskTile;
    if (!matteMask_->Bounds().ContainsRect(rect)) return false;
    matteMask_->TileBoundsAt(rect.top, rect.left, maskTile);
    if (!maskTile.ContainsRect(rect) || !matteMask_->TileIsUniformWith(rect.top, rect.left, 255)) return false;
  }
  DropDirect();
  FailureFrame frame;
  const bool locked = frame.Try([&] {
    directLock_ = std::make_unique<TTileReadLock>(plane_, tile.top, tile.left);
    directOrigin_ = directLock_->Pixels();
    directStride_ = directLock_->RowStride();
  });
  if (!locked) {
    // Failures other than kMemFullErr are not caught and leave through the Pop below, so direct
    // mode is not switched on without a lock.
    directLock_.reset();
    // Short of memory the pixels are copied instead.
    if (frame.CatchError(kMemFullErr)) {
      frame.Pop();
      return false;
    }
  }
  frame.Pop();
  // The whole tile is recorded, not just the request, so later loads inside the same tile need no
  // new lock.
  directRect_ = tile;
  direct_ = true;
  return true;
}

// Tries the cheapest way first: the tile already locked, then pixels already in the buffer, then a
// new tile lock, then moving the overlap and loading the rest, and at last a full load. An empty
// rectangle loads nothing.
void TSourceBandWindow::Load(const LongRect& rect) {
  lastRequested_ = rect;
  if (rect.IsEmpty()) return;
  if (directLock_ && directRect_.ContainsRect(rect)) {
    direct_ = true;
    return;
  }
  // The lock itself is kept, so a later request inside that tile can return to direct mode.
  direct_ = false;
  if (!cached_.IsEmpty() && cached_.ContainsRect(rect)) return;
  if (TryDirect(rect)) return;
  DropDirect();
  const LongRect overlap = cached_.Intersect(rect);
  // Reuse needs a window that moved down or right or stayed; only then does each row move to a
  // lower or equal address, and the top-down copy overwrites no row still to be moved.
  if (!cached_.IsEmpty() && !overlap.IsEmpty() && rect.top >= cached_.top && rect.left >= cached_.left) {
    // Move the overlapping block to its new place (towards lower
    // addresses, row by row from the top), then load what is new.
    std::vector<uint8_t*> from;
    // The old addresses are noted before PlaceAt, because BufferAt works from the position that
    // PlaceAt replaces.
    from.reserve(size_t(overlap.bottom - overlap.top));
    for (int32_t v = overlap.top; v < overlap.bottom; ++v) from.push_back(BufferAt(v, overlap.left));
    PlaceAt(rect);
    const size_t width = size_t(overlap.right - overlap.left);
    for (int32_t v = overlap.top; v < overlap.bottom; ++v)
      std::memmove(BufferAt(v, overlap.left), from[size_t(v - overlap.top)], width);
    // The new pixels form an L: the rows below the overlap, then the columns to its right. Going
    // from rows -4 to 132 to rows 124 to 260, the 8 rows from 124 move to the top and 132 to 260
    // are loaded; with unchanged columns the second part is empty.
    LoadPart({overlap.bottom, rect.left, rect.bottom, rect.right});
    LoadPart({rect.top, overlap.right, overlap.bottom, rect.right});
    return;
  }
  PlaceAt(rect);
  LoadPart(rect);
}

// Copies plane pixels to the window position firstRow, firstColumn. This differs from their own
// position when LoadPart fetches an edge row or column to stand for pixels beyond the plane.
void TSourceBandWindow::LoadInside(const LongRect& inside, int32_t firstRow, int32_t firstColumn) {
  auto target = [&](int32_t v, int32_t h) { return BufferAt(firstRow + (v - inside.top), firstColumn + (h - inside.left)); };
  TTileIterator tiles;
  tiles.InitOnPlane(plane_.Get(), inside, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    // A negative answer means the piece is not uniform. Uniform pieces are filled without locking
    // the tile.
    const int16_t uniform = UniformTileValue(plane_, piece);
    if (uniform >= 0) {
      for (int32_t v = piece.rect.top; v < piece.rect.bottom; ++v)
        std::memset(target(v, piece.rect.left), uniform, size_t(piece.columns));
      continue;
    }
    TTileReadLock lock(plane_.Get(), piece);
    const uint8_t* row = lock.Pixels();
    for (int32_t v = piece.rect.top; v < piece.rect.bottom; ++v, row += lock.RowStride())
      std::memcpy(target(v, piece.rect.left), row, size_t(piece.columns));
  }
  // The matte comes second because it works on the copied pixels in the buffer, as source and
  // target at once. Mask 255 leaves them, 0 replaces them by the matte's value, and pixels outside
  // the mask's bounds stay as loaded.
  if (!matteMask_) return;
  // Composite the loaded pixels over the matte colour.
  const LongRect matted = inside.Intersect(matteMask_->Bounds());
  TTileIterator maskTiles;
  maskTiles.InitOnPlane(matteMask_.Get(), matted, false);
  while (maskTiles.Next(piece)) {
    const int16_t uniform = UniformTileValue(matteMask_, piece);
    if (uniform == 255) continue;
    if (uniform == 0) {
      const uint8_t value = MatteValue(matteKind_);
      for (int32_t v = piece.rect.top; v < piece.rect.bottom; ++v)
        std::memset(target(v, piece.rect.left), value, size_t(piece.columns));
      continue;
    }
    TTileReadLock lock(matteMask_.Get(), piece);
    uint8_t* pixels = target(piece.rect.top, piece.rect.left);
    MatteRows(matteKind_, pixels, pixels, lock.Pixels(), piece.rows, piece.columns, int16_t(stride_), int16_t(stride_),
              lock.RowStride());
  }
}

void TSourceBandWindow::LoadPart(const LongRect& part) {
  if (part.IsEmpty()) return;
  const LongRect& bounds = plane_->Bounds();
  const LongRect inside = part.Intersect(bounds);
  const size_t width = size_t(part.right - part.left);
  if (outsideValue_ != kRepeatEdgePixels) {
    if (!inside.IsEmpty()) LoadInside(inside, inside.top, inside.left);
    // With any other negative value the bytes beyond the plane are not written and keep whatever
    // the buffer held.
    if (outsideValue_ < 0) return;
    const uint8_t value = uint8_t(outsideValue_);
    for (int32_t v = part.top; v < part.bottom; ++v) {
      if (inside.IsEmpty() || v < inside.top || v >= inside.bottom) {
        std::memset(BufferAt(v, part.left), value, width);
        continue;
      }
      // For a part from column -4 to 100 over a plane from 0 to 96, this fills the 4 bytes on the
      // left and the next line the 4 on the right.
      std::memset(BufferAt(v, part.left), value, size_t(inside.left - part.left));
      std::memset(BufferAt(v, inside.right), value, size_t(part.right - inside.right));
    }
    return;
  }
  // Beyond the plane the nearest edge pixels repeat: the plane's pixels of
  // the part (or its nearest row or column when the part lies beside the
  // plane) are loaded, then spread outward.
  // Along one axis: the plane's span inside the part, or its nearest edge
  // placed at the part's start.
  auto span = [](int32_t from, int32_t to, int32_t low, int32_t high, int32_t& first, int32_t& end, int32_t& place) {
    // For a plane from 0 to 96, the part -4 to 100 gives 0 to 96 placed at 0. The part 100 to 104
    // has no common span, so column 95 is taken and placed at 100; one from -8 to -4 takes column
    // 0, placed at -8.
    first = std::max(from, low), end = std::min(to, high), place = first;
    if (first < end) return;
    first = from >= high ? high - 1 : low;
    end = first + 1;
    place = from;
  };
  LongRect source;
  int32_t placeRow = 0, placeColumn = 0;
  span(part.top, part.bottom, bounds.top, bounds.bottom, source.top, source.bottom, placeRow);
  span(part.left, part.right, bounds.left, bounds.right, source.left, source.right, placeColumn);
  LoadInside(source, placeRow, placeColumn);
  const int32_t rows = source.bottom - source.top, columns = source.right - source.left;
  const int32_t blockLeft = placeColumn, blockRight = placeColumn + columns;
  // Sideways first, then up and down: the rows copied below are then complete, and the corners
  // receive the plane's corner pixel.
  for (int32_t v = placeRow; v < placeRow + rows; ++v) {
    uint8_t* row = BufferAt(v, part.left);
    std::memset(row, *BufferAt(v, blockLeft), size_t(blockLeft - part.left));
    std::memset(BufferAt(v, blockRight), *BufferAt(v, blockRight - 1), size_t(part.right - blockRight));
  }
  for (int32_t v = part.top; v < placeRow; ++v) std::memcpy(BufferAt(v, part.left), BufferAt(placeRow, part.left), width);
  for (int32_t v = placeRow + rows; v < part.bottom; ++v)
    std::memcpy(BufferAt(v, part.left), BufferAt(placeRow + rows - 1, part.left), width);
}

// ---- The destination window ----

TDestBandWindow::TDestBandWindow(const FilterChannel& channel, const LongRect& neighbourhood)
    : TBandWindow(channel.plane), neighbourhood_(neighbourhood) {
  if (MatteInForce(channel.matte)) {
    matteMask_ = channel.matte->mask;
    matteKind_ = channel.matte->kind;
  }
}

// False when the band reaches beyond the mask, because WriteBack writes the pixels out there
// unchanged.
bool TDestBandWindow::BandFullyTransparent(const LongRect& band) const {
  if (!matteMask_) return false;
  if (!matteMask_->Bounds().ContainsRect(band)) return false;
  TTileIterator tiles;
  tiles.InitOnPlane(matteMask_.Get(), band, false);
  TilePiece piece;
  while (tiles.Next(piece))
    if (UniformTileValue(matteMask_, piece) != 0) return false;
  return true;
}

// Writes the band alone; the neighbourhood's margin in the window is left out. The rectangle is
// clipped to the plane first.
void TDestBandWindow::WriteBack(const LongRect& band) {
  const LongRect rect = band.Intersect(plane_->Bounds());
  TTileIterator tiles;
  tiles.InitOnPlane(plane_.Get(), rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    // Locks a single tile, so r must not cross a tile border; each rectangle passed here is part
    // of one tile piece.
    auto copy = [&](const LongRect& r) {
      TTileWriteLock lock(plane_.Get(), r.top, r.left);
      uint8_t* out = lock.Pixels();
      for (int32_t v = r.top; v < r.bottom; ++v, out += lock.RowStride())
        std::memcpy(out, BufferAt(v, r.left), size_t(r.right - r.left));
    };
    if (!matteMask_) {
      copy(piece.rect);
      continue;
    }
    // Outside the matte mask's bounds the pixels are written as they are.
    const LongRect masked = piece.rect.Intersect(matteMask_->Bounds());
    if (masked.IsEmpty()) {
      copy(piece.rect);
      continue;
    }
    const LongRect& p = piece.rect;
    // The frame around the masked part: full-width strips above and below, then the sides for the
    // masked rows alone, so no pixel is copied twice. For a piece of 100 by 100 masked in rows 20
    // to 60 and columns 30 to 100, the right side is empty and skipped.
    for (const LongRect& r : {LongRect{p.top, p.left, masked.top, p.right}, LongRect{masked.bottom, p.left, p.bottom, p.right},
                              LongRect{masked.top, p.left, masked.bottom, masked.left},
                              LongRect{masked.top, masked.right, masked.bottom, p.right}})
      if (!r.IsEmpty()) copy(r);
    TTileIterator maskTiles;
    // Iterating the mask within one plane piece keeps each m inside a single tile of both planes,
    // as the two locks below require.
    maskTiles.InitOnPlane(matteMask_.Get(), masked, false);
    TilePiece m;
    while (maskTiles.Next(m)) {
      const int16_t uniform = UniformTileValue(matteMask_, m);
      // Where the mask is 0 the destination keeps its old pixels.
      if (uniform == 0) continue;
      if (uniform == 255) {
        copy(m.rect);
        continue;
      }
      TTileReadLock maskLock(matteMask_.Get(), m);
      TTileWriteLock lock(plane_.Get(), m.rect.top, m.rect.left);
      UnmatteRows(matteKind_, BufferAt(m.rect.top, m.rect.left), lock.Pixels(), maskLock.Pixels(), m.rows, m.columns,
                  int16_t(stride_), lock.RowStride(), maskLock.RowStride());
    }
  }
}

// Blends the source window into the destination window through the
// selection mask over the band: 0 keeps the source, 255 the filtered value.
void MixWindowsThroughMask(const PlaneRef& mask, const TSourceBandWindow& source, const TDestBandWindow& destination,
                    const LongRect& band) {
  TTileIterator tiles;
  // Band pixels outside the mask's bounds are not visited and so keep the filtered value, just
  // like those under 255.
  tiles.InitOnPlane(mask.Get(), band.Intersect(mask->Bounds()), false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    const int16_t uniform = UniformTileValue(mask, piece);
    if (uniform == 255) continue;
    const uint8_t* from = source.At(piece.rect.top, piece.rect.left);
    uint8_t* to = destination.At(piece.rect.top, piece.rect.left);
    if (uniform == 0) {
      memo::CopyArea::Call(from, to, piece.rows, piece.columns, source.RowStride(), destination.RowStride());
      continue;
    }
    TTileReadLock lock(mask.Get(), piece);
    blnd::InterpolateByDestWeight::Call(from, to, lock.Pixels(), piece.rows, piece.columns, source.RowStride(),
                                        destination.RowStride(), lock.RowStride());
  }
}

