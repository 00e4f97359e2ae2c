/*
 * Turns a device-independent bitmap of 1 to 32 bits a pixel into 32-bit values, top row first.
 * ReadDibLayout checks the header and derives the sizes and offsets that the later steps rely on,
 * so it must succeed before ReadDibMasks is called. DecodeDib runs both, loads the colour table
 * and then unpacks the rows. Nothing is kept between calls.
 */
#include "platform/gdi/GdiDib.h"

#include <cstring>

namespace {

// Counts the zero bits below the mask's lowest set bit, so 0x7C00 gives 10; the test for 0 keeps
// an empty mask from looping forever.
uint32_t MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return uint32_t(shift);
}

// Scales a masked field to 8 bits.
uint32_t Field(uint32_t value, uint32_t mask) {
  // An empty mask would make max 0 and the division below fail.
  if (mask == 0) return 0;
  const uint32_t shift = MaskShift(mask);
  const uint32_t max = mask >> shift;
  // Scaling by 255 / max makes a full field exactly 255: in a 5-bit field 31 gives 255 and 16
  // gives 131.
  return ((value & mask) >> shift) * 255u / max;
}

// The smallest header that holds the three masks behind the plain fields.
constexpr DWORD kHeaderWithMasks = sizeof(BITMAPINFOHEADER) + 12;

}  // namespace

bool ReadDibLayout(const void* info, UINT usage, DibLayout& layout) {
  if (info == nullptr) return false;
  layout = DibLayout{};
  // Copied rather than cast, so info needs no alignment; a whole BITMAPINFOHEADER must be readable
  // before biSize is known.
  std::memcpy(&layout.header, info, sizeof(BITMAPINFOHEADER));
  const BITMAPINFOHEADER& h = layout.header;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return false;
  if (h.biWidth <= 0 || h.biWidth > 32767 || h.biHeight == 0 || h.biHeight < -32767 ||
      h.biHeight > 32767)
    return false;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return false;
  layout.topDown = h.biHeight < 0;
  if (bits <= 8) {
    const size_t max = size_t(1) << bits;
    // A count of 0 or one too large for the depth means the full table: at 8 bits, 0 and 300 both
    // give 256, while 16 stays 16.
    layout.colorCount = h.biClrUsed != 0 && h.biClrUsed < max ? h.biClrUsed : max;
    layout.colorTableBytes = layout.colorCount * (usage == DIB_PAL_COLORS ? 2 : 4);
  } else {
    layout.colorCount = 0;
    // Bit-field masks follow a header too small to hold them (the plain one);
    // larger headers carry them at its end.
    if (h.biCompression == BI_BITFIELDS) {
      const bool inHeader = h.biSize >= kHeaderWithMasks;
      layout.masksOffset = inHeader ? sizeof(BITMAPINFOHEADER) : h.biSize;
      layout.colorTableBytes = inHeader ? 0 : 12;
    }
  }
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
  layout.rowBytes = ((size_t(h.biWidth) * size_t(bits) + 31) / 32) * 4;
  layout.bitsBytes = layout.rowBytes * size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  return true;
}

void ReadDibMasks(const void* info, const DibLayout& layout, uint32_t masks[3]) {
  if (layout.header.biCompression == BI_BITFIELDS) {
    const auto* m = static_cast<const uint8_t*>(info) + layout.masksOffset;
    for (int k = 0; k < 3; ++k)
      masks[k] = uint32_t(m[k * 4]) | (uint32_t(m[k * 4 + 1]) << 8) |
                 (uint32_t(m[k * 4 + 2]) << 16) | (uint32_t(m[k * 4 + 3]) << 24);
  } else if (layout.header.biBitCount == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  } else {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
}

bool DecodeDib(const void* info, const void* bits, UINT usage, DecodedDib& out) {
  DibLayout layout;
  if (!ReadDibLayout(info, usage, layout) || bits == nullptr) return false;
  const BITMAPINFOHEADER& h = layout.header;
  const auto* table = static_cast<const uint8_t*>(info) + h.biSize;
  out.width = h.biWidth;
  out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Above 8 bits the pixels hold colours themselves, so the palette usage has no effect there.
  out.indices = usage == DIB_PAL_COLORS && h.biBitCount <= 8;
  std::vector<uint32_t> colors(layout.colorCount);
  for (size_t i = 0; i < layout.colorCount; ++i) {
    if (out.indices) {
      colors[i] = uint32_t(table[i * 2]) | (uint32_t(table[i * 2 + 1]) << 8);
    } else {
      const uint8_t* q = table + i * 4;
      // Table entries lie in memory as blue, green, red and an unused byte.
      colors[i] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
  }
  uint32_t masks[3];
  ReadDibMasks(info, layout, masks);
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0u);
  const auto* data = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < out.height; ++y) {
    // Bottom-up images store their last row first: with 3 rows, output row 0 reads stored row 2.
    const int sourceRow = layout.topDown ? y : out.height - 1 - y;
    const uint8_t* row = data + size_t(sourceRow) * layout.rowBytes;
    uint32_t* dst = out.pixels.data() + size_t(y) * size_t(out.width);
    for (int x = 0; x < out.width; ++x) {
      uint32_t v;
      switch (h.biBitCount) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: v = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
        case 8: v = row[x]; break;
        case 16: {
          const uint32_t w = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
          v = (Field(w, masks[0]) << 16) | (Field(w, masks[1]) << 8) | Field(w, masks[2]);
          break;
        }
        case 24: v = (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3]; break;
        default: {
          const uint8_t* q = row + x * 4;
          const uint32_t w = uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) |
                             (uint32_t(q[3]) << 24);
          v = (Field(w, masks[0]) << 16) | (Field(w, masks[1]) << 8) | Field(w, masks[2]);
          break;
        }
      }
      // An index beyond a shortened table gives 0 instead of reading past it.
      if (h.biBitCount <= 8) v = v < colors.size() ? colors[v] : 0u;
      dst[x] = v;
    }
  }
  return true;
}
