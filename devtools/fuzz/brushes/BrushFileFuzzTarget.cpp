// Feeds arbitrary bytes to the brush file reader, appending to a list that
// holds the default brushes; a refused file must leave that list as it was.
#include <cstdint>
#include <cstdlib>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "painting/Brush.h"
#include "painting/BrushFiles.h"
#include "painting/BrushList.h"
#include "pixels/ArithmeticTables.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/RoutineTable.h"
#include "toolbox/Failure.h"

namespace {

void StartMemory() {
  InitFailureHandling();
  StartFuzzMemory(8388608);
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
  const bool append = size > 0 && (data[size - 1] & 1) != 0;
  // Refused files are expected.
  const bool read =
      ReadFuzzBytes(FuzzBytes(data, size), [&](TStreamReader& reader) { ReadBrushFile(list, reader, append); });
  // A refused file changes nothing; a read one leaves a list within the limit.
  if (!read && list.Count() != 16) std::abort();
  if (list.Count() > kBrushListLimit) std::abort();
  return 0;
}
