#include "platform/kernel/Module.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <strings.h>
#include <vector>

#include "platform/kernel/FileErrors.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/ResourceContainer.h"

struct ModuleObject {
  std::string path;  // program form
  std::optional<ResourceContainer> resources;
  int references = 1;
};

namespace {

std::mutex gModuleLock;
std::vector<ModuleObject*>& Modules() {
  static auto* modules = new std::vector<ModuleObject*>;
  return *modules;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("Z:\\lumicrafter") : HostPathToProgram(exe.string());
}

// Reads a container file; sets the last error and answers none on failure.
std::optional<ResourceContainer> ReadContainer(const std::string& programPath) {
  auto host = ProgramPathToHost(programPath);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  auto size = std::filesystem::file_size(*host, ec);
  if (ec || size > kResourceContainerMaxSize) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!in) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  auto container = ResourceContainer::Parse(std::move(bytes), nullptr);
  if (!container) SetLastError(ERROR_BAD_EXE_FORMAT);
  return container;
}

ModuleObject* ProgramModuleLocked() {
  static ModuleObject* program = [] {
    auto* module = new ModuleObject;
    module->path = ExecutablePath();
    std::string resources = ProgramFolder() + kProgramResourceFileName;
    DWORD saved = GetLastError();
    module->resources = ReadContainer(resources);
    SetLastError(saved);
    return module;
  }();
  return program;
}

std::string ResolveModuleName(LPCSTR name) {
  std::string n(name);
  if (n.find_first_of("\\/:") == std::string::npos) n = ProgramFolder() + n;
  return NormalizeProgramPath(n).value_or(n);
}

}  // namespace

std::string ProgramFolder() {
  static const std::string folder = [] {
    std::string exe = ExecutablePath();
    return exe.substr(0, exe.find_last_of('\\') + 1);
  }();
  return folder;
}

HMODULE LoadLibrary(LPCSTR name) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string path = ResolveModuleName(name);
  {
    std::lock_guard guard(gModuleLock);
    for (auto* module : Modules()) {
      if (strcasecmp(module->path.c_str(), path.c_str()) == 0) {
        ++module->references;
        return module;
      }
    }
  }
  auto container = ReadContainer(path);
  if (!container) return nullptr;
  auto* module = new ModuleObject{path, std::move(container), 1};
  std::lock_guard guard(gModuleLock);
  Modules().push_back(module);
  SetLastError(ERROR_SUCCESS);
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard guard(gModuleLock);
  auto& modules = Modules();
  auto it = std::find(modules.begin(), modules.end(), module);
  if (it == modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--module->references == 0) {
    modules.erase(it);
    delete module;
  }
  return TRUE;
}

HMODULE GetModuleHandle(LPCSTR name) {
  std::lock_guard guard(gModuleLock);
  if (name == nullptr) return ProgramModuleLocked();
  std::string wanted(name);
  for (auto* module : Modules()) {
    const std::string& path = module->path;
    std::string file = path.substr(path.find_last_of('\\') + 1);
    if (strcasecmp(file.c_str(), wanted.c_str()) == 0 ||
        strcasecmp(path.c_str(), wanted.c_str()) == 0)
      return module;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  {
    std::lock_guard guard(gModuleLock);
    if (module == nullptr) module = ProgramModuleLocked();
    auto& modules = Modules();
    if (module != ProgramModuleLocked() &&
        std::find(modules.begin(), modules.end(), module) == modules.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = module->path;
  }
  if (buffer == nullptr || size == 0) return 0;
  size_t n = std::min<size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  if (n < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return DWORD(n);
}

const ResourceContainer* ModuleResources(HMODULE module) {
  std::lock_guard guard(gModuleLock);
  if (module == nullptr) return nullptr;
  if (module != ProgramModuleLocked()) {
    auto& modules = Modules();
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) return nullptr;
  }
  return module->resources ? &*module->resources : nullptr;
}
