/*
 * Computes replacement colour planes for the float or the current layer and swaps them into the
 * image as an undoable command. The factories bind a command to a view and give it the targeted
 * channels. Prepare then narrows channels_ to planes that exist, sets area_ and fills saved_, and
 * DoImage trades saved_ for the image's planes, so Prepare has to run first. If channels_ is 0
 * after Prepare there is nothing to exchange and DoImage returns at once. Transparency is read as
 * coverage but is not among the planes replaced.
 */
#include "operations/selection/DefringeCommands.h"

#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/BlendSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "editing/Defringe.h"

namespace {

// The float's or the current layer's planes of the channels asked for that
// exist; the answer is their mask.
ChannelMaskBits PlanesOf(const TLayeredImage& image, ChannelMaskBits wanted, ChannelPlanes& planes) {
  image.GetTargetChannels(planes);
  // The transparency slot is masked off whatever the caller asks for. A caller that needs that
  // plane must hold its own reference before calling, because the next step drops it from planes.
  const ChannelMaskBits channels = ChannelPlanesMask(planes) & wanted & FirstChannelsMask(kTransparencySlot);
  ReleaseChannelsOutsideMask(channels, planes);
  return channels;
}

}  // namespace

// ---- The exchange ----

TChannelExchangeCommand::~TChannelExchangeCommand() { DisposeChannelPlanes(saved_); }

// saved_ holds the new planes before the first run and the old ones after it. Whichever set is out
// of the image belongs to the command, and the destructor disposes of it.
void TChannelExchangeCommand::DoImage() {
  if (channels_ == 0) return;
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (onFloat_) {
    TFloatImage* floating = image->GetFloat();
    if (floating == nullptr) return;
    floating->SwapChannelRefs(saved_);
    document->SetPendingRedraw();
  } else {
    image->SwapChannelRefs(saved_);
  }
  document->InvalidateChannelsInRect(channels_, area_);
}

// ---- Defringe ----

void TDefringeCommand::SetDefringe(int16_t width, ErrorCode errorCode, ChannelMaskBits targets, bool onFloat) {
  width_ = width;
  errorCode_ = errorCode;
  channels_ = targets;
  onFloat_ = onFloat;
}

void TDefringeCommand::Prepare() {
  if (onFloat_)
    PrepareFloat();
  else
    PrepareLayer();
}

void TDefringeCommand::PrepareFloat() {
  TImageDocument* document = Document();
  TFloatImage* floating = document->GetFloat();
  if (floating == nullptr) RaiseFailure(errorCode_);
  ChannelPlanes source;
  channels_ = PlanesOf(*floating, channels_, source);
  if (channels_ == 0) return;
  area_ = floating->Bounds();
  AllocateChannelPlanes(saved_, channels_, area_, 8);
  LongRect rect;
  PlaneRef mask;
  bool plain = false;
  // On a float the edge is found from the selection's mask, not from the float's own planes.
  document->GetSelectionArea(rect, mask, plain);
  const bool empty = document->SelectionIsEmpty();
  TProgressTask task{int32_t(GetCommandNumber())};
  PlaneRef weights;
  {
    const TProgressRange part(0.2);
    BuildDefringeMask(weights, mask, rect, plain, empty, width_);
  }
  DefringeWithMask(weights, source, saved_, errorCode_);
}

void TDefringeCommand::PrepareLayer() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  ChannelPlanes source;
  image->GetTargetChannels(source);
  // This reference keeps the plane at hand after PlanesOf has emptied the same slot of source.
  const PlaneRef transparency = source[kTransparencySlot];
  channels_ = PlanesOf(*image, channels_ & document->LayerChannelsMask(), source);
  if (channels_ == 0 || !transparency) {
    // A layer without transparency has no edge to work from, so the command becomes a no-op. A
    // transparency plane with no content is treated differently: it raises errorCode_ below.
    channels_ = 0;
    return;
  }
  transparency->GetContentBounds(area_, 0);
  if (area_.IsEmpty()) RaiseFailure(errorCode_);
  // The planes are swapped whole, so the new ones span the document. area_, the layer's content,
  // only limits what is redrawn.
  const LongRect bounds = document->BoundsRef();
  AllocateChannelPlanes(saved_, channels_, bounds, 8);
  TProgressTask task{int32_t(GetCommandNumber())};
  PlaneRef weights;
  {
    const TProgressRange part(0.2);
    BuildDefringeMask(weights, transparency, bounds, false, false, width_);
  }
  DefringeWithMask(weights, source, saved_, errorCode_);
}

namespace {

TDefringeCommand* NewDefringe(CommandNumber number, TView* view, int16_t width, ErrorCode errorCode, bool onFloat) {
  return InitializedCommand(new TDefringeCommand, [&](TDefringeCommand* c) {
    // InitForView comes first because the next line already asks the command for its document.
    c->InitForView(number, view, true, true);
    c->SetDefringe(width, errorCode, ViewTargetMask(view, c->Document()), onFloat);
    if (!onFloat) c->AddSubCommand(NewChannelSnapshotCommand(view));
  });
}

}  // namespace

TDefringeCommand* NewDefringeFloatCommand(CommandNumber number, TView* view, int16_t width, ErrorCode errorCode) {
  return NewDefringe(number, view, width, errorCode, true);
}

TDefringeCommand* NewDefringeLayerCommand(CommandNumber number, TView* view, int16_t width, ErrorCode errorCode) {
  return NewDefringe(number, view, width, errorCode, false);
}

// ---- Mattes ----

void TMatteCommand::SetRoutines(MatteRemoval first, MatteRemoval other, MatteRemoval beyond, ChannelMaskBits targets) {
  routines_[0] = first;
  routines_[1] = other;
  routines_[2] = beyond;
  channels_ = targets;
}

// The choice between float and layer is made here, not in the factory, which is why the channel
// snapshot for the layer case is also added here.
void TMatteCommand::Prepare() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  ChannelPlanes source;
  PlaneRef coverage;
  LongRect bounds;
  if (document->FloatHasChannels(channels_)) {
    TFloatImage* floating = image->GetFloat();
    onFloat_ = true;
    bool plain = false;
    document->GetSelectionArea(area_, coverage, plain);
    // A plain selection leaves coverage null, which sets channels_ to 0 below: without partial
    // coverage there is no blending to undo.
    if (plain) coverage.Clear();
    bounds = floating->Bounds();
    channels_ = PlanesOf(*floating, channels_, source);
  } else {
    AddSubCommand(NewChannelSnapshotCommand(View()));
    image->GetTargetChannels(source);
    coverage = source[kTransparencySlot];
    bounds = document->BoundsRef();
    channels_ = PlanesOf(*image, channels_ & document->LayerChannelsMask(), source);
    if (coverage) coverage->GetContentBounds(area_, 0);
  }
  if (!coverage) channels_ = 0;
  if (channels_ == 0) return;
  area_ = area_.Intersect(bounds);
  // The new planes start as copies, so that what lies outside the covered
  // area keeps its values.
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot)
    if (source[slot]) source[slot]->Duplicate(saved_[slot], false);
  const int16_t colourChannels = document->ColorChannelCount();
  const int32_t steps = CountBits(channels_);
  int32_t step = 0;
  TProgressTask task{int32_t(GetCommandNumber())};
  for (int16_t slot = 0; slot < kTransparencySlot; ++slot) {
    if (!saved_[slot]) continue;
    const TProgressRange part(step++, steps);
    // Slot 0 takes the first routine, the remaining colour channels the second and extra channels
    // the third. With three colour channels, slots 1 and 2 use routines_[1] and slot 3 uses
    // routines_[2].
    const MatteRemoval routine = routines_[slot == 0 ? 0 : slot < colourChannels ? 1 : 2];
    TTiledPlane* plane = saved_[slot].Get();
    TTileIterator coverageTiles(coverage, area_.Intersect(plane->Bounds()));
    TilePiece c;
    while (coverageTiles.Next(c)) {
      PollEventsAndCheckCancel(true);
      // Fully covered pixels keep their values.
      if (UniformTileValue(coverage, c) == 255) continue;
      // Each coverage tile is split again along the plane's own tiles, so a piece lies within one
      // tile of both and a single lock on each is enough.
      TTileIterator pieces(plane, c.rect);
      TilePiece p;
      while (pieces.Next(p)) {
        TTileReadLock covered(coverage.Get(), p);
        TTileWriteLock pixels(plane, p);
        // Source and destination are the same pixels: the copy made above is divided in place.
        routine(pixels.Pixels(), pixels.Pixels(), covered.Pixels(), p.rows, p.columns, int16_t(pixels.RowStride()),
                int16_t(pixels.RowStride()), int16_t(covered.RowStride()));
      }
    }
  }
}

TMatteCommand* NewMatteCommand(CommandNumber number, TView* view) {
  // Grey is the default, so a number other than the black or white command gets it.
  MatteRemoval routine = &blnd::DivideGrey::Call;
  if (number == kRemoveBlackMatteCommand) routine = &blnd::DivideBlack::Call;
  if (number == kRemoveWhiteMatteCommand) routine = &blnd::DivideWhite::Call;
  return InitializedCommand(new TMatteCommand, [&](TMatteCommand* c) {
    c->InitForView(number, view, true, true);
    const bool lab = c->Document()->Mode() == kModeLab;
    c->SetRoutines(routine, lab ? &blnd::DivideGrey::Call : routine, routine, ViewTargetMask(view, c->Document()));
  });
}
