// Feeds arbitrary bytes to the TIFF reader as a file opened into a new
// document, and writes what it read back out; refused files are expected.
#include <cstdint>
#include <cstring>

#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

void StartMemory() {
  static uint8_t rowBuffer[65536];
  InitFailureHandling();
  InstallScratchFileRoutines();
  StartBlockTable();
  OpenScratchMemory();
  VMSetUpMemory(33554432, 32768);
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  InstallVMCleanUpCommands();
  InstallTIFFStripRoutines();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartMemory(), true);
  (void)started;
  MemoryHandle handle = NewMemoryHandle(int32_t(size));
  if (handle == nullptr) return 0;
  if (size > 0) std::memcpy(HandleData(handle), data, size);
  TStreamReader* reader = NewHandleReadStream(handle);
  auto* document = new TImageDocument;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        document->Initialize(nullptr, -1);
        TTIFFFormat format;
        ReadTIFF(*document, *reader, &format, true);
        format.ReleaseWorkData();
        // What was read writes out again.
        MemoryHandle out = NewMemoryHandle(0);
        TStreamWriter* writer = NewHandleWriteStream(out);
        FailureFrame write;
        if (!write.Try([&] { WriteTIFF(*document, *writer, TIFFWriteParameters{true, true, 0, nullptr, 0}); }))
          write.Catch();
        writer->Free();
        DisposeMemoryHandle(out);
        write.Pop();
      }))
    frame.Catch();
  frame.Pop();
  outer.Pop();
  document->Free();
  reader->Free();
  DisposeMemoryHandle(handle);
  return 0;
}
