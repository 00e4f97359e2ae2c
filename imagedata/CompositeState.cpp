/*
 * Holds the effective mask of one tile piece as a uniform value, as a borrowed plane with a
 * factor, or as a shared buffer with a factor. Masks, transparency and blend-if ranges are folded
 * in one after another, and the cheaper forms are kept until pixels must be combined.
 * LoadMaskPlane then copies the plane into the buffer and RealiseMask multiplies the factor in.
 * The buffer is held from TakeBuffer until ResetMask, which the destructor also calls.
 */
#include "imagedata/CompositeState.h"

#include "imagedata/SharedBufferPool.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendArithmetic.h"
#include "pixels/BlendSuite.h"
#include "pixels/MemorySuite.h"

// The answer -1 means either no plane or a mixed tile; a caller that must tell them apart tests
// the reference first.
int16_t UniformTileValue(const PlaneRef& plane, const TilePiece& piece) {
  if (!plane || !plane->TileIsUniformAt(piece.rect.top, piece.rect.left)) return -1;
  return plane->TileValueAt(piece.rect.top, piece.rect.left);
}

TCompositeState::TCompositeState(const TilePiece& piece) : piece_(piece) {}

TCompositeState::~TCompositeState() { ResetMask(); }

uint8_t* TCompositeState::TakeBuffer() {
  // A negative index means no buffer is held, so repeated calls return the same one and ResetMask
  // has a single buffer to release.
  if (bufferIndex_ < 0) maskBuffer_ = AcquireSharedBuffer(bufferIndex_);
  return maskBuffer_;
}

// Makes the buffer the current mask, so its pixels must be written before this call.
void TCompositeState::Activate(int16_t rowBytes) {
  maskRowBytes_ = rowBytes;
  bufferActive_ = true;
}

void TCompositeState::ResetMask() {
  bufferActive_ = false;
  maskPlane_.Clear();
  uniform_ = 255;
  if (bufferIndex_ >= 0) ReleaseSharedBuffer(bufferIndex_);
  bufferIndex_ = -1;
  maskBuffer_ = nullptr;
}

// The plane is shared by reference but buffer pixels are copied, so later changes to one state's
// mask do not reach the other.
void TCompositeState::CopyFrom(const TCompositeState& other) {
  piece_ = other.piece_;
  maskPlane_ = other.maskPlane_;
  uniform_ = other.uniform_;
  bufferActive_ = false;
  if (!other.bufferActive_) return;
  memo::CopyArea::Call(other.maskBuffer_, TakeBuffer(), piece_.rows, piece_.columns, other.maskRowBytes_,
                       other.maskRowBytes_);
  Activate(other.maskRowBytes_);
}

// Values are fractions of 255: 128 combined with 128 leaves about 64. False tells the caller that
// no coverage remains.
bool TCompositeState::CombineMask(uint8_t value) {
  uniform_ = uint8_t(blend::Mul1(value, uniform_));
  return uniform_ != 0;
}

bool TCompositeState::MaskValueAt(const PlaneRef& plane, bool invert) {
  if (!plane) return true;
  const int16_t value = UniformTileValue(plane, piece_);
  // Only a uniform tile can lead to false; a mixed tile answers true without its pixels being
  // examined. Inverted, a value of 55 counts as 200.
  if (value >= 0) return CombineMask(uint8_t(invert ? 255 - value : value));
  if (IsUniform()) {
    // Nothing is copied until the mask must be combined with something.
    maskPlane_ = plane;
    if (invert) {
      // Inverting needs a private copy, since the borrowed plane must keep its pixels.
      LoadMaskPlane();
      memo::InvertArea::Call(maskBuffer_, piece_.rows, piece_.columns, maskRowBytes_);
    }
    return true;
  }
  // For a second mixed mask, the plane held so far goes into the buffer first and the new one is
  // multiplied onto it. The factor in uniform_ stays pending.
  LoadMaskPlane();
  TTileReadLock lock(plane.Get(), piece_);
  blnd::MaskMultiply::Call(lock.Pixels(), maskBuffer_, maskBuffer_, piece_.rows, piece_.columns, lock.RowStride(),
                           maskRowBytes_, maskRowBytes_, invert ? 1 : 0, 0, 0);
  return true;
}

void TCompositeState::LoadMaskPlane() {
  if (bufferActive_ || !maskPlane_) return;
  uint8_t* buffer = TakeBuffer();
  {
    TTileReadLock lock(maskPlane_.Get(), piece_);
    memo::CopyArea::Call(lock.Pixels(), buffer, piece_.rows, piece_.columns, lock.RowStride(), lock.RowStride());
    Activate(lock.RowStride());
  }
  // The buffer now carries these values, so the reference goes; a uniform state has no plane and
  // leaves this method without a buffer.
  maskPlane_.Clear();
}

void TCompositeState::RealiseMask(bool force) {
  // Once past this test, the state ends with an active buffer and a factor of 255. Without force,
  // a factor of 255 returns here even while a plane is pending.
  if (uniform_ == 255 && !force) return;
  LoadMaskPlane();
  if (bufferActive_) {
    if (uniform_ != 255) {
      blnd::ScaleByConstant::Call(maskBuffer_, piece_.rows, piece_.columns, maskRowBytes_, uniform_);
      uniform_ = 255;
    }
    return;
  }
  // With no mask pixels at all, the factor itself becomes the mask, in rows packed to the piece's
  // width. It is then reset so that it is not applied twice.
  memo::FillArea::Call(TakeBuffer(), piece_.rows, piece_.columns, piece_.columns, uniform_);
  Activate(piece_.columns);
  uniform_ = 255;
}

void TCompositeState::EnsureMaskBuffer() {
  // Forced, so that a pending plane is copied in even at a factor of 255.
  RealiseMask(true);
}

// The lock must be on MaskPlane(). Null pixels with stride 0 mean a uniform mask, and the factor
// is left to the caller.
void TCompositeState::GetMaskPixels(TTileLock& maskLock, const uint8_t*& pixels, int16_t& rowBytes) {
  if (bufferActive_) {
    pixels = maskBuffer_;
    rowBytes = maskRowBytes_;
    return;
  }
  pixels = maskLock.Pixels();
  rowBytes = pixels != nullptr ? maskLock.RowStride() : 0;
}

void TCompositeState::SetParamsMask(BlendParams& params, TTileLock& maskLock) {
  // An active buffer takes the factor in, and opacity becomes 255. A pending plane is not copied:
  // with a factor of 128 its own pixels are passed along with opacity 128.
  if (bufferActive_) RealiseMask(false);
  params.opacity = uniform_;
  const uint8_t* pixels = nullptr;
  int16_t rowBytes = 0;
  GetMaskPixels(maskLock, pixels, rowBytes);
  params.mask = pixels;
  params.maskRowBytes = rowBytes;
  params.maskColumnStep = 1;
}

void TCompositeState::WriteMaskTo(const PlaneRef& transparency) {
  if (maskPlane_ && !bufferActive_) {
    if (uniform_ == 255) {
      maskPlane_->CopyTo(transparency, piece_.rect, false);
      return;
    }
    // The plane cannot be copied directly with a factor pending, so it goes through the buffer and
    // is written by the next branch.
    RealiseMask(true);
  }
  if (bufferActive_) {
    RealiseMask(false);
    TTileWriteLock lock(transparency.Get(), piece_);
    memo::CopyArea::Call(maskBuffer_, lock.Pixels(), piece_.rows, piece_.columns, maskRowBytes_, lock.RowStride());
    return;
  }
  transparency->FillRect(piece_.rect, uniform_);
}

void TCompositeState::FillOutsideMask(uint8_t* buffer, int16_t rowBytes) {
  // Folding the factor in first makes "0" mean no coverage at all: a pixel
  // whose plane value the factor rounds to 0 must stay untouched too.
  if (!IsUniform()) RealiseMask(false);
  if (bufferActive_) {
    blnd::MaskZeroToFull::Call(maskBuffer_, buffer, piece_.rows, piece_.columns, maskRowBytes_, rowBytes);
  } else if (maskPlane_) {
    TTileReadLock lock(maskPlane_.Get(), piece_);
    blnd::MaskZeroToFull::Call(lock.Pixels(), buffer, piece_.rows, piece_.columns, lock.RowStride(), rowBytes);
  } else if (uniform_ == 0) {
    // Uniform coverage above 0 reaches no branch, because no pixel then lies outside the mask.
    memo::FillArea::Call(buffer, piece_.rows, piece_.columns, rowBytes, 255);
  }
}

void TCompositeState::StepRow() {
  LoadMaskPlane();
  if (bufferActive_) {
    // The factor goes in before the table, so that the table maps the final coverage.
    RealiseMask(true);
    memo::SetLookupTable::Call(EdgeCurveTable());
    memo::MapArea::Call(maskBuffer_, maskBuffer_, piece_.rows, piece_.columns, maskRowBytes_, maskRowBytes_);
    return;
  }
  uniform_ = EdgeCurveTable()[uniform_];
}

// Thresholds the coverage against the dither pattern, in place. The & 127 also wraps negative
// positions: 300 becomes 44 and -1 becomes 127.
void TCompositeState::BeginRow(int16_t v, int16_t h) {
  if (IsFullyOpaque()) return;
  RealiseMask(true);
  // Only the position modulo the pattern's 128 x 128 matters.
  blnd::DitherThresholdMask::Call(maskBuffer_, int16_t((piece_.rect.top + v) & 127),
                                  int16_t((piece_.rect.left + h) & 127), piece_.rows, piece_.columns, maskRowBytes_);
}

bool TCompositeState::ApplyBlendIf(const BlendIfRange& range, int16_t slot, const PlaneRef& plane,
                                   const PlaneRef& transparency) {
  if (!plane || IsFullBlendIfRange(range)) return true;
  PlaneRef weight = transparency;
  const int16_t t = UniformTileValue(weight, piece_);
  if (t == 0) return true;  // nothing there: the test does not apply
  // An opaque tile needs no weights, and dropping it opens the uniform shortcut below.
  if (t == 255) weight.Clear();
  if (!weight) {
    const int16_t value = UniformTileValue(plane, piece_);
    if (value >= 0) return CombineMask(BlendIfValue(range, uint8_t(value)));
  }
  // The routine changes the mask in place, so a buffer must exist even if the state was uniform
  // until now.
  RealiseMask(true);
  EnsureBlendIfTable(range, slot);
  TTileReadLock planeLock(plane.Get(), piece_);
  TTileReadLock weightLock(weight.Get(), piece_);
  const uint8_t* weights = weightLock.Pixels();
  blnd::MaskApplyBlendIf1::Call(planeLock.Pixels(), maskBuffer_, weights, piece_.rows, piece_.columns,
                                planeLock.RowStride(), maskRowBytes_, weights != nullptr ? weightLock.RowStride() : 0,
                                BlendIfTable(slot), BlendIfStamp(slot), slot);
  return true;
}

void TCompositeState::ApplyGreyBlendIf(const BlendIfRange& range, int16_t slot, const PlaneRef* planes,
                                       ImageMode mode, const PlaneRef& transparency) {
  if (IsFullBlendIfRange(range)) return;
  const int count = mode == kModeCMYK ? 4 : 3;
  // The grey value needs all its channels, four in CMYK and three otherwise; if one is missing the
  // mask stays unchanged.
  for (int i = 0; i < count; ++i)
    if (!planes[i]) return;
  PlaneRef weight = transparency;
  const int16_t t = UniformTileValue(weight, piece_);
  if (t == 0) return;
  if (t == 255) weight.Clear();
  RealiseMask(true);
  EnsureBlendIfTable(range, slot);
  TTileReadLock first(planes[0].Get(), piece_);
  TTileReadLock second(planes[1].Get(), piece_);
  TTileReadLock third(planes[2].Get(), piece_);
  // Outside CMYK this lock is on no plane, and planes[3] is not read.
  TTileReadLock fourth(count == 4 ? planes[3].Get() : nullptr, piece_);
  TTileReadLock weightLock(weight.Get(), piece_);
  const uint8_t* weights = weightLock.Pixels();
  blnd::MaskApplyBlendIf4::Call(first.Pixels(), second.Pixels(), third.Pixels(), fourth.Pixels(), maskBuffer_,
                                weights, piece_.rows, piece_.columns, first.RowStride(), maskRowBytes_,
                                weights != nullptr ? weightLock.RowStride() : 0, BlendIfTable(slot),
                                BlendIfStamp(slot), slot);
}
