/*
 * Prepares the process once for reading image documents, then reads one file per call through a
 * given format. Start-up comes before the first read, and the format registry can be rebuilt on
 * its own between inputs. A read opens the path as a file object and lets the format fill a new
 * document, which is freed whether or not the read fails.
 */
#include "devtools/fuzz/support/FuzzDocuments.h"

#include <array>
#include <string>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/FileFormat.h"
#include "formats/FormatsStartup.h"
#include "formats/NativeFormat.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/FileObject.h"

namespace {

constexpr int32_t kScratchPages = 2048;  // 64 MB of 32 KB pages

}  // namespace

void StartFuzzDocuments() {
  static bool started = false;
  if (started) return;
  started = true;
  StartFuzzTarget();
  GetEngineServiceHooks().showAlertChecked = [](int16_t) { return 1; };
  GetDocumentServices().runAlert = [](int16_t, const std::array<std::string, 4>&) { return 1; };
  FailureServices().runAlert = [](int16_t) { return 1; };
  // A multi-part file's further parts: none, unless a target hands them in.
  NextPartChooserRoutine() = [](int16_t, const CountedString&) { return std::string(); };
  // 8388608 bytes hold 256 pages of 32 KB, an eighth of the scratch limit.
  StartFuzzMemory(8388608, kScratchPages);
  InstallFileFormats();
  RenewFuzzFormatRegistry();
}

void RenewFuzzFormatRegistry() { BuildFileFormatRegistry(); }

void ReadFuzzDocument(TFileFormat& format, FourCharCode type, const std::string& path) {
  auto file = NewOpenFileObject(type, 0, true, kResourceUnused, false, false);
  file->SetName(path);
  if (file->Open() != 0) return;
  auto* document = new TImageDocument;
  // A failure in ReadFile skips AfterRead, yet the closing and freeing below still run.
  IgnoreFailure([&] {
    document->Initialize(nullptr, -1);
    format.ReadFile(document, file.get());
    format.AfterRead();
  });
  file->CloseAll();
  document->Free();
}
