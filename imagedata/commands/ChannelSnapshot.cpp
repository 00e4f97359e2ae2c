/*
 * Trades the planes and mask a command holds for the saved ones of the current sheet. Because the
 * work is an exchange, the command afterwards holds what the sheet gave up, and a second exchange
 * puts it back. The functions below the class build such commands, and the targeted forms make one
 * only when the edit's channels call for it.
 */
#include "imagedata/commands/ChannelSnapshot.h"

#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"

TChannelSnapshotCommand::~TChannelSnapshotCommand() {
  // Frees whichever set the command holds at the end: the one taken from the sheet if the exchange
  // stands, or the one it was given if it was reversed.
  mask_.Clear();
  ClearChannelPlanes(planes_);
}

void TChannelSnapshotCommand::InitSnapshot(CommandNumber number, TImageDocument* document,
                                           const ChannelPlanes& planes, const PlaneRef& mask, bool refresh) {
  InitForDocument(number, document, true, true);
  planes_ = planes;
  mask_ = mask;
  refresh_ = refresh;
}

void TChannelSnapshotCommand::DoImage() {
  TImageDocument* document = Document();
  TLayeredImage* image = document->GetLayeredImage();
  // Without a current sheet nothing is exchanged, but the layer's thumbnail is still invalidated
  // below.
  if (const SheetRef& sheet = image->GetCurrentSheet()) sheet->SwapSavedPlanes(planes_, mask_, refresh_, document);
  const ImageViewServices& services = GetImageViewServices();
  if (services.invalidateLayerThumbnail)
    services.invalidateLayerThumbnail(document, image->GetCurrentLayerIndex(), false);
}

TChannelSnapshotCommand* NewChannelSnapshot(CommandNumber number, TImageDocument* document,
                                            const ChannelPlanes& planes, const PlaneRef& mask, bool refresh) {
  return InitializedCommand(new TChannelSnapshotCommand, [&](TChannelSnapshotCommand* c) {
    c->InitSnapshot(number, document, planes, mask, refresh);
  });
}

TChannelSnapshotCommand* NewEmptyChannelSnapshot(TImageDocument* document) {
  return NewChannelSnapshot(0, document, ChannelPlanes(), PlaneRef(), false);
}

TChannelSnapshotCommand* NewChannelSnapshotIfTargeted(TImageDocument* document, ChannelMaskBits mask) {
  const ChannelMaskBits reach =
      ChannelMask(document->GetLayeredImage()->MaskSlotIndex()) | ChannelMask(document->CompositeChannel());
  // One shared channel is enough. A null answer means that no snapshot is needed, so callers must
  // expect it.
  return (mask & reach) != 0 ? NewEmptyChannelSnapshot(document) : nullptr;
}

ChannelMaskBits ViewTargetMask(TView* view, const TImageDocument* document) {
  const ImageViewServices& services = GetImageViewServices();
  if (view != nullptr && services.targetMask) return services.targetMask(view);
  // With neither view nor document the mask is 0, which meets no channel.
  return document != nullptr ? ChannelMask(document->CompositeChannel()) : 0;
}

TChannelSnapshotCommand* NewChannelSnapshotCommand(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  return NewChannelSnapshotIfTargeted(document, ViewTargetMask(view, document));
}
