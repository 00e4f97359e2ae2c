/*
 * Turns the floating selection into a layer of its own or carries it to another layer. For a new
 * layer, the command captures the float's planes in Prepare, its sub-commands delete the float and
 * add an empty layer, and DoImage fills that layer. Moving keeps the same float and changes the
 * layer beneath it. The move command exchanges its saved values on each run, so the same method
 * also serves undo and redo.
 */
#include "imagedata/commands/FloatLayerCommands.h"

#include "imagedata/PlaneMasking.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Progress.h"

namespace {

// The modes a float keeps as a layer; others become the first.
const BlendMode kFloatLayerModes[] = {kBlendNormal,   kBlendListSeparator, kBlendMultiply, kBlendScreen,
                                      kBlendOverlay,  kBlendListSeparator, kBlendDifference,
                                      kBlendListSeparator, kBlendColor,    kBlendListEnd};

}  // namespace

TFloatToLayerCommand::~TFloatToLayerCommand() {
  layerMask_.Clear();
  shape_.Clear();
  ClearChannelPlanes(planes_);
}

TFloatToLayerCommand* NewLayerFromFloatCommand(TView* view, bool ask) {
  if (!CanAddLayer(view, false)) return nullptr;
  TImageDocument* document = ImageDocumentOfView(view);
  TLayeredImage* image = document->GetLayeredImage();
  const TFloatImage* floating = image->GetFloat();
  if (floating == nullptr) return nullptr;
  const FloatBlendSettings& blend = floating->Blend();
  SheetOptions options;
  ResetLayerOptions(options);
  options.blendMode = BlendModeInListOrFirst(blend.blendMode, kFloatLayerModes);
  options.opacity = blend.opacity;
  options.ranges = blend.ranges;
  // Starts at 1 only if the float protects transparency and the chosen mode has the flag.
  uint8_t group = blend.protectTransparency != 0 && BlendModeFlag(options.blendMode, 1) ? 1 : 0;
  // Also becomes 1 when the current layer is not plain and its transparency is locked, its list
  // flag is set, or the next layer's list flag is set. The count test keeps the lookup from going
  // past the top layer.
  const int16_t current = image->GetCurrentLayerIndex();
  if (group == 0 && !image->HasNoLayers() && !image->IsPlainLayer(current) &&
      (image->LayerTransparencyLocked(current) || image->GetLayerListFlag(current) != 0 ||
       (current + 1 < image->CountLayers() && image->GetLayerListFlag(int16_t(current + 1)) != 0)))
    group = 1;
  CountedString name;
  MakeUniqueLayerName(name, *image);
  options.SetName(name);
  // kBlendBehind is not in the list of layer modes, so it has become kBlendNormal by now. The
  // intent is kept here as a position below the current layer, and is dropped if the dialog
  // changes the mode.
  bool behind = blend.blendMode == kBlendBehind && options.blendMode == kBlendNormal;
  if (ask) {
    RunLayerOptionsDialog(options, group, document->Mode(), !(behind && group == 0));
    behind = behind && options.blendMode == kBlendNormal;
  }
  return InitializedCommand(new TFloatToLayerCommand, [&](TFloatToLayerCommand* c) {
    c->InitForView(kFloatToLayerCommand, view, true, true);
    // Delete is added before New Layer and so runs before it. Both run after this command's
    // Prepare, which has taken the planes by then.
    c->AddSubCommand(NewDeleteAndDeselectCommand(view, nullptr));
    // With current at 2, a layer placed behind takes index 2 and any other takes index 3. An image
    // without layers uses 0 or 1.
    const int16_t at = image->HasNoLayers() ? int16_t(behind ? 0 : 1) : int16_t(behind ? current : current + 1);
    c->AddSubCommand(InitializedCommand(new TNewLayerCommand, [&](TNewLayerCommand* n) {
      n->InitNewLayer(kNewLayerCommand, view, options, group, at, SheetRef(), false);
    }));
  });
}

void TFloatToLayerCommand::Prepare() {
  // References are held from here on because the Delete sub-command removes the float before
  // DoImage needs them.
  const FloatImageRef& floating = Document()->FloatRef();
  if (!floating) return;
  floating->GetTargetChannels(planes_);
  shape_ = floating->ShapePlane();
  layerMask_ = floating->LayerMaskPlane();
  maskInverted_ = floating->MaskInverted();
}

void TFloatToLayerCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  TProgressTask task(GetCommandNumber());
  const LongRect planesBounds = ChannelPlanesBounds(planes_);
  LongRect area = planesBounds;
  if (shape_) area = area.Intersect(shape_->Bounds());
  const LongRect& bounds = document.BoundsRef();
  // Raising here makes the base DoIt undo the sub-commands, so the deleted float and the layer
  // list come back.
  if (FirstChannelIndex(planes_) >= kChannelSlotCount || area.IsEmpty() || area.Intersect(bounds).IsEmpty())
    RaiseFailure(kNothingToLiftError);
  const SheetRef& layer = image->GetCurrentSheet();
  const int16_t layerChannels = LayerChannelCountOf(document);
  // With planes spanning 0 to 100 and a shape spanning 20 to 60, the area is 20 to 60 and only
  // cutColour is true. With a shape spanning 0 to 140, the area is 0 to 100 and only cutShape is
  // true.
  const bool cutColour = area != planesBounds;
  const bool cutShape = shape_ && area != shape_->Bounds();
  if (layerMask_) {
    PlaneRef mask = NewTiledPlane(bounds, 8);
    // Pixels the float's mask does not reach stay at 255.
    mask->FillAll(255);
    // The copy argument and the layer's maskInverted are both the opposite of maskInverted_, so
    // they have to change together.
    layerMask_->CopyOverlapAllTo(mask, !maskInverted_);
    layer->maskInverted = maskInverted_ ? 0 : 1;
    layer->maskLinked = 0;
    layer->maskDisabled = 0;
    layer->SetLayerMaskRef(mask);
  }
  ChannelPlanes saved;
  for (int16_t i = 0; i < layerChannels; ++i) {
    if (!planes_[i]) continue;
    // When the area equals the planes' bounds, the layer takes the float's planes as they are.
    // Otherwise each is copied onto an image-sized plane filled with the channel's background
    // value.
    if (!cutColour) {
      saved[i] = planes_[i];
      continue;
    }
    saved[i] = NewTiledPlane(bounds, 8);
    saved[i]->FillAll(document.ChannelBackgroundValue(layer->options.blendMode, i));
    planes_[i]->CopyOverlapAllTo(saved[i], false);
  }
  const PlaneRef& transparency = planes_[kTransparencySlot];
  PlaneRef alpha;
  // Coverage is the transparency masked by the shape when both exist, whichever one exists alone,
  // or solid 255 over the area when neither does.
  if (transparency && shape_) {
    alpha = NewTiledPlane(area, 8);
    MaskPlaneInto(transparency, shape_, alpha, area);
  } else if (!transparency && !shape_) {
    alpha = NewSingleBlockPlane(area, 8, 255);
  } else {
    alpha = transparency ? transparency : shape_;
  }
  // Coverage is spread over the whole image with 0 outside it, except where an uncut shape or the
  // solid block can serve directly.
  if (cutShape || transparency) {
    PlaneRef whole = NewTiledPlane(bounds, 8);
    whole->FillAll(0);
    alpha->CopyOverlapAllTo(whole, false);
    alpha = whole;
  }
  saved[kTransparencySlot] = alpha;
  PlaneRef noMask;
  layer->SwapSavedPlanes(saved, noMask, true, &document);
  layer->PruneSavedPlanes();
  image->InvalidateComposite();
  document.InvalidateAllChannels(true);
}

void TMoveFloatToLayerCommand::InitMoveFloat(TView* view, int16_t toLayer) {
  InitForView(kMoveFloatToLayerCommand, view, true, true);
  from_ = Document()->GetLayeredImage()->GetCurrentLayerIndex();
  to_ = toLayer;
  targetMask_ = ViewTargetMask(view, Document());
}

TMoveFloatToLayerCommand* NewMoveFloatToLayerCommand(TView* view, int16_t toLayer) {
  return InitializedCommand(new TMoveFloatToLayerCommand,
                            [&](TMoveFloatToLayerCommand* c) { c->InitMoveFloat(view, toLayer); });
}

void TMoveFloatToLayerCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  TFloatImage* floating = image->GetFloat();
  if (floating == nullptr) return;
  TProgressTask task(GetCommandNumber());
  const LongRect area = floating->Bounds().Intersect(document.BoundsRef());
  // The old layer gets its pixels back while it is still current. The backup is then discarded,
  // since it describes that layer and not the next one.
  image->RestoreUnderFloat(area);
  ChannelPlanes backup;
  image->GetBackupChannels(backup);
  DiscardChannelPlanes(backup);
  image->SetCurrentLayer(to_, false);
  FloatBlendSettings& blend = floating->Blend();
  // The first run saves the mode and replaces Clear or Behind with Normal if the new layer has no
  // transparency. Later runs swap the two values: Behind saved with Normal in use becomes Behind
  // in use on undo, and Normal again on redo.
  if (!modeSaved_) {
    savedMode_ = blend.blendMode;
    if ((blend.blendMode == kBlendClear || blend.blendMode == kBlendBehind) && !image->LayerHasTransparency(to_))
      blend.blendMode = kBlendNormal;
    modeSaved_ = true;
  } else {
    std::swap(savedMode_, blend.blendMode);
  }
  document.SetPendingRedraw();
  document.InvalidateChannelsInRect(targetMask_, area);
  document.ChannelsChanged();
  const ImageViewServices& services = GetImageViewServices();
  if (services.invalidateLayerThumbnail) {
    services.invalidateLayerThumbnail(&document, from_, false);
    services.invalidateLayerThumbnail(&document, to_, false);
  }
  // After a move from layer 2 to layer 5 the members read 5 and 2, so the next run goes back.
  std::swap(from_, to_);
}
