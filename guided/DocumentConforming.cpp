/*
 * Brings a newly opened document into the form the guided interface works with, and answers
 * whether it may stay open. ConformOpenedDocument fixes format and colour mode, then the layer
 * count, then a plain background, and lastly lets a running activity merge or refuse the document.
 * Each change is posted as a command, waited for and committed, so later steps see its result. A
 * makeUntitled flag passes through the steps by reference. The slide-write flag kept here answers
 * the save path's questions through the same set of installed hooks.
 */
#include "guided/DocumentConforming.h"

#include "framework/application/Application.h"
#include "framework/documents/DocumentServices.h"
#include "framework/views/View.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/PostedCommands.h"
#include "imagedata/ImageMode.h"
#include "imagedata/commands/FlattenWhenTooManyLayers.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/modes/ModePosting.h"
#include "plugins/acquire/AcquiringFlag.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kTemplateLayerNameItem = 46;
// The product's native format and the professional one keep a document's
// own format; any other is replaced by the first.
constexpr int16_t kProductNativeFormat = 0;
constexpr int16_t kProfessionalNativeFormat = 1;

// Null when the document has no image view. EachView visits all views, so the null test is what
// keeps the first match.
TRasterView* FirstImageView(const TImageDocument& document) {
  TRasterView* found = nullptr;
  document.EachView([&](TView* view) {
    if (found == nullptr) found = dynamic_cast<TRasterView*>(view);
  });
  return found;
}

// Waits for what was posted and commits it: the conversion is not undone.
void PerformAndCommit(TRasterView* view) {
  // The wait must come first: until the posted command has run, there is nothing of it to commit.
  WaitForPostedCommands(view);
  view->CommitLastCommand();
  if (gApplication != nullptr) gApplication->CommitLastCommand();
}

// Clearing the flag makes the renaming happen at most once, however many later steps change the
// document.
void MakeUntitledUnderFlag(TImageDocument& document, uint8_t& makeUntitled) {
  if (makeUntitled == 0) return;
  MakeDocumentUntitled(document);
  makeUntitled = 0;
}

void ConformDocumentModeAndFormat(TImageDocument& document, TRasterView* view, uint8_t& makeUntitled) {
  DocumentFormat* own = document.OwnFormat();
  // A document without a format of its own counts as native and is left as it is.
  const int16_t index = own != nullptr ? own->RegistryIndex() : kProductNativeFormat;
  if (index != kProductNativeFormat && index != kProfessionalNativeFormat)
    document.SetOwnFormat(DuplicateRegisteredFormat(kProductNativeFormat));
  // Leaving here keeps makeUntitled set, so a later step that does change the document can still
  // use it.
  if (document.Mode() == kModeRGB && document.Depth() == 8) return;
  // Bitmap goes through grayscale before any other conversion. Mode and depth are read afresh at
  // each test: a 16-bit CMYK document takes the depth step and then the RGB step, an 8-bit
  // grayscale one only the RGB step.
  if (document.Mode() == kModeBitmap) {
    PostGrayscaleModeCommand(view);
    WaitForPostedCommands(view);
    view->CommitLastCommand();
  }
  if (document.Depth() != 8) {
    PostSameModeCommand(view);
    WaitForPostedCommands(view);
  }
  if (document.Mode() != kModeRGB) {
    PostRGBModeCommand(view);
    WaitForPostedCommands(view);
  }
  view->CommitLastCommand();
  if (gApplication != nullptr) gApplication->CommitLastCommand();
  MakeUntitledUnderFlag(document, makeUntitled);
}

bool ActivityRunning() {
  const TGuideShell* shell = GetGuideShell();
  return shell != nullptr && shell->Activity() != nullptr;
}

}  // namespace

bool HasTemplateGuideLayer(const TImageDocument& document) {
  const TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr || image->HasNoLayers()) return false;
  // The match is exact, and the name comes from the guide strings, so it follows whatever text
  // item 46 holds.
  const std::string wanted = GetGuideString(kTemplateLayerNameItem);
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    CountedString name;
    image->GetLayerName(i, name);
    if (name.ToString() == wanted) return true;
  }
  return false;
}

bool FlattenForActivity(TImageDocument* document) {
  if (document == nullptr || !ActivityRunning()) return true;
  if (HasTemplateGuideLayer(*document)) {
    GuideAlert(kRefusedDocumentAlert);
    // Unless it went while the alert was up.
    bool open = false;
    // The pointer is only compared with the open documents, never followed, since the document may
    // already be freed.
    if (gApplication != nullptr)
      gApplication->Documents().Each([&](TBaseObject* each) { open = open || each == document; });
    if (!open) return false;
    // A photo with changes asks to save them first; cancelling keeps it open.
    FailureFrame frame;
    // Closing can fail or be cancelled. Error and message are saved before the frame is dropped;
    // kNoErr ends quietly, and any other error is raised again for the caller.
    if (!frame.Try([&] { document->CloseAndFree(); })) {
      const ErrorCode error = frame.Error();
      const MessageNumber message = frame.Message();
      frame.Catch();
      frame.Pop();
      if (error != kNoErr) RaiseFailure(error, message);
      return false;
    }
    frame.Pop();
    return false;
  }
  TLayeredImage* image = document->GetLayeredImage();
  if (image == nullptr || image->HasNoLayers() || image->CountLayers() < 2) return true;
  TRasterView* view = FirstImageView(*document);
  if (view == nullptr) return true;
  // Hidden layers are turned on first, so that they take part in the merge like the rest.
  for (int16_t i = 0; i < image->CountLayers(); ++i) image->SetLayerVisible(i, true);
  PostMergeLayersCommand(view, false);
  PerformAndCommit(view);
  // Done without asking makeUntitled, so an acquired document that is merged here becomes untitled
  // too.
  MakeDocumentUntitled(*document);
  return true;
}

bool ConformOpenedDocument(TImageDocument* document) {
  if (document == nullptr) return true;
  uint8_t makeUntitled = 1;
  // The acquiring flag is used up by this one document; left set, it would also keep the next
  // opened file from being made untitled.
  if (AcquiringFlag()) {
    makeUntitled = 0;
    AcquiringFlag() = false;
  }
  TRasterView* view = FirstImageView(*document);
  // Without a view no command can be posted, so the conversions are skipped, but the activity's
  // check below still runs.
  if (view != nullptr) {
    ConformDocumentModeAndFormat(*document, view, makeUntitled);
    FlattenWhenTooManyLayers(*document, false, makeUntitled);
    const TLayeredImage* image = document->GetLayeredImage();
    // The background is turned into a layer only after the layer count has been dealt with, and
    // the document is renamed only if that command was really posted.
    if (image != nullptr && image->IsBackgroundPlain() && PostMakeLayerCommand(view, false)) {
      PerformAndCommit(view);
      MakeUntitledUnderFlag(*document, makeUntitled);
    }
  }
  return FlattenForActivity(document);
}

bool& SlideWriteFlag() {
  // Callers get a reference to this one variable, so setting it changes the answers of both
  // guided-save functions below.
  static bool writing = false;
  return writing;
}

bool GuidedSaveRunning() { return SlideWriteFlag(); }

bool GuidedSaveOptions(std::array<uint8_t, 3>& options) {
  // When no slide is being written, false is returned and the caller's options stay untouched.
  if (!SlideWriteFlag()) return false;
  options = {0, 0, 0};
  return true;
}

bool ConformOpenedDocumentHook(TBaseDocument* document, const std::string&) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  // Documents that are not image documents are accepted unchanged.
  return image == nullptr || ConformOpenedDocument(image);
}

void InstallDocumentConforming() {
  DocumentServices& services = GetDocumentServices();
  services.conformOpenedDocument = ConformOpenedDocumentHook;
  services.guidedSaveRunning = GuidedSaveRunning;
  services.guidedSaveOptions = GuidedSaveOptions;
}
