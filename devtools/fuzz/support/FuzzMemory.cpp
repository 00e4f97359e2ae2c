/*
 * Sets up the engine's memory once per process, then runs a read and a write callback on one fresh
 * document per call. The write runs inside the read's failure frame, so a failure in either ends
 * both and control still reaches the freeing of the document.
 */
#include "devtools/fuzz/support/FuzzMemory.h"

#include "framework/objects/RowBuffer.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"

void StartFuzzMemory(int32_t memoryBytes, int32_t scratchPages) {
  static bool started = false;
  if (started) return;
  started = true;
  // Static, so the buffer handed over below outlives this call.
  static uint8_t rowBuffer[65536];
  InstallScratchFileRoutines();  // the tile-geometry cell among them
  StartBlockTable();
  OpenScratchMemory();
  // With 0 the capacity is left as it was.
  if (scratchPages > 0) SetScratchMemoryCapacity(scratchPages);
  VMSetUpMemory(memoryBytes, 32768);
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  // Tile tables give their block ids back only with the clean-up on.
  InstallVMCleanUpCommands();
}

void FuzzDocumentFromBytes(FuzzBytes input, const std::function<void(TImageDocument&, TStreamReader&)>& read,
                           const std::function<void(TImageDocument&, TStreamWriter&)>& write) {
  auto* document = new TImageDocument;
  ReadFuzzBytes(input, [&](TStreamReader& reader) {
    document->Initialize(nullptr, -1);
    read(*document, reader);
    WriteFuzzBytes([&](TStreamWriter& writer) { write(*document, writer); });
  });
  document->Free();
}
