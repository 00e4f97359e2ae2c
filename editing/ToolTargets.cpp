/*
 * Guards that stop a tool before it touches a document. Larger checks are built from smaller ones:
 * RequireChannelRoom goes through RequireEditableImage to the depth and bitmap tests, and a failed
 * test leaves by RaiseFailure, so whatever follows runs on an accepted image. CheckChannelTarget
 * instead hands its alert back to the caller.
 */
#include "editing/ToolTargets.h"

#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

// Callers must pass a view that has a document; all the checks rely on it.
TImageDocument& DocumentOf(TRasterView* view) { return *view->Document(); }

}  // namespace

void Reject16BitImage(TRasterView* view) {
  const TImageDocument& document = DocumentOf(view);
  if (document.Depth() != 16) return;
  RaiseFailure(document.Mode() == kModeGrayscale ? kSixteenBitGrayscaleAlert : kSixteenBitImageAlert);
}

TRasterView* RequireNonBitmapImage(TRasterView* view) {
  if (DocumentOf(view).Mode() == kModeBitmap) RaiseFailure(kBitmapImageAlert);
  return view;
}

void RequireEditableImage(TRasterView* view) {
  Reject16BitImage(view);
  RequireNonBitmapImage(view);
}

void CheckTargetIsImage(TRasterView* view) {
  const ImageMode mode = DocumentOf(view).Mode();
  if (mode == kModeBitmap) RaiseFailure(kBitmapImageAlert);
  if (mode == kModeIndexed && view->IsChannelTargeted(0)) RaiseFailure(kIndexedTargetAlert);
}

// Images without layers skip the layer test. With targets 0b011 and shown channels 0b100 nothing
// overlaps and two bits are set, so the plural alert results; shown 0b110 would pass, as one
// shared channel is enough.
bool CheckChannelTarget(TRasterView* view, ErrorCode& alert) {
  alert = 0;
  if (const TLayeredImage* image = DocumentOf(view).GetLayeredImage(); image != nullptr && !image->HasNoLayers()) {
    const int16_t current = image->GetCurrentLayerIndex();
    if (current < 0 || current >= image->CountLayers() || !image->IsLayerVisible(current)) {
      alert = kCurrentLayerHiddenAlert;
      return false;
    }
  }
  const ChannelMaskBits targets = view->TargetMask();
  if ((targets & view->GetShownChannels()) != 0) return true;
  alert = CountBits(targets) == 1 ? kTargetChannelHiddenAlert : kTargetChannelsHiddenAlert;
  return false;
}

void CheckChannelTargetOrFail(TRasterView* view) {
  ErrorCode alert = 0;
  if (!CheckChannelTarget(view, alert)) RaiseFailure(alert);
}

void CheckToolTarget(TRasterView* view) {
  Reject16BitImage(view);
  CheckChannelTargetOrFail(view);
}

void RequireChannelRoom(TRasterView* view) {
  RequireEditableImage(view);
  if (!DocumentOf(view).CanAddChannel()) RaiseFailure(kNoChannelRoomAlert);
}
