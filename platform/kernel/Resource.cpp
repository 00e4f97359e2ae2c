/*
 * Looks up resources in a module's container and hands out pointers straight into its bytes.
 * FindResource turns type and name into ResourceName values through NameOf and returns the
 * matching entry; LoadResource turns that entry into a data pointer, and LockResource passes the
 * pointer on. A null module stands for the one GetModuleHandle(nullptr) gives, so the find and
 * load calls must be given the same module.
 */
#include "platform/kernel/Resource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/ResourceContainer.h"

namespace {

// A pointer value up to 0xFFFF is itself the id and must not be dereferenced, so that test comes
// first. "#123" becomes id 123, while "#0" and "#70000" are out of range and stay names.
ResourceName NameOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return ResourceName::Id(uint16_t(reinterpret_cast<uintptr_t>(name)));
  if (name[0] == '#') {
    // "#123" names an integer id.
    unsigned long id = std::strtoul(name + 1, nullptr, 10);
    if (id > 0 && id <= 0xFFFF) return ResourceName::Id(uint16_t(id));
  }
  return ResourceName::Named(name);
}

}  // namespace

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceContainer* resources = ModuleResources(module ? module : GetModuleHandle(nullptr));
  if (resources == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const ResourceEntry* entry = resources->Find(NameOf(type), NameOf(name));
  if (entry == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return entry;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  const ResourceContainer* resources = ModuleResources(module ? module : GetModuleHandle(nullptr));
  if (resources == nullptr) return nullptr;
  return resources->Data(*resource).data();
}

LPVOID LockResource(HGLOBAL data) { return const_cast<void*>(data); }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }

// Nothing was allocated by LoadResource, so there is nothing to release; FALSE is this call's
// success answer.
BOOL FreeResource(HGLOBAL) { return FALSE; }

BOOL EnumResourceNames(HMODULE module, LPCSTR type, ENUMRESNAMEPROC procedure,
                       LONG_PTR parameter) {
  const ResourceContainer* resources = ModuleResources(module ? module : GetModuleHandle(nullptr));
  if (resources == nullptr || type == nullptr || procedure == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  ResourceName wanted = NameOf(type);
  bool any = false;
  for (const auto& entry : resources->Entries()) {
    if (!(entry.type == wanted)) continue;
    any = true;
    // The callback takes a writable pointer, so it gets a copy that lives only for this one call;
    // a callback that wants the name later must copy it.
    std::string text = entry.name.text;
    LPSTR name = entry.name.IsId() ? const_cast<LPSTR>(MAKEINTRESOURCE(entry.name.id)) : text.data();
    // A callback that stops early still leaves the result TRUE, since a match was found.
    if (!procedure(module, type, name, parameter)) break;
  }
  if (!any) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  if (id > 0xFFFF) return 0;
  // String 0 has no name that FindResource could take (it would be null).
  const ResourceContainer* resources = ModuleResources(instance ? instance : GetModuleHandle(nullptr));
  HRSRC entry = resources != nullptr
                    ? resources->Find(ResourceName::Id(kStringResourceType), ResourceName::Id(uint16_t(id)))
                    : nullptr;
  if (entry == nullptr) return 0;
  auto* data = static_cast<const char*>(LoadResource(instance, entry));
  // Leaves room for the zero: with size 5, a string of 8 characters gives 4 characters and the
  // zero in buffer[4].
  size_t n = std::min<size_t>(entry->size, size_t(size - 1));
  std::memcpy(buffer, data, n);
  buffer[n] = 0;
  return int(n);
}
