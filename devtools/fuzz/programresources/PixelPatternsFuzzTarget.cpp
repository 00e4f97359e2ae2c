// Feeds arbitrary bytes to the pixel-pattern reader, as a stored 'ppat'
// resource of the first library, and fills with the pattern as a brush and as
// tiles.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDrawing.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "toolbox/PatternPixels.h"
#include "toolbox/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDrawing();
  ResourceContainerWriter first, second, program;
  AddStoredResource(first, FourCC("ppat"), 128, {data, size});
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  PixelPatternRecord* pattern = LoadPixelPattern(128);
  if (pattern == nullptr) return 0;
  FuzzOffscreenPort port({0, 0, 40, 40});
  for (bool tiles : {false, true}) {
    SetLargePatternsAsTiles(tiles);
    FillRectWithPixelPattern({2, 3, 37, 38}, pattern);
    DeletePixelPatternBrush(pattern);
  }
  SetLargePatternsAsTiles(false);
  DisposePixelPattern(pattern);
  return 0;
}
