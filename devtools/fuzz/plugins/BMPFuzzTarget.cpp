// Feeds arbitrary bytes to the BMP format module's reader; what it reads
// must be a whole image that its writer saves and its reader gives back in
// the same mode, with the same samples and (for indexed images) the same
// colours for every index the pixels use.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "plugins/bundled/BMPCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bmp::Image image;
  if (bmp::Decode(std::span<const uint8_t>(data, size), image) != 0) return 0;
  if (image.width < 1 || image.height < 1 || image.width > bmp::kLargestSide || image.height > bmp::kLargestSide ||
      image.pixels.size() != size_t(image.RowBytes()) * size_t(image.height))
    std::abort();
  // A few bytes of run-length codes describe pictures of hundreds of
  // megapixels; their round trip costs seconds and finds nothing more.
  if (size_t(image.width) * size_t(image.height) > (size_t(1) << 24)) return 0;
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
