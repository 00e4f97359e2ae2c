#pragma once
// The person's own folders that the shell names by number, after the XDG
// user directories of this desktop: the pictures folder is the one
// "user-dirs.dirs" (in $XDG_CONFIG_HOME, by default ~/.config) gives as
// XDG_PICTURES_DIR, else ~/Pictures; the documents folder likewise
// XDG_DOCUMENTS_DIR, else ~/Documents.
#include "platform/kernel/Path.h"
#include "platform/kernel/Win32Types.h"
#include "platform/user/WindowTypes.h"

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYPICTURES = 0x0027;
// Or-ed with the folder's number: the folder is made when it is missing.
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder's program path (MAX_PATH bytes at `path`): S_OK when it exists
// (or was made), S_FALSE with the path when it does not, E_FAIL without a
// home folder or for a path that does not fit, E_INVALIDARG for a folder
// number this system does not know.
HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
