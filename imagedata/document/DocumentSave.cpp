// The image document's side of the save dialog, of embedded objects' streams
// and of the pictures a save lets go (the saved version and the snapshot).
#include <optional>

#include "framework/application/Application.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/streams/OleStreamGlue.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "imagedata/document/ImageFileObject.h"
#include "platform/ole/OleStream.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/UniqueName.h"

namespace {

// The names of the open documents, for a proposed name made unique.
CountedString OpenDocumentName(int v) {
  // Positions count from 1, as in the other walks over this list. With no application, or an entry
  // that is not a document, the name comes back empty.
  if (gApplication == nullptr) return {};
  auto* document = dynamic_cast<TBaseDocument*>(gApplication->Documents().At(v));
  if (document == nullptr) return {};
  CountedString name;
  document->GetName(name);
  return name;
}

int OpenDocumentCount() { return gApplication != nullptr ? int(gApplication->Documents().GetSize()) : 0; }

// The document's file name without its extension.
std::string NameWithoutExtension(const std::string& name) {
  // Only the last extension goes: "photo.tar.gz" gives "photo.tar". A name whose only dot comes
  // first, such as ".profile", stays whole, since cutting there would leave nothing to propose.
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

DocumentFormat& FormatInUseOrFail() {
  // Writing needs formatInUse chosen beforehand. Without one the save fails with kParamErr here,
  // before anything reaches the target.
  DocumentFormat* format = ImageDocPrefs().formatInUse.get();
  if (format == nullptr) RaiseFailure(kParamErr, 0);
  return *format;
}

}  // namespace

TFileObject* TImageDocument::MakeFileObject(CommandNumber) {
  auto* file = new TImageFileObject;
  file->Init(kNoFourCC, 0, true, kResourceUnused, false, false);
  return file;
}

int16_t TImageDocument::SetUpSaveDialog(CommandNumber command, SaveDialogOptions& options) {
  TFileBasedDocument::SetUpSaveDialog(command, options);
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  // The base class fills the options first, so this and the assignments below override its
  // choices. Both branches set exportOptions because the preferences outlive the dialog, and a
  // save after an export would otherwise still show the export boxes.
  options.checks = prefs.dialogChecks;
  if (command == kExportCommand) {
    // An export shows the flatten and colour-only boxes and proposes a name
    // of its own, so the document's file is not taken by mistake.
    prefs.exportOptions = true;
    // DoMenuCommand sets exportVariant for the variant command; such an export keeps the export
    // options but uses the plain save template.
    options.dialogId = prefs.exportVariant ? kSaveDialogTemplate : kExportDialogTemplate;
    CountedString name;
    GetName(name);
    name = CountedString(NameWithoutExtension(name.ToString()));
    // A document without a name keeps whatever proposal the base class made.
    if (name.Length() > 0) {
      MakeUniqueName(name, OpenDocumentName, OpenDocumentCount(), 1);
      options.proposedName = name.ToString();
    }
  } else {
    prefs.exportOptions = false;
    options.dialogId = kSaveDialogTemplate;
  }
  options.showOptions = prefs.exportOptions;
  // These callbacks capture the document and work out their answers when called, so the options
  // must not be used after the document is gone.
  options.documentIsFlat = [this] { return IsFlat(); };
  options.documentHasExtraChannels = [this] { return ColorChannelCount() < GetStoredChannelCount(); };
  options.formatWritesFewerChannels = [this](int16_t format) {
    // A negative count is not taken as fewer channels. With four stored channels, a format that
    // writes 3 answers true, while one that writes 4 or returns -1 answers false.
    const int16_t written = FileFormatChannelsToWrite(format, this);
    return written >= 0 && written < GetStoredChannelCount();
  };
  const DocumentServices& services = GetDocumentServices();
  // The hook comes last so that it sees the finished options and its changes are not overwritten.
  if (services.guideFileDialogHook) services.guideFileDialogHook(command, options);
  return 0;
}

void TImageDocument::SaveDocumentToOleStream(CommandNumber command, void* stream) {
  GetFileHandler()->SaveToOleStream(command, false, true, command == kExportCommand, stream);
}

void TImageDocument::ReadFromSource(TStreamBase& source) {
  TBusyTimer busy;
  // Reading goes through the document's own format, while WriteToTarget uses the format in use,
  // which a save under another format can make a different one.
  DocumentFormat* format = OwnFormat();
  if (format == nullptr) RaiseFailure(kParamErr, 0);
  format->ReadFromSource(this, source);
}

void TImageDocument::ReadFromOleStreamHook(int16_t) {
  TDocumentOleLink* link = GetOleLink();
  // A document without a link and a link that yields no connection end alike, in kParamErr.
  // Nothing has been acquired by then, so there is nothing to release.
  void* connection = link != nullptr ? link->AcquireConnection() : nullptr;
  if (connection == nullptr) RaiseFailure(kParamErr, 0);
  // The connection goes back however the read ends.
  struct Connection {
    TDocumentOleLink* link;
    void* stream;
    ~Connection() { link->ReleaseConnection(stream); }
  } held{link, connection};
  // Declared after `held`, so it is destroyed first: the stream wrapper is gone before the
  // connection it reads from is released, also when the read raises.
  TForwardingStream source(NewOleStreamGlue(static_cast<IStream*>(connection)));
  ReadFromSource(source);
}

void TImageDocument::ReadResourcesOnly(TFileObject* file) {
  TBusyTimer busy;
  DocumentFormat* format = OwnFormat();
  if (format == nullptr) RaiseFailure(kParamErr, 0);
  format->ReadResourcesOnly(this, file);
}

void TImageDocument::WriteToOleStream(TFileObject* file, void* stream) {
  TForwardingStream target(NewOleStreamGlue(static_cast<IStream*>(stream)));
  WriteToTarget(file, target);
  // A stream that cannot keep what was written fails the save.
  target.Flush();
}

void TImageDocument::WriteToTarget(TFileObject*, TStreamBase& target) {
  TBusyTimer busy;
  // Cancelling is safe only while the old file stays untouched.
  const TDocumentFileHandler* handler = GetFileHandler();
  // This can only withdraw the permission to cancel, never grant it: a document already marked
  // unsafe stays so. Without a file handler the mark is left as it was.
  SetCancelSafe(CancelSafe() && (handler == nullptr || handler->SaveMode() != kSaveInPlace));
  // The optional lives to the end of the method, so a blocker made here covers the whole write; a
  // save that may be cancelled never makes one.
  std::optional<TCancelBlocker> noCancel;
  if (!CancelSafe()) noCancel.emplace();
  FormatInUseOrFail().WriteToTarget(this, target);
}

// Lets go of the saved version alone; the snapshot has its own release in ReleaseSavedPlanes.
void TImageDocument::FreeAuxObject() { savedVersion_.Clear(); }

bool TImageDocument::HasSnapshot() const {
  // A snapshot is held either as the single plane or in the channel slots, and one filled slot is
  // enough.
  if (snapshotPlane_) return true;
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (snapshotPlanes_.Holds(i)) return true;
  return false;
}

void TImageDocument::ReleaseSavedPlanes() {
  // Both forms of the snapshot and its rectangle go together, so that HasSnapshot turns false and
  // no old rectangle is left behind.
  ClearChannelPlanes(snapshotPlanes_);
  snapshotPlane_.Clear();
  snapshotRect_ = LongRect{};
}
