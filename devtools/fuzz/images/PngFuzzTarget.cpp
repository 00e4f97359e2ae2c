// Feeds arbitrary bytes to the PNG reader.
#include <cstdint>
#include <vector>

#include "platform/gdi/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  PngImage image;
  DecodePng(bytes, image);
  return 0;
}
