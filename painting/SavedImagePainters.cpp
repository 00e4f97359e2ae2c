/*
 * Lets strokes paint with the pixels of the image as it was last saved. ReloadSavedImage comes
 * first: it reads the file when the document holds no saved version, then checks that version
 * against the view's target. The painters then pass the saved image's planes to the stroke applier
 * as paint planes through SavedImageSource, which allocates planes for channels the saved image
 * lacks. Make has to run before Fill, because Fill goes by what Make recorded in made_.
 */
#include "painting/SavedImagePainters.h"

#include "framework/documents/DocumentFileHandler.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/CountedString.h"
#include "toolbox/FileObject.h"
#include "editing/PaintTools.h"
#include "imageviews/RasterView.h"

namespace {

// Reads the document's file into a new document and keeps its image as the
// saved version; the read document goes in every case.
void LoadSavedImage(TImageDocument* document) {
  TDocumentFileHandler* handler = document->GetFileHandler();
  TFileObject* file = document->MakeFileObject(0);
  file->CopySpecFrom(*handler->GetFileObject());
  auto* read = new TImageDocument;
  read->Initialize(file, document->FormatIndex());
  // Until Unregister, a failure while reading or in the match check frees the read document; the
  // document being painted has not been given a saved version by then.
  FailureCleanup dispose([read] { read->Free(); });
  read->GetFileHandler()->ReadFromFile(0);
  CheckSavedImageMatches(*document, read->Mode(), read->BoundsRef());
  // The image is taken out by reference before the document that read it is freed, since the saved
  // version has to outlive that document.
  LayeredImageRef image(read->GetLayeredImage());
  dispose.Unregister();
  read->ReleaseSavedPlanes();
  image->EnsureComposite();
  document->SetSavedVersion(image);
  read->Free();
}

// The planes a layer holds: its colour channels, transparency and mask.
ChannelMaskBits LayerPlanes(const TLayeredImage& image, int16_t layer) {
  ChannelPlanes planes;
  image.GetLayerChannels(layer, planes);
  return ChannelPlanesMask(planes);
}

// Layers that count as the same layer: name, list flag and the planes held.
bool SameLayer(const TLayeredImage& a, int16_t i, const TLayeredImage& b, int16_t j) {
  CountedString nameA, nameB;
  a.GetLayerName(i, nameA);
  b.GetLayerName(j, nameB);
  return nameA == nameB && a.GetLayerListFlag(i) == b.GetLayerListFlag(j) && LayerPlanes(a, i) == LayerPlanes(b, j);
}

}  // namespace

void CheckSavedImageMatches(const TImageDocument& document, ImageMode savedMode, const LongRect& savedBounds) {
  if (savedMode != document.Mode()) RaiseFailure(kSavedModeDiffersError);
  if (!(savedBounds == document.BoundsRef())) RaiseFailure(kSavedSizeDiffersError);
}

void CheckSavedImageTarget(TRasterView* view) {
  TImageDocument* document = view->Document();
  TLayeredImage& saved = *document->SavedVersion();
  const TLayeredImage& image = *document->GetLayeredImage();
  // An image without layers has no current layer to look up in a layered saved version, so this
  // pairing is refused. The reverse pairing can still pass below.
  if (image.HasNoLayers() && !saved.HasNoLayers()) RaiseFailure(kSavedLayersDifferError);
  const ChannelMaskBits target = view->TargetMask();
  if (!image.HasNoLayers() && (target & ModeCompositeMask(document->Mode())) != 0) {
    const int16_t current = image.GetCurrentLayerIndex();
    if (saved.HasNoLayers()) {
      if (!image.IsPlainLayer(current)) RaiseFailure(kSavedLayersDifferError);
    } else {
      // Several layers may count as the same, so the match goes by rank among them. If the current
      // layer is the second of its kind by index, k ends at 2 and the search takes the second such
      // layer in the saved image; with fewer there, match stays -1 and the call fails.
      int16_t k = 1;
      for (int16_t i = 0; i < current; ++i)
        if (SameLayer(image, i, image, current)) ++k;
      int16_t match = -1;
      for (int16_t j = 0; j < saved.CountLayers() && match < 0; ++j)
        if (SameLayer(image, current, saved, j) && --k == 0) match = j;
      if (match < 0) RaiseFailure(kSavedLayersDifferError);
      // Moves the saved image's current layer so that GetTargetChannels, below and later in Make,
      // answers with the matched layer's planes.
      saved.SetCurrentLayer(match, false);
    }
  }
  ChannelPlanes planes;
  saved.GetTargetChannels(planes);
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, target) && !planes.Holds(c)) RaiseFailure(kSavedChannelMissingError);
}

bool SavedVersionAvailable(const TImageDocument& document) {
  if (document.SavedVersion()) return true;
  const TDocumentFileHandler* handler = document.GetFileHandler();
  return handler != nullptr && handler->HasFile();
}

bool ReloadSavedImage(TRasterView* view, bool strict) {
  TImageDocument* document = view->Document();
  bool loaded = false;
  if (!document->SavedVersion()) {
    TDocumentFileHandler* handler = document->GetFileHandler();
    if (handler == nullptr || !handler->HasFile()) RaiseFailure(kNeverSavedError);
    if (strict && document->FileUnreadable()) RaiseFailure(kSavedFileUnreadableError);
    LoadSavedImage(document);
    loaded = true;
  }
  // Checked on every call, not just after a load, because the view's target may have changed since
  // the saved version was read.
  CheckSavedImageTarget(view);
  return loaded;
}

void SavedImageSource::Make(TPainter& painter, ChannelPlanes& planes, const LongRect& area, ChannelMaskBits mask) {
  TLayeredImage* saved = painter.Document()->SavedVersion().Get();
  if (saved == nullptr) RaiseFailure(kSavedLayersDifferError);
  ChannelPlanes source;
  saved->GetTargetChannels(source);
  if (CountChannelPlanes(source) == 0) RaiseFailure(kSavedLayersDifferError);
  if (area.Intersect(saved->Bounds()).IsEmpty()) RaiseFailure(kNoErr);
  InitChannelPlanes(planes);
  made_ = 0;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    // Transparency held by the saved image is passed on even when the mask leaves it out, while a
    // missing plane is made only for a slot the mask asks for.
    const bool wanted = ChannelInMask(c, mask) || (c == kTransparencySlot && source.Holds(c));
    if (!wanted) continue;
    if (source.Holds(c)) {
      planes[c] = source[c];
    } else {
      planes[c] = NewTiledPlane(saved->Bounds(), painter.Document()->Depth());
      made_ |= ChannelMask(c);
    }
  }
}

void SavedImageSource::Fill(TPainter& painter, ChannelPlanes& planes) {
  const uint8_t neutral = BlendModeNeutralClass(painter.GetBlendMode());
  // The planes outside made_ come from the saved image, and filling them would wipe out the pixels
  // to be restored.
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    if (ChannelInMask(c, made_) && planes.Holds(c)) planes[c]->FillAll(c == kTransparencySlot ? 0 : neutral);
}

BlendMode TSavedImagePainter::GetBlendMode() {
  const BlendMode mode = Tool() != nullptr ? Tool()->GetMode() : kBlendNormal;
  // As kBlendNormal is never answered, ChooseStrokeApplier cannot pick the direct way, which would
  // bypass compositing with the saved planes.
  return mode != kBlendNormal ? mode : kBlendRevert;
}

void TSavedImagePainter::MakeSourcePlanes(ChannelPlanes& planes, PlaneRef&, const LongRect& area,
                                          ChannelMaskBits mask) {
  source_.Make(*this, planes, area, mask);
}

void TSavedImagePainter::FillSourcePlanes(ChannelPlanes& planes) { source_.Fill(*this, planes); }

void TBlockEraseToSavedPainter::MakeSourcePlanes(ChannelPlanes& planes, PlaneRef&, const LongRect& area,
                                                 ChannelMaskBits mask) {
  source_.Make(*this, planes, area, mask);
}

void TBlockEraseToSavedPainter::FillSourcePlanes(ChannelPlanes& planes) { source_.Fill(*this, planes); }
