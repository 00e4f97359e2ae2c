/*
 * Runs the lifetime of one embedded object: its reference count, the helper objects that answer
 * for its interfaces, and the ending of a program no longer needed. The constructor only takes the
 * factory; FInit must succeed before QueryInterface can give more than IUnknown. The helpers and
 * the link keep a plain pointer back to this object and share its public fields. When the last
 * reference goes, the destructor takes the parts down in a fixed order and CloseApplication
 * decides whether the frame should close too.
 */
#include "appframe/ServerObject.h"

#include <cstdio>
#include <new>

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Message.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/ServerClassFactory.h"
#include "appframe/ServerClassId.h"
#include "appframe/ServerDocumentLink.h"
#include "appframe/ServerGlue.h"
#include "appframe/ServerOleObject.h"
#include "appframe/ServerPersistence.h"
#include "appframe/AppFrameGlobals.h"

CLumicrafter::CLumicrafter(HWND frameWindow, CLumicrafterClassFactory* factory)
    : frame(frameWindow), clsid(kServerClsid), factory_(factory) {
  factory_->AddRef();
  nativeFormat = CLIPFORMAT(RegisterClipboardFormat(kNativeFormatName));
}

// The advise holders and the site are released after the link, so they are still set while the
// link closes its document.
CLumicrafter::~CLumicrafter() {
  // A file opened by name holds nothing here: what is held is the storage
  // protocol's.
  if (stream != nullptr) stream->Release();
  if (storage != nullptr) storage->Release();
  stream = nullptr;
  storage = nullptr;
  persistStorage_.reset();
  dataObject_.reset();
  oleObject_.reset();
  persistFile_.reset();
  // The link closes a document still open for this object.
  link_.reset();
  if (dataAdviseHolder != nullptr) dataAdviseHolder->Release();
  if (oleAdviseHolder != nullptr) oleAdviseHolder->Release();
  if (clientSite != nullptr) clientSite->Release();
  const bool closing = QuitInProgress() || (gApplication != nullptr && gApplication->Quitting());
  // The File menu is shared by all objects, so it is restored only when no document is served any
  // more, and left alone while the program quits.
  if (!closing && factory_->ServedDocumentCount() == 0) UpdateServerMenus(false, this);
  factory_->Release();
  // CloseApplication asks ServerClassFactory() for the factory instead of using factory_, whose
  // reference has just been given up.
  CloseApplication();
}

HRESULT CLumicrafter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown)
    *object = static_cast<IUnknown*>(this);
  else if (iid == IID_IOleObject && oleObject_)
    *object = static_cast<IOleObject*>(oleObject_.get());
  else if (iid == IID_IDataObject && dataObject_)
    *object = static_cast<IDataObject*>(dataObject_.get());
  else if ((iid == IID_IPersistStorage || iid == IID_IPersist) && persistStorage_)
    *object = static_cast<IPersistStorage*>(persistStorage_.get());
  else if (iid == IID_IPersistFile && persistFile_)
    *object = static_cast<IPersistFile*>(persistFile_.get());
  if (*object == nullptr) return E_NOINTERFACE;
  // Counting goes through the pointer handed out, so a helper raises its own count as well as the
  // owner's.
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG CLumicrafter::AddRef() { return ++references_; }

// The count starts at 0, so a creator must take a reference before anything releases one. The
// result is copied to a local because the members are gone after the delete.
ULONG CLumicrafter::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

bool CLumicrafter::FInit() {
  formats[0] = FORMATETC{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  formats[1] = FORMATETC{CLIPFORMAT(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  // The nothrow allocations leave a null pointer on failure, which the single test at the end
  // catches.
  persistStorage_.reset(new (std::nothrow) CImpIPersistStorage(this));
  dataObject_.reset(new (std::nothrow) CImpIDataObjectEmbedded(this));
  oleObject_.reset(new (std::nothrow) CImpIOleObject(this));
  persistFile_.reset(new (std::nothrow) CImpIPersistFile(this));
  link_.reset(new (std::nothrow) CLumicrafterDocument(frame, this));
  return persistStorage_ && dataObject_ && oleObject_ && persistFile_ && link_;
}

bool CLumicrafter::CloseApplication() {
  CLumicrafterClassFactory* factory = ServerClassFactory();
  const bool closing = QuitInProgress() || (gApplication != nullptr && gApplication->Quitting());
  const int served = factory != nullptr ? factory->ServedDocumentCount() : 0;
  const bool userDocument = factory != nullptr && factory->UserDocument();
  if (served == 0 && !userDocument && IsEmbedded() && !closing) {
    RevokeServerClassObject();
    // Posted, not sent: this can run inside the destructor, which must finish before the frame
    // handles the close.
    PostMessage(frame, WM_CLOSE, 0, 0);
  }
  return true;
}

std::string CLumicrafter::GetEmbeddedDocumentName() const {
  if (!oleObject_) return {};
  const std::string word = LibraryText(kEmbeddedDocumentWordString, 63, "Lumicrafter Image");
  char name[256];
  // The number is one above the present count, so the first document gets 1 if it is named before
  // AddServedDocument counts it.
  std::snprintf(name, sizeof name, "%s %d in %s", word.c_str(), factory_->ServedDocumentCount() + 1,
                oleObject_->ContainerObjectName());
  return name;
}

int32_t CLumicrafter::IsDocumentChanged() const {
  return link_ && link_->Document() != nullptr ? link_->Document()->GetChangeCount() : 0;
}

int CLumicrafter::AddServedDocument() { return factory_->AddServedDocument(); }
int CLumicrafter::RemoveServedDocument() { return factory_->RemoveServedDocument(); }

// The caller gets its own reference to the stream and must give it back through ReleaseConnection,
// which casts the pointer back to IStream.
void* CLumicrafter::AcquireConnection() {
  if (stream == nullptr) return nullptr;
  stream->AddRef();
  return stream;
}

void CLumicrafter::ReleaseConnection(void* connection) {
  if (connection != nullptr) static_cast<IStream*>(connection)->Release();
}

void CLumicrafter::DocumentClosing(TBaseDocument* document) { EmbeddedDocumentClosing(document); }
void CLumicrafter::DocumentSaved() { NotifyEmbeddedDocumentSaved(this); }
void CLumicrafter::DocumentDestroyed() { CloseEmbeddedDocumentWindow(this); }
