#include "imagedata/document/RevertCommand.h"

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

namespace {
bool gReverting = false;
}  // namespace

bool IsReverting() { return gReverting; }

void TRevertCommand::InitRevertCommand(TImageDocument* document) {
  Init(kRevertCommand, gApplication, false, true, nullptr);
  SetTargetObject(gApplication);
  document_ = document;
}

void TRevertCommand::DoIt() {
  gReverting = true;
  FailureCleanup clear([] { gReverting = false; });
  document_->Revert();
  const DocumentServices& services = GetDocumentServices();
  uint8_t makeUntitled = 1;
  if (services.flattenWhenTooManyLayers) services.flattenWhenTooManyLayers(document_, false, makeUntitled);
  document_->ShowWindows(true);
  clear.Unregister();
  gReverting = false;
}

// The document's side -------------------------------------------------------

void TImageDocument::BeforeRevert() {
  SaveViewSettings();
  // The file brings its own layers, channels and selection.
  ResetContents();
}

void TImageDocument::Revert() {
  TFileBasedDocument::Revert();
  modifiedSinceOpen_ = false;
  // A format object the read left in use becomes the document's own.
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  if (prefs.formatInUse != nullptr) SetOwnFormat(std::move(prefs.formatInUse));
  InvalidateAllChannels(true);
  ChannelsChanged();
  const ImageViewServices& services = GetImageViewServices();
  if (services.revalidateChannels) EachView([&](TView* view) { services.revalidateChannels(view); });
  RestoreViewSettings();
}

void TImageDocument::SaveViewSettings() {
  viewSettings_.clear();
  const ImageViewServices& services = GetImageViewServices();
  EachView([&](TView* view) {
    viewSettings_.emplace_back(view, services.windowAtIdealSize && services.windowAtIdealSize(view));
  });
}

void TImageDocument::RestoreViewSettings() {
  const ImageViewServices& services = GetImageViewServices();
  EachView([&](TView* view) {
    bool ideal = false;
    for (const auto& [kept, atIdealSize] : viewSettings_)
      if (kept == view) ideal = atIdealSize;
    if (services.relayoutAfterZoom) services.relayoutAfterZoom(view, ideal);
    if (services.invalidateRect) services.invalidateRect(view, BoundsRef());
  });
  viewSettings_.clear();
  if (services.syncLayersPalette) services.syncLayersPalette();
}
