#pragma once
// Embedding: the interfaces between a container and the objects it embeds.
// The container gives each object a client site; the object (IOleObject)
// shows and closes itself on verbs, keeps itself in the container's storage
// (IPersistStorage) or a file (IPersistFile), and tells the container of
// changes through advise sinks (platform/ole/AdviseHolder.h).
//
// Monikers and bind contexts do not exist here: they are only passed through
// (an object answers that it has none).
#include "platform/gdi/GdiTypes.h"
#include "platform/ole/DataObject.h"
#include "platform/user/WindowTypes.h"

class IMoniker : public IUnknown {};
class IBindCtx : public IUnknown {};

using SIZEL = SIZE;

// Verbs.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr LONG OLEIVERB_DISCARDUNDOSTATE = -6;
// Close options.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD OLECLOSE_PROMPTSAVE = 2;
// Status bits (GetMiscStatus).
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 1;
constexpr DWORD OLEMISC_ONLYICONIC = 2;
constexpr DWORD OLEMISC_INSERTNOTREPLACE = 4;
constexpr DWORD OLEMISC_STATIC = 8;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 16;
constexpr DWORD OLEMISC_CANLINKBYOLE1 = 32;
constexpr DWORD OLEMISC_ISLINKOBJECT = 64;
constexpr DWORD OLEMISC_INSIDEOUT = 128;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 256;
constexpr DWORD OLEMISC_RENDERINGISDEVICEINDEPENDENT = 512;
// User type forms (GetUserType).
constexpr DWORD USERCLASSTYPE_FULL = 1;
constexpr DWORD USERCLASSTYPE_SHORT = 2;
constexpr DWORD USERCLASSTYPE_APPNAME = 3;
// Monikers asked of a site.
constexpr DWORD OLEGETMONIKER_ONLYIFTHERE = 1;
constexpr DWORD OLEGETMONIKER_FORCEASSIGN = 2;
constexpr DWORD OLEGETMONIKER_UNASSIGN = 3;
constexpr DWORD OLEGETMONIKER_TEMPFORUSER = 4;
constexpr DWORD OLEWHICHMK_CONTAINER = 1;
constexpr DWORD OLEWHICHMK_OBJREL = 2;
constexpr DWORD OLEWHICHMK_OBJFULL = 3;

// Results.
constexpr HRESULT OLE_S_USEREG = 0x00040000;
constexpr HRESULT OLE_E_NOTRUNNING = int32_t(0x80040005);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT OLEOBJ_E_NOVERBS = int32_t(0x80040180);

struct OLEVERB {
  LONG lVerb = 0;
  LPOLESTR lpszVerbName = nullptr;
  DWORD fuFlags = 0;
  DWORD grfAttribs = 0;
};

class IEnumOLEVERB : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, OLEVERB* verbs, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumOLEVERB** copy) = 0;
};

class IEnumUnknown : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumUnknown** copy) = 0;
};

class IParseDisplayName : public IUnknown {
 public:
  virtual HRESULT ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** moniker) = 0;
};

class IOleContainer : public IParseDisplayName {
 public:
  virtual HRESULT EnumObjects(DWORD flags, IEnumUnknown** objects) = 0;
  // A locked container stays running while an object of it is open.
  virtual HRESULT LockContainer(BOOL lock) = 0;
};

class IOleClientSite : public IUnknown {
 public:
  // The container saves the object (through its IPersistStorage).
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

class IOleObject : public IUnknown {
 public:
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR containerApplication, LPCOLESTR containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetUserType(DWORD form, LPOLESTR* userType) = 0;
  // Sizes in HIMETRIC.
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** connections) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;
};

class IPersist : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

class IPersistStorage : public IPersist {
 public:
  // S_OK when changed since the last save, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  virtual HRESULT SaveCompleted(IStorage* newStorage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
};

class IPersistFile : public IPersist {
 public:
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
  virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
  // The name is the caller's to free with the task allocator.
  virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;
};
