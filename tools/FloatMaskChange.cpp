/*
 * Cuts a floating selection down by a mask shape, by subtracting the shape or intersecting with
 * it. The main command's Prepare works out the remaining mask and adds sub-commands: a removal
 * when nothing remains, otherwise a swap of the float's mask or of the whole float, preceded on
 * request by a command that blends the part cut off into the pixels below. The DoImage methods
 * exchange what the command holds for what the document holds, so running one again puts the
 * former state back.
 */
#include "tools/FloatMaskChange.h"

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/ProgressPolling.h"
#include "editing/SelectionCommands.h"
#include "imageviews/RasterView.h"

namespace {
void Poll() { PollEventsAndCheckCancel(true); }

// A plane of 255 over the rectangle that can be written to.
void NewSingleBlockPlaneOver(PlaneRef& out, const LongRect& rect) {
  out = NewTiledPlane(rect, 8);
  out->FillAll(255);
}
}  // namespace

TFloatMaskChangeCommand::~TFloatMaskChangeCommand() { source_.Clear(); }

void TFloatMaskChangeCommand::SetChange(int32_t combineMode, const MaskSourceRef& source, bool dropCutPart) {
  combineMode_ = combineMode;
  source_ = source;
  dropCutPart_ = dropCutPart;
}

void TFloatMaskChangeCommand::Prepare() {
  // The source is needed only here.
  struct ReleaseSource {
    // A reference to the member, so that the member itself is cleared at every return below.
    MaskSourceRef& source;
    ~ReleaseSource() { source.Clear(); }
  } release{source_};
  TImageDocument* document = Document();
  const LongRect bounds = document->BoundsRef();
  LongRect shape;
  source_->GetMaskBounds(shape);
  LongRect floatRect;
  PlaneRef mask;
  bool full = false;
  document->GetSelectionArea(floatRect, mask, full);
  const bool subtract = combineMode_ == kCombineSubtract;
  // The area where the float may lose something. For a float over columns 0 to 100 and a shape
  // over 60 to 150, subtract gives 60 to 100; intersect gives the whole float, since all outside
  // the shape goes.
  const LongRect cut = (subtract ? shape.Intersect(floatRect) : floatRect).Intersect(bounds);
  // Nothing would change, so the command is given up by a failure that carries no error code.
  if (cut.IsEmpty()) RaiseFailure(kNoErr, 0);
  Poll();
  // The area where something of the float may remain: in the same example 0 to 100 for subtract
  // and 60 to 100 for intersect.
  const LongRect keep = (subtract ? floatRect : shape.Intersect(floatRect)).Intersect(bounds);
  // A float that goes wholly is deleted, or with the type lasso merged.
  auto removeFloat = [&] {
    if (dropCutPart_)
      AddSubCommand(NewDeselectCommand(document, true));
    else
      AddSubCommand(NewDeleteAndDeselectCommand(View(), nullptr));
  };
  // Subtract does not get here: its keep area contains the cut area, which was found not empty
  // above.
  if (keep.IsEmpty()) {
    removeFloat();
    return;
  }
  PlaneRef kept = NewTiledPlane(keep, 8);
  Poll();
  // At this point the plane holds the shape's mask; it becomes the float's remaining mask only in
  // CombineSelectionMasks. The cut part has to be worked out in between, while the shape can still
  // be read from it.
  source_->RenderMaskInto(kept);
  Poll();
  PlaneRef cutPart;
  if (dropCutPart_) {
    // What the change takes off the float: for subtract the float's mask
    // inside the shape, for intersect the mask outside it.
    if (mask)
      mask->CopyRectToNew(cutPart, cut, false);
    else
      NewSingleBlockPlaneOver(cutPart, cut);
    // Only the overlap needs work. For intersect, the float's mask outside the keep area leaves
    // entire and stays in cutPart as copied.
    TTileIterator pieces(kept, cut.Intersect(keep));
    TilePiece piece;
    while (pieces.Next(piece)) {
      // Each piece of the one plane is split again along the tiles of the other, so p lies within
      // a single tile of both and the two locks cover the same pixels.
      TTileIterator inner(cutPart, piece.rect);
      TilePiece p;
      while (inner.Next(p)) {
        TTileReadLock shapeLock(kept.Get(), p);
        TTileWriteLock cutLock(cutPart.Get(), p);
        sele::SubtractMask::Call(shapeLock.Pixels(), cutLock.Pixels(), p.rows, p.columns, shapeLock.RowStride(),
                                 cutLock.RowStride(), subtract ? 1 : 0);
      }
    }
  }
  CombineSelectionMasks(mask, kept, combineMode_);
  Poll();
  // An empty reference after combining means that no part of the float is left, though the
  // rectangles overlapped.
  if (!kept) {
    removeFloat();
    return;
  }
  if (dropCutPart_) {
    // Added ahead of the swap, since it takes its pixels from the float that still has the part
    // about to leave.
    AddSubCommand(InitializedCommand(new TDropFloatPartCommand, [&](TDropFloatPartCommand* c) {
      c->InitDrop(GetCommandNumber(), View(), cutPart);
    }));
  }
  // When the bounds change, a new float is cloned to fit the mask and the whole float is
  // exchanged; with equal bounds, exchanging the mask is enough.
  if (kept->Bounds() != floatRect) {
    FloatImageRef trimmed;
    document->GetFloat()->CloneWithMask(trimmed, kept);
    auto* swap = InitializedCommand(new TFloatSwapCommand, [&](TFloatSwapCommand* c) {
      c->InitPart(GetCommandNumber(), View(), cut);
      c->SetFloat(trimmed);
    });
    AddSubCommand(swap);
  } else {
    auto* swap = InitializedCommand(new TFloatMaskSwapCommand, [&](TFloatMaskSwapCommand* c) {
      c->InitPart(GetCommandNumber(), View(), cut);
      c->SetMask(kept);
    });
    AddSubCommand(swap);
  }
}

TFloatMaskChangeCommand* NewFloatMaskChangeCommand(CommandNumber number, TView* view, int32_t combineMode,
                                                   const MaskSourceRef& source, bool dropCutPart) {
  return InitializedCommand(new TFloatMaskChangeCommand, [&](TFloatMaskChangeCommand* c) {
    c->InitForView(number, view, true, true);
    c->SetChange(combineMode, source, dropCutPart);
  });
}

// ---- Dropping the cut part ----

TDropFloatPartCommand::~TDropFloatPartCommand() {
  cutMask_.Clear();
  DisposeChannelPlanes(planes_);
}

void TDropFloatPartCommand::InitDrop(CommandNumber number, TView* view, const PlaneRef& cutMask) {
  InitForView(number, view, true, true);
  cutMask_ = cutMask;
  targets_ = ViewTargetMask(view, Document());
}

// Builds in planes_ the pixels below the float with the cut part blended in; the document's own
// planes are exchanged only in DoImage. An empty cutBounds_ tells DoImage that there is nothing to
// do.
void TDropFloatPartCommand::Prepare() {
  struct ReleaseMask {
    PlaneRef& mask;
    ~ReleaseMask() { mask.Clear(); }
  } release{cutMask_};
  if (!cutMask_) return;
  cutMask_->GetContentBounds(cutBounds_, 0);
  if (cutBounds_.IsEmpty()) return;
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  TFloatImage* floating = image->GetFloat();
  if (floating == nullptr) {
    cutBounds_ = LongRect{};
    return;
  }
  PlaneRef first;
  image->GetFirstChannelRef(first);
  alignedRect_ = cutBounds_;
  // The copies and the exchange work on this rectangle, widened to tiles; the blend and the redraw
  // keep to the narrower cutBounds_.
  if (first) first->AlignRectToTiles(alignedRect_);
  image->SaveUnderFloat(alignedRect_);
  Poll();
  ChannelPlanes under;
  image->GetBackupChannels(under);
  ChannelMaskBits channels = targets_ & ChannelPlanesMask(under);
  // The transparency plane is taken along even when it is not a target, because the blend below
  // may change it.
  if (under[kTransparencySlot]) channels |= ChannelMask(kTransparencySlot);
  AllocateChannelPlanesLike(planes_, channels, alignedRect_, under);
  Poll();
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (planes_[slot]) under[slot]->CopyTo(planes_[slot], alignedRect_.Intersect(under[slot]->Bounds()), false);
  // A float over the same pixels, cut to the part that leaves.
  ChannelPlanes pixels;
  floating->GetTargetChannels(pixels);
  FloatImageRef part;
  NewFloatFromPlanes(part, document, pixels);
  // The cut mask as shape limits the blend to what leaves the float; layer mask and blend settings
  // are the float's own, so the part is blended as the float was.
  part->SetShapePlane(cutMask_);
  part->SetLayerMaskPlane(floating->LayerMaskPlane());
  part->Blend() = floating->Blend();
  part->UpdateChannelMap();
  const bool changesTransparency = BlendStateModeTest(part->Blend()) && image->GetUsableTransparency(targets_);
  const PlaneRef transparency = changesTransparency ? planes_[kTransparencySlot] : PlaneRef();
  part->BlendInto(planes_, transparency, image->LayerChannelCount(), cutBounds_);
}

void TDropFloatPartCommand::DoImage() {
  if (cutBounds_.IsEmpty()) return;
  TImageDocument* document = Document();
  ChannelPlanes under;
  document->GetLayeredImage()->GetBackupChannels(under);
  // The exchange leaves the former pixels in planes_, ready to be swapped back.
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (planes_[slot] && under[slot]) under[slot]->SwapRect(planes_[slot], alignedRect_);
  // The float is blended again over what lies under it now.
  document->SetPendingRedraw();
  document->InvalidateChannelsInRect(targets_, cutBounds_);
}

// ---- The exchanges ----

void TFloatPartCommand::InitPart(CommandNumber number, TView* view, const LongRect& rect) {
  InitForView(number, view, true, true);
  affected_ = rect.Intersect(Document()->BoundsRef());
  const auto* raster = dynamic_cast<const TRasterView*>(view);
  // A view that is not a raster view gives no target channels.
  targets_ = raster != nullptr ? raster->TargetMask() : 0;
}

void TFloatPartCommand::Refresh() {
  SetRedrawPending();
  if (affected_.IsEmpty()) return;
  TImageDocument* document = Document();
  document->GetLayeredImage()->RecompositeFloat(affected_, true);
  document->InvalidateChannelsInRect(targets_, affected_);
  TRasterView* view = ActiveImageView();
  if (view != nullptr && view->Document() == document && !view->EdgesHidden()) {
    LongRect around = affected_;
    // The negative inset widens the area by the zoom value on each side, so that edges drawn just
    // outside it are redrawn too: at zoom 2, columns 10 to 20 become 8 to 22.
    if (view->Zoom() > 0) around.Inset(-view->Zoom(), -view->Zoom());
    view->InvalidateImageRect(around);
  }
  document->UpdateSelectionOutlineFor(affected_);
}

TFloatMaskSwapCommand::~TFloatMaskSwapCommand() { mask_.Clear(); }

void TFloatMaskSwapCommand::DoImage() {
  TFloatImage* floating = Document()->GetFloat();
  if (floating == nullptr) return;
  // A reference to the old mask is held before the new one goes in; it then becomes mask_ for the
  // next exchange.
  const PlaneRef previous = floating->ShapePlane();
  floating->SetShapePlane(mask_);
  mask_ = previous;
  Refresh();
}

TFloatSwapCommand::~TFloatSwapCommand() { float_.Clear(); }

void TFloatSwapCommand::DoImage() {
  Document()->GetLayeredImage()->SwapFloat(float_);
  Refresh();
}
