// Duplicating a document: a new document with the same attributes, channel
// records and extra channels, and its layers copied (mode 0), merged into
// one layer (1) or flattened (2).
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "toolbox/Progress.h"

TImageDocument* TImageDocument::DuplicateDocument(int16_t layerMode) const {
  const TLayeredImage* source = image_.Get();
  // Without layers there is nothing to copy as layers, and a merged composite that cannot be
  // transparent needs no layer to hold transparency; both are copied flattened.
  if (source->HasNoLayers() || (layerMode == kDuplicateMerged && !source->CompositeMayBeTransparent()))
    layerMode = kDuplicateFlattened;
  if (layerMode != kDuplicateLayers && layerMode != kDuplicateMerged && layerMode != kDuplicateFlattened)
    RaiseFailure(kUnimplemented);
  auto* copy = static_cast<TImageDocument*>(NewImageDocument(nullptr, -1));
  // Until the cleanup is unregistered at the end, a failure in any step frees the half-built copy.
  // After that the caller owns it.
  FailureCleanup freeCopy([&] { copy->Free(); });
  const LongRect& bounds = BoundsRef();
  copy->SetImageAttributes({bounds.bottom - bounds.top, bounds.right - bounds.left}, mode_, depth_, channelCount_,
                           kMemFullErr);
  // The new document starts with one change counted, although nobody has edited it.
  copy->SetChangeCount(1);
  if (mode_ == kModeIndexed || mode_ == kModeDuotone) copy->colourTable_ = colourTable_;
  if (mode_ == kModeCMYK) copy->grayRange_ = grayRange_;
  if (mode_ == kModeDuotone) copy->duotoneInks_ = duotoneInks_;
  copy->resolution_ = resolution_;
  copy->rulerOrigin_ = rulerOrigin_;
  copy->nudgeStep_ = nudgeStep_;
  copy->quickMaskOn_ = quickMaskOn_;
  copy->quickMaskKind_ = quickMaskKind_;
  if (fileInfo_) copy->fileInfo_ = fileInfo_->Clone();
  copy->channels_ = channels_;
  copy->AllocateChannels(false, layerMode != kDuplicateFlattened);
  TLayeredImage* target = copy->GetLayeredImage();
  // Extra channels belong to the document and not to a layer, so they are copied the same way in
  // all three modes. A channel without a plane on either side is passed over.
  for (int16_t i = ColorChannelCount(); i < channelCount_; ++i) {
    const PlaneRef& from = GetChannelRef(i);
    const PlaneRef& to = copy->GetChannelRef(i);
    if (from && to) from->CopyAllTo(to, false);
  }
  const int16_t layerChannels = LayerChannelCountOf(*this);
  if (layerMode == kDuplicateLayers) {
    const int16_t count = source->CountLayers();
    for (int16_t i = 0; i < count; ++i) {
      TProgressRange step(i, count);
      SheetRef layer;
      source->GetSheet(i)->Duplicate(layer, i != source->GetCurrentLayerIndex());
      target->InsertLayer(i, layer, source->GetLayerListFlag(i));
      target->WhitenLayerTransparentAreas(i);
    }
    // The current layer is chosen only once the layers are in, since its index refers to the full
    // list.
    target->SetCurrentLayer(source->GetCurrentLayerIndex(), true);
  } else if (layerMode == kDuplicateMerged) {
    TLayeredImage* composite = image_.Get();
    // The composite is brought up to date before its planes are fetched, or the merged layer could
    // receive stale pixels.
    composite->EnsureComposite();
    ChannelPlanes planes;
    composite->GetCompositeChannels(planes);
    SheetOptions options;
    MakeDefaultLayerName(options, 0, false);
    SheetRef layer;
    NewSheetFromOptions(layer, *copy, options, true, false, false);
    target->InsertLayer(0, layer, 0);
    for (int16_t j = 0; j < layerChannels; ++j) {
      TProgressRange step(j, layerChannels);
      planes[j]->CopyAllTo(layer->GetColorRef(j, kLivePlanes), false);
    }
    // A composite without a transparency plane is opaque throughout, so the new layer's
    // transparency is filled with 255.
    if (planes[kTransparencySlot])
      planes[kTransparencySlot]->CopyAllTo(layer->GetTransparencyRef(kLivePlanes), false);
    else
      layer->GetTransparencyRef(kLivePlanes)->FillAll(255);
    target->SetCurrentLayer(0, true);
  } else {
    ChannelPlanes planes;
    image_->GetFlattenedImage(planes, false);
    const int16_t colours = ColorChannelCount();
    for (int16_t j = 0; j < colours; ++j) {
      TProgressRange step(j, colours);
      // A colour channel lacking a plane in the flattened image or in the copy is skipped.
      if (planes[j] && copy->GetChannelRef(j)) planes[j]->CopyAllTo(copy->GetChannelRef(j), false);
    }
  }
  freeCopy.Unregister();
  return copy;
}
