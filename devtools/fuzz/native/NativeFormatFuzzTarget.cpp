// Feeds arbitrary bytes to the native format's reader as a file opened into
// a new image document, then reports damaged data as the document would. The
// virtual memory keeps its pages in memory, limited so that large images and
// layers fail as a full scratch disk does.
#include <cstdint>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/NativeFormat.h"
#include "framework/objects/RowBuffer.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/FileObject.h"

namespace {

constexpr int32_t kScratchPages = 2048;  // 64 MB of 32 KB pages

void Start() {
  static uint8_t rowBuffer[65536];
  StartFuzzTarget();
  GetEngineServiceHooks().showAlertChecked = [](int16_t) { return 1; };
  InstallScratchFileRoutines();
  StartBlockTable();
  OpenScratchMemory();
  SetScratchMemoryCapacity(kScratchPages);
  VMSetUpMemory(8388608, 32768);
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  InstallVMCleanUpCommands();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (Start(), true);
  (void)started;
  if (size > (size_t(4) << 20)) return 0;
  ScratchFile scratch("input.kqd", FuzzBytes(data, size));
  auto file = NewOpenFileObject(kNativeFileType, 0, true, kResourceUnused, false, false);
  file->SetName(scratch.ProgramPath());
  if (file->Open() != 0) return 0;
  auto* document = new TImageDocument;
  RunCaught([&] {
    document->Initialize(nullptr, -1);
    TNativeFormat format(TNativeFormat::Kind::kProduct);
    format.ReadFile(document, file.get());
    format.AfterRead();
  });
  file->CloseAll();
  document->Free();
  return 0;
}
