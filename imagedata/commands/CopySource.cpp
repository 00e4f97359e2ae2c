/*
 * Gathers what a copy lifts from a view. The rectangle, mask and planes come from the float when
 * its channels match the view's target, and from the document's target within the selection
 * otherwise. The rectangle is then cut to the pixels the transparency and the mask leave, and an
 * empty result raises instead of returning.
 */
#include "imagedata/commands/CopySource.h"

#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"

namespace {

// The rectangle cut to the plane's pixels other than 0; none left raises.
void TrimToPixels(const PlaneRef& plane, LongRect& rect) {
  plane->TrimToContent(rect, 0);
  if (rect.IsEmpty()) RaiseFailure(kNothingToLiftError, 0);
}

}  // namespace

void GetCopySource(TView* view, LongRect& rect, PlaneRef& mask, ChannelPlanes& planes) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) RaiseFailure(kNothingToLiftError, 0);
  const ChannelMaskBits target = ViewTargetMask(view, document);
  mask.Clear();
  ClearChannelPlanes(planes);
  if (const TFloatImage* floating = document->GetFloat(); floating != nullptr && document->FloatChannelsMatch(target)) {
    rect = floating->Bounds();
    mask = floating->ShapePlane();
    floating->GetTargetChannels(planes);
  } else {
    bool isFull = true;
    if (document->HasSelection()) document->GetSelectionAreaClipped(rect, mask, isFull);
    // A selection reported as full keeps its rectangle but needs no mask; only without a selection
    // does the rectangle become the document's bounds.
    if (!document->HasSelection() || isFull) {
      if (!document->HasSelection()) rect = document->BoundsRef();
      mask.Clear();
    }
    document->GetTargetChannelRefs(planes);
    // A target without layer channels must not be trimmed or masked by the layer's transparency.
    if ((target & document->LayerChannelsMask()) == 0) planes[kTransparencySlot].Clear();
  }
  if (rect.IsEmpty()) RaiseFailure(kNothingToLiftError, 0);
  const PlaneRef transparency = planes[kTransparencySlot];
  if (transparency) TrimToPixels(transparency, rect);
  if (!mask) {
    mask = transparency;
  } else if (transparency) {
    PlaneRef weighted = NewTiledPlane(rect, 8);
    MaskPlaneInto(transparency, mask, weighted, rect);
    // Trimmed a second time, because the mask may hide pixels that the transparency alone kept.
    TrimToPixels(weighted, rect);
    mask = weighted;
  }
  ReleaseChannelsOutsideMask(target, planes);
}
