// The layered image's floating selection: installing and taking it with
// the backup planes that hold the target pixels under it, and saving,
// restoring and blending again when the float moves or changes.
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Progress.h"

bool TLayeredImage::HasFloat() const { return bool(float_); }

TFloatImage* TLayeredImage::GetFloat() const { return float_.Get(); }

const FloatImageRef& TLayeredImage::FloatRef() const { return float_; }

// The old float is released before the new one is attached. In this order, passing the float
// already installed still ends with its target set to this image.
void TLayeredImage::SetFloat(const FloatImageRef& floatImage, const ChannelPlanes& backup) {
  if (float_) float_->SetTarget(nullptr);
  float_ = floatImage;
  if (float_) float_->SetTarget(this);
  backup_ = backup;
  SetRedrawPending();
}

// Float and backup are handed out before the members are cleared. The float leaves without a
// target, so it no longer points at this image.
void TLayeredImage::TakeFloat(FloatImageRef& floatImage, ChannelPlanes& backup) {
  floatImage = float_;
  backup = backup_;
  if (float_) float_->SetTarget(nullptr);
  float_.Clear();
  ClearChannelPlanes(backup_);
  SetRedrawPending();
}

void TLayeredImage::SwapFloat(FloatImageRef& floatImage) {
  if (float_) float_->SetTarget(nullptr);
  std::swap(float_, floatImage);
  if (float_) float_->SetTarget(this);
  SetRedrawPending();
}

// Float and backup change places together, so a second call with the same arguments brings the
// earlier state back.
void TLayeredImage::SwapFloatState(FloatImageRef& floatImage, ChannelPlanes& backup) {
  SwapFloat(floatImage);
  SwapChannelPlanes(backup, backup_);
}

void TLayeredImage::SaveUnderFloat(const LongRect& rect) {
  const LongRect r = rect.Intersect(bounds_);
  if (r.IsEmpty()) return;
  ChannelPlanes target;
  GetTargetChannels(target);
  // Only tiles the backup does not hold yet are filled, so pixels saved earlier are not replaced
  // by ones the float was already blended into.
  FillEmptyTilesFrom(target, backup_, r);
}

void TLayeredImage::RestoreUnderFloat(const LongRect& rect) {
  const LongRect r = rect.Intersect(bounds_);
  if (r.IsEmpty()) return;
  ChannelPlanes target;
  GetTargetChannels(target);
  CopyPresentTiles(backup_, target, r);
}

namespace {

bool PlaneIsAbsentOrOpaque(const PlaneRef& plane) { return !plane || plane->IsUniform(255, true); }

// Widened before multiplying: 60000 by 60000 is 3600000000, too much for 32 bits.
int64_t Area(const LongRect& r) { return r.IsEmpty() ? 0 : int64_t(r.bottom - r.top) * int64_t(r.right - r.left); }

}  // namespace

void TLayeredImage::RecompositeFloat(const LongRect& rect, bool refresh) {
  const LongRect r = rect.Intersect(bounds_);
  if (r.IsEmpty()) return;
  LongRect f;
  if (float_) {
    // Narrows the rectangle to where the float can show at all: inside its bounds, its shape and
    // its layer mask.
    f = r.Intersect(float_->Bounds());
    if (float_->ShapePlane()) f = f.Intersect(float_->ShapePlane()->Bounds());
    if (float_->LayerMaskPlane()) f = f.Intersect(float_->LayerMaskPlane()->Bounds());
  }
  bool restore = refresh;
  // A plain, opaque float that covers the whole rectangle overwrites every pixel, so restoring
  // them first would be wasted work.
  if (float_ && f == r && !float_->GetChannelRef(kTransparencySlot) && !own_[kTransparencySlot] &&
      PlaneIsAbsentOrOpaque(float_->ShapePlane()) && PlaneIsAbsentOrOpaque(float_->LayerMaskPlane()) &&
      FloatBlendIsPlain(float_->Blend()))
    restore = false;
  if (restore || refresh) {
    const double quarter = 0.25 * double(Area(r));
    // Restoring and saving count as a quarter of the area against the blended area. With 10000
    // pixels, 5000 of them under the float, the share is 2500 / 7500, a third.
    TProgressRange range(quarter / (quarter + double(Area(f)) + 1e-9));
    // The order matters: restore the old pixels, save those not yet held, and only then blend.
    // Saving after the blend would put the float's own pixels into the backup.
    if (restore) RestoreUnderFloat(r);
    if (refresh) SaveUnderFloat(r);
  }
  if (!f.IsEmpty()) BlendFloatIntoTarget(*float_, *this, f);
}
