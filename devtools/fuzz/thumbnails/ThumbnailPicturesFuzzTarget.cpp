// Feeds arbitrary bytes to the thumbnail picture reader of the guided grids.
// The first part is a picture handle's bytes (a 10-byte header, then a
// Windows bitmap), drawn as a thumbnail cell draws it; the second, when
// there is one, is a thumbnail library (a resource container) whose pictures
// are looked up by the names of files and drawn the same way.
#include <cstdint>
#include <cstring>

#include "devtools/fuzz/support/FuzzDrawing.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "guided/thumbnails/ThumbnailLibrary.h"
#include "guided/thumbnails/ThumbnailPicture.h"
#include "toolbox/Memory.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"

namespace {

// Cells of the grids' size and of odd ones.
constexpr ShortRect kCells[] = {{0, 0, 64, 64}, {0, 0, 20, 90}, {2, 3, 63, 40}};

void DrawInCells(MemoryHandle picture) {
  for (const ShortRect& cell : kCells) DrawThumbnailPicture(picture, cell);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDrawing();
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  FuzzOffscreenPort port({0, 0, 64, 96});
  if (MemoryHandle picture = NewMemoryHandle(int32_t(parts[0].size()))) {
    if (!parts[0].empty()) std::memcpy(HandleData<uint8_t>(picture), parts[0].data(), parts[0].size());
    DrawInCells(picture);
    DisposeMemoryHandle(picture);
  }
  if (parts.size() < 2) return 0;
  ResourceContainerWriter first, second, program;
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  ScratchFile file("THUMBS.DLL", parts[1]);
  TThumbnailLibrary library;
  if (library.OpenPath(file.ProgramPath()) != 0) return 0;
  for (const char* name : {"C:\\a\\sunset sky.jpg", "C:\\a\\Gold Frame.kqd", "C:\\a\\PICT", "C:\\a\\"}) {
    MemoryHandle picture = library.FindPicture({0, 0, name});
    if (picture == nullptr) continue;
    DrawInCells(picture);
    ReleaseResourceChecked(picture);
  }
  library.Close();
  return 0;
}
