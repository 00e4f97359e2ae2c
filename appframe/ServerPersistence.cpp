/*
 * Keeps a served object's document in a container's storage or in a named file, both working on
 * one shared owner object. The owner holds one counted reference to the current storage and one to
 * its open contents stream; InitNew, Load and SaveCompleted swap these for new ones, and
 * HandsOffStorage drops them. The document itself is read and written through the owner's link,
 * never here. The storage state decides which calls are accepted, while the file calls do not look
 * at it.
 */
#include "appframe/ServerPersistence.h"

#include <string>

#include "framework/documents/Document.h"
#include "platform/kernel/CodePage.h"
#include "platform/ole/Storage.h"
#include "appframe/CommandEntry.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/ServerDocumentLink.h"
#include "appframe/ServerGlue.h"
#include "toolbox/Failure.h"

namespace {

constexpr DWORD kCreateReadWrite = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kCreateWrite = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;
constexpr DWORD kOpenReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr const OLECHAR* kContents = u"CONTENTS";

// S_FALSE is also a success code, so a caller must compare with S_OK; SUCCEEDED would be true for
// an unchanged document too.
HRESULT DirtyAnswer(const CLumicrafter* owner) { return owner->IsDocumentChanged() != 0 ? S_OK : S_FALSE; }

HRESULT WriteUserType(IStorage* storage, const CLumicrafter* owner) {
  return WriteFmtUserTypeStg(storage, owner->nativeFormat, ProgramTextToWide(kNativeFormatName).c_str());
}

// A file name in the program's code page, refused (empty) when it is empty
// or longer than the program's names hold.
std::string FileNameOf(LPCOLESTR name) {
  if (name == nullptr) return {};
  std::string text = WideToProgramText(name);
  // The length is counted in bytes after the conversion: 255 bytes pass, 256 give the empty string
  // that callers treat as a refusal.
  return text.size() > kLongestServedFileName ? std::string() : text;
}

}  // namespace

HRESULT CImpIPersistStorage::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = owner_->clsid;
  return S_OK;
}

HRESULT CImpIPersistStorage::IsDirty() { return DirtyAnswer(owner_); }

HRESULT CImpIPersistStorage::InitNew(IStorage* storage) {
  if (state_ != StorageState::kUninitialised) return E_UNEXPECTED;
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  // The create flag replaces an existing stream of that name, so a new object starts with empty
  // contents.
  const HRESULT made = storage->CreateStream(kContents, kCreateReadWrite, 0, 0, &stream);
  if (FAILED(made)) return made;
  // The old stream is let go only once the new one exists; a failed create leaves the owner as it
  // was.
  if (owner_->stream != nullptr) owner_->stream->Release();
  owner_->stream = stream;
  WriteUserType(storage, owner_);
  // The reference is taken before the old one is released, so passing the storage already held
  // cannot destroy it in between.
  storage->AddRef();
  if (owner_->storage != nullptr) owner_->storage->Release();
  owner_->storage = storage;
  state_ = StorageState::kNormal;
  return S_OK;
}

HRESULT CImpIPersistStorage::Load(IStorage* storage) {
  if (state_ != StorageState::kUninitialised) return E_UNEXPECTED;
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  if (FAILED(storage->OpenStream(kContents, nullptr, kOpenReadWrite, 0, &stream))) return STG_E_READFAULT;
  if (owner_->stream != nullptr) owner_->stream->Release();
  // Cleared before the document opens, so that code reached from Open finds no stream instead of a
  // released pointer.
  owner_->stream = nullptr;
  // The document is read from the stream, which the object holds from now on.
  owner_->Link()->Open(stream);
  owner_->stream = stream;
  storage->AddRef();
  if (owner_->storage != nullptr) owner_->storage->Release();
  owner_->storage = storage;
  state_ = StorageState::kNormal;
  return S_OK;
}

HRESULT CImpIPersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
  // A second Save is refused until SaveCompleted has brought the state back to normal.
  if (state_ != StorageState::kNormal) return E_UNEXPECTED;
  if (storage == nullptr && !sameAsLoad) return E_POINTER;
  IStream* stream = nullptr;
  if (!sameAsLoad) {
    const HRESULT made = storage->CreateStream(kContents, kCreateWrite, 0, 0, &stream);
    if (FAILED(made)) return made;
    WriteUserType(storage, owner_);
  } else {
    if (owner_->stream == nullptr) return E_UNEXPECTED;
    stream = owner_->stream;
    // Earlier reading or writing left the stream's position somewhere inside it; the document must
    // be written from the start.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    // Balances the Release after the save, which in the other branch gives up the reference that
    // CreateStream returned. Without it the owner's own reference would be lost.
    stream->AddRef();
  }
  const bool saved = owner_->Link() != nullptr && owner_->Link()->Save(stream);
  stream->Release();
  state_ = StorageState::kNoScribble;
  return saved ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CImpIPersistStorage::SaveCompleted(IStorage* newStorage) {
  if (newStorage == nullptr && state_ == StorageState::kHandsOff) return E_UNEXPECTED;
  // A null or unchanged storage keeps the pointers already held; just a different one needs its
  // stream opened.
  if (newStorage != nullptr && newStorage != owner_->storage) {
    IStream* stream = nullptr;
    // Opened before anything is released, so a failure leaves the old storage, stream and state in
    // place.
    const HRESULT opened = newStorage->OpenStream(kContents, nullptr, kOpenReadWrite, 0, &stream);
    if (FAILED(opened)) return opened;
    if (owner_->stream != nullptr) owner_->stream->Release();
    owner_->stream = stream;
    newStorage->AddRef();
    if (owner_->storage != nullptr) owner_->storage->Release();
    owner_->storage = newStorage;
  }
  if (owner_->oleAdviseHolder != nullptr) owner_->oleAdviseHolder->SendOnSave();
  state_ = StorageState::kNormal;
  return S_OK;
}

HRESULT CImpIPersistStorage::HandsOffStorage() {
  if (owner_->stream != nullptr) owner_->stream->Release();
  if (owner_->storage != nullptr) owner_->storage->Release();
  // The pointers must not outlive their references: a later SaveCompleted releases whatever is not
  // null.
  owner_->stream = nullptr;
  owner_->storage = nullptr;
  state_ = StorageState::kHandsOff;
  return S_OK;
}

HRESULT CImpIPersistFile::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = owner_->clsid;
  return S_OK;
}

HRESULT CImpIPersistFile::IsDirty() { return DirtyAnswer(owner_); }

HRESULT CImpIPersistFile::Load(LPCOLESTR fileName, DWORD) {
  const std::string name = FileNameOf(fileName);
  if (name.empty()) return E_FAIL;
  // Set ahead of Open so that it already holds while the document is being opened, and taken back
  // if that fails.
  owner_->loadedFromFile = true;
  CLumicrafterDocument* link = owner_->Link();
  if (!link->Open(name)) {
    owner_->loadedFromFile = false;
    return STG_E_FILENOTFOUND;
  }
  SetEmbeddedDocumentTitle(link->Document(), name);
  if (owner_->dataAdviseHolder != nullptr)
    owner_->dataAdviseHolder->SendOnDataChange(owner_->DataObject(), 0, ADVF_DATAONSTOP);
  return S_OK;
}

HRESULT CImpIPersistFile::Save(LPCOLESTR fileName, BOOL remember) {
  const std::string name = FileNameOf(fileName);
  if (name.empty()) return E_FAIL;
  const bool keep = owner_->keepName;
  // The flag is changed for this one save and then put back: remember TRUE saves with keepName
  // false, FALSE with it true.
  owner_->keepName = !remember;
  const HRESULT saved = owner_->Link()->SaveToFile(name);
  owner_->keepName = keep;
  return saved;
}

HRESULT CImpIPersistFile::GetCurFile(LPOLESTR* fileName) {
  if (fileName == nullptr) return E_POINTER;
  *fileName = nullptr;
  IMalloc* malloc = nullptr;
  if (FAILED(CoGetMalloc(MEMCTX_TASK, &malloc))) return E_FAIL;
  // Room for 256 UTF-16 units, of which the name takes five with its terminator. The block comes
  // from the task allocator because the caller is the one to free it.
  auto* name = static_cast<LPOLESTR>(malloc->Alloc(512));
  malloc->Release();
  if (name == nullptr) return E_OUTOFMEMORY;
  const std::u16string text = u".KQD";
  std::copy(text.begin(), text.end(), name);
  name[text.size()] = 0;
  *fileName = name;
  return S_FALSE;
}

bool SaveServedDocumentToStream(TBaseDocument* document) {
  if (document == nullptr) return false;
  bool failed = false;
  {
    // Each step has its own frame, so the pending commands are processed even when posting the
    // save command raised. Pop is reached on both paths, and the first frame ends before the
    // second begins.
    FailureFrame frame;
    if (!frame.Try([&] { document->DoMenuCommand(kUpdateContainerCommand); })) {
      failed = true;
      frame.Catch();
    }
    frame.Pop();
  }
  FailureFrame frame;
  if (!frame.Try([] { ProcessPendingCommands(); })) {
    failed = true;
    frame.Catch();
  }
  frame.Pop();
  return !failed;
}
