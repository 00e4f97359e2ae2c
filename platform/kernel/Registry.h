#pragma once
// The registry: keys under the predefined roots holding named values (the
// default value has the empty name). It lives in one file, set at start-up
// (the settings folder); until then it is kept in memory only. Key and value
// names are compared without regard to case. Deleting a key deletes its
// subkeys too.
#include <string>

#include "platform/kernel/Win32Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t(0x80000003u));

constexpr LONG ERROR_SUCCESS_REG = 0;
constexpr LONG ERROR_FILE_NOT_FOUND_REG = 2;
constexpr LONG ERROR_INVALID_HANDLE_REG = 6;
constexpr LONG ERROR_MORE_DATA_REG = 234;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM KEY_READ = 0x20019;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The file that keeps the registry (a host or program path); its keys are
// read at once in place of those held so far, and every change is written
// back. An empty path keeps the registry in memory only, empty at first.
void SetRegistryFile(const std::string& path);

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// size in: the room; out: the value's size. A value larger than the room
// answers ERROR_MORE_DATA and copies nothing.
LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValue(HKEY key, LPCSTR name);
