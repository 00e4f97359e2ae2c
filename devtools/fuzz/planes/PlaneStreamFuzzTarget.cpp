// Feeds arbitrary bytes to the plane stream reader. A stored plane of a
// plausible size is read into a plane of those bounds and that depth; any
// other header is read into a small 8-bit plane, which must refuse it.
#include <cstdint>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/Failure.h"

namespace {

int32_t BigEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (InitFailureHandling(), StartFuzzMemory(8388608), true);
  (void)started;
  LongRect bounds{0, 0, 64, 64};
  int16_t depth = 8;
  if (size >= 18) {
    const LongRect stored{BigEndian32(data), BigEndian32(data + 4), BigEndian32(data + 8), BigEndian32(data + 12)};
    const int16_t storedDepth = int16_t(data[16] << 8 | data[17]);
    const int64_t width = int64_t(stored.right) - stored.left, height = int64_t(stored.bottom) - stored.top;
    if ((storedDepth == 1 || storedDepth == 8 || storedDepth == 16) && width >= 1 && height >= 1 &&
        width <= 4096 && height <= 20000 && width * height * storedDepth <= 8 * 4194304) {
      bounds = stored;
      depth = storedDepth;
    }
  }
  // Refused streams are expected.
  ReadFuzzBytes(FuzzBytes(data, size), [&](TStreamReader& reader) {
    PlaneRef plane = NewTiledPlane(bounds, depth);
    plane->Read(reader);
  });
  return 0;
}
