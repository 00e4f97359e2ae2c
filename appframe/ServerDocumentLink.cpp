/*
 * Ties a server object to the document being edited for it. Opening goes through the frame's
 * command or CallMakeOLEDocument, which set the document here, and saving goes through the owner's
 * stream member, swapped for the length of the call. Files opened or saved by name are wrapped in
 * a transacted compound file, whose changes reach the disk only on commit.
 */
#include "appframe/ServerDocumentLink.h"

#include "framework/application/Application.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/Document.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/File.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/PeriodicTimer.h"
#include "appframe/ServerGlue.h"
#include "appframe/ServerObject.h"
#include "appframe/ServerPersistence.h"
#include "toolbox/Failure.h"

namespace {

constexpr DWORD kOpenReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// Conversion keeps the bytes of a plain file as a stream named for its contents, which is how Open
// reads an ordinary file through a storage.
constexpr DWORD kFileByName = STGM_TRANSACTED | STGM_CONVERT | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr const OLECHAR* kContents = u"CONTENTS";

}  // namespace

CLumicrafterDocument::~CLumicrafterDocument() {
  if (owner_->clientSite != nullptr) owner_->clientSite->OnShowWindow(FALSE);
  if (!HiddenServer()) {
    ShowWindow(frame_, SW_RESTORE);
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    if (depth <= 8) SetForegroundWindow(frame_);
  }
  // The pointer is cleared before the close begins, so nothing called during it finds the document
  // through this link.
  if (TBaseDocument* document = std::exchange(document_, nullptr)) {
    // The document forgets this object before it closes, so its end does
    // not come back here.
    document->SetOleLink(nullptr);
    CloseServedDocument(document);
  }
  if (dib != nullptr) GlobalFree(dib);
  dib = nullptr;
  // Given back only if this link was counted, which keeps the factory's total balanced.
  if (counted_) owner_->RemoveServedDocument();
}

void CLumicrafterDocument::CountServedDocument() {
  // A link counts once, however often it opens a document.
  if (counted_) return;
  counted_ = true;
  owner_->AddServedDocument();
}

bool CLumicrafterDocument::OpenNew() {
  FailureFrame frame;
  // A successful call sets document_ through SetDocument, which is what the result below is read
  // from.
  const bool made = frame.Try([&] { CallMakeOLEDocument(false, owner_, false); });
  if (!made) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (gApplication != nullptr && error != 0) gApplication->ShowError(error, message);
  }
  frame.Pop();
  if (document_ != nullptr) CountServedDocument();
  return document_ != nullptr;
}

bool CLumicrafterDocument::Open(IStream* stream) {
  owner_->stream = stream;
  PausePeriodicTimer();
  // SendMessage returns only after the frame has handled the command, so the timer stays paused
  // for the whole read. The owner travels as the message's LPARAM.
  SendMessage(frame_, WM_COMMAND, kReadServedDocumentCommand, reinterpret_cast<LPARAM>(owner_));
  ResumePeriodicTimer();
  CountServedDocument();
  return true;
}

bool CLumicrafterDocument::Open(const std::string& fileName) {
  // Opening makes no file: a missing one is not converted into being.
  const DWORD attributes = GetFileAttributes(fileName.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  IStorage* storage = nullptr;
  if (FAILED(StgCreateDocfile(ProgramTextToWide(fileName).c_str(), kFileByName, 0, &storage))) return false;
  IStream* stream = nullptr;
  // Open(stream) replaces the owner's stream with one that lives only for this call, so the
  // earlier one is kept to be put back.
  IStream* held = owner_->stream;
  if (SUCCEEDED(storage->OpenStream(kContents, nullptr, kOpenReadWrite, 0, &stream))) Open(stream);
  // The file's storage is not kept: the file stays as it was.
  owner_->stream = held;
  storage->Release();
  if (stream != nullptr) stream->Release();
  // The stream form of Open returns true even after a failed read, so the document itself is the
  // test.
  return document_ != nullptr;
}

bool CLumicrafterDocument::Save(IStream* stream) {
  // The document's save command writes into the object's held stream: for
  // the save it is this one.
  IStream* held = owner_->stream;
  owner_->stream = stream;
  const bool saved = SaveServedDocumentToStream(document_);
  owner_->stream = held;
  if (!saved) return false;
  // The holder is null when no one has asked to hear of data changes.
  if (owner_->dataAdviseHolder != nullptr) owner_->dataAdviseHolder->SendOnDataChange(owner_->DataObject(), 0, 0);
  return true;
}

HRESULT CLumicrafterDocument::SaveToFile(const std::string& fileName) {
  IStorage* storage = nullptr;
  HRESULT result = StgCreateDocfile(ProgramTextToWide(fileName).c_str(), kFileByName, 0, &storage);
  if (FAILED(result)) return result;
  IStream* stream = nullptr;
  // STGM_CREATE replaces the stream that the conversion made from the file's old bytes.
  result = storage->CreateStream(kContents, STGM_CREATE | kOpenReadWrite, 0, 0, &stream);
  if (SUCCEEDED(result)) {
    // Save gives only a yes or no, so its failures are reported as a full medium.
    result = Save(stream) ? S_OK : STG_E_MEDIUMFULL;
    stream->Release();
  }
  // Only a complete save replaces the file; otherwise it stays as it was.
  if (SUCCEEDED(result)) result = storage->Commit(STGC_DEFAULT);
  // Releasing the storage without a commit discards what was written.
  storage->Release();
  return result;
}
