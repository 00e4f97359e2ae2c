/*
 * Carries pictures between the program's clip and the clipboard shared with other programs. On the
 * way out Export renders the clip, or sets a pending flag while nobody has asked for it or a
 * progress display runs. On the way in, activation posts a command that calls ImportNow, and
 * ImportForeignClipboard turns a foreign picture into a clip document with its view.
 * InstallClipboardExchange connects all this and puts one handler in gScrapHandler, through which
 * the posted command finds it.
 */
#include "formats/clipboard/ScrapHandler.h"

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardExportView.h"
#include "formats/clipboard/DIBReader.h"
#include "formats/clipboard/DesktopPictures.h"
#include "formats/pict/PICTReader.h"
#include "framework/application/Application.h"
#include "framework/commands/ApplicationHandler.h"
#include "framework/streams/StreamFactories.h"
#include "framework/views/WindowServices.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Clipboard.h"
#include "appframe/ClipboardTransfer.h"
#include "appframe/EditorApplication.h"
#include "appframe/TransferDataObject.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/Progress.h"

namespace {

constexpr FourCharCode kPixelScrapType = FourCC("8Bpa");
constexpr int32_t kVectorClipKind = int32_t(FourCC("QZCB"));
constexpr int32_t kExportedChange = 29;
constexpr uint16_t kAppStrings = 1002;
constexpr uint16_t kCopyingTitle = 82;
constexpr uint16_t kReadingTitle = 83;
constexpr MessageNumber kExportFailedMessage = MakeMessage(1001, 74);
constexpr MessageNumber kImportFailedMessage = MakeMessage(1001, 75);

TScrapHandler* gScrapHandler = nullptr;

bool Quitting() {
  const auto* application = dynamic_cast<const TEditorApplication*>(gApplication);
  return application != nullptr && application->PreparingToQuit();
}

// The import that the activation of the program asks for, run when the
// program next takes its commands.
class TImportClipboardCommand : public TCommandBase {
 public:
  // The command goes once it ran, whether the import worked or not.
  void Process() override {
    // The command frees itself on either way out; unregistering first keeps the failure path from
    // freeing it again. The handler is looked up only now, as it may have gone since the command
    // was posted.
    FailureCleanup release([this] { Free(); });
    if (TScrapHandler* handler = GetScrapHandler()) handler->ImportNow();
    release.Unregister();
    Free();
  }
};

// A clip read from the clipboard's picture of the kind (8: a packed DIB,
// 'QZCB': a PICT picture); none when there is no such picture.
TClipboardExportView* ImportClip(int32_t kind) {
  MemoryHandle handle = FailIfNull(NewMemoryHandle(0));
  // Null until made, so that the cleanup frees just what exists when a failure strikes.
  TImageDocument* document = nullptr;
  TStreamReader* reader = nullptr;
  FailureCleanup release([&] {
    if (reader != nullptr) reader->Free();
    if (document != nullptr) document->Free();
    DisposeMemoryHandle(handle);
  });
  if (ImportClipboardPicture(handle, kind) <= 0) {
    release.Unregister();
    DisposeMemoryHandle(handle);
    return nullptr;
  }
  document = NewClipDocument();
  reader = NewHandleReadStream(handle);
  {
    // The inner block ends the progress display before the view is made.
    TProgressTask task(kAppStrings, kReadingTitle);
    if (kind == kVectorClipKind) {
      PICTReadResult result;
      ReadPICT(result, *document, *reader);
    } else {
      ReadDIB(*document, *reader);
    }
  }
  // Every pixel of a picture from another program is there.
  TLayeredImage* image = document->GetLayeredImage();
  // 255 is full coverage; a transparency plane the reader supplied is kept.
  if (!image->GetChannelRef(kTransparencySlot))
    image->SetChannelRef(kTransparencySlot, NewSingleBlockPlane(document->BoundsRef(), 8, 255));
  // From here the document goes to the view built on it, so it is left out of the release.
  release.Unregister();
  reader->Free();
  DisposeMemoryHandle(handle);
  return NewClipboardExportView(document);
}

}  // namespace

TScrapHandler::~TScrapHandler() {
  if (gScrapHandler == this) gScrapHandler = nullptr;
  ReleaseLastClipMask();
}

void TScrapHandler::Export(bool force) {
  if (!force && !exportPending_) return;
  if (IsProgressActive()) {
    exportPending_ = true;
    return;
  }
  exportPending_ = false;
  TBaseObject* view = GetClipboardView();
  // A clip that came from another program is not sent out again.
  if (view == nullptr || IsImported()) return;
  TClipboardExportView* clip = AsInternalClip(view);
  // Until another program asks, the clip waits.
  if (CurrentRendering().data == nullptr && !Quitting() && clip != nullptr) {
    // Reached when no rendering has been asked for. On quitting the clip is rendered at once
    // instead, since the program will not be there to answer later.
    exportPending_ = true;
    return;
  }
  FailureFrame frame;
  if (!frame.Try([&] {
        Changed(kExportedChange, this, view, 0);
        if (clip == nullptr || clip->ClipDocument() == nullptr) return;
        TProgressTask task(kAppStrings, kCopyingTitle);
        clip->RenderForClipboard();
      })) {
    // Both values are copied before Catch and Pop, which end the frame they come from. After the
    // alert the failure is raised again, so the caller learns of it as well; error 0 shows no
    // alert.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    if (error != 0 && gApplication != nullptr) gApplication->ShowError(error, kExportFailedMessage);
    RaiseFailure(error, message);
  }
  frame.Pop();
}

bool TScrapHandler::ImportClipboard(bool flag) {
  if (!flag) return ImportNow();
  auto* command = new TImportClipboardCommand;
  // Without an application there is no command queue, so the command runs on the spot.
  if (gApplication == nullptr) {
    command->Process();
    return false;
  }
  command->InitCommand(0, gApplication, gApplication);
  gApplication->PostCommand(command);
  // False here, as nothing has been imported yet.
  return false;
}

TScrapHandler* GetScrapHandler() { return gScrapHandler; }

void InstallScrapHandler() {
  if (gScrapHandler != nullptr) {
    TScrapHandler* old = gScrapHandler;
    // Cleared first, so GetScrapHandler does not hand out a handler that is being taken down.
    gScrapHandler = nullptr;
    // What the old handler holds goes with it (the program started a second
    // time in one process): its owner went with the documents before.
    old->ForgetOwner(old->GetClipboardOwner());
    old->SetClipboardView(kDropClipboardView);
    old->Free();
  }
  auto* handler = new TScrapHandler;
  handler->InitClipboardHandler();
  handler->exportToSystemClipboard = OfferClipToClipboard;
  SetClipboardHandler(handler);
  gScrapHandler = handler;
}

TBaseObject* ImportForeignClipboard() {
  TBaseObject* view = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (IsClipboardFormatAvailable(NativeTransferFormat())) return;
        if (IsClipboardFormatAvailable(VectorClipTransferFormat())) {
          view = ImportClip(kVectorClipKind);
          return;
        }
        if (PreferredImportFormat() == 0) return;
        // The DIB gets two attempts: a failure of the first is dropped with its own frame, and one
        // in the second reaches the outer frame, which reports it.
        FailureFrame first;
        if (first.Try([&] { view = ImportClip(int32_t(CF_DIB)); })) {
          first.Pop();
          return;
        }
        first.Catch();
        first.Pop();
        view = ImportClip(int32_t(CF_DIB));
      })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    // The alert says the Clipboard could not be read; no file was opened.
    SetFailureContextText("");
    RaiseFailure(error, message != 0 ? message : kImportFailedMessage);
  }
  frame.Pop();
  return view;
}

bool GetClipInfoIfInternal(int32_t& resolution, ImageMode& mode, int32_t& reserved, LongPoint& size) {
  TClipboardExportView* clip = AsInternalClip(GetClipboardHandler().GetClipboardView());
  // The outputs are left as they were when the view is not the program's clip.
  if (clip == nullptr) return false;
  clip->GetClipInfo(resolution, mode, reserved, size);
  return true;
}

bool ScrapHoldsPasteKind(int16_t kind) {
  auto* clip = dynamic_cast<TClipboardExportView*>(GetClipboardHandler().GetClipboardView());
  if (clip == nullptr || !clip->AnswersType(kProgramPictureType)) return false;
  // Kind 1 refuses the vector clip and takes other program pictures, kind 8 takes both, and other
  // kinds get false.
  if (kind == 1) return clip->Identifier() != kVectorClipViewID;
  return kind == 8;
}

void InstallClipboardExchange() {
  InstallScrapHandler();
  // The cast relies on ImportForeignClipboard returning null or a view made by ImportClip.
  GetWindowServices().makeClipboardView = []() -> TView* { return static_cast<TView*>(ImportForeignClipboard()); };
  ClipboardExportServices& exports = GetClipboardExportServices();
  exports.fitsLimit = ClipFitsClipboardLimit;
  exports.holdsPixelData = [](TBaseObject* view) {
    auto* clip = dynamic_cast<TClipboardExportView*>(view);
    return clip != nullptr && clip->AnswersType(kPixelScrapType);
  };
  RegisterDesktopPictureCodecs();
}
