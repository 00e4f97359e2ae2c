// Feeds arbitrary bytes to the codec tool's reader of PGM, PPM and PAM files.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devtools/kqjpeg/Netpbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NetpbmImage image;
  if (!ReadNetpbm(std::vector<uint8_t>(data, data + size), image)) return 0;
  // What it answers is what the encoder takes.
  if (image.width < 1 || image.width > kNetpbmMaxSide || image.height < 1 || image.height > kNetpbmMaxSide ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * size_t(image.channels))
    std::abort();
  return 0;
}
