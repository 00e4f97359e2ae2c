#pragma once
// Pixel maps: offscreen pixels in one contiguous block, in the coordinates
// of the planes they are copied with. The two copy engines move pixels
// between a plane's tiles and any buffer described by a PixelBuffer record,
// so file formats can copy interleaved pixels straight into or out of
// several planes.
//
// The pixel at (v, h) lies at base + (v - top) x row bytes + ((h - left) x
// depth) / 8; at depth 1 its bit is ((h - left) x depth) mod 8 from the
// high-order end.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/objects/RefCounted.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMBlock.h"
#include "toolbox/LongRect.h"

class TTileLock;

// Margin modes: what a copy from a plane puts where the plane does not
// cover the buffer. 0 to 255 fill with that byte.
enum : int16_t {
  kMarginLeave = -2,
  kMarginRepeat = -1,  // the nearest copied pixels
};

// Any buffer the copy engines work on.
struct PixelBuffer {
  LongRect bounds;
  uint8_t* base = nullptr;  // the byte of the top-left pixel
  int32_t rowBytes = 0;
  int16_t depth = 8;
  bool reversed = false;  // 16-bit samples low-order byte first
};

class TPixelMap final : public TRefCounted {
 public:
  ~TPixelMap() override = default;

  const LongRect& Bounds() const { return bounds_; }
  int16_t Depth() const { return depth_; }
  int32_t RowBytes() const { return rowBytes_; }
  bool Reversed() const { return reversed_; }
  int16_t MarginMode() const { return marginMode_; }
  const TRef<TVMBlock>& Block() const { return block_; }

  // New bounds, same memory: a buffer moves along a plane band by band.
  void SetBounds(const LongRect& rect) { bounds_ = rect; }
  void SetMarginMode(int16_t mode) { marginMode_ = mode; }

  // The block's memory, held in place until the matching Unlock; the
  // address may change between locks.
  uint8_t* Lock();
  void Unlock();
  // While locked.
  uint8_t* PixelAddress(int32_t v, int32_t h) const;
  int16_t BitOffset(int32_t h) const { return int16_t(((h - bounds_.left) * depth_) % 8); }
  // Every byte of the block.
  void Fill(uint8_t value);

  // Copies from a plane, with the margin mode; the poll flag says whether
  // the copy polls for cancel. A step above 1 addresses one channel of an
  // interleaved buffer, its samples `step` apart from the byte offset on.
  void CopyFromPlane(const TTiledPlane& plane);
  void CopyFromChannel(const PlaneRef& plane);
  void CopyFromChannelQuiet(const PlaneRef& plane, bool poll);
  void CopyFromChannelAt(const PlaneRef& plane, int16_t step, int32_t byteOffset);
  void CopyFromChannelEx(const PlaneRef& plane, int16_t step, int32_t byteOffset, bool poll);
  // Transposed: the buffer's rows are the plane's columns.
  void CopyFromChannelTransposed(const PlaneRef& plane, bool transposed);

  // Copies into a plane; all poll for cancel.
  void CopyToPlane(TTiledPlane& plane);
  void CopyToChannel(const PlaneRef& plane);
  void CopyToChannelAt(const PlaneRef& plane, int16_t step, int32_t byteOffset);
  void CopyToChannelTransposed(const PlaneRef& plane, bool transposed);

 private:
  friend void NewPixelMap(TRef<TPixelMap>&, const LongRect&, int32_t, int16_t, void*);
  TPixelMap() = default;
  void CopyFrom(const TTiledPlane& plane, int16_t step, int32_t byteOffset, bool transposed, bool poll);
  void CopyTo(TTiledPlane& plane, int16_t step, int32_t byteOffset, bool transposed);

  LongRect bounds_;
  int16_t depth_ = 8;
  int32_t rowBytes_ = 0;
  bool reversed_ = false;
  TRef<TVMBlock> block_;
  int16_t marginMode_ = kMarginLeave;
};

using PixelMapRef = TRef<TPixelMap>;

// A pixel map over the bounds. Row bytes 0 means ((right - left) x depth +
// 7) / 8. The block holds (bottom - top) x row bytes, rounded up to a
// multiple of 4, or lies over the caller's memory when it is given. A
// failure frees the half-made map and passes on (-108 when the memory
// cannot be had).
void NewPixelMap(PixelMapRef& out, const LongRect& bounds, int32_t rowBytes, int16_t depth,
                 void* memory = nullptr);

// The copy engines. A buffer beyond the plane still receives the plane's
// nearest edge; the margin mode fills what the plane does not cover.
void CopyPlaneToBuffer(const TTiledPlane& plane, const PixelBuffer& buffer, int16_t step, int16_t marginMode,
                       bool transposed, bool poll);
void CopyBufferToPlane(const PixelBuffer& buffer, TTiledPlane& plane, int16_t step, bool transposed, bool poll);

// The tiles of a plane (8 or 16 bits deep, not single-block) that a band
// of rows touches, locked for reading or for writing by the thread that
// makes the object: the virtual memory is reached there and at destruction
// only. While it lives, Fetch copies the band's samples into a buffer of the
// plane's depth as CopyPlaneToBuffer does (no margins), and Store, on a lock
// for writing, copies a buffer's samples into the band as CopyBufferToPlane
// does. Both touch nothing but the locked pixels, so several threads may
// copy at once as long as no two write the same bytes.
class TPlaneBandLock {
 public:
  TPlaneBandLock(TTiledPlane& plane, const LongRect& band, bool write);
  ~TPlaneBandLock();
  TPlaneBandLock(const TPlaneBandLock&) = delete;
  TPlaneBandLock& operator=(const TPlaneBandLock&) = delete;

  // The band within the plane's bounds.
  const LongRect& Band() const { return band_; }
  // The samples inside the band, `step` apart as in the copy engines. Store
  // only on a lock for writing.
  void Fetch(const PixelBuffer& buffer, int16_t step) const;
  void Store(const PixelBuffer& buffer, int16_t step) const;
  // The samples of several locks interleaved in one buffer, sample k of
  // each pixel from (or into) lock k: as Fetch or Store of each lock with a
  // step of the number of locks, lock k's buffer k bytes further on. Locks
  // over one band of planes of one shape (8 bits deep, the same bounds and
  // tiles) and an 8-bit buffer take one pass over each buffer row; others
  // go lock by lock.
  static void FetchInterleaved(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer);
  static void StoreInterleaved(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer);

 private:
  static bool OfOneShape(std::span<const TPlaneBandLock* const> locks, const PixelBuffer& buffer);
  template <class Copy>
  void EachPiece(const LongRect& rect, Copy&& copy) const;

  const TTiledPlane& plane_;
  LongRect band_;
  bool write_;
  uint16_t firstTile_ = 0;
  // From the first tile on: the start of each locked tile's block, and the
  // value of each uniform tile read as that value (else -1).
  std::vector<uint8_t*> blocks_;
  std::vector<int16_t> uniform_;
  std::vector<std::unique_ptr<TTileLock>> locks_;
};
