#pragma once
// Modules. A resource library is a file in our resource container format
// (platform/kernel/ResourceContainer.h). A code module (a plug-in) is an ELF
// shared object whose resources are such a container in one of its sections
// (platform/kernel/ElfSections.h); LoadLibrary reads only those resources and
// runs none of its code. The code is mapped (dlopen with RTLD_NOW, by the
// module's full path, never through a search path) when GetProcAddress first
// asks for an entry, and unmapped when the last reference is freed. LoadLibrary
// accepts nothing else. The program module's resources come from the container
// "Lumicrafter.res" in the program's folder.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/kernel/Win32Types.h"

class ResourceContainer;
struct ModuleObject;
using HMODULE = ModuleObject*;
using HINSTANCE = HMODULE;

constexpr const char* kProgramResourceFileName = "Lumicrafter.res";

using FARPROC = void (*)();

// A bare name is looked for in the program's folder. Loading the same file
// again counts a reference. Errors: ERROR_MOD_NOT_FOUND (no such file),
// ERROR_BAD_EXE_FORMAT (neither a container nor a code module, or a damaged
// one), ERROR_NOT_ENOUGH_MEMORY.
HMODULE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// An exported procedure of a code module; null (ERROR_PROC_NOT_FOUND) when it
// has none of that name or is a resource library, ERROR_BAD_EXE_FORMAT when
// its code cannot be mapped.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Whether the first bytes of a file are those of a file LoadLibrary takes.
bool HasModuleSignature(std::span<const uint8_t> head);
// How many times LoadLibrary has read a code module's file since the program
// started (each load of a file not already loaded counts once).
uint32_t CodeModuleFilesOpened();
// Null: the program module. Else a loaded module by its file name.
HMODULE GetModuleHandle(LPCSTR name);
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// The program's folder with a trailing '\'.
std::string ProgramFolder();
// The resources of a module; null for an unknown module.
const ResourceContainer* ModuleResources(HMODULE module);
