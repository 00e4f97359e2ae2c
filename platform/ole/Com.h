#pragma once
// The component object model as this stand-in offers it, all within the
// process: globally unique identifiers, IUnknown, class objects registered in
// a table and made into objects by CoCreateInstance, and the task allocator.
// There is no other process here to serve: a class registered as a local
// server is found by CoCreateInstance of this process like any other.
// User-interface thread only.
#include <cstdint>

#include "platform/kernel/Win32Types.h"

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Text of the object model: UTF-16.
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr GUID GUID_NULL{};

// A clipboard format number.
using CLIPFORMAT = uint16_t;

// The interfaces of the standard set (their published identifiers).
constexpr GUID StandardIid(uint32_t first) {
  return GUID{first, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}
constexpr IID IID_IUnknown = StandardIid(0x00000000);
constexpr IID IID_IClassFactory = StandardIid(0x00000001);
constexpr IID IID_IMalloc = StandardIid(0x00000002);
constexpr IID IID_ILockBytes = StandardIid(0x0000000A);
constexpr IID IID_IStorage = StandardIid(0x0000000B);
constexpr IID IID_IStream = StandardIid(0x0000000C);
constexpr IID IID_IEnumSTATSTG = StandardIid(0x0000000D);
constexpr IID IID_IBindCtx = StandardIid(0x0000000E);
constexpr IID IID_IMoniker = StandardIid(0x0000000F);
constexpr IID IID_IEnumUnknown = StandardIid(0x00000100);
constexpr IID IID_IEnumFORMATETC = StandardIid(0x00000103);
constexpr IID IID_IEnumOLEVERB = StandardIid(0x00000104);
constexpr IID IID_IEnumSTATDATA = StandardIid(0x00000105);
constexpr IID IID_IPersistStorage = StandardIid(0x0000010A);
constexpr IID IID_IPersistFile = StandardIid(0x0000010B);
constexpr IID IID_IPersist = StandardIid(0x0000010C);
constexpr IID IID_IDataObject = StandardIid(0x0000010E);
constexpr IID IID_IAdviseSink = StandardIid(0x0000010F);
constexpr IID IID_IDataAdviseHolder = StandardIid(0x00000110);
constexpr IID IID_IOleAdviseHolder = StandardIid(0x00000111);
constexpr IID IID_IOleObject = StandardIid(0x00000112);
constexpr IID IID_IOleClientSite = StandardIid(0x00000118);
constexpr IID IID_IParseDisplayName = StandardIid(0x0000011A);
constexpr IID IID_IOleContainer = StandardIid(0x0000011B);
constexpr IID IID_IDropSource = StandardIid(0x00000121);
constexpr IID IID_IDropTarget = StandardIid(0x00000122);

// Results.
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_ABORT = int32_t(0x80004004);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT CLASS_E_NOAGGREGATION = int32_t(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = int32_t(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = int32_t(0x800401F0);
constexpr HRESULT CO_E_OBJNOTREG = int32_t(0x800401FB);
constexpr HRESULT CO_E_CLASSSTRING = int32_t(0x800401F3);

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

class IMalloc : public IUnknown {
 public:
  virtual void* Alloc(SIZE_T bytes) = 0;
  virtual void* Realloc(void* block, SIZE_T bytes) = 0;
  virtual void Free(void* block) = 0;
  // The size of a block of this allocator; (SIZE_T)-1 for null.
  virtual SIZE_T GetSize(void* block) = 0;
  // 1 when the block is this allocator's, 0 when not, -1 for null.
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};

// Contexts and registration kinds.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD MEMCTX_TASK = 1;

// The object model is ready once OleInitialize was called (it counts; S_FALSE
// when it was ready already); the last OleUninitialize revokes the class
// objects still registered.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Registers a class object (it gets a reference until it is revoked); the
// cookie names the registration. CO_E_NOTINITIALIZED before OleInitialize.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie);
// CO_E_OBJNOTREG for a cookie that names no registration.
HRESULT CoRevokeClassObject(DWORD cookie);
// The registered class object for the class in one of the contexts asked
// for: REGDB_E_CLASSNOTREG when there is none. A class registered for
// single use is taken out of the table by the first request.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
// The class object's CreateInstance for the interface.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The task allocator (MEMCTX_TASK only) with a reference for the caller.
HRESULT CoGetMalloc(DWORD context, IMalloc** malloc);
void* CoTaskMemAlloc(SIZE_T bytes);
void* CoTaskMemRealloc(void* block, SIZE_T bytes);
void CoTaskMemFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its terminating zero into
// the buffer; answers the characters written (39), or 0 when it is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The braced form back; CO_E_CLASSSTRING for any other text.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
