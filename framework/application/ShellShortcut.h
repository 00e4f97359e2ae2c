#pragma once
// Following a shell shortcut (a ".lnk" file) to the file it points at.
#include <string>

#include "platform/kernel/Win32Types.h"

// Loads the link, resolves it and reads its target path (at most 259
// characters). The target is empty unless the link holds a local path; a
// failure is reported only through the result (the first failing one, else
// the last).
HRESULT ResolveShellShortcut(const std::string& path, std::string& target);
