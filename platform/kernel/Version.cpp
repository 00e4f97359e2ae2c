/*
 * Finds a module's version resource, copies it into the caller's buffer and looks up values by key
 * there. A caller asks for the size, has the block copied, then queries that copy; VerQueryValue
 * is given no buffer size and goes by the one in the first two bytes.
 */
#include "platform/kernel/Version.h"

#include <cstring>
#include <strings.h>

#include "platform/kernel/Resource.h"

namespace {

HMODULE ModuleOfFile(LPCSTR fileName) {
  if (fileName == nullptr) return GetModuleHandle(nullptr);
  char own[1024] = {};
  GetModuleFileName(nullptr, own, sizeof own);
  // The program's own path, in whatever case, stands for the null module name.
  if (strcasecmp(own, fileName) == 0) return GetModuleHandle(nullptr);
  return GetModuleHandle(fileName);
}

HRSRC VersionResource(HMODULE module) {
  return FindResource(module, MAKEINTRESOURCE(1), RT_VERSION);
}

}  // namespace

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  HMODULE module = ModuleOfFile(fileName);
  HRSRC found = VersionResource(module);
  return found != nullptr ? SizeofResource(module, found) : 0;
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
  HMODULE module = ModuleOfFile(fileName);
  HRSRC found = VersionResource(module);
  if (found == nullptr || data == nullptr) return FALSE;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = LockResource(loaded);
  const DWORD have = SizeofResource(module, found);
  // The size is stored low byte first: bytes 2C 01 mean 300. It may not exceed the resource,
  // because VerQueryValue later takes it as its only bound.
  if (bytes == nullptr || size < have || have < 2 || size_t(static_cast<const uint8_t*>(bytes)[0] |
                                                          (static_cast<const uint8_t*>(bytes)[1] << 8)) > have) {
    FreeResource(loaded);
    return FALSE;
  }
  std::memcpy(data, bytes, have);
  FreeResource(loaded);
  return TRUE;
}

BOOL VerQueryValue(const void* data, LPCSTR key, LPVOID* value, UINT* size) {
  if (data == nullptr || key == nullptr) return FALSE;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t total = size_t(bytes[0] | (bytes[1] << 8));
  size_t at = 2;
  while (at < total) {
    const void* zero = std::memchr(bytes + at, 0, total - at);
    if (zero == nullptr) return FALSE;
    const size_t keyEnd = size_t(static_cast<const uint8_t*>(zero) - bytes);
    // Both length bytes must lie within the block before they are read. With a key "AB" at 2, the
    // zero is at 4, the length at 5 and 6, and the value at 7.
    if (keyEnd + 3 > total) return FALSE;
    const size_t length = size_t(bytes[keyEnd + 1] | (bytes[keyEnd + 2] << 8));
    const size_t valueAt = keyEnd + 3;
    if (valueAt + length > total) return FALSE;
    if (strcasecmp(reinterpret_cast<const char*>(bytes + at), key) == 0) {
      if (value != nullptr) *value = const_cast<uint8_t*>(bytes + valueAt);
      if (size != nullptr) *size = UINT(length);
      return TRUE;
    }
    // A value of 4 bytes at 7 puts the next key at 11. Even an empty entry moves on by three
    // bytes, so the walk ends.
    at = valueAt + length;
  }
  return FALSE;
}
