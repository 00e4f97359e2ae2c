// Feeds arbitrary bytes to the brush list readers as the program runs them.
// The last byte chooses: a brush file appended to, or replacing, a list that
// holds the default brushes (a refused file must leave that list as it
// was), or the brushes' preference block, read with the brushes' ids into
// an empty list whose id counter starts at 0, as the 'brus' unit reads it.
#include <cstdint>
#include <cstdlib>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "painting/BrushTip.h"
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

// As the preference unit reads its block: a damaged block gives the defaults.
void ReadPreferenceBlock(const uint8_t* data, size_t size) {
  TBrushList list;
  SetBrushIdCounter(0);
  const bool read = ReadFuzzBytes(FuzzBytes(data, size),
                                  [&](TStreamReader& reader) { ReadBrushList(list, reader, true, true, false); });
  if (!read && list.Count() != 0) std::abort();
  if (list.Count() <= 1) AddDefaultBrushes(&list);
  if (list.Count() > kBrushListLimit + 16) std::abort();
  // Every brush's id is one the counter has passed, as new brushes need.
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.BrushAt(i)->Id() < 0 || list.BrushAt(i)->Id() >= BrushIdCounter()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartMemory(), true);
  (void)started;
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  if ((last & 2) != 0) {
    ReadPreferenceBlock(data, size);
    return 0;
  }
  TBrushList list;
  AddDefaultBrushes(&list);
  const bool append = (last & 1) != 0;
  // Refused files are expected.
  const bool read =
      ReadFuzzBytes(FuzzBytes(data, size), [&](TStreamReader& reader) { ReadBrushFile(list, reader, append); });
  // A refused file changes nothing; a read one leaves a list within the limit.
  if (!read && list.Count() != 16) std::abort();
  if (list.Count() > kBrushListLimit) std::abort();
  return 0;
}
