/*
 * Runs a paint stroke as an undoable command, standing between the painter that shapes the dabs
 * and the document's planes. ChooseStrokeApplier picks the class, and Initialize sets up the
 * target, undo and paint planes. StartStroke resets the stroke's state; the painter then reports
 * dabs through AddDab, which lays them at once and gathers their rectangles until FlushPending
 * composites them and FlushDisplay shows them. FlushDisplay has to follow the last dab, because
 * changed_, on which FinishStroke and undo rely, grows there alone.
 */
#include "painting/StrokeApplier.h"

#include "framework/application/CommitAllCommands.h"
#include "imagedata/CompositeChannels.h"
#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/CurrentPaintStroke.h"
#include "painting/Painter.h"
#include "painting/RectExtents.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/Ticks.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint32_t kDisplayFlushTicks = 60;

int64_t AreaOf(const LongRect& r) { return int64_t(RectRows(r)) * RectColumns(r); }

LongRect Unite(const LongRect& a, const LongRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return a.Union(b);
}

// The part of the dab rectangle not yet inside the pending rectangle, when
// the overlap cuts it cleanly along one side; else the whole rectangle.
LongRect TrimAgainst(const LongRect& r, const LongRect& pending) {
  LongRect copy = r;
  const LongRect o = r.Intersect(pending);
  if (o.IsEmpty()) return copy;
  // With equal rows, a dab over columns 10 to 30 and a pending rectangle over 0 to 20 overlap in
  // 10 to 20, so the left side moves to 20. A dab wholly inside the pending rectangle comes out
  // empty, which Unite then ignores.
  if (o.top == copy.top && o.bottom == copy.bottom) {
    if (o.left == copy.left)
      copy.left = o.right;
    else if (o.right == copy.right)
      copy.right = o.left;
  } else if (o.left == copy.left && o.right == copy.right) {
    if (o.top == copy.top)
      copy.top = o.bottom;
    else if (o.bottom == copy.bottom)
      copy.bottom = o.top;
  }
  return copy;
}

// The planes of the slots in the mask.
ChannelPlanes Only(const ChannelPlanes& planes, ChannelMaskBits mask) {
  ChannelPlanes out = planes;
  ReleaseChannelsOutsideMask(mask, out);
  return out;
}

}  // namespace

TStrokeApplier::~TStrokeApplier() {
  // The current stroke is kept outside this object, so it has to be cleared before the applier it
  // points to is gone.
  if (CurrentPaintStroke() == this) ClearCurrentPaintStroke();
  ReleasePainter();
  floatHolder_.Clear();
}

void TStrokeApplier::ReleasePainter() {
  if (painter_ == nullptr) return;
  TPainter* painter = painter_;
  // Emptied before Free, so that anything the painter's end calls back into finds no painter here
  // and a second release does nothing.
  painter_ = nullptr;
  painter->Free();
}

void TStrokeApplier::Initialize(TRasterView* view, TPainter* painter, bool pressureStroke) {
  {
    // The painter has one owner at each moment: this cleanup during InitForView, then painter_,
    // whose painter the destructor frees. Setting painter_ earlier would let both free it when
    // InitForView fails.
    FailureCleanup freePainter([painter] { painter->Free(); });
    InitForView(painter->Command(), view, true, true);
    freePainter.Unregister();
  }
  painter_ = painter;
  painter->SetApplier(this);
  paintsTransparency_ = painter->PaintsTransparency();
  pressureStroke_ = pressureStroke;
  view_ = view;
  targetMask_ = view->TargetMask();
  AddSubCommand(NewChannelSnapshotCommand(view));
  PreparePlanes();
}

void TStrokeApplier::PreparePlanes() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  LongRect undoBounds = document->BoundsRef();
  bool fullSelection = false;
  if (onFloat_) {
    TFloatImage* floating = document->GetFloat();
    floating->GetTargetChannels(target_);
    undoBounds = floating->Bounds();
    PlaneRef ignored;
    document->GetSelectionAreaClipped(area_, ignored, fullSelection);
    painted_ = targetMask_ & FirstChannelsMask(kTransparencySlot);
  } else {
    if (image->HasFloat()) {
      AddSubCommand(NewDefloatCommand(document, false));
      defloated_ = true;
    }
    document->GetTargetChannelRefs(target_);
    // Transparency joins the target only when the layer's may be changed and the blend mode
    // applies to tone; otherwise its slot stays empty and the stroke leaves it alone.
    target_[kTransparencySlot].Clear();
    const PlaneRef& transparency = image->GetUsableTransparency(targetMask_);
    if (transparency && BlendModeAppliesToTone(painter_->GetBlendMode())) target_[kTransparencySlot] = transparency;
    usableTransparency_ = target_.Holds(kTransparencySlot);
    painted_ = targetMask_ | (usableTransparency_ ? ChannelMask(kTransparencySlot) : 0);
    area_ = document->BoundsRef();
    if (document->HasSelection()) {
      document->GetSelectionAreaClipped(area_, selectionMask_, fullSelection);
      area_ = area_.Intersect(document->BoundsRef());
    }
  }
  ReleaseChannelsOutsideMask(painted_, target_);
  // From here on painted_ names exactly the planes held in target_. The check below then assures
  // later code, such as CompositePending, that target_ has a first channel; an empty area or
  // target ends the set-up with kNoErr.
  painted_ = ChannelPlanesMask(target_);
  if (area_.IsEmpty() || painted_ == 0) RaiseFailure(kNoErr);
  AllocateChannelPlanes(undo_, painted_, undoBounds, document->Depth());
  if (document->Depth() < 8 && !selectionMask_) selectionMask_ = NewSingleBlockPlane(area_, 8, 255);
  PrepareWayPlanes();
}

void TStrokeApplier::PrepareWayPlanes() {
  TImageDocument* document = Document();
  switch (way_) {
    case Way::kBuffered:
      for (int16_t c = 0; c < kTransparencySlot; ++c)
        if (ChannelInMask(c, painted_)) paint_[c] = NewSingleBlockPlane(area_, document->Depth(), 0);
      coverage_ = NewTiledPlane(area_, 8);
      break;
    case Way::kComposited: {
      // The painter is asked for a source plane per undoable channel, and for transparency as well
      // when it paints with transparency, even if the target has none to change.
      ChannelMaskBits mask = ChannelPlanesMask(undo_);
      if (paintsTransparency_) mask |= ChannelMask(kTransparencySlot);
      painter_->MakeSourcePlanes(paint_, sourceArea_, area_, mask);
      if (painter_->NeedsMaskPlane()) coverage_ = NewTiledPlane(area_, 8);
      break;
    }
    case Way::kDirect:
      break;
  }
}

void TStrokeApplier::StrokeStartHook(const MouseSample& first) { painter_->StrokeStartHook(first); }

void TStrokeApplier::StartStroke() {
  TImageDocument* document = Document();
  // The view shows the image afresh when its display set-up changed.
  if (view_ != nullptr && view_->PrepareDisplay(false, false)) view_->InvalidateImage();
  changed_ = pendingUndo_ = pendingDisplay_ = LongRect{};
  DiscardChannelPlanes(undo_);
  // Has to precede the flush areas: the stroke painter works them out from the brush rectangle and
  // spacing that PrepareStroke sets.
  painter_->PrepareStroke();
  undoFlushArea_ = painter_->UndoFlushArea();
  displayFlushArea_ = painter_->DisplayFlushArea();
  // When the two limits are close, they are made equal to save composite passes shortly before a
  // display flush. For a display area of 9000 the bound is 6000, so an undo area of 6500 is raised
  // to 9000.
  if (undoFlushArea_ >= displayFlushArea_ / 3 * 2) undoFlushArea_ = displayFlushArea_;
  paintBounds_ = area_;
  painter_->GetPaintBounds(paintBounds_);
  lastDisplayFlush_ = GetTicks();

  mode_ = painter_->GetBlendMode();
  opacity_ = painter_->GetOpacity();
  optionFlag_ = painter_->UsesEdgeCurve();
  imageMode_ = document->Mode();
  layerChannels_ = LayerChannelCountOf(*document);
  // Dissolve seeds from 0 to 16383, drawn once per stroke so that an area composited again in a
  // later flush starts from the same seeds.
  seedV_ = int16_t(NextRandomNumber() & 0x3FFF);
  seedH_ = int16_t(NextRandomNumber() & 0x3FFF);
  needsSourceCopy_ = way_ == Way::kComposited && painter_->NeedsSourceCopy();
  copiedSource_ = LongRect{};
  // A continued stroke reuses this plane, so the coverage of the stroke before must be cleared or
  // it would be composited again.
  if (coverage_) coverage_->FillAll(0);

  // FinishStroke makes the same swap to put the float back, so each start on a layer needs its
  // finish.
  if (!onFloat_) ExchangeFloatState();
  switch (way_) {
    case Way::kBuffered:
      for (int16_t c = 0; c < kTransparencySlot; ++c)
        if (paint_.Holds(c)) paint_[c]->FillAll(painter_->BufferValue(c));
      break;
    case Way::kComposited: painter_->FillSourcePlanes(paint_); break;
    case Way::kDirect: break;
  }
}

void TStrokeApplier::ExchangeFloatState() {
  TLayeredImage* image = Document()->GetLayeredImage();
  if (image != nullptr) image->SwapFloatState(floatHolder_, floatBackup_);
}

void TStrokeApplier::BeginAt(LongPoint point, uint8_t pressure, bool scatter) {
  painter_->BeginAt(point, pressure, scatter);
}

void TStrokeApplier::LineTo(LongPoint point, uint8_t pressure) { painter_->LineTo(point, pressure); }

void TStrokeApplier::AddDab(const LongRect& rect) {
  const LongRect r = rect.Intersect(paintBounds_);
  if (!r.IsEmpty()) {
    // The dab is laid before any flush below. The part trimmed off already lies in pendingUndo_,
    // so a flush composites it with this dab included, and just the remainder has to be pending
    // afterwards.
    LayDab(r);
    const LongRect undoPart = pendingUndo_.IsEmpty() ? r : TrimAgainst(r, pendingUndo_);
    const LongRect displayPart = pendingDisplay_.IsEmpty() ? r : TrimAgainst(r, pendingDisplay_);
    if (!pendingUndo_.IsEmpty() && AreaOf(pendingUndo_.Union(r)) > undoFlushArea_) FlushPending();
    if (!pendingDisplay_.IsEmpty() && AreaOf(pendingDisplay_.Union(r)) > displayFlushArea_) FlushDisplay();
    pendingUndo_ = Unite(pendingUndo_, undoPart);
    pendingDisplay_ = Unite(pendingDisplay_, displayPart);
  }
  // Tested even when the dab fell outside the paint bounds, so a slow stroke still reaches the
  // screen after more than 60 ticks without a flush.
  if (GetTicks() - lastDisplayFlush_ > kDisplayFlushTicks) FlushDisplay();
}

void TStrokeApplier::LayDab(const LongRect& r) {
  switch (way_) {
    case Way::kBuffered: {
      TTileIterator tiles(coverage_, r);
      TilePiece piece;
      while (tiles.Next(piece)) painter_->LayDabInMask(coverage_, piece.rect);
      break;
    }
    case Way::kDirect: {
      // The dab goes straight into the target, so the old pixels have to reach the undo tiles
      // first; tiles already filled keep their pre-stroke pixels.
      FillEmptyTilesFrom(target_, undo_, r);
      TTileIterator tiles(target_[FirstChannelIndex(target_)], r);
      TilePiece piece;
      while (tiles.Next(piece)) painter_->LayDabInChannels(target_, piece.rect);
      break;
    }
    case Way::kComposited: {
      if (needsSourceCopy_) EnsureSourceCopy(r);
      // The coverage pass goes over the whole dab before the channel pass, because LayDabInMask
      // can leave in the painter's work plane the mask that LayDabInChannels then uses.
      if (coverage_) {
        TTileIterator tiles(coverage_, r);
        TilePiece piece;
        while (tiles.Next(piece)) painter_->LayDabInMask(coverage_, piece.rect);
      }
      const int16_t first = FirstChannelIndex(paint_);
      if (first < kChannelSlotCount) {
        TTileIterator tiles(paint_[first], r);
        TilePiece piece;
        while (tiles.Next(piece)) painter_->LayDabInChannels(paint_, piece.rect);
      }
      break;
    }
  }
}

void TStrokeApplier::EnsureSourceCopy(const LongRect& rect) {
  const int16_t first = FirstChannelIndex(paint_);
  if (first >= kChannelSlotCount) return;
  const PlaneRef& model = paint_[first];
  LongRect wanted = Unite(copiedSource_, rect.Intersect(model->Bounds()));
  if (wanted.IsEmpty()) return;
  model->AlignRectToTiles(wanted);
  // Aligning to tiles can push the rectangle past the plane's edge, so it is clipped again before
  // tiles are visited.
  wanted = wanted.Intersect(model->Bounds());
  if (wanted == copiedSource_) return;
  TTileIterator tiles(model, wanted);
  TilePiece piece;
  while (tiles.Next(piece))
    if (!model->TileHasDataAt(piece.rect.top, piece.rect.left)) {
      LongRect tile;
      model->TileBoundsAt(piece.rect.top, piece.rect.left, tile);
      painter_->CopySourceRect(target_, paint_, tile.Intersect(model->Bounds()));
    }
  copiedSource_ = wanted;
}

void TStrokeApplier::FlushPending() {
  const LongRect r = pendingUndo_;
  if (r.IsEmpty()) return;
  if (needsSourceCopy_) EnsureSourceCopy(Unite(changed_, r));
  FillEmptyTilesFrom(target_, undo_, r);
  if (way_ != Way::kDirect) {
    // The target goes back to its pre-stroke pixels and the coverage gathered so far is composited
    // anew. Overlapping flushes therefore do not add up: at opacity 128, an area flushed twice
    // gets that opacity applied once.
    CopyPresentTiles(undo_, target_, r);
    CompositePending(r);
  }
  Recomposite(r);
  pendingUndo_ = LongRect{};
}

void TStrokeApplier::CompositePending(const LongRect& r) {
  const int16_t first = FirstChannelIndex(paint_);
  if (first >= kChannelSlotCount) return;
  const ChannelPlanes source = Only(paint_, FirstChannelsMask(kTransparencySlot));
  const ChannelPlanes destination = Only(target_, FirstChannelsMask(kTransparencySlot));
  const PlaneRef& sourceTransparency = paint_[kTransparencySlot];
  const PlaneRef& destinationTransparency = target_[kTransparencySlot];
  ForEachPieceInAll({coverage_.Get(), selectionMask_.Get(), sourceArea_.Get(), paint_[first].Get(),
                     target_[FirstChannelIndex(target_)].Get()},
                    r, [&](const TilePiece& piece) {
                      TCompositeState state(piece);
                      // Coverage, opacity, selection and source area are combined into one mask in
                      // turn, and a false answer from any of them drops the piece before the
                      // costlier channel work.
                      if (coverage_) {
                        if (!state.MaskValueAt(coverage_, false)) return;
                        if (optionFlag_) state.StepRow();
                      }
                      if (!state.CombineMask(opacity_)) return;
                      if (selectionMask_ && !state.MaskValueAt(selectionMask_, false)) return;
                      if (sourceArea_ && !state.MaskValueAt(sourceArea_, false)) return;
                      if (mode_ == kBlendDissolve) state.BeginRow(seedV_, seedH_);
                      CompositeChannels(source, destination, sourceTransparency, destinationTransparency, mode_,
                                        imageMode_, layerChannels_, state, piece);
                    });
}

void TStrokeApplier::Recomposite(const LongRect& r) {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (onFloat_) {
    // The float needs blending into its target again at once, while a layer's composite is merely
    // marked invalid, and just when the painted channels show in it.
    image->RecompositeFloat(r, true);
  } else if (image->MaskAffectsComposite(painted_)) {
    image->InvalidateCompositeRect(r);
  }
}

void TStrokeApplier::FlushDisplay() {
  // Pending dabs must be composited first, or the screen would be drawn from a target that does
  // not hold them yet.
  FlushPending();
  if (!pendingDisplay_.IsEmpty()) {
    Document()->InvalidateChannels(painted_, pendingDisplay_, nullptr);
    if (view_ != nullptr && view_->FocusDrawing()) view_->RenderUpdateRegion(view_->ImageToViewRect(pendingDisplay_));
    changed_ = Unite(changed_, pendingDisplay_);
    pendingDisplay_ = LongRect{};
  }
  lastDisplayFlush_ = GetTicks();
}

void TStrokeApplier::PrepareRegion(const LongRect& rect) {
  TImageDocument* document = Document();
  const LongRect r = rect.Intersect(document->BoundsRef());
  if (r.IsEmpty()) return;
  // The painter is about to read these pixels, so dabs still waiting over them are composited
  // first. That also comes before the merged composite is brought up to date, which then includes
  // them.
  if (!pendingUndo_.Intersect(r).IsEmpty()) FlushPending();
  ChannelPlanes source;
  if (painter_->UsesMergedSource()) {
    if (TLayeredImage* image = document->GetLayeredImage(); image != nullptr && !document->IsFlat())
      image->EnsureCompositeRect(r);
    document->GetCompositeChannelRefs(source);
  } else {
    document->GetTargetChannelRefs(source);
  }
  ChannelMaskBits keep = painted_ & FirstChannelsMask(kTransparencySlot);
  if (paintsTransparency_) keep |= ChannelMask(kTransparencySlot);
  ReleaseChannelsOutsideMask(keep, source);
  const int16_t first = FirstChannelIndex(source);
  if (first >= kChannelSlotCount) return;
  TTileIterator tiles(source[first], r);
  TilePiece piece;
  while (tiles.Next(piece)) {
    LongRect tile;
    source[first]->TileBoundsAt(piece.rect.top, piece.rect.left, tile);
    painter_->ReadSourceTile(source, tile, piece.rect);
  }
}

void TStrokeApplier::FinishStroke() {
  // Runs even without a view, since the float swapped out in StartStroke has to return in any
  // case.
  if (!onFloat_) ExchangeFloatState();
  if (view_ == nullptr) return;
  view_->DrawSelectionOutline(false);
  Document()->InvalidateChannels(painted_, changed_, view_);
}

// The dabs are laid while the stroke is being drawn, so doing the command just registers it as the
// current stroke.
void TStrokeApplier::DoImage() { SetCurrentPaintStroke(this); }

void TStrokeApplier::ExchangeUndoTiles() {
  if (changed_.IsEmpty()) return;
  // changed_ is one rectangle around all dabs, so it can span tiles the stroke did not touch.
  // Their undo tiles are filled first; otherwise the exchange would move empty tiles into the
  // target.
  FillEmptyTilesFrom(target_, undo_, changed_);
  // Exchanging leaves the painted pixels in undo_, so running the same step again redoes the
  // stroke.
  SwapChannelPlanesRect(undo_, target_, changed_);
  if (onFloat_) Document()->GetLayeredImage()->RecompositeFloat(changed_, true);
  Document()->InvalidateChannels(painted_, changed_, nullptr);
  EndActivePaintStroke();
}

void TStrokeApplier::UndoImage() { ExchangeUndoTiles(); }
void TStrokeApplier::RedoImage() { ExchangeUndoTiles(); }

TStrokeApplier* ChooseStrokeApplier(TRasterView* view, TPainter* painter, bool pressureStroke) {
  NotifyAllDocumentsAndWindows();
  TStrokeApplier* applier = nullptr;
  {
    FailureCleanup freePainter([painter] { painter->Free(); });
    TImageDocument* document = view->Document();
    const bool buffered = painter->UsesStrokeBuffer();
    const bool direct = painter->GetBlendMode() == kBlendNormal && painter->GetOpacity() == 255 &&
                        !painter->NeedsMaskPlane() && !painter->PaintsTransparency();
    // The painting routines never allow buffered strokes to go direct.
    constexpr bool kDirectBuffered = false;
    // A painter that could go direct still ends up composited when there is a selection but no
    // float for the target, because the direct way does not consult the selection mask. Buffered
    // painters go to one of the two buffered classes, on the float or on the layer.
    if (!document->HasSelection() && direct && (!buffered || kDirectBuffered))
      applier = new TDirectStrokeApplier;
    else if (document->FloatHasChannels(view->TargetMask()) && buffered && (!direct || !kDirectBuffered))
      applier = new TBufferedFloatStrokeApplier;
    else if (document->FloatHasChannels(view->TargetMask()) && direct)
      applier = new TDirectFloatStrokeApplier;
    else if (document->FloatHasChannels(view->TargetMask()))
      applier = new TCompositedFloatStrokeApplier;
    else if (buffered)
      applier = new TBufferedStrokeApplier;
    else
      applier = new TCompositedStrokeApplier;
    freePainter.Unregister();
  }
  // Initialize takes over the painter, so from here the cleanup frees the applier alone; freeing
  // the painter as well would free it twice.
  FailureCleanup freeApplier([applier] { applier->Free(); });
  applier->Initialize(view, painter, pressureStroke);
  freeApplier.Unregister();
  return applier;
}
