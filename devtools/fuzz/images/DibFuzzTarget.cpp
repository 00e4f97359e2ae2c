// Feeds arbitrary bytes to the device-independent bitmap reader the way a
// careful caller does: the layout first, then the bits only when they are all
// there. The first byte chooses the colour table's kind (bit 0: palette
// indices), the rest is the packed bitmap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiDib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + sizeof(BITMAPINFOHEADER)) return 0;
  const UINT usage = (data[0] & 1) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  std::vector<uint8_t> copy(data + 1, data + size);  // aligned storage
  DibLayout layout;
  if (!ReadDibLayout(copy.data(), usage, layout)) return 0;
  size_t header = layout.header.biSize;
  if (header > copy.size() || layout.colorTableBytes > copy.size() - header) return 0;
  size_t bitsAt = header + layout.colorTableBytes;
  if (layout.bitsBytes > copy.size() - bitsAt) return 0;
  DecodedDib out;
  DecodeDib(copy.data(), copy.data() + bitsAt, usage, out);
  return 0;
}
