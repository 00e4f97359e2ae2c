#pragma once
// How a server object keeps itself: IPersistStorage in the container's
// storage (its "CONTENTS" stream holds the document in the native layered
// format), with the storage protocol's four states, and IPersistFile for a
// document file opened or saved by name.
#include "platform/ole/OleObject.h"
#include "appframe/ServerObject.h"

class TBaseDocument;

// The storage protocol: uninitialised -> (InitNew or Load) -> normal ->
// Save -> no-scribble -> SaveCompleted -> normal; HandsOffStorage at any
// time leads to hands-off, left only by SaveCompleted with a storage.
enum class StorageState { kNormal = 0, kUninitialised = 1, kNoScribble = 2, kHandsOff = 3 };

class CImpIPersistStorage final : public CServerInterface<IPersistStorage> {
 public:
  explicit CImpIPersistStorage(CLumicrafter* owner) : CServerInterface(owner) {}

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT SaveCompleted(IStorage* newStorage) override;
  HRESULT HandsOffStorage() override;

  StorageState State() const { return state_; }
  void SetState(StorageState state) { state_ = state; }

 private:
  StorageState state_ = StorageState::kUninitialised;
};

// File names the object opens and saves hold at most this many bytes.
constexpr size_t kLongestServedFileName = 255;

class CImpIPersistFile final : public CServerInterface<IPersistFile> {
 public:
  explicit CImpIPersistFile(CLumicrafter* owner) : CServerInterface(owner) {}

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  // The named file's document opened, titled with the name; E_FAIL for an
  // empty name or one longer than the field holds (never cut: it would
  // name another file), the open's failure when it cannot be read.
  HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
  // The document saved into the named file (a compound file whose
  // "CONTENTS" stream holds it), committed; the failure's code otherwise.
  HRESULT Save(LPCOLESTR fileName, BOOL remember) override;
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  // S_FALSE with the default name ".KQD": there is no current file.
  HRESULT GetCurFile(LPOLESTR* fileName) override;
};

// The served document saved into its object's held stream: its save command
// (99) posted and performed with the pending commands. False when either
// raised (or there is no document).
bool SaveServedDocumentToStream(TBaseDocument* document);
