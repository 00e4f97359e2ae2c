/*
 * Builds and runs the undoable fills behind the fill dialog, the paint bucket and the
 * saved-version source. Initialize fixes the channels, fill values, selection and shape; DoImage
 * then narrows the area, gets source planes from MakeFillPlanes, copies the old pixels and
 * composites piece by piece through the masks. UndoImage swaps those copies with the target, and
 * redo is the same swap. DoQuickFill and DoBucketFill post their command, while DoColorFill and
 * the factories return it, possibly null, to the caller. RaiseFailure(kNoErr) ends a fill that has
 * nothing to paint.
 */
#include "painting/FillCommand.h"

#include "editing/PaintTools.h"

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "imagedata/CompositeChannels.h"
#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/SavedImagePainters.h"
#include "toolbox/ProgressPolling.h"
#include "editing/ColorWand.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

constexpr MessageNumber kBucketMessage = MakeMessage(1001, 29);

uint8_t ConstantValue(const TImageDocument& document, int16_t kind, int16_t channel) {
  const ImageMode mode = document.Mode();
  const bool black = kind == kFillSourceBlack, white = kind == kFillSourceWhite;
  // Lab centres its two colour channels on 128, so black and white differ only in channel 0.
  if (mode == kModeLab && (black || white) && (channel == 1 || channel == 2)) return 128;
  if (mode == kModeIndexed && channel == 0) {
    // Indexed pixels are positions in the colour table, so the level is looked up: gray takes the
    // entry nearest to (128, 128, 128).
    const uint8_t level = black ? 0 : white ? 255 : 128;
    return document.NearestTableColor(level, level, level);
  }
  // Bitmap runs the other way round: black is 255 (bits set) and white is 0, while the remaining
  // modes use 0 for black and 255 for white.
  if (black) return mode == kModeBitmap ? 255 : 0;
  if (white) return mode == kModeBitmap ? 0 : 255;
  return 128;
}

}  // namespace

// The saved version has no constant value and gets 0 here; TFillFromSavedCommand takes its pixels
// from the saved planes instead.
uint8_t FillSourceValue(const TRasterView& view, int16_t kind, int16_t channel) {
  switch (kind) {
    case kFillSourceForeground:
    case kFillSourcePattern: return view.ForegroundFillValue(channel);
    case kFillSourceBackground: return view.BackgroundFillValue(channel);
    case kFillSourceBlack:
    case kFillSourceWhite:
    case kFillSourceGray: return ConstantValue(*view.Document(), kind, channel);
    default: return 0;
  }
}

TFillCommand::~TFillCommand() {
  ClearChannelPlanes(saved_);
  selection_.Clear();
  shape_.Clear();
}

// Channels and fill values are captured now, not in DoImage, so a paint colour or target changed
// after this call does not alter the fill. The selection is captured here too, so the command must
// be made after any change to the selection it should follow.
void TFillCommand::Initialize(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                              const MaskSourceRef& shape, MessageNumber message) {
  DefaultFailureMessage frame(message);
  InitForView(number, view, true, true);
  state_ = state;
  shape_ = shape;
  message_ = message;
  TImageDocument* document = Document();
  auto* raster = dynamic_cast<TRasterView*>(view);
  // A view that is not a TRasterView uses the layer's own target mask, and its fill values below
  // are all 0.
  channels_ = raster != nullptr ? raster->TargetMask() : document->GetLayeredImage()->TargetChannelsMask();
  // Adds transparency to the filled channels only if the layer can use it, it is not protected and
  // the mode applies to tone. When the bit is absent, DoImage leaves that plane out of the
  // destination and it stays unchanged.
  if (document->GetLayeredImage()->CanUseTransparency(channels_, false) && state_.protectTransparency == 0 &&
      BlendModeAppliesToTone(state_.mode))
    channels_ |= ChannelMask(kTransparencySlot);
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    fillValues_[size_t(c)] = raster != nullptr ? FillSourceValue(*raster, kind, c) : 0;
  AddSubCommand(NewChannelSnapshotCommand(view));
  // If the floating selection has the target colour channels, the fill goes into it and no
  // selection plane is kept. Otherwise the defloat sub-command is added and the selection limits
  // the fill. The returned rectangle is not needed, since DoImage uses the plane's bounds.
  if (!document->FloatHasChannels(channels_ & FirstChannelsMask(kTransparencySlot))) {
    AttachDefloat();
    bool full = false;
    LongRect ignored;
    document->GetSelectionArea(ignored, selection_, full);
  }
}

void TFillCommand::AttachDefloat() {
  // A subclass may call this as well; the flag keeps the sub-command from being added twice.
  if (defloatAttached_) return;
  AddSubCommand(NewDefloatCommand(Document(), false));
  defloatAttached_ = true;
}

void TFillCommand::MakeConstantPlanes(ChannelPlanes& planes, const LongRect& area) {
  if (area.IsEmpty()) RaiseFailure(kNoErr);
  const int16_t depth = Document()->Depth();
  // Stops before the transparency slot, so a constant fill passes no source transparency to the
  // compositing.
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, channels_)) planes[c] = NewSingleBlockPlane(area, depth, fillValues_[size_t(c)]);
}

void TFillCommand::MakeFillPlanes(ChannelPlanes& planes, PlaneRef&, LongRect& area) { MakeConstantPlanes(planes, area); }

void TFillCommand::DoImage() {
  DefaultFailureMessage frame(message_);
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  const bool onFloat = image->HasFloat();
  // Kept for UndoImage, which must swap pixels with the same image. The pointer is not owned, so
  // that layer or float has to exist for as long as the command can be undone.
  target_ = onFloat ? static_cast<TLayeredImage*>(image->GetFloat()) : image;
  // A floating selection is filled in its colour channels only. This comes before MakeFillPlanes
  // because that reads channels_.
  if (onFloat) channels_ &= ~ChannelMask(kTransparencySlot);
  // The area is the overlap of all limits: with a target spanning 0 to 100, a selection from 20 to
  // 80 and a shape from 50 to 120, 50 to 80 is left.
  LongRect area = target_->Bounds();
  if (selection_) area = area.Intersect(selection_->Bounds());
  if (shape_) {
    LongRect bounds;
    shape_->GetMaskBounds(bounds);
    area = area.Intersect(bounds);
  }

  ChannelPlanes fill;
  PlaneRef extra;
  MakeFillPlanes(fill, extra, area);
  if (extra) area = area.Intersect(extra->Bounds());
  if (area.IsEmpty()) RaiseFailure(kNoErr);

  PlaneRef shapePlane;
  if (shape_) {
    // The shape is rendered only over the remaining area, as an 8-bit mask whatever the document's
    // depth.
    shapePlane = NewTiledPlane(area, 8);
    shape_->RenderMaskInto(shapePlane);
    shapePlane->TrimToContent(area, 0);
  }
  // Each trim can leave the area empty, so the next one runs only if something remains.
  if (selection_ && !area.IsEmpty()) selection_->TrimToContent(area, 0);
  if (extra && !area.IsEmpty()) extra->TrimToContent(area, 0);
  if (area.IsEmpty()) RaiseFailure(kNoErr);

  ChannelPlanes destination;
  target_->GetTargetChannels(destination);
  ReleaseChannelsOutsideMask(channels_, destination);
  // The channels both wanted and present, which can be fewer than channels_. If no colour channel
  // is among them, the fill ends here.
  const ChannelMaskBits filled = ChannelPlanesMask(destination);
  if ((filled & FirstChannelsMask(kTransparencySlot)) == 0) RaiseFailure(kNoErr);
  // Set after the last early exit. The copies below cover exactly this rectangle, and UndoImage
  // swaps the same one.
  area_ = area;
  AllocateChannelPlanes(saved_, filled, area, document->Depth());
  // The old pixels must be copied before compositing overwrites them; undo has no other source.
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    if (saved_.Holds(c)) destination[c]->CopyTo(saved_[c], area, false);

  PlaneRef selection = selection_;
  // Below 8 bits a missing selection is replaced by a mask of 255, which lets the whole area
  // through.
  if (!selection && document->Depth() < 8) selection = NewSingleBlockPlane(area, 8, 255);
  // CompositeChannels takes transparency as a separate argument, so its plane is removed from both
  // colour sets. The reference has to be taken before the slot is cleared.
  const PlaneRef transparency = destination[kTransparencySlot];
  destination[kTransparencySlot].Clear();
  ChannelPlanes source = fill;
  const PlaneRef sourceTransparency = source[kTransparencySlot];
  source[kTransparencySlot].Clear();
  const int16_t layerChannels = LayerChannelCountOf(*document);
  ForEachPieceInAll({destination[FirstChannelIndex(destination)].Get(), fill[FirstChannelIndex(fill)].Get(),
                     shapePlane.Get(), selection.Get(), extra.Get()},
                    area, [&](const TilePiece& piece) {
                      TCompositeState state(piece);
                      // Opacity, shape, selection and extra mask are combined in turn, and a piece
                      // is dropped as soon as one of them leaves nothing to paint. An extra mask
                      // that is the selection plane itself is skipped, so it is not applied twice.
                      if (!state.CombineMask(state_.opacity)) return;
                      if (shapePlane && !state.MaskValueAt(shapePlane, false)) return;
                      if (selection && !state.MaskValueAt(selection, false)) return;
                      if (extra && extra.Get() != selection.Get() && !state.MaskValueAt(extra, false)) return;
                      if (state_.mode == kBlendDissolve) state.BeginRow(0, 0);
                      CompositeChannels(source, destination, sourceTransparency, transparency, state_.mode,
                                        document->Mode(), layerChannels, state, piece);
                    });
  // The float's own pixels have changed, so its composite with the layer is rebuilt before the
  // area is redrawn.
  if (onFloat) image->RecompositeFloat(area, true);
  document->InvalidateChannelsInRect(filled, area);
}

// After the swap saved_ holds the filled pixels, which is why RedoImage can simply call this
// again. It does nothing if DoImage never chose a target.
void TFillCommand::UndoImage() {
  if (target_ == nullptr || area_.IsEmpty()) return;
  TImageDocument* document = Document();
  ChannelPlanes destination;
  target_->GetTargetChannels(destination);
  SwapChannelPlanesRect(saved_, destination, area_);
  if (document->GetLayeredImage()->HasFloat()) document->GetLayeredImage()->RecompositeFloat(area_, true);
  document->InvalidateChannelsInRect(ChannelPlanesMask(saved_), area_);
}

// ---- From the saved version ----

void TFillFromSavedCommand::InitializeFromSaved(CommandNumber number, TRasterView* view, BlendState state,
                                                const MaskSourceRef& shape, MessageNumber message) {
  // Must precede Initialize, which uses the mode to decide whether transparency joins the filled
  // channels.
  if (state.mode == kBlendNormal && state.protectTransparency == 0) state.mode = kBlendRevert;
  Initialize(number, view, state, kFillSourceSaved, shape, message);
  DefaultFailureMessage frame(message);
  ReloadSavedImage(view, false);
}

void TFillFromSavedCommand::MakeFillPlanes(ChannelPlanes& planes, PlaneRef&, LongRect& area) {
  area = area.Intersect(Document()->BoundsRef());
  if (area.IsEmpty()) RaiseFailure(kNoErr);
  const LayeredImageRef& saved = Document()->SavedVersion();
  if (!saved) RaiseFailure(kSavedLayersDifferError);
  ChannelPlanes source;
  saved->GetTargetChannels(source);
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, FillChannels())) planes[c] = source[c];
  // Passed on whether or not transparency is a filled channel, so compositing knows where the
  // saved layer was transparent.
  planes[kTransparencySlot] = source[kTransparencySlot];
  // An index at or past the transparency slot means that no wanted colour channel exists in the
  // saved version.
  if (FirstChannelIndex(planes) >= kTransparencySlot) RaiseFailure(kSavedChannelMissingError);
}

// ---- Factories and entry points ----

TFillCommand* NewFillCommand(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                             const MaskSourceRef& shape, MessageNumber message) {
  return InitializedCommand(new TFillCommand,
                            [&](TFillCommand* c) { c->Initialize(number, view, state, kind, shape, message); });
}

TFillFromSavedCommand* NewFillFromSavedCommand(CommandNumber number, TRasterView* view, const BlendState& state,
                                               const MaskSourceRef& shape, MessageNumber message) {
  return InitializedCommand(new TFillFromSavedCommand, [&](TFillFromSavedCommand* c) {
    c->InitializeFromSaved(number, view, state, shape, message);
  });
}

// Returns null for the kept planes, for an unknown kind, and for the saved version when the view
// is not a TRasterView. Test the result before posting it.
TFillCommand* NewFillCommandForSource(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                                      const MaskSourceRef& shape, MessageNumber message) {
  if (kind == kFillSourcePattern) kind = kFillSourceForeground;
  switch (kind) {
    case kFillSourceForeground:
    case kFillSourceBackground:
    case kFillSourceBlack:
    case kFillSourceWhite:
    case kFillSourceGray: return NewFillCommand(number, view, state, kind, shape, message);
    case kFillSourceSaved: {
      auto* raster = dynamic_cast<TRasterView*>(view);
      return raster != nullptr ? NewFillFromSavedCommand(number, raster, state, shape, message) : nullptr;
    }
    default: return nullptr;
  }
}

TFillCommand* NewFillCommandNoMask(CommandNumber number, TView* view, const BlendState& state, int16_t kind) {
  return NewFillCommandForSource(number, view, state, kind, MaskSourceRef(), 0);
}

void DoQuickFill(TRasterView* view) {
  const BlendState state{.mode = kBlendNormal, .protectTransparency = 0, .optionFlag = 0, .opacity = 255};
  if (TFillCommand* command = NewFillCommandNoMask(kSelectionFillCommand, view, state, kFillSourceForeground))
    gApplication->PostCommand(command);
}

TFillCommand* DoColorFill(TRasterView* view, const TColorValue& colour, const BlendState& state, int16_t kind) {
  // The colour is set first because Initialize reads the foreground while the command is being
  // made; the other order would fill with the previous colour.
  SetPaintColor(true, colour, false);
  return NewFillCommandNoMask(kSelectionFillCommand, view, state, kind);
}

void DoBucketFill(TRasterView* view, LongPoint viewPoint, int16_t tolerance, bool antiAliased, bool sampleMerged,
                  const BlendState& state, bool) {
  DefaultFailureMessage frame(kBucketMessage);
  RequireEditableImage(view);
  TImageDocument* document = view->Document();
  const LongPoint point = view->ViewToImagePoint(viewPoint);
  if (!document->BoundsRef().ContainsPoint(point)) RaiseFailure(kNoErr);
  // Prefers channels that are both shown and targeted, then the shown ones, then the targeted
  // ones. These only steer the search for similar pixels; the command works out for itself which
  // channels to fill.
  ChannelMaskBits channels = view->GetShownChannels() & view->TargetMask();
  if (channels == 0) channels = view->GetShownChannels();
  if (channels == 0) channels = view->TargetMask();
  if (channels == 0) RaiseFailure(kNoErr);
  // The wand starts from a one-pixel rectangle: a click at v 10, h 20 gives {10, 20, 11, 21}. The
  // region becomes the command's shape, so an existing selection can still narrow the fill.
  const MaskSourceRef region = MagicWandAtPoint(document, channels, 0, tolerance, antiAliased, true, sampleMerged,
                                                {point.v, point.h, point.v + 1, point.h + 1});
  if (TFillCommand* command =
          NewFillCommandForSource(kPaintBucketCommand, view, state, kFillSourceForeground, region, kBucketMessage))
    gApplication->PostCommand(command);
}

void InstallFillCommand() {
  GetToolServices().newFillCommandForSource = [](CommandNumber number, TRasterView* view, const BlendState& state,
                                                 int16_t kind, const MaskSourceRef& source) -> TCommandBase* {
    return NewFillCommandForSource(number, view, state, kind, source, 0);
  };
  GetToolServices().doBucketFill = [](TRasterView* view, LongPoint point, void*, int16_t tolerance, bool antiAliased,
                                      bool sampleMerged, const PaintingSettings& settings, bool usePattern) {
    // The BlendState is filled by position, so these four values must keep the order of its
    // fields.
    DoBucketFill(view, point, tolerance, antiAliased, sampleMerged,
                 BlendState{settings.mode, settings.protectTransparency, settings.optionFlag, settings.opacity},
                 usePattern);
  };
}
