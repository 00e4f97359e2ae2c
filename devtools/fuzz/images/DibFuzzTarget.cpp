// Feeds arbitrary bytes to the device-independent bitmap reader the way a
// careful caller does: the layout first, then the bits only when they are all
// there.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiDib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return 0;
  std::vector<uint8_t> copy(data, data + size);  // aligned storage
  DibLayout layout;
  if (!ReadDibLayout(copy.data(), DIB_RGB_COLORS, layout)) return 0;
  size_t header = layout.header.biSize;
  if (header > size || layout.colorTableBytes > size - header) return 0;
  size_t bitsAt = header + layout.colorTableBytes;
  if (layout.bitsBytes > size - bitsAt) return 0;
  DecodedDib out;
  DecodeDib(copy.data(), copy.data() + bitsAt, DIB_RGB_COLORS, out);
  return 0;
}
