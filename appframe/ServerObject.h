#pragma once
// The server object: one for each object a container embeds. Its IUnknown
// answers for the four interface objects (IOleObject, IDataObject,
// IPersistStorage with IPersist, IPersistFile), and its document link ties
// it to the image document the person edits in the frame. To that document
// the object is the OLE link (TDocumentOleLink) it saves through and tells
// of its closing.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/documents/DocumentCommand.h"
#include "platform/ole/AdviseHolder.h"
#include "platform/ole/OleObject.h"
#include "platform/user/WindowTypes.h"

class CLumicrafterClassFactory;
class CLumicrafterDocument;
class CImpIOleObject;
class CImpIDataObjectEmbedded;
class CImpIPersistStorage;
class CImpIPersistFile;

// The user type and clipboard format of the program's embedded objects.
constexpr const char* kNativeFormatName = "Velna Lumicrafter Image";

class CLumicrafter final : public IUnknown, public TDocumentOleLink {
 public:
  CLumicrafter(HWND frame, CLumicrafterClassFactory* factory);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The format table, the four interface objects and the document link;
  // false when any of them is missing.
  bool FInit();
  // Closes a program that was started only to serve objects once nothing is
  // served any more and the person opened nothing: the class object is
  // revoked and the frame asked to close. Always true.
  bool CloseApplication();
  // String 108, the number of the next served document and the container's
  // object name: "<word> 2 in Doc1" (empty without the OLE object interface).
  std::string GetEmbeddedDocumentName() const;
  // The change count of the served document (0 without one).
  int32_t IsDocumentChanged() const;
  int AddServedDocument();
  int RemoveServedDocument();

  // TDocumentOleLink: the references, the held stream as the container
  // connection, and what the document tells.
  void AddReference() override { AddRef(); }
  void ReleaseReference() override { Release(); }
  void* AcquireConnection() override;
  void ReleaseConnection(void* connection) override;
  bool LoadedFromFile() const override { return loadedFromFile; }
  void DocumentClosing(TBaseDocument* document) override;
  void DocumentSaved() override;
  void DocumentDestroyed() override;

  CImpIOleObject* OleObject() const { return oleObject_.get(); }
  CImpIDataObjectEmbedded* DataObject() const { return dataObject_.get(); }
  CImpIPersistStorage* PersistStorage() const { return persistStorage_.get(); }
  CLumicrafterDocument* Link() const { return link_.get(); }
  CLumicrafterClassFactory* Factory() const { return factory_; }

  // The object's state, shared by its interface objects and the link.
  HWND frame;
  bool keepName = false;
  bool shown = false;
  bool loadedFromFile = false;
  bool titleSet = false;
  // The storage and its "CONTENTS" stream held (each with a reference).
  IStorage* storage = nullptr;
  IStream* stream = nullptr;
  CLSID clsid;
  IDataAdviseHolder* dataAdviseHolder = nullptr;
  IOleAdviseHolder* oleAdviseHolder = nullptr;
  IOleClientSite* clientSite = nullptr;
  bool containerLocked = false;
  CLIPFORMAT nativeFormat = 0;
  // What the object renders: CF_DIB and CF_METAFILEPICT of its content.
  std::array<FORMATETC, 2> formats;

 private:
  ~CLumicrafter() override;

  ULONG references_ = 0;
  CLumicrafterClassFactory* factory_;
  std::unique_ptr<CImpIPersistStorage> persistStorage_;
  std::unique_ptr<CImpIDataObjectEmbedded> dataObject_;
  std::unique_ptr<CImpIOleObject> oleObject_;
  std::unique_ptr<CImpIPersistFile> persistFile_;
  std::unique_ptr<CLumicrafterDocument> link_;
};

// The part every interface object of the server object shares: the IUnknown
// calls go to the owner; AddRef and Release are also counted here.
template <class Interface>
class CServerInterface : public Interface {
 public:
  explicit CServerInterface(CLumicrafter* owner) : owner_(owner) {}
  ~CServerInterface() override = default;
  CServerInterface(const CServerInterface&) = delete;
  CServerInterface& operator=(const CServerInterface&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override { return owner_->QueryInterface(iid, object); }
  ULONG AddRef() override {
    ++references_;
    return owner_->AddRef();
  }
  ULONG Release() override {
    --references_;
    return owner_->Release();
  }

 protected:
  CLumicrafter* owner_;
  ULONG references_ = 0;
};
