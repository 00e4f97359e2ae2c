/*
 * Gives fuzz targets a process-wide start-up, input splitting, and scoped files and modules in one
 * temporary folder. StartFuzzTarget must run before a ScratchFile is made, since it names the
 * folder that the file paths begin with. Resources go into a container, its bytes into a scratch
 * file, and that file is loaded as a module; three such modules carry the resource layer.
 * Destructors undo these steps in reverse, and the folder itself goes at process exit.
 */
#include "devtools/fuzz/support/FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/kernel/Path.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMI_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_LEAK_CHECKER 1
#endif
#endif
#ifdef LUMI_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#else
#define LUMI_LEAK_CHECKER 0
#endif

namespace {

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

void RemoveScratchFolder() {
  // The error code overload keeps a failed removal from throwing during exit.
  std::error_code ec;
  if (!ScratchFolder().empty()) std::filesystem::remove_all(ScratchFolder(), ec);
}

}  // namespace

void StartFuzzTarget() {
  static bool started = false;
  if (started) return;
  started = true;
  InitFailureHandling();
  FailureServices().showAlert = [](int16_t, const std::array<std::string, 4>&, ErrorCode) {};
  SetMessageBoxAnswerer([](const std::string&, const std::string&, UINT type) {
    // The low four bits hold the button set and icon flags lie above them, so MB_YESNO |
    // MB_ICONQUESTION (0x24) gives 4 and answers No.
    switch (type & 0x0F) {
      case MB_YESNO: return IDNO;
      case MB_YESNOCANCEL:
      case MB_OKCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  });
  std::string pattern = (std::filesystem::temp_directory_path() / "lumi-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  ScratchFolder() = pattern;
  // Registered after ScratchFolder's static string is built, so the handler runs before that
  // string is destroyed.
  std::atexit(RemoveScratchFolder);
}

void StartForTheProcess(const std::function<void()>& start) {
#if LUMI_LEAK_CHECKER
  __lsan::ScopedDisabler notCounted;
#endif
  start();
}

// The parts are views into data, not copies. In "ab--8<--cd" the separator is found at 2, start
// moves to 8, and the parts are "ab" and "cd"; adjacent separators or an empty input give empty
// parts.
std::vector<FuzzBytes> SplitFuzzInput(const uint8_t* data, size_t size) {
  std::vector<FuzzBytes> parts;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string_view separator(kFuzzPartSeparator);
  size_t start = 0;
  for (;;) {
    const size_t at = all.find(separator, start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(data + start, at - start);
    start = at + separator.size();
  }
  parts.emplace_back(data + start, size - start);
  return parts;
}

// The count must be above 0. A first byte of 7 with a count of 3 gives 1, and the byte is cut from
// the caller's input.
int FuzzChoice(FuzzBytes& input, int count) {
  if (input.empty()) return 0;
  const int choice = input[0] % count;
  input = input.subspan(1);
  return choice;
}

ScratchFile::ScratchFile(const std::string& name, FuzzBytes bytes) : host_(ScratchFolder() + "/" + name) {
  // The stream closes as the constructor ends, so the bytes are written out before the file is
  // used.
  std::ofstream out(host_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ScratchFile::~ScratchFile() { std::remove(host_.c_str()); }

std::string ScratchFile::ProgramPath() const { return HostPathToProgram(host_); }

void AddStoredResource(ResourceContainerWriter& writer, FourCharCode type, int16_t id, FuzzBytes stored) {
  writer.Add(ResourceName::Named(ResourceTypeNameOfCode(type)), ResourceName::Id(uint16_t(id)),
             std::vector<uint8_t>(stored.begin(), stored.end()));
}

void AddPlainResource(ResourceContainerWriter& writer, FourCharCode type, int16_t id, FuzzBytes data) {
  // Two zero bytes: no flags and no name.
  std::vector<uint8_t> stored{0, 0};
  stored.insert(stored.end(), data.begin(), data.end());
  AddStoredResource(writer, type, id, stored);
}

namespace {
std::vector<uint8_t> ContainerBytes(const ResourceContainerWriter& writer) { return writer.Build(); }
}  // namespace

ScratchModule::ScratchModule(const std::string& name, const ResourceContainerWriter& writer)
    : file_(name, ContainerBytes(writer)) {
  module_ = LoadLibrary(file_.ProgramPath().c_str());
}

ScratchModule::~ScratchModule() {
  // Runs before file_ is destroyed, so the module is unloaded before its file is removed.
  if (module_ != nullptr) FreeLibrary(module_);
}

ScratchResourceLayer::ScratchResourceLayer(const ResourceContainerWriter& first,
                                           const ResourceContainerWriter& second,
                                           const ResourceContainerWriter& program)
    : first_("KQ1.DLL", first), second_("KQ2.DLL", second), program_("Program.res", program) {
  // One missing module keeps the layer from starting, and the destructor then skips the shutdown
  // by the same test.
  if (Ready()) InitResourceLayer(first_.Module(), second_.Module(), program_.Module());
}

ScratchResourceLayer::~ScratchResourceLayer() {
  if (Ready()) ShutDownResourceLayer();
}

bool ScratchResourceLayer::Ready() const {
  return first_.Module() != nullptr && second_.Module() != nullptr && program_.Module() != nullptr;
}
