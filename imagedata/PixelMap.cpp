/*
 * Creates pixel maps on VM blocks and copies pixels between them and tiled planes. The public copy
 * calls all end in CopyFrom or CopyTo, which lock the block, describe it as a PixelBuffer and pass
 * that to the plane routines. The lock lasts for the whole copy, since the buffer holds a raw
 * address into the block.
 */
#include "imagedata/PixelMap.h"

#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

// Holds the pixel map's memory in place for a scope; a passing failure
// unlocks it too.
class TPixelMapLock : public TStackObject {
 public:
  explicit TPixelMapLock(TPixelMap& map) : map_(map), address_(map.Lock()) {}
  ~TPixelMapLock() override { map_.Unlock(); }
  uint8_t* Address() const { return address_; }

 private:
  TPixelMap& map_;
  uint8_t* address_;
};

}  // namespace

void NewPixelMap(PixelMapRef& out, const LongRect& bounds, int32_t rowBytes, int16_t depth, void* memory) {
  const int64_t width = int64_t(bounds.right) - bounds.left;
  const int64_t height = int64_t(bounds.bottom) - bounds.top;
  if (width < 0 || height < 0 || (depth != 1 && depth != 8 && depth != 16)) RaiseFailure(kParamErr);
  // A rowBytes of 0 asks for the tightest whole-byte rows. Ten pixels of depth 1 take 2 bytes, and
  // three such rows take 6, rounded up to 8 for the block. Memory passed in by the caller must
  // cover the rounded size.
  const int64_t stride = rowBytes != 0 ? rowBytes : (width * depth + 7) / 8;
  const int64_t bytes = (height * stride + 3) & ~int64_t(3);
  if (stride < 0 || bytes > 0x7FFFFFFF) RaiseFailure(kMemFullErr);
  PixelMapRef map(new TPixelMap);
  map->bounds_ = bounds;
  map->depth_ = depth;
  map->rowBytes_ = int32_t(stride);
  map->block_ = memory != nullptr ? NewVMBlockOver(memory, int32_t(bytes)) : NewVMBlock(int32_t(bytes));
  // Assigned last, so a failure above leaves the caller's reference as it was.
  out = map;
}

uint8_t* TPixelMap::Lock() {
  block_->Lock();
  return static_cast<uint8_t*>(block_->Address());
}

void TPixelMap::Unlock() { block_->Unlock(); }

// Does not lock, so the caller should hold a Lock while using the address. At depth 1 the answer
// is the byte containing the pixel: offset 13 gives byte 1.
uint8_t* TPixelMap::PixelAddress(int32_t v, int32_t h) const {
  return static_cast<uint8_t*>(block_->Address()) + int64_t(v - bounds_.top) * rowBytes_ +
         int64_t(h - bounds_.left) * depth_ / 8;
}

void TPixelMap::Fill(uint8_t value) { block_->Fill(value); }

void TPixelMap::CopyFrom(const TTiledPlane& plane, int16_t step, int32_t byteOffset, bool transposed, bool poll) {
  TPixelMapLock lock(*this);
  // The byte offset moves only the start address; bounds and row bytes stay the same, so the
  // caller must keep the shifted pixels inside the block.
  const PixelBuffer buffer{bounds_, lock.Address() + byteOffset, rowBytes_, depth_, reversed_};
  CopyPlaneToBuffer(plane, buffer, step, marginMode_, transposed, poll);
}

void TPixelMap::CopyTo(TTiledPlane& plane, int16_t step, int32_t byteOffset, bool transposed) {
  TPixelMapLock lock(*this);
  const PixelBuffer buffer{bounds_, lock.Address() + byteOffset, rowBytes_, depth_, reversed_};
  CopyBufferToPlane(buffer, plane, step, transposed, true);
}

void TPixelMap::CopyFromPlane(const TTiledPlane& plane) { CopyFrom(plane, 1, 0, false, true); }
// The reference is dereferenced without a test, here and in the other channel calls, so it must
// not be null.
void TPixelMap::CopyFromChannel(const PlaneRef& plane) { CopyFrom(*plane, 1, 0, false, true); }
void TPixelMap::CopyFromChannelQuiet(const PlaneRef& plane, bool poll) { CopyFrom(*plane, 1, 0, false, poll); }
void TPixelMap::CopyFromChannelAt(const PlaneRef& plane, int16_t step, int32_t byteOffset) {
  CopyFrom(*plane, step, byteOffset, false, true);
}
void TPixelMap::CopyFromChannelEx(const PlaneRef& plane, int16_t step, int32_t byteOffset, bool poll) {
  CopyFrom(*plane, step, byteOffset, false, poll);
}
void TPixelMap::CopyFromChannelTransposed(const PlaneRef& plane, bool transposed) {
  CopyFrom(*plane, 1, 0, transposed, true);
}

void TPixelMap::CopyToPlane(TTiledPlane& plane) { CopyTo(plane, 1, 0, false); }
void TPixelMap::CopyToChannel(const PlaneRef& plane) { CopyTo(*plane, 1, 0, false); }
void TPixelMap::CopyToChannelAt(const PlaneRef& plane, int16_t step, int32_t byteOffset) {
  CopyTo(*plane, step, byteOffset, false);
}
void TPixelMap::CopyToChannelTransposed(const PlaneRef& plane, bool transposed) {
  CopyTo(*plane, 1, 0, transposed);
}
