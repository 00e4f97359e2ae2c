/*
 * Takes the float out of the image and hands it back on undo, leaving the blended pixels as they
 * are. DoImage decides once whether the layer's saved planes must grow and builds them; RedoImage
 * then does the work for both the first run and later ones. The grow flag starts as a permission
 * and afterwards records whether planes are exchanged, so redo and undo agree.
 */
#include "imagedata/commands/DefloatCommand.h"

#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

TDefloatCommand::~TDefloatCommand() {
  float_.Clear();
  ClearChannelPlanes(backup_);
  grownMask_.Clear();
  ClearChannelPlanes(grown_);
}

void TDefloatCommand::InitDefloat(TImageDocument* document, bool mayGrow) {
  InitForDocument(kDefloatCommand, document, true, false);
  grow_ = mayGrow;
}

TDefloatCommand* NewDefloatCommand(TImageDocument* document, bool mayGrow) {
  return InitializedCommand(new TDefloatCommand, [&](TDefloatCommand* c) { c->InitDefloat(document, mayGrow); });
}

void TDefloatCommand::DoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (grow_) {
    // Cleared before the checks and set again only after GrowLayerForFloat returns, so the later
    // exchange is skipped unless there are planes to exchange.
    grow_ = false;
    TFloatImage* floating = image->GetFloat();
    const int16_t current = image->GetCurrentLayerIndex();
    if (floating != nullptr && !image->IsPlainLayer(current) &&
        document->FloatChannelsMatch(ChannelMask(document->CompositeChannel())) &&
        !image->Bounds().ContainsRect(floating->Bounds()) &&
        (BlendStateModeTest(floating->Blend()) || image->LayerHasTransparency(current))) {
      TProgressSuspension suspension;
      PollEventsAndCheckCancel(true);
      GrowLayerForFloat(image->GetCurrentSheet(), *floating, *document, grown_);
      grow_ = true;
    }
  }
  RedoImage();
}

void TDefloatCommand::RedoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  image->TakeFloat(float_, backup_);
  // Without a float nothing was taken: the selection stays as it is, and undo finds the reference
  // empty and leaves it alone too.
  if (float_) {
    document->SetSelection(float_->ShapePlane());
    document->ChannelsChanged();
  }
  // An exchange, so the same call in UndoImage reverses it; between calls grown_ and grownMask_
  // hold whichever planes the layer is not using.
  if (grow_)
    if (const SheetRef& sheet = image->GetCurrentSheet()) sheet->SwapSavedPlanes(grown_, grownMask_, false, document);
}

void TDefloatCommand::UndoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  if (float_) {
    // The selection made from the float's shape goes before the float itself returns.
    document->DropSelection();
    image->SetFloat(float_, backup_);
    float_.Clear();
    ClearChannelPlanes(backup_);
    document->ChannelsChanged();
  }
  if (grow_)
    if (const SheetRef& sheet = image->GetCurrentSheet()) sheet->SwapSavedPlanes(grown_, grownMask_, false, document);
}

void GrowLayerForFloat(const SheetRef& layer, TFloatImage& floatImage, TImageDocument& document,
                       ChannelPlanes& planes) {
  // The early returns before the planes are cleared leave the caller with these saved planes; the
  // return for a missing float channel comes after that and leaves none.
  layer->GetChannelRefs(planes, kSavedPlanes);
  if (layer->protectTransparency != 0 || !BlendStateModeTest(floatImage.Blend())) return;
  ChannelPlanes live, floatPlanes;
  layer->GetLiveRefs(live);
  LongRect bounds = document.BoundsRef();
  floatImage.GetTargetChannels(floatPlanes);
  LongRect reach = floatImage.Bounds();
  if (floatImage.ShapePlane()) reach = reach.Intersect(floatImage.ShapePlane()->Bounds());
  if (floatImage.LayerMaskPlane()) reach = reach.Intersect(floatImage.LayerMaskPlane()->Bounds());
  if (reach.IsEmpty() || bounds.ContainsRect(reach)) return;
  ClearChannelPlanes(planes);
  const int16_t layerChannels = LayerChannelCountOf(document);
  for (int16_t i = 0; i < layerChannels; ++i)
    if (!floatPlanes[i]) return;
  if (live[kTransparencySlot]) live[kTransparencySlot]->GetContentBounds(bounds, 0);
  // Suppose the layer's content spans columns 20 to 100 of an image 100 wide and the float spans
  // 80 to 130 in the same rows. The new planes then cover 20 to 130; the live pixels fill 20 to
  // 100, and the float is blended only into 100 to 130, because the live pixels already contain
  // it.
  const LongRect all = bounds.IsEmpty() ? reach : reach.Union(bounds);
  AllocateChannelPlanes(planes, ChannelPlanesMask(live), all, document.Depth());
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!planes[i]) continue;
    planes[i]->FillAll(i == kTransparencySlot ? 0 : document.ChannelBackgroundValue(layer->options.blendMode, i));
    if (!bounds.IsEmpty() && live[i]) live[i]->CopyTo(planes[i], bounds, false);
  }
  TRectDifference outside;
  outside.Construct(bounds, all);
  LongRect part;
  while (outside.Next(part)) floatImage.BlendInto(planes, planes[kTransparencySlot], layerChannels, part);
}
