// Feeds arbitrary bytes to the brush file reader, appending to a list that
// holds the default brushes; a refused file must leave that list as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "painting/Brush.h"
#include "painting/BrushFiles.h"
#include "painting/BrushList.h"
#include "pixels/ArithmeticTables.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/RoutineTable.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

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
  InstallDefaultRoutines();
  InstallNoiseBuffer();
  InitPixelTables(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartMemory(), true);
  (void)started;
  TBrushList list;
  AddDefaultBrushes(&list);
  MemoryHandle handle = NewMemoryHandle(int32_t(size));
  if (handle == nullptr) return 0;
  if (size > 0) std::memcpy(HandleData(handle), data, size);
  TStreamReader* reader = NewHandleReadStream(handle);
  const bool append = size > 0 && (data[size - 1] & 1) != 0;
  // Refused files are expected: an inner frame takes them without an alert.
  FailureFrame outer;
  const bool read = IgnoreFailure([&] { ReadBrushFile(list, *reader, append); });
  outer.Pop();
  // A refused file changes nothing; a read one leaves a list within the limit.
  if (!read && list.Count() != 16) std::abort();
  if (list.Count() > kBrushListLimit) std::abort();
  reader->Free();
  DisposeMemoryHandle(handle);
  return 0;
}
