// Feeds arbitrary bytes to the BMP format module's reader; what it reads
// must be a whole image that its writer saves and its reader gives back in
// the same mode, with the same samples and (for indexed images) the same
// colours for every index the pixels use.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "plugins/bundled/BMPCodec.h"

namespace {

uint32_t Little(const uint8_t* p, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

// The pixel count the file's header declares (0 when it has no header).
// A few bytes of run-length codes describe pictures of hundreds of
// megapixels, whose decoding and round trip cost seconds and find nothing
// that a smaller picture does not.
uint64_t DeclaredPixels(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  const uint32_t header = Little(data + 14, 4);
  if (header == 12) return uint64_t(Little(data + 18, 2)) * Little(data + 20, 2);
  const auto side = [&](size_t at) { return uint64_t(std::abs(int64_t(int32_t(Little(data + at, 4))))); };
  return side(18) * side(22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaredPixels(data, size) > (uint64_t(1) << 24)) return 0;
  bmp::Image image;
  if (bmp::Decode(std::span<const uint8_t>(data, size), image) != 0) return 0;
  if (image.width < 1 || image.height < 1 || image.width > bmp::kLargestSide || image.height > bmp::kLargestSide ||
      image.pixels.size() != size_t(image.RowBytes()) * size_t(image.height))
    std::abort();
  std::vector<uint8_t> file;
  if (bmp::Encode(image, file) != 0) std::abort();
  bmp::Image again;
  if (bmp::Decode(file, again) != 0 || again.mode != image.mode || again.pixels != image.pixels) std::abort();
  if (image.mode == bmp::kIndexed)
    for (uint8_t index : image.pixels)
      for (size_t c = 0; c < 3; ++c)
        if (again.palette[size_t(index) * 3 + c] != image.palette[size_t(index) * 3 + c]) std::abort();
  return 0;
}
