/*
 * Runs an interactive transform as an undoable command on either a float or the current layer.
 * Initialize picks the target and fixes the area, and Prepare then builds new planes by asking
 * DestinationBounds where the pixels land and TransformPlane to produce them. A finished float
 * goes to the float sub-command, while finished layer planes wait in newChannels_ and newMask_
 * until DoImage swaps them in. A changed setting goes through Invalidate, so the next DoIt
 * prepares again from the untransformed pixels.
 */
#include "operations/TransformCommand.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "editing/Defringe.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Answers 0 when no targetMask service is installed.
ChannelMaskBits TargetMaskOf(TView* view) {
  const ImageViewServices& services = GetImageViewServices();
  return services.targetMask ? services.targetMask(view) : 0;
}

// Does not return, so code after a failed test can rely on what was tested.
[[noreturn]] void Refuse() {
  if (gApplication != nullptr) gApplication->Beep();
  RaiseFailure(kNoErr);
}

// The bounds are narrowed on a view, so the source plane keeps its own. Intersecting keeps the
// view from claiming pixels the source does not have.
PlaneRef Within(const PlaneRef& source, const LongRect& rect) {
  PlaneRef view = NewPlaneView(source, {0, 0});
  view->SetBounds(rect.Intersect(source->Bounds()));
  return view;
}

}  // namespace

// Only PrepareLayer sets savedSet_, so a command that worked on a float, or was never prepared,
// leaves the saved planes alone.
TTransformCommand::~TTransformCommand() {
  if (savedSet_ && Document() != nullptr) {
    const TLayeredImage* image = Document()->GetLayeredImage();
    if (image != nullptr && !image->HasNoLayers()) image->GetCurrentSheet()->PruneSavedPlanes();
  }
}

LongRect TTransformCommand::Initialize(CommandNumber number, TView* view) {
  InitForView(number, view, true, true);
  TImageDocument* document = Document();
  targetMask_ = TargetMaskOf(view);
  // A float that already exists counts as a selection, even when HasSelection is false.
  selection_ = document->HasSelection() || document->GetFloat() != nullptr;
  LongRect area;
  if (selection_) {
    floatCommand_ = NewFloatSelectionCommand(number, view, false, floatImage_);
    AddSubCommand(floatCommand_);
    if (!floatImage_) Refuse();
    // The box starts within the image: float content 300 pixels wide in an image 200 wide gives at
    // most 200. SpanWholeFloat lifts this limit.
    area = FloatContentBounds().Intersect(document->BoundsRef());
  } else {
    const TLayeredImage* image = document->GetLayeredImage();
    // A layer qualifies only if it has transparency and the target is exactly the layer's
    // channels; a single targeted channel is refused.
    if (image->HasNoLayers() || !image->CurrentLayerHasTransparency(true) ||
        targetMask_ != document->LayerChannelsMask())
      Refuse();
    const SheetRef& layer = image->GetCurrentSheet();
    // Without content_, PrepareLayer uses area_ as the source of both the pixels and the linked
    // mask, so the area has to span the whole image. With content_, each has its own bounds there.
    if (layer->HasLayerMask() && layer->maskLinked && !content_) {
      area = document->BoundsRef();
    } else {
      layer->GetBounds(area);
      area = area.Intersect(document->BoundsRef());
      // A layer without pixels inside the image still gets a box, the whole image.
      if (area.IsEmpty()) area = document->BoundsRef();
    }
  }
  if (area.IsEmpty()) RaiseFailure(kEmptyTransformAreaError);
  area_ = area;
  return area;
}

LongRect TTransformCommand::FloatContentBounds() const {
  LongRect bounds = floatImage_->Bounds();
  if (const PlaneRef& shape = floatImage_->ShapePlane()) {
    LongRect content;
    shape->GetContentBounds(content, 0);
    bounds = bounds.Intersect(content);
  }
  return bounds;
}

// Changes area_ without invalidating a prepared run, so the caller has to do that first. Empty
// float content leaves the area as it was.
LongRect TTransformCommand::SpanWholeFloat() {
  if (selection_ && floatImage_) {
    const LongRect whole = FloatContentBounds();
    if (!whole.IsEmpty()) area_ = whole;
  }
  return area_;
}

// The undo comes first: PrepareLayer clears newChannels_ and copies the layer afresh, so without
// it the next run would start from transformed pixels.
void TTransformCommand::Invalidate() {
  if (IsApplied()) UndoIt();
  SetUnprepared();
}

void TTransformCommand::SetPreviewQuality(bool preview) {
  if (preview == preview_) return;
  Invalidate();
  preview_ = preview;
}

void TTransformCommand::DoIt() {
  // A command that is still prepared keeps its planes, so doing it again costs no new transform.
  if (!IsPrepared()) {
    Prepare();
    SetPrepared();
  }
  EndBackgroundPolling();
  TImageCommand::DoIt();
}

void TTransformCommand::UndoIt() {
  TImageDocument* document = Document();
  // The bounds are noted before the undo, because afterwards GetFloat may answer another float or
  // none.
  const TFloatImage* shown = selection_ ? document->GetFloat() : nullptr;
  const LongRect before = shown != nullptr ? shown->Bounds() : LongRect{};
  TImageCommand::UndoIt();
  if (!selection_) return;
  // Both places need redrawing: a float shown at columns 10 to 50 and restored at 30 to 90
  // invalidates 10 to 90.
  LongRect area = before;
  if (const TFloatImage* restored = document->GetFloat())
    area = area.IsEmpty() ? restored->Bounds() : area.Union(restored->Bounds());
  if (!area.IsEmpty()) document->InvalidateChannelsInRect(targetMask_, area);
}

// The base engine moves nothing: it copies the pixels the two rectangles share. A negative
// outsideMode fills with 0, while 255 stays 255.
void TTransformCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                       const LongRect& destinationRect, bool, int16_t outsideMode) {
  destination->FillRect(destinationRect, uint8_t(std::max<int16_t>(outsideMode, 0)));
  const LongRect overlap = sourceRect.Intersect(destinationRect).Intersect(source->Bounds());
  if (!overlap.IsEmpty()) source->CopyTo(destination, overlap, false);
}

void TransformPlaneArea(TTransformCommand& command, const PlaneRef& source, const PlaneRef& destination,
                        const LongRect& sourceRect, const LongRect& destinationRect, bool nearest, int16_t outsideMode) {
  const PlaneRef from = Within(source, sourceRect);
  if (destinationRect.Equal(destination->Bounds())) {
    command.TransformPlane(from, destination, sourceRect, destinationRect, nearest, outsideMode);
    return;
  }
  // The engine gets a plane whose bounds are exactly the destination rectangle, so it may take its
  // geometry from the plane. Whatever lies outside the real destination is dropped by the overlap
  // copy.
  PlaneRef into = NewTiledPlane(destinationRect, 8);
  command.TransformPlane(from, into, sourceRect, destinationRect, nearest, outsideMode);
  into->CopyOverlapAllTo(destination, false);
}

void TTransformCommand::Prepare() {
  if (selection_)
    PrepareFloat();
  else
    PrepareLayer();
}

void TTransformCommand::PrepareFloat() {
  TImageDocument* document = Document();
  // Drops the result of an earlier run, so the early returns below cannot leave an outdated float
  // in the sub-command.
  floatCommand_->SetFloat(FloatImageRef());
  // With content_, float pixels beyond area_ are transformed too; area_ then only serves as the
  // reference for the box.
  const LongRect source = content_ ? FloatContentBounds() : area_;
  const LongRect destination = DestinationBounds(source);
  if (destination.IsEmpty()) return;
  const TProgressTask task{int32_t(GetCommandNumber())};
  ChannelPlanes planes;
  floatImage_->GetTargetChannels(planes);
  // With three colour planes steps becomes 4, so the ranges are counted out of 5: defringing takes
  // 0 and the planes 1 to 3, or 0 to 2 when it is skipped.
  int32_t steps = 1;
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot)
    if (planes[slot]) ++steps;
  int32_t step = 0;
  // Defringing waits for the first full-quality run and happens once per command. The work list is
  // dropped afterwards; what lasts is the change to the planes it refers to.
  if (!defringed_ && !preview_) {
    const TProgressRange part(step++, steps + 1);
    ChannelPlanes work = planes;
    work[kTransparencySlot] = floatImage_->ShapePlane();
    DefringeSelection(work, 0);
    defringed_ = true;
  }
  PlaneRef mask;
  {
    const TProgressRange part(0.8);
    PlaneRef produced = NewTiledPlane(destination, 8);
    if (floatImage_->ShapePlane()) {
      TransformPlaneArea(*this, floatImage_->ShapePlane(), produced, source, destination, preview_, 0);
    } else {
      // A float without a shape is treated as fully opaque, so that transforming this plane still
      // yields the mask of the area covered.
      PlaneRef whole = NewSingleBlockPlane(floatImage_->Bounds(), 8, 255);
      TransformPlaneArea(*this, whole, produced, source, destination, preview_, 0);
    }
    SimplifyMaskPlane(mask, produced);
  }
  if (!mask) return;
  const bool indexed = document->Mode() == kModeIndexed;
  ChannelPlanes transformed;
  ChannelMaskBits held = 0;
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot)
    if (planes[slot]) held |= ChannelMask(slot);
  // The colour planes cover only the mask's bounds, which can be smaller than the destination;
  // TransformPlaneArea then goes through a temporary plane.
  AllocateChannelPlanes(transformed, held, mask->Bounds(), document->Depth());
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot) {
    if (!planes[slot]) continue;
    const TProgressRange part(step++, steps + 1);
    // Indexed pixels are always taken from the nearest neighbour: a mean of entries 10 and 20
    // would be entry 15, an unrelated colour.
    TransformPlaneArea(*this, planes[slot], transformed[slot], source, destination, preview_ || (indexed && slot == 0), -1);
  }
  FloatImageRef result;
  NewFloatFromPlanes(result, document, transformed);
  result->SetShapePlane(mask);
  // The float's layer mask is handed on untransformed.
  result->SetLayerMaskPlane(floatImage_->LayerMaskPlane());
  result->Blend() = floatImage_->Blend();
  result->SetMaskInverted(floatImage_->MaskInverted());
  floatCommand_->SetFloat(result);
}

void TTransformCommand::PrepareLayer() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  const SheetRef layer = image->GetCurrentSheet();
  ClearChannelPlanes(newChannels_);
  newMask_.Clear();
  // Has to come before GetChannelRefs and GetLayerMaskRef below, which read this saved set when
  // content_ is on.
  layer->CopyToSavedPlanes(document);
  savedSet_ = true;
  const ChannelMaskBits colours = targetMask_ & document->LayerChannelsMask() & FirstChannelsMask(kTransparencySlot);
  const TProgressTask task{int32_t(GetCommandNumber())};
  const BlendMode blend = layer->options.blendMode;
  const bool indexed = document->Mode() == kModeIndexed;
  ChannelPlanes planes;
  layer->GetChannelRefs(planes, content_ ? kSavedPlanes : kLivePlanes);
  LongRect source = area_;
  if (content_) layer->GetBounds(source);
  const LongRect destination = source.IsEmpty() ? LongRect() : DestinationBounds(source);
  PlaneRef transparency;
  if (!destination.IsEmpty() && planes[kTransparencySlot]) {
    if (!defringed_ && !preview_) {
      const TProgressRange part(0.1);
      DefringeSelection(planes, 0);
      defringed_ = true;
    }
    PlaneRef produced = NewTiledPlane(destination, 8);
    {
      const TProgressRange part(0.8);
      TransformPlaneArea(*this, planes[kTransparencySlot], produced, source, destination, preview_, 0);
    }
    SimplifyMaskPlane(transparency, produced);
  }
  // The reference is empty when the destination was empty, the layer had no transparency plane, or
  // simplifying left nothing.
  if (transparency) {
    AllocateChannelPlanes(newChannels_, colours, transparency->Bounds(), document->Depth());
    for (int16_t slot = 0; slot < kTransparencySlot; ++slot) {
      // Channels outside colours got no new plane and are skipped.
      if (!newChannels_[slot] || !planes[slot]) continue;
      TransformPlaneArea(*this, planes[slot], newChannels_[slot], source, destination, preview_ || (indexed && slot == 0), -1);
    }
    newChannels_[kTransparencySlot] = transparency;
  } else {
    // Nothing of the layer lands in the image: an empty layer.
    for (int16_t slot = 0; slot <= kTransparencySlot; ++slot) {
      if (slot < kTransparencySlot && !ChannelInMask(slot, colours)) continue;
      newChannels_[slot] = NewSingleBlockPlane(document->BoundsRef(), 8, document->ChannelBackgroundValue(blend, slot));
    }
  }
  if (layer->HasLayerMask() && layer->maskLinked) {
    const PlaneRef mask = layer->GetLayerMaskRef(content_ ? kSavedPlanes : kLivePlanes);
    // The mask can have other bounds than the layer's pixels, so its source and destination are
    // worked out separately, through the same box.
    LongRect from = area_;
    if (content_) layer->GetLayerMaskBounds(from);
    const LongRect to = from.IsEmpty() ? LongRect() : DestinationBounds(from);
    if (!to.IsEmpty() && mask) {
      PlaneRef produced = NewTiledPlane(to, 8);
      TransformPlaneArea(*this, mask, produced, from, to, preview_, 255);
      LongRect content;
      // 255 is the mask's background: an all-255 result becomes a single block, and otherwise only
      // the part that differs from 255 is kept.
      produced->GetContentBounds(content, 255);
      if (content.IsEmpty()) {
        newMask_ = NewSingleBlockPlane(document->BoundsRef(), 8, 255);
      } else if (!content.Equal(to)) {
        produced->CopyRectToNew(newMask_, content, false);
      } else {
        newMask_ = produced;
      }
    } else {
      newMask_ = NewSingleBlockPlane(document->BoundsRef(), 8, 255);
    }
  }
}

void TTransformCommand::DoImage() {
  TImageDocument* document = Document();
  if (selection_) {
    // The sub-command holds the float, so only its place on screen needs refreshing.
    if (const TFloatImage* floating = document->GetFloat())
      document->InvalidateChannelsInRect(targetMask_, floating->Bounds());
    return;
  }
  TLayeredImage* image = document->GetLayeredImage();
  const SheetRef layer = image->GetCurrentSheet();
  // The swap exchanges the mask along with the channels. A mask that is not linked was not
  // transformed, so its saved copy is passed to keep it unchanged.
  if (!(layer->HasLayerMask() && layer->maskLinked) && !newMask_) newMask_ = layer->GetLayerMaskRef(kSavedPlanes);
  layer->SwapSavedPlanes(newChannels_, newMask_, true, document);
  document->InvalidateChannelsAll(targetMask_ | ChannelMask(kTransparencySlot));
  const ImageViewServices& services = GetImageViewServices();
  if (services.invalidateLayerThumbnail) services.invalidateLayerThumbnail(document, -1, false);
}

// ---------------------------------------------------------------------------

LongRect TQuadTransformCommand::Initialize(CommandNumber number, TView* view) {
  const LongRect area = TTransformCommand::Initialize(number, view);
  corners_ = start_ = QuadOfRect(area);
  changed_ = false;
  return area;
}

void TQuadTransformCommand::SetCorners(const QuadCorners& corners) {
  // Unchanged corners keep the finished run, so a drag that pauses causes no new transform.
  if (corners == corners_) return;
  Invalidate();
  corners_ = corners;
  // Measured against the start and not the last position, so dragging the box back to where it
  // began counts as no change.
  changed_ = corners_ != start_;
}

// Ignores the source, which is right only while the source is the area itself; the subclasses that
// turn on content_ override this.
LongRect TQuadTransformCommand::DestinationBounds(const LongRect&) const { return QuadBounds(corners_); }

// Invalidates before SpanWholeFloat moves area_, since a prepared run was made for the old area.
void TQuadTransformCommand::StartAroundWholeFloat() {
  Invalidate();
  corners_ = start_ = QuadOfRect(SpanWholeFloat());
  changed_ = false;
}
