/*
 * Keeps the program's single class factory and its registration with COM. Registration makes the
 * factory and holds one reference to it; COM then calls CreateInstance for each object wanted,
 * which refuses while the program is closing or in a modal state. Shut-down revokes the
 * registration before dropping that reference.
 */
#include "appframe/ServerClassFactory.h"

#include <new>

#include "framework/application/Application.h"
#include "appframe/ServerClassId.h"
#include "appframe/ServerObject.h"
#include "appframe/AppFrameGlobals.h"

namespace {

CLumicrafterClassFactory* gFactory = nullptr;
DWORD gRegistration = 0;

bool ApplicationClosing() { return QuitInProgress() || (gApplication != nullptr && gApplication->Quitting()); }

}  // namespace

HRESULT CLumicrafterClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    // The caller receives its own reference with the interface and must release it.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CLumicrafterClassFactory::AddRef() { return ++references_; }

ULONG CLumicrafterClassFactory::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CLumicrafterClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (ApplicationClosing()) return E_OUTOFMEMORY;
  // No request is served while a modal dialog or a file dialog runs.
  if (InModalState()) return E_NOINTERFACE;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* server = new (std::nothrow) CLumicrafter(frame_, this);
  if (server == nullptr) return E_OUTOFMEMORY;
  // The object lives by its references from here: the query below holds it.
  server->AddRef();
  HRESULT result = E_NOINTERFACE;
  // An object whose FInit fails is never queried, and the caller gets E_NOINTERFACE with a null
  // pointer.
  if (server->FInit()) result = server->QueryInterface(iid, object);
  // On success the reference taken by the query remains with the caller.
  server->Release();
  return result;
}

HRESULT CLumicrafterClassFactory::LockServer(BOOL lock) {
  locks_ += lock ? 1 : -1;
  return S_OK;
}

CLumicrafterClassFactory* ServerClassFactory() { return gFactory; }

bool RegisterServerClassFactory(HWND frame) {
  if (gFactory != nullptr) return true;
  gFactory = new CLumicrafterClassFactory(frame);
  // This reference belongs to the global pointer and is given back in ReleaseServerClassFactory.
  gFactory->AddRef();
  if (FAILED(CoRegisterClassObject(kServerClsid, gFactory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                   &gRegistration))) {
    gRegistration = 0;
    return false;
  }
  return true;
}

void RevokeServerClassObject() {
  // Zero means no registration, so a second call does nothing.
  if (gRegistration != 0) CoRevokeClassObject(gRegistration);
  gRegistration = 0;
}

bool ServerClassObjectRegistered() { return gRegistration != 0; }

void ReleaseServerClassFactory() {
  // Revoking first makes COM let go of the factory before the program's own reference goes.
  RevokeServerClassObject();
  if (gFactory != nullptr) gFactory->Release();
  gFactory = nullptr;
}

void MarkUserDocument() {
  if (gFactory != nullptr) gFactory->SetUserDocument();
}
