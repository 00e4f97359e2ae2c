/*
 * Keeps a process-wide table of registered class objects and a task allocator, and builds the
 * object calls on them. An initialise count gates registration and lookup; when it falls back to
 * zero the table is emptied and the references it holds are released. Creating an instance runs
 * from the table lookup to the class factory to the new object. The allocator and the GUID text
 * conversions work without that count. The shared state is not locked.
 */
#include "platform/ole/Com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// A row owns one reference to its object. A single-use row that has been handed out stays in the
// table with `used` set, so its cookie can still be revoked.
struct Registration {
  DWORD cookie = 0;
  CLSID clsid;
  IUnknown* object = nullptr;
  DWORD context = 0;
  DWORD flags = 0;
  bool used = false;
};

int gInitialised = 0;
// Starts at 1, so the 0 that CoRegisterClassObject stores first does not name the first
// registration.
DWORD gNextCookie = 1;
std::vector<Registration>& Registrations() {
  static std::vector<Registration> table;
  return table;
}

// The task allocator: blocks from the C heap, their sizes kept beside them.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The allocator lives as long as the process.
  ULONG AddRef() override { return 2; }
  // The counts are fixed and nothing is ever deleted here, which is why QueryInterface hands out
  // the pointer without AddRef.
  ULONG Release() override { return 1; }

  void* Alloc(SIZE_T bytes) override {
    // malloc(0) may answer null, so one byte is asked for and null means failure only. The
    // recorded size stays 0.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) sizes_[block] = bytes;
    return block;
  }
  void* Realloc(void* block, SIZE_T bytes) override {
    if (block == nullptr) return Alloc(bytes);
    // Null answers a successful free here, not a failure.
    if (bytes == 0) {
      Free(block);
      return nullptr;
    }
    auto found = sizes_.find(block);
    if (found == sizes_.end()) return nullptr;
    void* moved = std::realloc(block, bytes);
    if (moved == nullptr) return nullptr;
    // The old entry goes first: realloc may return the same address, and erasing afterwards would
    // drop the new size. When realloc fails, block and entry are both still valid.
    sizes_.erase(found);
    sizes_[moved] = bytes;
    return moved;
  }
  void Free(void* block) override {
    if (block == nullptr) return;
    auto found = sizes_.find(block);
    if (found == sizes_.end()) return;
    sizes_.erase(found);
    std::free(block);
  }
  SIZE_T GetSize(void* block) override {
    auto found = sizes_.find(block);
    return found != sizes_.end() ? found->second : SIZE_T(-1);
  }
  int DidAlloc(void* block) override {
    if (block == nullptr) return -1;
    return sizes_.count(block) != 0 ? 1 : 0;
  }
  void HeapMinimize() override {}

 private:
  std::unordered_map<void*, SIZE_T> sizes_;
};

TaskAllocator& Allocator() {
  static TaskAllocator allocator;
  return allocator;
}

void RevokeAll() {
  std::vector<Registration> table;
  // Release can run code that calls back into the table, so the rows are moved out before the loop
  // walks them.
  table.swap(Registrations());
  for (Registration& entry : table) entry.object->Release();
}

int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

HRESULT OleInitialize(void*) { return gInitialised++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (gInitialised == 0) return;
  if (--gInitialised == 0) RevokeAll();
}

HRESULT CoInitialize(void* reserved) { return OleInitialize(reserved); }
void CoUninitialize() { OleUninitialize(); }

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie) {
  if (cookie == nullptr || object == nullptr) return E_INVALIDARG;
  *cookie = 0;
  if (gInitialised == 0) return CO_E_NOTINITIALIZED;
  Registration entry;
  entry.cookie = gNextCookie++;
  entry.clsid = clsid;
  entry.object = object;
  entry.context = context;
  entry.flags = flags;
  Registrations().push_back(entry);
  object->AddRef();
  *cookie = entry.cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  auto& table = Registrations();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->cookie != cookie) continue;
    // The pointer is saved because erase destroys the row, and the row is gone before Release can
    // call back into the table.
    IUnknown* object = it->object;
    table.erase(it);
    object->Release();
    return S_OK;
  }
  return CO_E_OBJNOTREG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (gInitialised == 0) return CO_E_NOTINITIALIZED;
  for (Registration& entry : Registrations()) {
    // One shared context bit is enough: a row registered with 0x4 answers a request for 0x7 but
    // not one for 0x1.
    if (entry.used || !(entry.clsid == clsid) || (entry.context & context) == 0) continue;
    // REGCLS_SINGLEUSE is 0, so it must be compared; a bit test would never match.
    if (entry.flags == REGCLS_SINGLEUSE) entry.used = true;
    return entry.object->QueryInterface(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  const HRESULT found = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(found)) return found;
  const HRESULT made = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return made;
}

HRESULT CoGetMalloc(DWORD context, IMalloc** malloc) {
  if (malloc == nullptr) return E_POINTER;
  *malloc = nullptr;
  if (context != MEMCTX_TASK) return E_INVALIDARG;
  *malloc = &Allocator();
  return S_OK;
}

void* CoTaskMemAlloc(SIZE_T bytes) { return Allocator().Alloc(bytes); }
void* CoTaskMemRealloc(void* block, SIZE_T bytes) { return Allocator().Realloc(block, bytes); }
void CoTaskMemFree(void* block) { Allocator().Free(block); }

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  // 38 characters and the terminating zero make 39; a smaller buffer is left untouched.
  if (buffer == nullptr || size < 39) return 0;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) buffer[i] = OLECHAR(static_cast<unsigned char>(text[i]));
  return 39;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = GUID_NULL;
  if (text == nullptr) return CO_E_CLASSSTRING;
  // Positions of the hex digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  uint8_t bytes[16] = {};
  int nibble = 0;
  for (int i = 0; i < 38; ++i) {
    // Stops at the terminator, so a short text is never read past its end.
    if (text[i] == 0) return CO_E_CLASSSTRING;
    if (kShape[i] != 'X') {
      if (text[i] != OLECHAR(kShape[i])) return CO_E_CLASSSTRING;
      continue;
    }
    const int value = HexValue(text[i]);
    if (value < 0) return CO_E_CLASSSTRING;
    // The high digit comes first: "1F" gives 0x01, then 0x01 << 4 | 0xF = 0x1F. Braces and dashes
    // do not advance `nibble`, so the pairing holds across groups.
    bytes[nibble / 2] = uint8_t(bytes[nibble / 2] << 4 | value);
    ++nibble;
  }
  if (text[38] != 0) return CO_E_CLASSSTRING;
  // The text writes these fields with the highest byte first, so they are assembled by shifts,
  // whatever the machine's byte order. Any earlier failure leaves GUID_NULL.
  clsid->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  clsid->Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  clsid->Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  std::memcpy(clsid->Data4, bytes + 8, 8);
  return S_OK;
}
