#pragma once
// The byte buffers of a band filter pass: a window holds a rectangle of one
// plane's pixels, its rows a fixed stride apart and aligned so that a plane
// column keeps the same alignment in every window. The source window loads
// pixels (reading in place through a tile lock when the rectangle lies in
// one tile, reusing the rows a previous band loaded, and filling what lies
// beyond the plane as the channel asks); the destination window writes its
// pixels back into the plane tile by tile. Both are stack objects: a passing
// failure releases their memory and locks.
#include <cstdint>
#include <memory>

#include "imagedata/TileLock.h"
#include "imagedata/VMBlock.h"
#include "operations/filters/FilterChannel.h"
#include "toolbox/LongRect.h"

// The memory a filter kind reserved for its buffers (the size its
// reservation answered, held in one block): buffers are cut from its front,
// each start rounded up to the memory alignment; a request larger than what
// is left raises 40476. Destroying it hands the range back to the kind.
class TReservedBlockPool : public TStackObject {
 public:
  explicit TReservedBlockPool(int32_t size);
  ~TReservedBlockPool() override;
  uint8_t* Take(int32_t bytes);

 private:
  TRef<TVMBlock> block_;
  int32_t size_;
  int32_t used_ = 0;
};

class TBandWindow : public TStackObject {
 public:
  explicit TBandWindow(const PlaneRef& plane) : plane_(plane) {}
  ~TBandWindow() override { Release(); }

  // The row geometry for windows `width` pixels wide: the memory alignment,
  // halved while it is at least twice the width; the stride, the width
  // rounded up to it.
  void SetGeometry(int32_t width);
  int32_t Stride() const { return stride_; }
  int32_t Alignment() const { return alignment_; }
  // Bytes of a buffer of `rows` rows.
  int32_t BufferBytes(int32_t rows) const { return stride_ * rows + alignment_ - 1; }
  // A buffer of `rows` rows and at least `minimum` bytes: from the pool when
  // there is one, else a new block of the virtual memory.
  void Allocate(int32_t rows, int32_t minimum, TReservedBlockPool* pool);
  void Release();

  // The pixel at (v, h) of the window's rectangle, rows RowStride() apart.
  uint8_t* At(int32_t v, int32_t h) const;
  virtual int16_t RowStride() const { return int16_t(stride_); }
  const LongRect& CachedRect() const { return cached_; }

 protected:
  // Makes the rectangle the buffer's, its column offset from the plane's
  // tile grid.
  void PlaceAt(const LongRect& rect);
  uint8_t* BufferAt(int32_t v, int32_t h) const;

  PlaneRef plane_;
  TRef<TVMBlock> block_;
  uint8_t* buffer_ = nullptr;
  LongRect cached_;
  int32_t stride_ = 0;
  int32_t rows_ = 0;
  int32_t alignment_ = 1;
  int32_t columnOffset_ = 0;
  bool direct_ = false;
  uint8_t* directOrigin_ = nullptr;  // the pixel at the direct rectangle's top-left
  LongRect directRect_;
  int16_t directStride_ = 0;
};

class TSourceBandWindow final : public TBandWindow {
 public:
  // The limit is the whole area grown by the neighbourhood.
  TSourceBandWindow(const FilterChannel& channel, const LongRect& limit);
  ~TSourceBandWindow() override;

  // Makes the rectangle's pixels available through At.
  void Load(const LongRect& rect);
  // Routines that overwrite their source must never read in place.
  void AllowDirect(bool allow) { allowDirect_ = allow; }
  int16_t RowStride() const override { return direct_ ? directStride_ : int16_t(stride_); }

 private:
  bool TryDirect(const LongRect& rect);
  void DropDirect();
  // Loads the part of the rectangle into the buffer (already placed).
  void LoadPart(const LongRect& part);
  void LoadInside(const LongRect& inside, int32_t firstRow, int32_t firstColumn);

  PlaneRef matteMask_;
  LongRect limit_;
  int16_t outsideValue_;
  int32_t matteKind_ = 0;
  std::unique_ptr<TTileReadLock> directLock_;
  LongRect lastRequested_;
  bool allowDirect_ = true;
};

class TDestBandWindow final : public TBandWindow {
 public:
  TDestBandWindow(const FilterChannel& channel, const LongRect& neighbourhood);

  // The rectangle (a band grown by the neighbourhood) the buffer stands for.
  void SetRect(const LongRect& rect) { PlaceAt(rect); }
  // Writes the band's pixels back into the plane, un-matting them with the
  // channel's matte.
  void WriteBack(const LongRect& band);
  // Every matte-mask tile over the band is uniformly 0 (nothing would be
  // written).
  bool BandFullyTransparent(const LongRect& band) const;
  bool HasMatte() const { return matteKind_ != 0; }

 private:
  PlaneRef matteMask_;
  LongRect neighbourhood_;
  int32_t matteKind_ = 0;
};

// Blends the source window into the destination window through the
// selection mask over the band: 0 keeps the source, 255 the filtered value.
void MixWindowsThroughMask(const PlaneRef& mask, const TSourceBandWindow& source, const TDestBandWindow& destination,
                           const LongRect& band);
