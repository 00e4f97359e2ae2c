/*
 * Finds resources by type and number in loaded modules, copies each into a memory handle and
 * remembers it in a cache, so that later requests get the same handle. A lookup goes through the
 * cache, then the current module, then the second library; ReadStoredResource makes the copy and
 * AddToCache records where it came from, which is what lets a purged handle be refilled. The
 * current module, the cache and the last error are shared globals, so a call's outcome depends on
 * the module selected before it, and the error has to be read before another call resets it.
 * InitResourceLayer has to run before the cache is of use.
 */
#include "toolbox/ResourceManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceContainer.h"
#include "toolbox/ResourceModules.h"
#include "toolbox/StringList.h"

namespace {

// Type, id and module are what ReloadPurgedResource needs to find the resource again. A null
// handle marks the entry as free.
struct CacheEntry {
  MemoryHandle handle = nullptr;
  FourCharCode type = 0xFFFFFFFF;
  int16_t id = -1;
  HMODULE module = nullptr;
};

// Last error of the layer. Many calls set it to 0 on entry, so it tells about the latest such call
// and not about a whole series.
ErrorCode gResourceError = 0;
// Module that lookups start from. It is a plain pointer, so CloseResourceModule has to move it
// away from a module being unloaded.
HMODULE gCurrent = nullptr;
HMODULE gFirst = nullptr;
HMODULE gSecond = nullptr;
HMODULE gProgram = nullptr;
// Null before InitResourceLayer and after ShutDownResourceLayer; the functions that use it test
// for that and then work as if nothing were cached.
std::array<CacheEntry, kResourceCacheEntries>* gCache = nullptr;

void ClearEntry(CacheEntry& entry) { entry = CacheEntry{}; }

CacheEntry* EntryOf(MemoryHandle handle) {
  // A null handle has to be turned away here, because it would match the first free entry.
  if (gCache == nullptr || handle == nullptr) return nullptr;
  for (auto& entry : *gCache)
    if (entry.handle == handle) return &entry;
  return nullptr;
}

void ForgetHandle(MemoryHandle handle) {
  if (CacheEntry* entry = EntryOf(handle)) ClearEntry(*entry);
}

// Fills free entries from the end of the table; answers a free entry or null.
CacheEntry* FreeCacheEntry() {
  if (gCache == nullptr) return nullptr;
  auto& cache = *gCache;
  for (auto& entry : cache)
    if (entry.handle == nullptr) return &entry;
  return nullptr;
}

// Closes gaps by moving the last used entry into the first hole. Entries A, -, B, -, C become A,
// C, B: C fills the hole at 1, and the search from the end then meets the hole at 3 and stops.
// Entries change places, so a CacheEntry pointer must not be kept across this call.
void CompactCache() {
  if (gCache == nullptr) return;
  auto& cache = *gCache;
  int last = kResourceCacheEntries - 1;
  for (int i = 0; i < last; ++i) {
    if (cache[i].handle != nullptr) continue;
    while (last > i && cache[last].handle == nullptr) --last;
    if (last <= i) break;
    cache[i] = cache[last];
    ClearEntry(cache[last]);
  }
}

bool IsFixedModule(HMODULE module) {
  // The null test matters because any of the three globals may itself be null.
  return module != nullptr && (module == gFirst || module == gSecond || module == gProgram);
}

int32_t ReadLE32(const uint8_t* p) {
  // Each byte is widened to unsigned first, so that a top byte of 0x80 or more is not shifted into
  // the sign bit of an int.
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24));
}
void WriteLE32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}
void WriteLE16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(uint16_t(v));
  p[1] = uint8_t(uint16_t(v) >> 8);
}

HRSRC FindIn(HMODULE module, FourCharCode type, int16_t id) {
  if (module == nullptr) return nullptr;
  std::string typeName = WindowsResourceTypeName(type);
  // The cast to uint16_t stops a negative id from being sign-extended: -1 is looked up as 65535.
  return FindResource(module, MAKEINTRESOURCE(uint16_t(id)), typeName.c_str());
}

// Copies a stored resource into a new resource handle; null and the last
// error on failure.
MemoryHandle ReadStoredResource(HMODULE module, HRSRC found, FourCharCode type, int16_t id) {
  // Stored form: two header bytes, a zero-terminated name if flagged, then the data. Handle form:
  // the data first, then the name, then a trailer with id, type and data length. Putting the data
  // first lets callers use the handle's start directly, while GetResourceInfoChecked finds the
  // rest from the end.
  HGLOBAL loaded = LoadResource(module, found);
  auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  uint32_t size = SizeofResource(module, found);
  if (bytes == nullptr || size < 2) {
    FreeResource(loaded);
    gResourceError = kBadResourceFormat;
    return nullptr;
  }
  uint8_t flags = bytes[0];
  uint32_t nameBytes = 0;  // with the zero
  if (flags & kStoredResourceNamed) {
    // The search is limited to the bytes after the header, so a name without its zero is reported
    // as a bad format instead of being read past the end.
    const void* zero = std::memchr(bytes + 2, 0, size - 2);
    if (zero == nullptr) {
      FreeResource(loaded);
      gResourceError = kBadResourceFormat;
      return nullptr;
    }
    nameBytes = uint32_t(static_cast<const uint8_t*>(zero) - (bytes + 2)) + 1;
  }
  uint32_t dataBytes = size - 2 - nameBytes;
  // The 2 header bytes go and 10 trailer bytes come, hence 8 more. A stored size of 20 with the
  // name "Logo" gives 5 name bytes and 13 data bytes; the name lands at 13, the trailer at 18, and
  // the total is 28.
  uint64_t total = uint64_t(size) + 8;
  // NewMemoryHandle takes a signed 32-bit size; the sum is made in 64 bits so that it cannot wrap
  // before this test.
  if (total > 0x7FFFFFFF) {
    FreeResource(loaded);
    gResourceError = kMemFullErr;
    return nullptr;
  }
  MemoryHandle handle = NewMemoryHandle(int32_t(total));
  if (handle == nullptr) {
    FreeResource(loaded);
    gResourceError = kMemFullErr;
    return nullptr;
  }
  MarkHandleAsResource(handle);
  if (flags & kStoredResourcePurgeable) MakeHandlePurgeable(handle);
  uint8_t* out = HandleData(handle);
  std::memcpy(out, bytes + 2 + nameBytes, dataBytes);
  std::memcpy(out + dataBytes, bytes + 2, nameBytes);
  uint8_t* trailer = out + dataBytes + nameBytes;
  WriteLE16(trailer, id);
  WriteLE32(trailer + 2, int32_t(type));
  WriteLE32(trailer + 6, int32_t(dataBytes));
  FreeResource(loaded);
  return handle;
}

void AddToCache(MemoryHandle handle, FourCharCode type, int16_t id, HMODULE module) {
  // A resource that finds no free entry is still handed to the caller, but the next request for it
  // reads another copy, and ShutDownResourceLayer does not dispose it.
  CacheEntry* entry = FreeCacheEntry();
  if (entry == nullptr) {
    CompactCache();
    entry = FreeCacheEntry();
  }
  if (entry == nullptr) {
    // Every entry holds a resource: this one stays outside the cache, and so
    // must not be purged, since nothing could read it back.
    MakeHandleUnpurgeable(handle);
    MarkHandleAsResource(handle);
    return;
  }
  *entry = CacheEntry{handle, type, id, module};
}

// InitResourceLayer registers this with the memory layer. It does nothing for a handle that has no
// entry, so code here may clear an entry first and dispose the handle afterwards.
void ReleaseHook(MemoryHandle handle) { ForgetHandle(handle); }

// A purged handle still exists but has lost its data, which sets it apart from a null handle.
bool Purged(MemoryHandle handle) { return handle != nullptr && handle->data == nullptr; }

// Ids of a type in a module, in stored order.
std::vector<uint16_t> IdsOfType(HMODULE module, FourCharCode type) {
  std::vector<uint16_t> ids;
  const ResourceContainer* resources = ModuleResources(module);
  if (resources == nullptr) return ids;
  ResourceName wanted = ResourceName::Named(WindowsResourceTypeName(type));
  // Resources stored under a text name are left out, as they have no number to be fetched by.
  for (const auto& entry : resources->Entries())
    if (entry.type == wanted && entry.name.IsId()) ids.push_back(entry.name.id);
  return ids;
}

}  // namespace

std::string WindowsResourceTypeName(FourCharCode type) { return ResourceTypeNameOfCode(type); }

int16_t InitResourceLayer(HMODULE firstLibrary, HMODULE secondLibrary, HMODULE program) {
  // Old handles are disposed before the table is cleared and filled again. With the table empty,
  // the first library takes slot 1, and that number is the result; a null first library gives -1.
  ShutDownResourceLayer();
  ClearOpenTable();
  gFirst = firstLibrary;
  gSecond = secondLibrary;
  gProgram = program;
  gCurrent = firstLibrary;
  int16_t first = RegisterOpenModule(firstLibrary);
  RegisterOpenModule(secondLibrary);
  RegisterOpenModule(program);
  gCache = new std::array<CacheEntry, kResourceCacheEntries>();
  SetResourceHandleReleaser(ReleaseHook);
  gResourceError = 0;
  return first;
}

void ShutDownResourceLayer() {
  // Modules are not unloaded here and the open table keeps its slots; just the cached handles and
  // this layer's pointers go.
  ForgetStringListBases();
  if (gCache != nullptr) {
    for (auto& entry : *gCache) {
      if (entry.handle == nullptr) continue;
      MemoryHandle handle = entry.handle;
      // The entry is cleared before the disposal, so a release hook called on the way finds
      // nothing left to forget.
      ClearEntry(entry);
      DisposeMemoryHandle(handle);
    }
    delete gCache;
    gCache = nullptr;
  }
  gFirst = gSecond = gProgram = gCurrent = nullptr;
}

HMODULE FirstResourceLibrary() { return gFirst; }
HMODULE SecondResourceLibrary() { return gSecond; }
HMODULE ProgramResourceModule() { return gProgram; }

MemoryHandle GetResourceByTypeAndId(FourCharCode type, int16_t id) {
  gResourceError = 0;
  if (gCache != nullptr) {
    for (auto& entry : *gCache) {
      if (entry.handle == nullptr || entry.type != type || entry.id != id) continue;
      // With a plug-in module current, just entries read from that module count, so a library
      // resource with the same type and number cannot stand in for the plug-in's own. With a fixed
      // module current, an entry from any module will do.
      if (entry.module != gCurrent && !IsFixedModule(gCurrent)) continue;
      // The purged handle is refilled in place, so copies of it held elsewhere stay valid. If that
      // fails the result is not null but still has no data, and the last error tells why.
      if (Purged(entry.handle)) return ReloadPurgedResource(entry.handle);
      return entry.handle;
    }
  }
  HMODULE saved = gCurrent;
  HMODULE module = gCurrent;
  bool templateType = type == FourCC("ALRT") || type == FourCC("PICT") ||
                      type == FourCC("VIEW") || type == FourCC("view");
  // These four types are sought in the second library straight away when the first library or the
  // program is current; a plug-in is still searched first.
  if (templateType && (module == gFirst || module == gProgram)) module = gSecond;
  HRSRC found = FindIn(module, type, id);
  // The second library is the only fallback. The first library is searched just when it is the
  // current module.
  if (found == nullptr) {
    module = gSecond;
    found = FindIn(module, type, id);
  }
  if (found == nullptr) {
    gResourceError = kResNotFound;
    gCurrent = saved;
    return nullptr;
  }
  MemoryHandle handle = ReadStoredResource(module, found, type, id);
  // The module recorded is the one where the resource was found, which may differ from the current
  // one.
  if (handle != nullptr) AddToCache(handle, type, id, module);
  gCurrent = saved;
  return handle;
}

MemoryHandle GetNamedResource(FourCharCode type, const std::string& name) {
  gResourceError = 0;
  if (type == FourCC("PICT")) {
    if (MemoryHandle table = GetResourceByTypeAndId(FourCC("PTAB"), 1)) {
      const uint8_t* p = HandleData(table);
      int32_t size = GetHandleLogicalSize(table);
      int32_t at = 0;
      // Each table entry is a 2-byte id, low byte first, a length byte, the name and one more
      // byte. Id 300 named "Logo" starts 2C 01 04 and takes 3 + 4 + 1 = 8 bytes, so the next entry
      // is at 8. Id 0 ends the table, and so does an entry whose name would run past the end.
      while (at + 3 <= size) {
        int16_t id = int16_t(uint16_t(p[at] | (p[at + 1] << 8)));
        if (id == 0) break;
        int32_t length = p[at + 2];
        if (at + 3 + length > size) break;
        if (size_t(length) == name.size() && std::memcmp(p + at + 3, name.data(), name.size()) == 0)
          return GetResourceByTypeAndId(type, id);
        at += 3 + length + 1;
      }
    }
    // A missing table is no failure of this call, so its error is dropped before the stored names
    // are searched.
    gResourceError = 0;
  }
  HMODULE module = gCurrent;
  const ResourceContainer* resources = ModuleResources(module);
  if (resources != nullptr) {
    ResourceName wanted = ResourceName::Named(WindowsResourceTypeName(type));
    for (const auto& entry : resources->Entries()) {
      if (!(entry.type == wanted) || !entry.name.IsId()) continue;
      auto data = resources->Data(entry);
      // Resources with no name, or with a name that lacks its zero, are passed over and the search
      // goes on.
      if (data.size() < 2 || !(data[0] & kStoredResourceNamed)) continue;
      const void* zero = std::memchr(data.data() + 2, 0, data.size() - 2);
      if (zero == nullptr) continue;
      size_t length = static_cast<const uint8_t*>(zero) - (data.data() + 2);
      // The match supplies just the number; GetResourceByTypeAndId then applies its own cache and
      // module order.
      if (length == name.size() && std::memcmp(data.data() + 2, name.data(), length) == 0)
        return GetResourceByTypeAndId(type, int16_t(entry.name.id));
    }
  }
  gResourceError = kResNotFound;
  return nullptr;
}

bool GetPatternListEntry(int16_t id, int16_t n, uint8_t pattern[8]) {
  // Zeros are written first, so each failing return leaves a blank pattern.
  std::memset(pattern, 0, 8);
  MemoryHandle list = GetResourceByTypeAndId(FourCC("PAT#"), id);
  if (list == nullptr || n < 1) return false;
  // Patterns lie end to end from byte 0, 8 bytes each: pattern 3 starts at 16 and needs a list of
  // at least 24 bytes.
  int64_t at = int64_t(n - 1) * 8;
  if (at + 8 > GetHandleLogicalSize(list)) return false;
  std::memcpy(pattern, HandleData(list) + at, 8);
  return true;
}

int16_t CountModuleResourcesOfType(FourCharCode type) {
  // For these two types the first library reports none, whatever it holds.
  if (gCurrent == gFirst && (type == FourCC("pipl") || type == FourCC("pimi"))) return 0;
  // The count is capped at 32767 so that it cannot turn negative in 16 bits.
  return int16_t(std::min<size_t>(IdsOfType(gCurrent, type).size(), 0x7FFF));
}

MemoryHandle GetIndexedModuleResourceOfType(FourCharCode type, int16_t n) {
  gResourceError = 0;
  auto ids = IdsOfType(gCurrent, type);
  if (n < 1 || size_t(n) > ids.size()) {
    gResourceError = kResNotFound;
    return nullptr;
  }
  // Ids are stored unsigned, so 65535 goes back to -1 here. The number n follows stored order, not
  // the order of ids.
  return GetResourceByTypeAndId(type, int16_t(ids[n - 1]));
}

void DisposeResourceHandle(MemoryHandle handle) {
  gResourceError = 0;
  if (handle == nullptr) return;
  // The entry has to go as well, or a later lookup would answer with a disposed handle.
  ForgetHandle(handle);
  DisposeMemoryHandle(handle);
}

void DetachResourceHandle(MemoryHandle handle) {
  if (handle == nullptr) return;
  // Once forgotten, the handle is no longer shared: the next request for this resource reads a new
  // copy.
  ForgetHandle(handle);
  ClearHandleResourceFlag(handle);
}

MemoryHandle ReloadPurgedResource(MemoryHandle handle) {
  // A null handle or one that still has its data comes back untouched, so this may be called
  // without testing first.
  if (handle == nullptr || !Purged(handle)) return handle;
  CacheEntry* entry = EntryOf(handle);
  if (entry == nullptr) FailUnimplemented();
  HRSRC found = FindIn(entry->module, entry->type, entry->id);
  if (found == nullptr) {
    gResourceError = kResNotFound;
    return handle;
  }
  MemoryHandle fresh = ReadStoredResource(entry->module, found, entry->type, entry->id);
  if (fresh == nullptr) return handle;
  // Swapping the contents keeps the caller's handle value and its cache entry good, where handing
  // out the new handle would leave both pointing at an empty one.
  ExchangeMemoryHandles(handle, fresh);
  // `fresh` now holds the empty record: let it go without touching the cache.
  ClearHandleResourceFlag(fresh);
  DisposeMemoryHandle(fresh);
  return handle;
}

ErrorCode GetResourceInfoChecked(MemoryHandle handle, int16_t* id, FourCharCode* type,
                                 std::string* name) {
  // The error is the return value alone; the layer's last error stays as it was. A purged handle
  // fails too, since its trailer went with the data.
  if (handle == nullptr || handle->data == nullptr || !(handle->flags & kHandleResource) ||
      handle->size < kResourceTrailerBytes)
    return kResNotFound;
  const uint8_t* data = HandleData(handle);
  int32_t logical = handle->size - kResourceTrailerBytes;
  const uint8_t* trailer = data + logical;
  int32_t dataBytes = ReadLE32(trailer + 6);
  if (id) *id = int16_t(uint16_t(trailer[0] | (trailer[1] << 8)));
  if (type) *type = FourCharCode(ReadLE32(trailer + 2));
  if (name) {
    name->clear();
    // A name is present when the data ends before the trailer begins: with 13 data bytes and the
    // trailer at 18, the name has the 5 bytes from 13. Otherwise the result is an empty name.
    if (dataBytes >= 0 && dataBytes < logical) {
      const char* text = reinterpret_cast<const char*>(data + dataBytes);
      *name = std::string(text, strnlen(text, size_t(logical - dataBytes)));
    }
  }
  return 0;
}

int32_t GetResourceSizeChecked(MemoryHandle handle) {
  // The answer is this call's own: an error left by an earlier call does not
  // make a good handle's size 0.
  gResourceError = 0;
  int32_t size = GetHandleLogicalSize(handle);
  if (size < 0 || gResourceError != 0) return 0;
  return size;
}

void GetResourceAttributesChecked(MemoryHandle) {
  gResourceError = 0;
  FailUnimplemented();
}

void SetResourceAttributesChecked(MemoryHandle, int16_t) {
  gResourceError = 0;
  FailUnimplemented();
}

ErrorCode SetResourceHandleState(MemoryHandle handle, int16_t attributes) {
  // Both properties are set on each call, so a clear bit undoes that state: 0x20 alone makes the
  // handle purgeable and also unlocks it, while 0x60 sets both.
  if (handle == nullptr || !(handle->flags & kHandleResource)) return kResNotFound;
  if (attributes & 0x20)
    MakeHandlePurgeable(handle);
  else
    MakeHandleUnpurgeable(handle);
  if (attributes & 0x40)
    LockMemoryHandle(handle);
  else
    UnlockMemoryHandle(handle);
  return 0;
}

bool IsCachedResourceHandle(MemoryHandle handle) { return EntryOf(handle) != nullptr; }

int16_t OpenResourceModule(const std::string& path) {
  gResourceError = 0;
  // Only our container format and code modules carrying one are modules
  // this loader accepts.
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    gResourceError = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? -43 : -1;
    return -1;
  }
  uint8_t head[4] = {};
  DWORD got = 0;
  BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  // Just the bytes really read are tested, so a file shorter than 4 bytes is judged by what it
  // has.
  if (!read || !HasModuleSignature(std::span<const uint8_t>(head, got))) {
    gResourceError = kBadResourceFormat;
    return -1;
  }
  HMODULE module = LoadLibrary(path.c_str());
  if (module == nullptr) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_MOD_NOT_FOUND: gResourceError = -43; break;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY: gResourceError = kMemFullErr; break;
      case ERROR_BAD_EXE_FORMAT: gResourceError = kBadResourceFormat; break;
      default: gResourceError = -1; break;
    }
    return -1;
  }
  int16_t reference = RegisterOpenModule(module);
  // With the table full there is no reference number to close the module by later, so the load is
  // undone at once.
  if (reference < 0) {
    FreeLibrary(module);
    gResourceError = -1;
  }
  return reference;
}

void CloseResourceModule(int16_t reference) {
  OpenTableSlot* slot = OpenTableEntry(reference);
  if (slot == nullptr || slot->module == nullptr) return;
  // The module is copied out because freeing the slot below clears it.
  HMODULE module = slot->module;
  if (gCache != nullptr) {
    // Handles read from this module are disposed even if callers still hold them, so none may be
    // used after the close.
    for (auto& entry : *gCache) {
      if (entry.handle == nullptr || entry.module != module) continue;
      MemoryHandle handle = entry.handle;
      ClearEntry(entry);
      DisposeMemoryHandle(handle);
    }
  }
  // The two libraries stay loaded and registered, since lookups fall back on them; closing one
  // just empties its cache entries.
  if (module == gFirst || module == gSecond) return;
  FreeLibrary(module);
  FreeOpenTableSlot(reference);
  if (module == gProgram) gProgram = nullptr;
  // Lookups go on from the first library, so the current module is not left pointing at an
  // unloaded one.
  if (gCurrent == module) gCurrent = gFirst;
}

void UseResourceModule(int16_t reference) {
  OpenTableSlot* slot = OpenTableEntry(reference);
  // A reference that is out of range, free or held by a data file leaves the current module as it
  // is.
  if (slot != nullptr && slot->module != nullptr) gCurrent = slot->module;
}

int16_t UseResourceModuleChecked(int16_t reference) {
  // The old reference has to be read before the switch. It is 0 when the current module is in no
  // slot, and passing 0 back later changes nothing.
  int16_t previous = CurrentResourceModuleIndex();
  UseResourceModule(reference);
  return previous;
}

int16_t CurrentResourceModuleIndex() { return ReferenceOfModule(gCurrent); }
// Takes a module without looking in the open table; for one that is not registered,
// CurrentResourceModuleIndex answers 0.
void SetCurrentResourceModuleRaw(HMODULE module) { gCurrent = module; }
HMODULE GetCurrentResourceModuleRaw() { return gCurrent; }

ErrorCode GetResourceError() { return gResourceError; }

ErrorCode ReleaseResourceChecked(MemoryHandle handle) {
  // The disposal starts by setting the last error to 0, so the answer concerns this call alone.
  DisposeResourceHandle(handle);
  return gResourceError;
}

ErrorCode ReloadPurgedResourceChecked(MemoryHandle handle) {
  ReloadPurgedResource(handle);
  return gResourceError;
}

ErrorCode DetachResourceHandleChecked(MemoryHandle handle) {
  DetachResourceHandle(handle);
  return gResourceError;
}

void NoteResourceError(ErrorCode error) { gResourceError = error; }

int32_t SetResourceError(int32_t value) {
  gResourceError = 0;
  return value;
}

MemoryHandle NewHandleFromText(const std::string& text) {
  MemoryHandle handle = NewMemoryHandle(256);
  if (handle == nullptr) return nullptr;
  uint8_t* p = HandleData(handle);
  // One length byte can count to 255, so longer text is cut. "Logo" becomes 04, four characters
  // and a zero; text of 255 characters fills the handle and leaves no room for the zero.
  size_t n = std::min<size_t>(text.size(), 255);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, text.data(), n);
  if (n + 1 < 256) p[n + 1] = 0;
  return handle;
}

void FailOnResourceError() {
  if (gResourceError != 0) RaiseFailure(gResourceError, 0);
}

MemoryHandle FailIfNullResource(MemoryHandle handle) {
  // The substitute code makes sure that a raise for a null handle does not carry error 0.
  if (handle == nullptr) RaiseFailure(gResourceError != 0 ? gResourceError : kResNotFound, 0);
  return handle;
}
