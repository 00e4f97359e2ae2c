#pragma once
// INI files: the private-profile calls on named files, and WIN.INI (a file in
// the Windows folder, which the program sets to its settings folder).
// Sections and keys are found without regard to case; a file is rewritten with
// its other lines kept as they were.
#include "platform/kernel/Win32Types.h"

// Null key: the keys of the section, each zero-terminated, then one more zero.
// Null section: the section names likewise. Answers the characters copied,
// not counting the final zero.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);
// Null value deletes the key; null key deletes the section.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The leading decimal number of the value (a '-' sign allowed), else the default.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);

// The Windows folder (WIN.INI lives there; a bare INI name is taken there
// too). Until set: the program's folder.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
void SetWindowsDirectory(LPCSTR folder);
