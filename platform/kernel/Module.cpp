/*
 * Loads resource containers and ELF code modules by program path and keeps them in one list of
 * reference-counted objects behind a lock. LoadLibrary reads the resources, GetProcAddress maps
 * the code at the first request, and FreeLibrary undoes both when the count reaches zero. A handle
 * is the address of such an object and is looked up in the list before it is used. The program's
 * own module stands outside the list, so FreeLibrary and GetProcAddress refuse its handle while
 * the query functions accept it.
 */
#include "platform/kernel/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <strings.h>
#include <vector>

#include "platform/kernel/ElfSections.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/ResourceContainer.h"

// One loaded module. The count and the mapping change only while gModuleLock is held.
struct ModuleObject {
  std::string path;  // program form
  std::optional<ResourceContainer> resources;
  int references = 1;
  bool code = false;       // an ELF code module
  void* mapped = nullptr;  // its code, once an entry was asked for
};

namespace {

std::mutex gModuleLock;
std::atomic<uint32_t> gCodeFilesOpened{0};
// The list is allocated once and never destroyed, so code that runs while the process exits can
// still use it.
std::vector<ModuleObject*>& Modules() {
  static auto* modules = new std::vector<ModuleObject*>;
  return *modules;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("Z:\\lumicrafter") : HostPathToProgram(exe.string());
}

// What a module file holds: its resources, and whether it is a code module.
struct ModuleFile {
  std::optional<ResourceContainer> resources;
  bool code = false;
};

// The flags are cleared first because an earlier failed read would make the seek and this read
// fail too. A read that gets fewer bytes than asked for counts as a failure.
bool ReadAt(std::ifstream& in, uint64_t offset, size_t size, uint8_t* out) {
  in.clear();
  in.seekg(std::streamoff(offset));
  in.read(reinterpret_cast<char*>(out), std::streamsize(size));
  return bool(in);
}

// Reads a container file, or the resource section of a code module; sets the
// last error and answers none on failure. A code module without the section
// has no resources.
std::optional<ModuleFile> ReadModuleFile(const std::string& programPath) {
  auto host = ProgramPathToHost(programPath);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  auto size = std::filesystem::file_size(*host, ec);
  if (ec) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  uint8_t head[4] = {};
  // A file shorter than four bytes is read only as far as it goes; asking for all four would fail
  // before the signature tests could judge it.
  const size_t headSize = size_t(std::min<uint64_t>(size, sizeof head));
  if (!ReadAt(in, 0, headSize, head)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  ModuleFile file;
  // Starts as the whole file, which is right for a plain container; for a code module the section
  // lookup receives it to set the section's place.
  ElfSectionPlace place{0, size};
  if (HasElfSignature({head, headSize})) {
    file.code = true;
    // Counted as soon as the signature matches, so a module that turns out damaged further on
    // counts as well.
    ++gCodeFilesOpened;
    auto read = [&](uint64_t offset, size_t count, uint8_t* out) { return ReadAt(in, offset, count, out); };
    switch (FindElfSection(size, read, kModuleResourceSection, place)) {
      case ElfSectionLookup::kFound: break;
      case ElfSectionLookup::kAbsent: return file;
      case ElfSectionLookup::kNotElf:
      case ElfSectionLookup::kDamaged: SetLastError(ERROR_BAD_EXE_FORMAT); return std::nullopt;
    }
  } else if (!ResourceContainer::HasSignature({head, headSize})) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  // Checked before the allocation, since the size comes from the file.
  if (place.size > kResourceContainerMaxSize) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(place.size));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  if (!ReadAt(in, place.offset, bytes.size(), bytes.data())) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  file.resources = ResourceContainer::Parse(std::move(bytes), nullptr);
  if (!file.resources) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  return file;
}

// Accepts a plain container only. A code module reads without error, so the error has to be set
// here for that case.
std::optional<ResourceContainer> ReadContainer(const std::string& programPath) {
  auto file = ReadModuleFile(programPath);
  if (!file || file->code) {
    if (file) SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  return std::move(file->resources);
}

// The caller must hold gModuleLock. The module is built at the first call and kept for good. The
// last error is saved and put back, so a missing resource file leaves the program without
// resources but does not show up as an error to a caller who only asked for a handle.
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
  // A name with a separator or a colon is taken as a path and resolved against the current folder.
  // A name that cannot be normalized is passed on unchanged; ReadModuleFile then fails to convert
  // it and reports ERROR_MOD_NOT_FOUND.
  if (n.find_first_of("\\/:") == std::string::npos) n = ProgramFolder() + n;
  return NormalizeProgramPath(n).value_or(n);
}

}  // namespace

std::string ProgramFolder() {
  static const std::string folder = [] {
    std::string exe = ExecutablePath();
    // Keeps everything up to and including the last backslash: C:\Apps\Paint gives C:\Apps\.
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
    // Held only for the lookup, so other module calls need not wait while a file is read.
    std::lock_guard guard(gModuleLock);
    for (auto* module : Modules()) {
      if (strcasecmp(module->path.c_str(), path.c_str()) == 0) {
        ++module->references;
        return module;
      }
    }
  }
  auto file = ReadModuleFile(path);
  if (!file) return nullptr;
  auto* module = new ModuleObject{path, std::move(file->resources), 1, file->code, nullptr};
  std::lock_guard guard(gModuleLock);
  Modules().push_back(module);
  SetLastError(ERROR_SUCCESS);
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard guard(gModuleLock);
  auto& modules = Modules();
  // Compares addresses without following the pointer, so a handle that was already freed and is no
  // longer listed is refused rather than read.
  auto it = std::find(modules.begin(), modules.end(), module);
  if (it == modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--module->references == 0) {
    modules.erase(it);
    // From here on, procedures obtained from GetProcAddress and the pointer from ModuleResources
    // are no longer valid for this module.
    if (module->mapped != nullptr) dlclose(module->mapped);
    delete module;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard guard(gModuleLock);
  auto& modules = Modules();
  if (module == nullptr || std::find(modules.begin(), modules.end(), module) == modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!module->code || name == nullptr || name[0] == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // The mapping is kept for later calls. A failed one leaves the field null, so the next call
  // tries again.
  if (module->mapped == nullptr) {
    // The full path of the file LoadLibrary read: never a search.
    auto host = ProgramPathToHost(module->path);
    // dlopen searches the library folders for a name without a slash, hence the test for an
    // absolute path. RTLD_NOW resolves the module's symbols here, so a missing one fails this call
    // instead of a later one into the module; RTLD_LOCAL keeps its symbols out of the lookup for
    // objects loaded afterwards.
    if (host && !host->empty() && (*host)[0] == '/') module->mapped = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->mapped == nullptr) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  }
  void* symbol = dlsym(module->mapped, name);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

bool HasModuleSignature(std::span<const uint8_t> head) {
  return ResourceContainer::HasSignature(head) || HasElfSignature(head);
}

uint32_t CodeModuleFilesOpened() { return gCodeFilesOpened.load(); }

// Adds no reference, so the handle lasts only as long as the loads behind it. The name is compared
// without regard to ASCII case, with the file name and with the full path, and is not normalized
// first. The program module is found by null, not by name.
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
    // The path is copied under the lock, so another thread freeing the module cannot take it away
    // during the copy into the buffer.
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
  // One byte is kept for the terminating zero. With size 4, C:\Apps is cut to C:\, the result is 3
  // and the last error says the buffer was too small.
  size_t n = std::min<size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  if (n < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return DWORD(n);
}

// The pointer leads into the module object, so it must not be used after the module's last
// reference is freed. Null also stands for a known module that has no resources.
const ResourceContainer* ModuleResources(HMODULE module) {
  std::lock_guard guard(gModuleLock);
  if (module == nullptr) return nullptr;
  if (module != ProgramModuleLocked()) {
    auto& modules = Modules();
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) return nullptr;
  }
  return module->resources ? &*module->resources : nullptr;
}
