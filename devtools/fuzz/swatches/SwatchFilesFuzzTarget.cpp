// Feeds arbitrary bytes to the readers of swatch files: the first byte picks
// a swatch file ('8BCO', with its version word), the swatches' preference
// block (without it), a raw colour table ('8BCT') or the colour-table
// editor's 256-entry reading; the rest is the file. What was read is then
// written again and its colours used.
#include <cstdint>

#include "color/SwatchList.h"
#include "devtools/fuzz/support/FuzzStreams.h"
#include "toolbox/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size < 1 || size > (1 << 20)) return 0;
  TSwatchList list;
  uint8_t table[768];
  ReadFuzzBytes(FuzzBytes(data + 1, size - 1), [&](TStreamReader& reader) {
    switch (data[0] % 4) {
      case 0: ReadSwatchList(reader, list, true); break;
      case 1: ReadSwatchList(reader, list, false); break;
      case 2: ReadRawColorTable(reader, list); break;
      default: ReadColorTableFromStream(reader, table); break;
    }
  });
  if (list.Count() > kMaxSwatches) __builtin_trap();
  WriteFuzzBytes([&](TStreamWriter& writer) { WriteSwatchList(writer, list, true); });
  volatile int sum = 0;
  for (int32_t i = 1; i <= list.Count(); ++i) sum = sum + list.Get(i).GetRGB8().r;
  return 0;
}
