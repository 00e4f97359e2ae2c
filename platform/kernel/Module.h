#pragma once
// Modules. A resource library is a file in our resource container format
// (platform/kernel/ResourceContainer.h); LoadLibrary accepts only files that carry
// its signature. The program module's resources come from the container
// "Lumicrafter.res" in the program's folder.
#include <memory>
#include <string>

#include "platform/kernel/Win32Types.h"

class ResourceContainer;
struct ModuleObject;
using HMODULE = ModuleObject*;
using HINSTANCE = HMODULE;

constexpr const char* kProgramResourceFileName = "Lumicrafter.res";

// A bare name is looked for in the program's folder. Loading the same file
// again counts a reference. Errors: ERROR_MOD_NOT_FOUND (no such file),
// ERROR_BAD_EXE_FORMAT (not a container, or a damaged one),
// ERROR_NOT_ENOUGH_MEMORY.
HMODULE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Null: the program module. Else a loaded module by its file name.
HMODULE GetModuleHandle(LPCSTR name);
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// The program's folder with a trailing '\'.
std::string ProgramFolder();
// The resources of a module; null for an unknown module.
const ResourceContainer* ModuleResources(HMODULE module);
