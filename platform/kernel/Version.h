#pragma once
// Version information of a module: its version resource (type 16, id 1)
// holds a 16-bit size of the whole block, then entries of a zero-terminated key ("\VarFileInfo\Translation",
// "\StringFileInfo\040904E4\FileVersion" ...), a 16-bit size and that many
// bytes of value. The translation value is two 16-bit words: language, code page.
#include "platform/kernel/Module.h"

// The file is the program's own path or a loaded module's; 0 when it has no
// version information.
DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle);
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// Keys are compared without regard to case; the value stays inside data.
BOOL VerQueryValue(const void* data, LPCSTR key, LPVOID* value, UINT* size);
