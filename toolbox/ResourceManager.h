#pragma once
// Resources by four-character type and 16-bit number, looked up in the open
// modules: the first resource library (KQ1.DLL), the second (KQ2.DLL), the
// program and plug-in modules. A found resource is copied into a relocatable
// handle flagged as a resource and kept in a cache of 512 entries.
//
// Nothing here raises (except where said); calls keep a last error that
// callers turn into raises with FailOnResourceError and FailIfNullResource.
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/kernel/Module.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

constexpr ErrorCode kResFileNotOpen = -193;   // no resource module
constexpr ErrorCode kBadResourceFormat = -185;
constexpr int kResourceCacheEntries = 512;

// Stored resources start with a 2-byte header; flags in its first byte.
constexpr uint8_t kStoredResourcePurgeable = 0x01;
constexpr uint8_t kStoredResourceNamed = 0x02;

// Windows type name of a type code: its characters, first from the high
// byte, ending at the first blank; '_' in front when the first is a digit.
std::string WindowsResourceTypeName(FourCharCode type);

// Start-up: clears the module table, registers the first library, the second
// and the program in that order, makes the first current and readies the
// cache. Answers the first library's reference number (the application's
// resource module).
int16_t InitResourceLayer(HMODULE firstLibrary, HMODULE secondLibrary, HMODULE program);
// Disposes every cached resource and forgets the modules (tests and quit).
void ShutDownResourceLayer();
HMODULE FirstResourceLibrary();
HMODULE SecondResourceLibrary();
HMODULE ProgramResourceModule();

MemoryHandle GetResourceByTypeAndId(FourCharCode type, int16_t id);
inline MemoryHandle GetResourceByTypeAndIdAlt(FourCharCode type, int16_t id) {
  return GetResourceByTypeAndId(type, id);
}
// 'PICT' names are first sought in 'PTAB' 1; otherwise the current module's
// resources of the type are searched for the stored name (case counts).
MemoryHandle GetNamedResource(FourCharCode type, const std::string& name);
inline MemoryHandle GetNamedResourceAlt(FourCharCode type, const std::string& name) {
  return GetNamedResource(type, name);
}
// Pattern n (from 1) of 'PAT#' id; false (and zeros) when there is none.
bool GetPatternListEntry(int16_t id, int16_t n, uint8_t pattern[8]);
int16_t CountModuleResourcesOfType(FourCharCode type);
MemoryHandle GetIndexedModuleResourceOfType(FourCharCode type, int16_t n);

void DisposeResourceHandle(MemoryHandle handle);
// Makes a resource handle a plain handle that the caller owns.
void DetachResourceHandle(MemoryHandle handle);
// A purged handle is read again from its module; raises 0x8001 for a handle
// the cache does not hold.
MemoryHandle ReloadPurgedResource(MemoryHandle handle);
ErrorCode GetResourceInfoChecked(MemoryHandle handle, int16_t* id, FourCharCode* type,
                                 std::string* name);
int32_t GetResourceSizeChecked(MemoryHandle handle);
[[noreturn]] void GetResourceAttributesChecked(MemoryHandle handle);
[[noreturn]] void SetResourceAttributesChecked(MemoryHandle handle, int16_t attributes);
// Bit 0x20: purgeable; bit 0x40: locked. Only for resource handles (else -192).
ErrorCode SetResourceHandleState(MemoryHandle handle, int16_t attributes);
bool IsCachedResourceHandle(MemoryHandle handle);

// Opens a resource module file: its reference number, or -1 (the last error
// tells why: -43 missing, -185 not a resource module, -108 memory, -1 other).
int16_t OpenResourceModule(const std::string& path);
void CloseResourceModule(int16_t reference);

void UseResourceModule(int16_t reference);
int16_t UseResourceModuleChecked(int16_t reference);  // answers the previous one
int16_t CurrentResourceModuleIndex();
inline int16_t CurrentResourceModule() { return CurrentResourceModuleIndex(); }
void SetCurrentResourceModuleRaw(HMODULE module);
HMODULE GetCurrentResourceModuleRaw();

// Keeps the current module and makes it current again at the end of its
// scope or when a failure passes.
class TSavedResourceModule : public TStackObject {
 public:
  TSavedResourceModule() : saved_(CurrentResourceModuleIndex()) {}
  ~TSavedResourceModule() override { UseResourceModule(saved_); }

 private:
  int16_t saved_;
};

ErrorCode GetResourceError();
ErrorCode ReleaseResourceChecked(MemoryHandle handle);
ErrorCode ReloadPurgedResourceChecked(MemoryHandle handle);
ErrorCode DetachResourceHandleChecked(MemoryHandle handle);
// Sets the last error (for the string lists).
void NoteResourceError(ErrorCode error);
// Clears the last error and answers its argument.
int32_t SetResourceError(int32_t value);
inline int32_t KeepHighWordStub() { return 0; }
inline int32_t ZeroResultStubC() { return 0; }

// A 256-byte handle holding the string as length byte, characters and zero.
MemoryHandle NewHandleFromText(const std::string& text);

// Raise the resource layer's last error when set.
void FailOnResourceError();
// Raises the last error, or -192 when it is 0, for a null handle.
MemoryHandle FailIfNullResource(MemoryHandle handle);
