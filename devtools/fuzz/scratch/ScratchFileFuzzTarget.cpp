// Feeds arbitrary bytes to the scratch file reader ('8BSR') over a 20 x 30
// RGB scratch image: the version word, then three planes that must match
// the image. Whatever was read is written back.
#include <cstdint>
#include <cstring>

#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "views/palettes/ScratchImage.h"

namespace {

void StartMemory() {
  static uint8_t rowBuffer[65536];
  InitFailureHandling();
  InstallScratchFileRoutines();
  StartBlockTable();
  OpenScratchMemory();
  VMSetUpMemory(8388608, 32768);
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  InstallVMCleanUpCommands();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartMemory(), true);
  (void)started;
  if (size > (1 << 20)) return 0;
  MemoryHandle handle = NewMemoryHandle(int32_t(size));
  if (handle == nullptr) return 0;
  if (size > 0) std::memcpy(HandleData(handle), data, size);
  TStreamReader* reader = NewHandleReadStream(handle);
  auto* document = new TImageDocument;
  // Refused files are expected: an inner frame takes them without an alert.
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        document->Initialize(nullptr, -1);
        document->InitializeImage(20, 30, kModeRGB, 8, 72 << 16, 3, true);
        ReadScratchFile(*reader, *document);
        MemoryHandle out = NewMemoryHandle(0);
        TStreamWriter* writer = NewHandleWriteStream(out);
        WriteScratchFile(*writer, *document);
        writer->Free();
        DisposeMemoryHandle(out);
      }))
    frame.Catch();
  frame.Pop();
  outer.Pop();
  document->Free();
  reader->Free();
  DisposeMemoryHandle(handle);
  return 0;
}
