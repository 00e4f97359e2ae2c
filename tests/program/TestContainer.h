#pragma once
// A container, as a word processor embedding the program's pictures would
// be: it keeps each object in a storage of its own, gives it a client site,
// listens to it, and saves it when asked (the class first, as containers do,
// then IPersistStorage::Save into the same storage and SaveCompleted).
#include <string>
#include <vector>

#include "platform/ole/OleObject.h"
#include "appframe/ServerClassId.h"

namespace test_container {

class Site final : public IOleClientSite, public IOleContainer, public IAdviseSink {
 public:
  // IUnknown, shared by the three interfaces; the site lives on the stack.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *object = static_cast<IOleClientSite*>(this);
    if (iid == IID_IOleContainer || iid == IID_IParseDisplayName) *object = static_cast<IOleContainer*>(this);
    if (iid == IID_IAdviseSink) *object = static_cast<IAdviseSink*>(this);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  // IOleClientSite.
  HRESULT SaveObject() override {
    ++saveRequests;
    if (object == nullptr || storage == nullptr) return E_FAIL;
    IPersistStorage* persist = nullptr;
    if (object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)) != S_OK) return E_FAIL;
    CLSID clsid;
    persist->GetClassID(&clsid);
    WriteClassStg(storage, clsid);
    lastSave = persist->Save(storage, TRUE);
    persist->SaveCompleted(nullptr);
    persist->Release();
    if (lastSave == S_OK) storage->Commit(STGC_DEFAULT);
    return lastSave;
  }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IOleContainer** container) override {
    *container = this;
    AddRef();
    return S_OK;
  }
  HRESULT ShowObject() override {
    ++shows;
    return S_OK;
  }
  HRESULT OnShowWindow(BOOL show) override {
    (show ? windowShown : windowHidden)++;
    return S_OK;
  }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleContainer.
  HRESULT ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
  HRESULT EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
  HRESULT LockContainer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }

  // IAdviseSink.
  void OnDataChange(FORMATETC*, STGMEDIUM*) override { ++dataChanges; }
  void OnViewChange(DWORD, LONG) override {}
  void OnRename(IMoniker*) override {}
  void OnSave() override { ++saves; }
  void OnClose() override { ++closes; }

  // The object and its storage, once embedded.
  IOleObject* object = nullptr;
  IStorage* storage = nullptr;
  HRESULT lastSave = S_OK;
  ULONG references = 0;
  int saveRequests = 0, shows = 0, windowShown = 0, windowHidden = 0, locks = 0;
  int dataChanges = 0, saves = 0, closes = 0;
};

// A new object of the program's class; null when refused.
inline IOleObject* CreateObject() {
  IOleObject* object = nullptr;
  CoCreateInstance(kServerClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  return object;
}

template <class T>
T* Ask(IUnknown* object, REFIID iid) {
  void* answer = nullptr;
  return object != nullptr && object->QueryInterface(iid, &answer) == S_OK ? static_cast<T*>(answer) : nullptr;
}

// Embeds a new object as a container inserts one: a storage of the named
// file, InitNew, the site, the names, the advise sinks. Answers InitNew's
// result.
inline HRESULT Insert(Site& site, const std::u16string& file, const char16_t* containerObject) {
  site.object = CreateObject();
  if (site.object == nullptr) return E_FAIL;
  StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                   &site.storage);
  IPersistStorage* persist = Ask<IPersistStorage>(site.object, IID_IPersistStorage);
  const HRESULT made = persist->InitNew(site.storage);
  persist->Release();
  site.object->SetClientSite(&site);
  site.object->SetHostNames(u"Writer", containerObject);
  DWORD connection = 0;
  site.object->Advise(&site, &connection);
  IDataObject* data = Ask<IDataObject>(site.object, IID_IDataObject);
  const FORMATETC format{8, nullptr, 1, -1, 1};
  data->DAdvise(&format, ADVF_NODATA, &site, &connection);
  data->Release();
  return made;
}

// Lets the object go as a container closing it does.
inline void Remove(Site& site, DWORD saveOption) {
  if (site.object == nullptr) return;
  site.object->Close(saveOption);
  site.object->SetClientSite(nullptr);
  site.object->Release();
  site.object = nullptr;
  if (site.storage != nullptr) site.storage->Release();
  site.storage = nullptr;
}

}  // namespace test_container
