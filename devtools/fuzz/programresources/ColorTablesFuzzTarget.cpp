// Feeds arbitrary bytes to the reader of the standard colour tables, as the
// stored 'clut' resources 2620 and 2800, and readies the tables for drawing.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDrawing.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "toolbox/ColorTable.h"
#include "toolbox/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDrawing();
  ResourceContainerWriter first, second, program;
  AddStoredResource(first, FourCC("clut"), 2620, {data, size});
  AddStoredResource(first, FourCC("clut"), 2800, {data, size});
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  for (int16_t id : {2620, 2800}) {
    ColorTable* table = LoadStandardColorTable(id);
    for (int16_t kind : {1, 2, 3}) {
      InitDeviceColorTable(table, kind);
      UpdateColorTableDeviceInfo(table);
    }
    DisposeColorTableAndPalette(table);
  }
  return 0;
}
