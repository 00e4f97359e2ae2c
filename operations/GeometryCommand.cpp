/*
 * Builds a resized layered image beside the document's own and swaps the two, with one subclass
 * that resamples and one that moves the old image within a new canvas. Prepare allocates the
 * target; DoImage counts the planes, fills them through TransformPlane and ends in RedoImage,
 * which reaches the virtual SwapImage by way of UndoImage. Because the swap is its own inverse,
 * one routine serves do, undo and redo. The shared state is image_: null means that no new image
 * was needed, and then no plane is produced or exchanged.
 */
#include "operations/GeometryCommand.h"

#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/Resampling.h"
#include "editing/Defringe.h"
#include "editing/ToolServices.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "imageviews/RasterView.h"

CommandNumber ActivityResizeCommandNumber() {
  const auto& ask = GetToolServices().activityResizeCommandNumber;
  return ask ? CommandNumber(ask()) : kImageSizeCommand;
}

// ---------------------------------------------------------------------------
// TGeometryCommand

TGeometryCommand::~TGeometryCommand() = default;

void TGeometryCommand::Initialize(CommandNumber number, TImageDocument* document, const LongRect& area, bool defringe,
                                  bool savedCopies, bool force) {
  InitForDocument(number, document, true, true);
  area_ = area;
  defringe_ = defringe;
  savedCopies_ = savedCopies;
  force_ = force;
}

void TGeometryCommand::InitForView(CommandNumber number, TView* view, const LongRect& area, bool defringe,
                                   bool savedCopies, bool force) {
  TImageCommand::InitForView(number, view, true, true);
  area_ = area;
  defringe_ = defringe;
  savedCopies_ = savedCopies;
  force_ = force;
}

void TGeometryCommand::Prepare() {
  TImageDocument* document = Document();
  // An unchanged size leaves image_ null and the selection alone. TResizeImageCommand still works
  // in that case, because its SwapImage exchanges the resolution whether or not there is an image.
  // With force_ set, an image is built even at the same size.
  if (!force_ && area_.Equal(document->BoundsRef())) return;
  AddSubCommand(NewDeselectCommand(document, false));
  NewLayeredImageForArea(image_, document, area_);
}

void TGeometryCommand::TransformPlane(const PlaneRef&, const PlaneRef&, int16_t, int16_t) {}

namespace {

// Channel k of a layer (-2 the mask, -1 the transparency) as TransformPlane
// names it.
int16_t TransformChannelIndex(const TLayeredImage& image, int16_t k) {
  // Colour channels keep their own number, so channel 0 of a layer still arrives as 0, which is
  // what TResizeImageCommand tests for.
  if (k == kSheetMaskIndex) return image.MaskSlotIndex();
  if (k == kSheetTransparencyIndex) return kTransformTransparencyIndex;
  return k;
}

}  // namespace

// Layers are paired by index, so both images must hold the same layers in the same order. The step
// is a reference because DoImage goes on counting from where this stops.
void TGeometryCommand::ProduceLayers(TLayeredImage& from, TLayeredImage& to, int32_t& step, int32_t steps) {
  const int16_t channels = from.LayerChannelCount();
  for (int16_t j = 0; j < to.CountLayers(); ++j) {
    const SheetRef oldLayer = from.GetSheet(j);
    const SheetRef newLayer = to.GetSheet(j);
    const bool defringed = defringe_ && oldLayer->HasTransparency();
    // The old layer's transparent tiles become white again on every path.
    FailureCleanup whiten([&] {
      if (defringed && j != from.GetCurrentLayerIndex()) oldLayer->WhitenTransparentAreas();
    });
    // This must come before the plane loop, which reads the old layer's planes after they have
    // been defringed.
    if (defringed) {
      const TProgressRange part(step++, steps);
      ChannelPlanes live;
      oldLayer->GetLiveRefs(live);
      DefringeSelection(live, 0);
    }
    for (int16_t k = kSheetMaskIndex; k < channels; ++k) {
      const PlaneRef& target = newLayer->GetChannelRef(k, kLivePlanes);
      // A layer without a mask or transparency has no plane here. DoImage leaves out the same
      // planes when it counts, which keeps step in line with steps.
      if (!target) continue;
      const TProgressRange part(step++, steps);
      TransformPlane(oldLayer->GetChannelRef(k, savedCopies_ ? kSavedIfAny : kLivePlanes), target, j,
                     TransformChannelIndex(from, k));
    }
    if (j != to.GetCurrentLayerIndex()) newLayer->WhitenTransparentAreas();
    // Success disarms the guard, and the next line does the same whitening directly, so it happens
    // once on either path.
    whiten.Unregister();
    if (defringed && j != from.GetCurrentLayerIndex()) oldLayer->WhitenTransparentAreas();
  }
}

void TGeometryCommand::DoImage() {
  if (image_) {
    TImageDocument* document = Document();
    TLayeredImage& from = *document->GetLayeredImage();
    TLayeredImage& to = *image_;
    const TProgressTask task{int32_t(GetCommandNumber())};
    // The total has to be known before the first progress range opens. A layer with three colour
    // channels and transparency but no mask counts 4 steps, or 5 when it is defringed; each
    // document channel present adds one more.
    int32_t steps = 0;
    if (!from.HasNoLayers()) {
      for (int16_t j = 0; j < to.CountLayers(); ++j) {
        for (int16_t k = kSheetMaskIndex; k < to.LayerChannelCount(); ++k)
          if (to.GetSheet(j)->GetChannelRef(k, kLivePlanes)) ++steps;
        if (defringe_ && from.GetSheet(j)->HasTransparency()) ++steps;
      }
    }
    ChannelPlanes oldChannels, newChannels;
    from.GetAllChannels(oldChannels);
    to.GetAllChannels(newChannels);
    for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
      if (newChannels[slot]) ++steps;
    int32_t step = 0;
    if (!from.HasNoLayers()) ProduceLayers(from, to, step, steps);
    for (int16_t slot = 0; slot < kChannelSlotCount; ++slot) {
      if (!newChannels[slot]) continue;
      const TProgressRange part(step++, steps);
      TransformPlane(oldChannels[slot], newChannels[slot], -1, slot);
    }
  }
  // This runs even when image_ is null, so that a subclass's SwapImage can still exchange its own
  // settings.
  RedoImage();
}

void TGeometryCommand::SwapImage() {
  if (!image_) return;
  TImageDocument* document = Document();
  // Taken before the exchange, since afterwards the two sizes have changed places.
  const bool resized = !image_->Bounds().Equal(document->BoundsRef());
  const ImageViewServices& services = GetImageViewServices();
  struct Shown {
    TView* view;
    ChannelMaskBits target, visible;
  };
  std::vector<Shown> shown;
  // The channel masks of each view are read while the old image is still in place and given back
  // after the exchange. DoImage has finished reading the saved planes by now, so they can be
  // released here.
  if (resized) {
    document->EachView([&](TView* view) {
      shown.push_back({view, services.targetMask ? services.targetMask(view) : 0,
                       services.visibleMask ? services.visibleMask(view) : 0});
    });
    document->FreeAuxObject();
    document->ReleaseSavedPlanes();
  }
  // This reference keeps the outgoing image alive while SetLayeredImage replaces it; image_ then
  // takes it over for the next swap.
  LayeredImageRef current(document->GetLayeredImage());
  document->SetLayeredImage(image_);
  image_ = current;
  if (resized) {
    // The windows fit the new size.
    for (const Shown& s : shown) {
      if (services.setChannels) services.setChannels(s.view, s.target, s.visible, false, true);
      if (services.relayoutAfterZoom) services.relayoutAfterZoom(s.view, true);
    }
    if (services.syncLayersPalette) services.syncLayersPalette();
  }
  document->InvalidateAllChannels(false);
}

// ---------------------------------------------------------------------------
// Image Size

void TResizeImageCommand::Initialize(TImageDocument* document, const ImageSizeRequest& request) {
  request_ = request;
  // The rectangle is given as top, left, bottom, right, so height comes before width.
  TGeometryCommand::Initialize(ActivityResizeCommandNumber(), document, {0, 0, request.height, request.width}, true,
                               false, false);
}

void TResizeImageCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t, int16_t channel) {
  // Channel 0 of an indexed document holds colour table positions. An average of two positions
  // would name an unrelated colour, so ResampleImage is told that the plane holds indices.
  const bool index = Document()->Mode() == kModeIndexed && channel == 0;
  ResampleImage(source, destination, source->Bounds(), destination->Bounds(), index, kNoBufferLimit);
}

void TResizeImageCommand::SwapImage() {
  // The base swap does nothing without a new image, but the rest still runs. Going from 72 to 300
  // pixels per inch leaves 72 in request_, and undo puts that back and keeps 300 for redo.
  TGeometryCommand::SwapImage();
  TImageDocument* document = Document();
  const int32_t resolution = document->Resolution();
  const int16_t unit = document->ResolutionUnit();
  document->SetResolution(request_.resolution);
  document->SetResolutionUnit(request_.resolutionUnit);
  request_.resolution = resolution;
  request_.resolutionUnit = unit;
  const ImageViewServices& services = GetImageViewServices();
  // Needed for a change of resolution alone, when the base has returned early without invalidating
  // anything.
  document->EachView([&](TView* view) {
    if (services.invalidateRect) services.invalidateRect(view, document->BoundsRef());
    if (services.refreshRulers) services.refreshRulers(view);
  });
}

TResizeImageCommand* NewResizeImageCommand(TImageDocument* document, const ImageSizeRequest& request) {
  return InitializedCommand(new TResizeImageCommand, [&](TResizeImageCommand* c) { c->Initialize(document, request); });
}

// ---------------------------------------------------------------------------
// Canvas Size

namespace {

// Growth is negative when the canvas shrinks. The half is cut towards zero, so 5 gives 2 and -5
// gives -2.
int32_t AnchorOffset(int32_t growth, int16_t anchor) {
  if (anchor == 1) return 0;
  if (anchor == 2) return growth / 2;
  return growth;
}

}  // namespace

void TCanvasSizeCommand::Initialize(TView* view, const CanvasSizeRequest& request) {
  InitForView(kCanvasSizeCommand, view, {0, 0, request.height, request.width}, false, true, false);
  const LongRect& bounds = Document()->BoundsRef();
  // Worked out now, while the document still has its old bounds; after the first swap they would
  // be the new ones.
  offset_ = {AnchorOffset(request.height - (bounds.bottom - bounds.top), request.verticalAnchor),
             AnchorOffset(request.width - (bounds.right - bounds.left), request.horizontalAnchor)};
}

void TCanvasSizeCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer,
                                        int16_t channel) {
  // The part of the new canvas that the old image reaches. Widening 100 to 150 about the centre
  // gives offset 25 and covers columns 25 to 125; narrowing to 60 gives -20, and the clipped
  // rectangle is the whole width.
  const LongRect covered = Document()->BoundsRef().OffsetCopy(offset_).Intersect(Area());
  if (!covered.Equal(Area())) {
    const TProgressRange part(0.01);
    // The fill takes the whole area, so it must precede the copy, which then overwrites the
    // covered part.
    destination->FillRect(Area(), CanvasFillValue(*this, layer, channel));
  }
  if (source) source->CopyRectShiftedEx(offset_, destination, covered, false, true);
}

TCanvasSizeCommand* NewCanvasSizeCommand(TView* view, const CanvasSizeRequest& request) {
  return InitializedCommand(new TCanvasSizeCommand, [&](TCanvasSizeCommand* c) { c->Initialize(view, request); });
}

uint8_t CanvasFillValue(const TGeometryCommand& command, int16_t layer, int16_t channel) {
  TImageDocument* document = command.Document();
  const TLayeredImage& image = *document->GetLayeredImage();
  // The sign is tested first because -1 stands for the document's own channels and is no layer
  // index. The layer is looked up in the document's image, which is still the old one while planes
  // are being produced.
  if (layer < 0 || image.IsPlainLayer(layer)) {
    // Without a raster view the colour comes from the document instead.
    if (const auto* view = dynamic_cast<const TRasterView*>(command.View())) return view->BackgroundFillValue(channel);
    return document->ColorToChannelValue(false, FirstChannelsMask(document->ColorChannelCount()), channel, true);
  }
  return document->ChannelBackgroundValue(image.GetSheet(layer)->options.blendMode, channel);
}
