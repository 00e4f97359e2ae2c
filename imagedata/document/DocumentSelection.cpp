// The document's invalidation after pixel changes, its selection and the
// outline the views show of it, and the flat and colour-only modes that
// saving and printing use.
#include "framework/application/Application.h"
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kFlattenTitleItem = 116;
constexpr uint16_t kFloatTitleItem = 148;
constexpr int32_t kOutlineIdleTicks = 6;

}  // namespace

void TImageDocument::TileBoundsAt(LongPoint point, LongRect& rect) const {
  rect = LongRect{};
  const PlaneRef& plane = GetChannelRef(0);
  // Without a plane for channel 0 the caller gets the empty rectangle set above.
  if (plane) plane->TileBoundsAt(point.v, point.h, rect);
}

// Invalidation ----------------------------------------------------------------

void TImageDocument::InvalidateChannels(ChannelMaskBits mask, const LongRect& rect, TView* exceptView) {
  if (!image_) return;
  const LongRect clipped = rect.Intersect(image_->Bounds());
  if (clipped.IsEmpty()) return;
  // A change under a floating selection also alters the channels it is blended into, so those join
  // the mask before the tests below decide what to refresh.
  if (image_->HasFloat()) mask |= image_->GetFloat()->TargetChannelsMask();
  const ImageViewServices& services = GetImageViewServices();
  if ((mask & (LayerChannelsMask() | ModeCompositeMask(mode_))) != 0 && services.invalidateLayerThumbnail)
    services.invalidateLayerThumbnail(this, -1, false);
  // The composite is marked stale before the views are told, so a redraw does not use old pixels.
  // The layer's channels are then added, because views of the composite must redraw even when the
  // caller named only, say, a mask channel.
  if (image_->MaskAffectsComposite(mask)) {
    image_->InvalidateCompositeRect(clipped);
    mask |= LayerChannelsMask();
  }
  if (!services.showsAnyOf || !services.invalidateRect) return;
  EachView([&](TView* view) {
    if (view != exceptView && services.showsAnyOf(view, mask)) services.invalidateRect(view, clipped);
  });
}

void TImageDocument::InvalidateAllChannels(bool retarget) {
  // Covers the layer, the mode's composite and the mask slot; before an image exists,
  // channelCount_ supplies the number of that last slot.
  const ChannelMaskBits mask =
      LayerChannelsMask() | ModeCompositeMask(mode_) | ChannelMask(image_ ? image_->MaskSlotIndex() : channelCount_);
  if (mask == 0) return;
  InvalidateChannelsAll(mask);
  if (!retarget) return;
  const ImageViewServices& services = GetImageViewServices();
  if (!services.showsAnyOf || !services.updateDisplay) return;
  EachView([&](TView* view) {
    if (services.showsAnyOf(view, mask)) services.updateDisplay(view, false);
  });
}

// Selection -------------------------------------------------------------------

void TImageDocument::GetSelectionArea(LongRect& rect, PlaneRef& plane, bool& isFull) const {
  // A floating selection takes precedence over selection_. Its rectangle is the overlap of the
  // float and its shape plane, or the float's whole bounds if it has no shape.
  if (const TFloatImage* floating = image_ ? image_->GetFloat() : nullptr) {
    plane = floating->ShapePlane();
    rect = floating->Bounds();
    if (plane) rect = rect.Intersect(plane->Bounds());
  } else if (selection_) {
    rect = selection_->Bounds();
    plane = selection_;
  } else {
    rect = LongRect{};
    plane.Clear();
  }
  // No plane counts as full, since nothing restricts the pixels. With no selection at all, isFull
  // is therefore true while the rectangle is empty, and callers must look at both.
  isFull = !plane || plane->IsUniform(255, false);
}

void TImageDocument::GetSelectionAreaClipped(LongRect& rect, PlaneRef& plane, bool& isFull) const {
  GetSelectionArea(rect, plane, isFull);
  ClipToBounds(rect);
}

bool TImageDocument::SelectionIsEmpty() const {
  LongRect rect;
  PlaneRef plane;
  bool isFull = false;
  GetSelectionAreaClipped(rect, plane, isFull);
  // True only for a selection that exists but selects nothing inside the document. Having no
  // selection gives false, because that means no restriction.
  return plane && !isFull && plane->IsClearInRect(rect);
}

bool TImageDocument::HasSelection() const { return bool(selection_) || image_->HasFloat(); }

bool TImageDocument::SelectionCoversAll() const {
  return !image_->HasFloat() && selection_ && selection_->Bounds().ContainsRect(BoundsRef()) &&
         selection_->IsUniform(255, false);
}

void TImageDocument::DropSelection() {
  // HasSelection also counts a float, but only selection_ is cleared below; the float stays. The
  // outline on screen is not touched here: outlined_ still holds the old plane, which the armed
  // pass needs to erase it.
  if (!HasSelection()) return;
  selection_.Clear();
  SetRedrawPending();
}

void TImageDocument::SetSelection(const PlaneRef& plane) {
  // The old selection goes first, so passing an empty reference simply deselects.
  DropSelection();
  if (!plane) return;
  selection_ = plane;
  SetRedrawPending();
}

void TImageDocument::OffsetSelection(LongPoint offset) {
  if (offset == LongPoint{}) return;
  // The plane is moved in place and keeps its identity, which is why UpdateSelectionOutlineFor
  // compares bounds as well as plane pointers.
  if (image_->HasFloat())
    image_->GetFloat()->Offset(offset);
  else if (selection_)
    selection_->Offset(offset);
  SetRedrawPending();
}

void TImageDocument::GetOutlinedSelection(PlaneRef& plane, LongRect& rect, LongRect& clipped, bool& isFull) const {
  // Reports the outline as last drawn, which lags behind the current selection until the outline
  // pass has run. `rect` may reach outside the document; `clipped` does not.
  plane = outlined_;
  if (!outlined_) {
    rect = clipped = LongRect{};
    isFull = true;
    return;
  }
  rect = outlinedRect_;
  clipped = rect.Intersect(BoundsRef());
  isFull = outlined_->IsUniform(255, false);
}

bool TImageDocument::OutlinedSelectionIsEmpty() const {
  if (!outlined_) return false;
  return outlined_->IsClearInRect(outlinedRect_.Intersect(BoundsRef()));
}

void TImageDocument::UpdateSelectionOutlineFor(const LongRect& rect) {
  LongRect area;
  PlaneRef plane;
  bool isFull = false;
  GetSelectionArea(area, plane, isFull);
  const LongRect bounds = plane ? plane->Bounds() : LongRect{};
  // Plane and position both unchanged means nothing to do. Pixels edited inside the same plane
  // with the same bounds are not noticed here.
  if (plane.Get() == outlined_.Get() && bounds == outlinedRect_) return;
  const ImageViewServices& services = GetImageViewServices();
  TView* active = services.activeImageView ? services.activeImageView() : nullptr;
  bool ours = false;
  if (active != nullptr) EachView([&](TView* view) { ours = ours || view == active; });
  // The outline is drawn only in the active view, and only if that view belongs to this document;
  // otherwise the steps below just update the record.
  if (!ours) active = nullptr;
  if (active != nullptr && outlined_ && services.drawSelectionEdges) {
    if (plane.Get() == outlined_.Get()) {
      // The plane moved: erase the outline where it was drawn.
      const LongPoint shift{bounds.top - outlinedRect_.top, bounds.left - outlinedRect_.left};
      // Drawn at top 10 and now at top 14, the plane has a shift of 4: it goes back by 4, is drawn
      // over, then moves forward by 4. Both references share one plane, so the second move must
      // restore it exactly.
      outlined_->Offset(shift.Negate());
      services.drawSelectionEdges(active, rect);
      outlined_->Offset(shift);
    } else {
      services.drawSelectionEdges(active, rect);
    }
  }
  // Must follow the erasing above: until this assignment GetOutlinedSelection still describes the
  // old outline.
  outlined_ = plane;
  outlinedRect_ = bounds;
  if (active != nullptr && plane && services.refreshOutline) services.refreshOutline(active);
  // Idle time is asked for only while there is an outline to animate; without one the document
  // stops idling.
  idleFrequency_ = outlined_ ? kOutlineIdleTicks : INT32_MAX;
  THandlerNode::SetIdleFrequency(outlined_ ? uint32_t(kOutlineIdleTicks) : kNeverIdle);
}

bool TImageDocument::DoIdle(int phase) {
  // The marquee waits while the application itself has idle work due, and it skips phase 2.
  const bool drawingPending = gApplication != nullptr && gApplication->IdleFrequency() != kNeverIdle;
  if (drawingPending || phase == 2) return false;
  const ImageViewServices& services = GetImageViewServices();
  TView* active = services.activeImageView ? services.activeImageView() : nullptr;
  bool ours = false;
  if (active != nullptr) EachView([&](TView* view) { ours = ours || view == active; });
  if (ours && services.blinkMarquee) services.blinkMarquee(active);
  return false;
}

void TImageDocument::GetSelectionPlaneRef(PlaneRef& plane, bool preferFloat) const {
  // A float without a shape plane gives an empty reference here rather than falling back to
  // selection_.
  if (preferFloat && image_->HasFloat())
    plane = image_->GetFloat()->ShapePlane();
  else
    plane = selection_;
}

TFloatImage* TImageDocument::GetFloat() const { return image_ ? image_->GetFloat() : nullptr; }

bool TImageDocument::FloatChannelsMatch(ChannelMaskBits mask) const {
  const TFloatImage* floating = GetFloat();
  if (floating == nullptr) return false;
  const ChannelMaskBits held = floating->TargetChannelsMask();
  // An exact comparison of the slots below the transparency slot, which is itself left out. A
  // float on channels 0 to 2 does not match a mask of channel 0 alone, although FloatHasChannels
  // accepts it.
  for (int16_t i = 0; i < kTransparencySlot; ++i)
    if (ChannelInMask(i, held) != ChannelInMask(i, mask)) return false;
  return true;
}

bool TImageDocument::FloatHasChannels(ChannelMaskBits mask) const {
  const TFloatImage* floating = GetFloat();
  if (floating == nullptr) return false;
  const ChannelMaskBits held = floating->TargetChannelsMask();
  // A subset test: every slot asked for must be held by the float, transparency included. An empty
  // mask passes whenever a float exists.
  return (mask & FirstChannelsMask(kChannelSlotCount) & ~held) == 0;
}

// Modes -----------------------------------------------------------------------

bool TImageDocument::IsFlat() const { return flat_ || !image_ || image_->HasNoLayers(); }

bool TImageDocument::EnterFlatMode() {
  FailureFrame frame;
  if (!frame.Try([&] {
        TProgressTask task(kGeneralList, kFlattenTitleItem);
        flat_ = false;
        ChannelPlanes planes;
        GetFlattenedChannelRefs(planes, false);
        ownPlanes_ = planes;
        // Set only once ownPlanes_ is filled, so the document never claims to be flat without
        // planes to show for it.
        flat_ = true;
      })) {
    ClearChannelPlanes(ownPlanes_);
    flat_ = false;
    // Only a shortage of memory lets the save go on with the layers; a
    // cancel or any other failure stops it.
    if (frame.Catch(frame.Error() == kMemFullErr)) {
      frame.Pop();
      return false;
    }
  }
  frame.Pop();
  return true;
}

void TImageDocument::LeaveFlatMode() {
  ClearChannelPlanes(ownPlanes_);
  flat_ = false;
}

bool TImageDocument::SetColorOnly() {
  const bool old = colorOnly_;
  colorOnly_ = true;
  // The former state is returned so that a caller can put it back afterwards, which keeps nested
  // uses from switching each other off.
  return old;
}

bool TImageDocument::ClearColorOnly() {
  const bool old = colorOnly_;
  colorOnly_ = false;
  return old;
}

// Deferred passes -------------------------------------------------------------

void TImageDocument::SetPendingUpdate() {
  // The pass visits every open document, so this flag tells which of them asked for the work.
  pendingUpdate_ = true;
  ArmDocumentEdgesPass();
}

void TImageDocument::SetPendingRedraw() {
  pendingRedraw_ = true;
  ArmDocumentFloatPass();
}

void TImageDocument::RunPendingUpdate() {
  if (!pendingUpdate_) return;
  // The outline is brought up to date before the edges are shown, so they belong to the current
  // selection. The flag is cleared last and stays set if a step raises.
  UpdateSelectionOutline();
  const ImageViewServices& services = GetImageViewServices();
  if (services.showSelectionEdges) EachView([&](TView* view) { services.showSelectionEdges(view, true, false); });
  pendingUpdate_ = false;
}

void TImageDocument::RefreshFloat() {
  const bool pending = pendingRedraw_;
  // Cleared before the work, unlike pendingUpdate_: a request made while events are polled below
  // sets it afresh and is not lost.
  pendingRedraw_ = false;
  if (!pending || !image_ || !image_->HasFloat()) return;
  {
    TCancelBlocker noCancel;
    PollEventsAndCheckCancel(false);
  }
  // The order matters. The pixels under the float go back first, then the area it now covers is
  // saved, then it is blended in. Saving before restoring would store the float's own pixels as
  // background.
  image_->RestoreUnderFloat(image_->Bounds());
  const LongRect area = image_->GetFloat()->Bounds();
  image_->SaveUnderFloat(area);
  TProgressTask task(kGeneralList, kFloatTitleItem);
  image_->RecompositeFloat(area, false);
}
