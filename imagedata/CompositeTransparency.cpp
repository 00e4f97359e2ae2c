// How a composite changes the destination's transparency, mode by mode.
#include "imagedata/CompositeState.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendArithmetic.h"
#include "pixels/BlendSuite.h"

using blend::Div1;
using blend::Mul1;

// With mask value m over transparency t, T becomes 255 - (255 - m)(255 - t) / 255 and the weight
// becomes m's share of that. For a uniform 128 over t = 128, the coverage is 255 - 63 = 192 and
// the new factor is 128 x 255 / 192 = 170.
void TCompositeState::UnionTransparency(const PlaneRef& transparency) {
  const int16_t t = UniformTileValue(transparency, piece_);
  if (t == 255) return;  // the mask stays the colour weight
  if (t == 0) {
    // An empty destination: the colour is copied over the whole piece.
    WriteMaskTo(transparency);
    // The reset has to follow the write, because it throws away the mask that was just written.
    ResetMask();
    return;
  }
  // A mixed tile answers -1 and takes the buffer path below. With t at least 1 the coverage is at
  // least 1, so the division never has a zero divisor.
  if (IsUniform() && t > 0) {
    const uint8_t coverage = uint8_t(255 - Mul1(255 - uniform_, 255 - t));
    transparency->FillRect(piece_.rect, coverage);
    uniform_ = uint8_t(Div1(uniform_, coverage));
    return;
  }
  // Forced, because the kernel reads maskBuffer_ even when the factor is 255 and the mask is still
  // only a pending plane.
  RealiseMask(true);
  TTileWriteLock lock(transparency.Get(), piece_);
  blnd::CoverageUnion::Call(maskBuffer_, lock.Pixels(), piece_.rows, piece_.columns, maskRowBytes_,
                            lock.RowStride());
}

void TCompositeState::AddToTransparency(const PlaneRef& transparency) {
  const int16_t t = UniformTileValue(transparency, piece_);
  if (t == 255) return;
  if (IsUniform()) {
    if (uniform_ == 255) {
      transparency->FillRect(piece_.rect, 255);
      return;
    }
    // The mask is left alone here, unlike in the union: the caller still weights the colour by the
    // full mask.
    if (t >= 0) {
      transparency->FillRect(piece_.rect, uint8_t(255 - Mul1(255 - uniform_, 255 - t)));
      return;
    }
  }
  // A pending plane with no factor on top can be read straight from its tile, which saves copying
  // it into a page buffer. Any other factor has to be folded in first, since the kernel takes no
  // opacity.
  const bool planeAsIs = maskPlane_ && !bufferActive_ && uniform_ == 255;
  if (!planeAsIs) RealiseMask(true);
  TTileReadLock maskLock(planeAsIs ? maskPlane_.Get() : nullptr, piece_);
  TTileWriteLock lock(transparency.Get(), piece_);
  const uint8_t* mask = planeAsIs ? maskLock.Pixels() : maskBuffer_;
  const int16_t maskRowBytes = planeAsIs ? maskLock.RowStride() : maskRowBytes_;
  blnd::Screen::Call(mask, lock.Pixels(), piece_.rows, piece_.columns, maskRowBytes, lock.RowStride());
}

bool TCompositeState::ClearTransparency(const PlaneRef& transparency) {
  const int16_t t = UniformTileValue(transparency, piece_);
  // Nothing is left to clear. The factor of 0 is set after ResetMask, which would put it back to
  // 255.
  if (t == 0) {
    ResetMask();
    uniform_ = 0;
    return false;
  }
  if (IsFullyOpaque()) {
    // The colour is then overwritten by the source.
    transparency->FillRect(piece_.rect, 0);
    return true;
  }
  // What remains is t x (255 - uniform) / 255: t = 200 with a uniform 51 leaves 160. A mixed tile
  // (-1) goes to the buffer path.
  if (IsUniform() && t > 0) {
    const uint8_t left = uint8_t(Mul1(t, 255 - uniform_));
    transparency->FillRect(piece_.rect, left);
    // Rounding or full coverage has emptied the tile, so the mask goes back to 255 and the colour
    // is replaced over the whole piece, as in the opaque case above.
    if (left == 0) {
      ResetMask();
      return true;
    }
    uniform_ = 0;  // partly cleared: the colour stays
    return false;
  }
  RealiseMask(true);
  TTileWriteLock lock(transparency.Get(), piece_);
  blnd::CoverageRemove::Call(maskBuffer_, lock.Pixels(), piece_.rows, piece_.columns, maskRowBytes_,
                             lock.RowStride());
  return true;
}

bool TCompositeState::RevertTransparency(const PlaneRef& transparency, const PlaneRef& source) {
  if (uniform_ == 0) return false;
  if (IsFullyOpaque()) {
    source->CopyTo(transparency, piece_.rect, false);
    return true;
  }
  const int16_t s = UniformTileValue(source, piece_);
  const int16_t t = UniformTileValue(transparency, piece_);
  // T becomes a mix of s and t by the factor, and the new factor is the saved part's share of it.
  // With uniform 51, s = 200 and t = 75, saved is 40, mixed is 60 + 40 = 100 and the factor
  // becomes 40 x 255 / 100 = 102.
  if (IsUniform() && s >= 0 && t >= 0) {
    const int saved = Mul1(uniform_, s);
    const uint8_t mixed = uint8_t(Mul1(255 - uniform_, t) + saved);
    transparency->FillRect(piece_.rect, mixed);
    uniform_ = uint8_t(Div1(saved, mixed));
    return uniform_ != 0;
  }
  RealiseMask(true);
  TTileReadLock sourceLock(source.Get(), piece_);
  TTileWriteLock lock(transparency.Get(), piece_);
  blnd::BlendAndShare::Call(sourceLock.Pixels(), lock.Pixels(), maskBuffer_, piece_.rows, piece_.columns,
                            sourceLock.RowStride(), lock.RowStride(), maskRowBytes_);
  return true;
}

bool TCompositeState::BehindTransparency(const PlaneRef& transparency) {
  const int16_t t = UniformTileValue(transparency, piece_);
  // A destination with no transparency plane counts as opaque.
  if (!transparency || t == 255) {
    // Nothing shows behind an opaque destination.
    ResetMask();
    uniform_ = 0;
    return false;
  }
  if (IsFullyOpaque()) {
    // The mask becomes 255 - T, the room left under the old coverage. It must be taken before the
    // fill, which overwrites that tile with 255.
    MaskValueAt(transparency, true);
    transparency->FillRect(piece_.rect, 255);
    return uniform_ != 0;
  }
  // The factor becomes the share of the coverage that is new. With t = 128 and uniform 128 the
  // coverage is 192, of which 64 is new, so the factor is 64 x 255 / 192 = 85.
  if (IsUniform() && t >= 0) {
    const int coverage = 255 - Mul1(255 - t, 255 - uniform_);
    transparency->FillRect(piece_.rect, uint8_t(coverage));
    uniform_ = uint8_t(Div1(coverage - t, coverage));
    return uniform_ != 0;
  }
  // Only a non-uniform mask gets here with t = 0. All the coverage is new, so the mask itself
  // becomes T and the colour is written at full weight.
  if (t == 0) {
    WriteMaskTo(transparency);
    ResetMask();
    return true;
  }
  RealiseMask(true);
  TTileWriteLock lock(transparency.Get(), piece_);
  blnd::MaskUnionShare::Call(maskBuffer_, lock.Pixels(), piece_.rows, piece_.columns, maskRowBytes_,
                             lock.RowStride());
  return uniform_ != 0;
}
