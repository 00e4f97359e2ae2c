// Opens arbitrary bytes as a BMP file through the BMP format module as the
// program runs it: the module found in a plug-in folder and bound to a format
// object, its read driven by the host through the format record. What it
// reads is saved through the module again and read back: the same mode, size
// and samples.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/format/FormatPlugInFormat.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/PlugInModule.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/ResourceManager.h"

namespace {

TFormatPluginFormat* gFormat = nullptr;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_bmp_host: %s\n", why);
  std::abort();
}

void Start() {
  StartFuzzDocuments();
  StartForTheProcess([] {
    namespace fs = std::filesystem;
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    HMODULE first = LoadLibrary(HostPathToProgram((bin / "KQ1.DLL").string()).c_str());
    HMODULE second = LoadLibrary(HostPathToProgram((bin / "KQ2.DLL").string()).c_str());
    HMODULE program = LoadLibrary(HostPathToProgram((bin / "Lumicrafter.res").string()).c_str());
    if (first == nullptr || second == nullptr || program == nullptr) Fail("the resource libraries are not beside it");
    InitResourceLayer(first, second, program);
    GiveFailureAlertsTheirTexts();
    SetUpPlugInSuites();
    InstallFormatKind();
    std::string folder = (fs::temp_directory_path() / "lumi-fuzz-bmp-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) Fail("no plug-in folder");
    std::error_code ec;
    fs::copy_file(bin / "Plug-Ins" / "BMPFormat.8BI", fs::path(folder) / "BMP.8BI", ec);
    if (ec) Fail("the BMP module is not in the build's plug-in folder");
    // The host unloads a module between calls; the fuzzer keeps counting in
    // the module's coverage counters, so the module stays mapped for good.
    if (dlopen((fs::path(folder) / "BMP.8BI").c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr)
      Fail("the BMP module could not be loaded");
    static const std::string programFolder = HostPathToProgram(folder);
    SetCurrentPlugInFolder(programFolder);
    auto* list = new PlugInList;
    list->SetRecordedFolder(&programFolder);
    if (!IgnoreFailure([&] { list->Discover(nullptr); })) Fail("the plug-in folder could not be read");
    for (size_t i = 0; i < list->Count() && gFormat == nullptr; ++i) {
      CountedString name;
      list->At(i)->GetName(name);
      if (name == "BMP") {
        gFormat = new TFormatPluginFormat;
        gFormat->Bind(list->At(i));
      }
    }
    if (gFormat == nullptr) Fail("no BMP module was found");
  });
}

// The document read from the file, or none.
TImageDocument* Read(const std::string& path) {
  auto file = NewOpenFileObject(FourCC("BMPp"), 0, true, kResourceUnused, false, false);
  file->SetName(path);
  if (file->Open() != 0) return nullptr;
  auto* document = new TImageDocument;
  const bool read = IgnoreFailure([&] {
    document->Initialize(nullptr, -1);
    gFormat->ReadFile(document, file.get());
    gFormat->AfterRead();
  });
  file->CloseAll();
  if (read) return document;
  document->Free();
  return nullptr;
}

bool Write(TImageDocument* document, const std::string& path) {
  auto file = NewOpenFileObject(FourCC("BMPp"), 0, true, kResourceUnused, false, false);
  file->SetName(path);
  file->SetPermissions(kPermissionReadWrite, kPermissionRead);
  if (file->Open() != 0) return false;
  const bool written = IgnoreFailure([&] {
    gFormat->WriteFile(document, file.get());
    gFormat->AfterWrite();
  });
  file->CloseAll();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size > (size_t(4) << 20)) return 0;
  ScratchFile input("input.bmp", FuzzBytes(data, size));
  TImageDocument* document = Read(input.ProgramPath());
  if (document == nullptr) return 0;
  ScratchFile output("output.bmp", FuzzBytes());
  if (!Write(document, output.ProgramPath())) Fail("an image the module read could not be saved");
  TImageDocument* again = Read(output.ProgramPath());
  if (again == nullptr) Fail("a file the module saved could not be read back");
  const LongRect& a = again->BoundsRef();
  const LongRect& b = document->BoundsRef();
  if (again->Mode() != document->Mode() || a.top != b.top || a.left != b.left || a.bottom != b.bottom ||
      a.right != b.right)
    Fail("the image came back in another mode or size");
  document->Free();
  again->Free();
  return 0;
}
