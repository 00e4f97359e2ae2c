// Feeds arbitrary bytes to the picture reader: the first part is a stored
// 'PICT' resource, the second (when there is one) the 'PTAB' table that names
// pictures. The picture is found by number and by name, and drawn.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDrawing.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDrawing();
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  ResourceContainerWriter first, second, program;
  AddStoredResource(second, FourCC("PICT"), 128, parts[0]);
  if (parts.size() > 1) AddPlainResource(first, FourCC("PTAB"), 1, parts[1]);
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  FuzzOffscreenPort port({0, 0, 48, 64});
  for (MemoryHandle picture : {GetPictureResource(128), GetNamedResource(FourCC("PICT"), "Logo")}) {
    if (picture == nullptr) continue;
    PictureInfo info;
    GetPictureInfo(picture, info);
    DrawPictureInRect(picture, {4, 4, 40, 60});
    DrawPictureInRect(picture, info.frame);
  }
  return 0;
}
