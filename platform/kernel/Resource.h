#pragma once
// Resources of modules: the calls that find, load and enumerate them, and the
// string table.
#include <cstdint>

#include "platform/kernel/Module.h"

struct ResourceEntry;
using HRSRC = const ResourceEntry*;
using HGLOBAL = const void*;
using LONG_PTR = intptr_t;

// An integer resource id or type passed where a name is expected.
inline LPCSTR MAKEINTRESOURCE(uint16_t id) {
  return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

inline LPCSTR const RT_CURSOR = MAKEINTRESOURCE(1);
inline LPCSTR const RT_BITMAP = MAKEINTRESOURCE(2);
inline LPCSTR const RT_ICON = MAKEINTRESOURCE(3);
inline LPCSTR const RT_MENU = MAKEINTRESOURCE(4);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCE(5);
inline LPCSTR const RT_STRING = MAKEINTRESOURCE(6);
inline LPCSTR const RT_RCDATA = MAKEINTRESOURCE(10);
inline LPCSTR const RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline LPCSTR const RT_GROUP_ICON = MAKEINTRESOURCE(14);
inline LPCSTR const RT_VERSION = MAKEINTRESOURCE(16);

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Names come in stored order (names first, then ids ascending); the name
// argument is an integer resource for ids.
using ENUMRESNAMEPROC = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR parameter);
BOOL EnumResourceNames(HMODULE module, LPCSTR type, ENUMRESNAMEPROC procedure, LONG_PTR parameter);

// A string of the string table: each string is its own RT_STRING resource
// whose id is the string id and whose data are the characters. Copies at most
// size - 1 characters and a zero; answers the count, 0 when missing.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
