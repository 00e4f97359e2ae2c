#pragma once
// IOleObject of the server object: the container's site and names, the
// verbs that show, open and hide the served document, closing, the extent
// and the OLE advise sinks.
#include <cstddef>

#include "platform/ole/OleObject.h"
#include "appframe/ServerObject.h"

// The container's names are kept in fields of this many bytes.
constexpr size_t kContainerNameField = 80;

class CImpIOleObject final : public CServerInterface<IOleObject> {
 public:
  explicit CImpIOleObject(CLumicrafter* owner) : CServerInterface(owner) {}

  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCOLESTR containerApplication, LPCOLESTR containerObject) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_FAIL; }
  HRESULT GetClipboardData(DWORD, IDataObject** data) override;
  HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                 const RECT* position) override;
  HRESULT EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT GetUserType(DWORD form, LPOLESTR* userType) override;
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT Unadvise(DWORD connection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** connections) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  const char* ContainerObjectName() const { return containerObject_; }
  const char* ContainerApplicationName() const { return containerApplication_; }

 private:
  // The shared end of SHOW and OPEN (and the frame's part of PRIMARY).
  void ShowDocument(bool tellSite);

  char containerObject_[kContainerNameField] = {};
  char containerApplication_[kContainerNameField] = {};
};

// A UTF-16 name in the program's code page in a field of `size` bytes: cut
// between two characters when it is longer, always ended by a zero. A null
// name leaves the field empty.
void CopyNameToField(LPCOLESTR name, char* field, size_t size);
