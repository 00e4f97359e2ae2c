/*
 * Converts between the 0x00RRGGBB pixels a bitmap holds and the byte layouts callers exchange.
 * RowFormat describes one layout and converts a row at a time: the setters use Decode, the getters
 * Encode. BitmapFormat derives it from the bitmap's own depth, DibFormat from a DIB header; the
 * public functions then walk the rows and work out where each lies in the caller's buffer. For
 * indexed formats Encode asks a NearestIndex, which must be built on the same colour table.
 * ExtEscape uses the header reading alone, to say whether a DIB is supported.
 */
#include "platform/gdi/BitmapBits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Palette.h"
#include "platform/gdi/PixelByteOrder.h"

namespace {

// The colours that palette indices of a bitmap stand for.
std::vector<uint32_t> IndexColors(const Palette* palette) {
  // Position i of the result is the colour of palette index i. A null or empty palette falls back
  // to the system palette, and the flags byte of an entry is ignored.
  std::vector<uint32_t> colors;
  if (palette != nullptr && !palette->entries.empty()) {
    for (const PALETTEENTRY& e : palette->entries)
      colors.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
  } else {
    for (const PALETTEENTRY& e : SystemPaletteEntries())
      colors.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
  }
  return colors;
}

const Palette* PaletteOfBitmap(const Bitmap& bitmap) {
  // A null answer makes IndexColors use the system palette.
  DeviceContext* dc = DcFromHandle(bitmap.SelectedInto());
  return dc != nullptr ? dc->SelectedPalette() : nullptr;
}

// Nearest colour of a table, remembering recent answers.
class NearestIndex {
 public:
  // No 24-bit colour equals 0xFFFFFFFF, so an unused slot cannot match. This holds only while
  // callers pass colours with a clear top byte, as Encode does by masking.
  explicit NearestIndex(const std::vector<uint32_t>& colors) : colors_(colors) { keys_.fill(0xFFFFFFFFu); }
  uint32_t operator()(uint32_t rgb) {
    // The multiplication spreads similar colours, and the top 12 bits of the 32-bit product pick
    // one of 4096 slots. Two colours that share a slot just overwrite each other, which costs a
    // new search but not a wrong answer.
    const size_t slot = ((rgb * 2654435761u) >> 20) & 4095;
    if (keys_[slot] == rgb) return values_[slot];
    uint32_t best = 0;
    // Above any real distance, which is at most 3 * 255 * 255 = 195075, so the first colour is
    // always taken. An empty table answers index 0.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colors_.size(); ++i) {
      const uint32_t c = colors_[i];
      const int dr = int((c >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
      const int dg = int((c >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
      const int db = int(c & 0xFF) - int(rgb & 0xFF);
      const int distance = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the lowest index when several colours are equally near.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = uint32_t(i);
        if (distance == 0) break;
      }
    }
    keys_[slot] = rgb;
    values_[slot] = best;
    return best;
  }

 private:
  // Held by reference: the table must outlive this object and must not change, or remembered
  // answers go stale.
  const std::vector<uint32_t>& colors_;
  std::array<uint32_t, 4096> keys_{};
  std::array<uint32_t, 4096> values_{};
};

int MaskShift(uint32_t mask) {
  int shift = 0;
  // Counts the zero bits below the mask: 0x7C00 gives 10. The test for zero keeps an empty mask
  // from looping forever.
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Packs and unpacks rows of one pixel format.
struct RowFormat {
  int bits = 32;
  std::vector<uint32_t> colors;  // indexed formats
  std::array<uint32_t, 3> masks{0xFF0000u, 0xFF00u, 0xFFu};
  bool monochromeTarget = false;

  uint32_t Field(uint32_t value, int k) const {
    const uint32_t mask = masks[size_t(k)];
    if (mask == 0) return 0;
    const int shift = MaskShift(mask);
    const uint32_t max = mask >> shift;
    return ((value & mask) >> shift) * 255u / max;
  }
  uint32_t Pack(uint32_t rgb, int k) const {
    const uint32_t mask = masks[size_t(k)];
    if (mask == 0) return 0;
    const int shift = MaskShift(mask);
    const uint32_t max = mask >> shift;
    // Scales one 8-bit channel to the width of its mask, rounding to nearest. For 200 under 0x7C00
    // the maximum is 31, (200 * 31 + 127) / 255 = 24, and 24 << 10 = 0x6000. With a maximum of 255
    // the value comes through unchanged.
    return (((rgb * max + 127) / 255) << shift) & mask;
  }

  // How 32-bit pixels hold their channels, settled once the masks are known.
  enum class Order { kHeld, kReversed, kWholeBytes, kMasked };
  // The default agrees with the default masks, so a format that keeps those needs no call to
  // Settle.
  Order order = Order::kHeld;

  // Settles the order of 32-bit pixels from the masks.
  void Settle() {
    // The two exact layouts are tested first because they would also pass WholeByteMasks and then
    // miss their quicker loops.
    if (masks == std::array<uint32_t, 3>{0xFF0000u, 0xFF00u, 0xFFu}) order = Order::kHeld;
    else if (masks == std::array<uint32_t, 3>{0xFF00u, 0xFF0000u, 0xFF000000u}) order = Order::kReversed;
    else if (WholeByteMasks()) order = Order::kWholeBytes;
    else order = Order::kMasked;
  }

  // One row of the format into pixels 0x00RRGGBB. The format is chosen once
  // a row; the loops below it run without branches of their own.
  void Decode(const uint8_t* in, int width, uint32_t* out) const {
    switch (bits) {
      case 1:
      case 4:
      case 8: DecodeIndexed(in, width, out); return;
      case 16: DecodeMasked<2>(in, width, out); return;
      case 32:
        switch (order) {
          case Order::kHeld:
            // Blue, green, red and a spare byte: the pixels as they are held.
            for (int x = 0; x < width; ++x) out[x] = Load32(in + size_t(x) * 4) & 0xFFFFFFu;
            return;
          case Order::kReversed:
            // A spare byte, red, green and blue: each pixel's bytes reversed.
            ReversedBytesToPixels(in, width, out);
            return;
          case Order::kWholeBytes: {
            // Each channel one byte of the four: the bytes only move.
            const int r = MaskShift(masks[0]), g = MaskShift(masks[1]), b = MaskShift(masks[2]);
            for (int x = 0; x < width; ++x) {
              const uint32_t v = Load32(in + size_t(x) * 4);
              out[x] = (((v >> r) & 0xFFu) << 16) | (((v >> g) & 0xFFu) << 8) | ((v >> b) & 0xFFu);
            }
            return;
          }
          case Order::kMasked: DecodeMasked<4>(in, width, out); return;
        }
        return;
      // 24 bits: three bytes a pixel, blue first.
      default:
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = in + size_t(x) * 3;
          out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        return;
    }
  }

  bool WholeByteMasks() const {
    // A zero mask fails this test too, so a format lacking a channel goes through DecodeMasked,
    // which copes with it.
    return std::all_of(masks.begin(), masks.end(), [](uint32_t m) {
      return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u;
    });
  }

  static uint32_t Load32(const uint8_t* p) {
    // Put together byte by byte, so the input needs no alignment and the result does not depend on
    // the host's byte order.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }

  void DecodeIndexed(const uint8_t* in, int width, uint32_t* out) const {
    // Every index of the depth has a colour; those past the table are black.
    std::array<uint32_t, 256> table{};
    // Takes at most as many colours as the depth can index, 16 for 4 bits, so the copy stays
    // within the 256 places.
    std::copy_n(colors.begin(), std::min<size_t>(colors.size(), size_t(1) << bits), table.begin());
    if (bits == 8) {
      for (int x = 0; x < width; ++x) out[x] = table[in[x]];
      return;
    }
    const int perByte = 8 / bits;
    const uint32_t indexMask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted by 4 and pixel
      // 1 by 0; at 1 bit, pixel 0 is shifted by 7.
      const int shift = (perByte - 1 - x % perByte) * bits;
      out[x] = table[(in[x / perByte] >> shift) & indexMask];
    }
  }

  template <int kBytes>
  void DecodeMasked(const uint8_t* in, int width, uint32_t* out) const {
    struct Channel {
      uint32_t mask = 0, max = 1;
      int shift = 0;
    } channel[3];
    for (int k = 0; k < 3; ++k) {
      channel[k].mask = masks[size_t(k)];
      channel[k].shift = MaskShift(channel[k].mask);
      // At least 1, so that an absent channel decodes to 0 instead of dividing by zero.
      channel[k].max = std::max<uint32_t>(1, channel[k].mask >> channel[k].shift);
    }
    // Stretches a field to 0..255, rounding down: a 5-bit 31 becomes 255, and 24 becomes 24 * 255
    // / 31 = 197. A 200 packed into 5 bits therefore comes back as 197.
    auto field = [](const Channel& c, uint32_t v) { return ((v & c.mask) >> c.shift) * 255u / c.max; };
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = in + size_t(x) * kBytes;
      const uint32_t v = kBytes == 2 ? uint32_t(p[0] | (p[1] << 8)) : Load32(p);
      out[x] = (field(channel[0], v) << 16) | (field(channel[1], v) << 8) | field(channel[2], v);
    }
  }

  void Encode(const uint32_t* in, int width, uint8_t* out, NearestIndex* nearest) const {
    // Pixels narrower than a byte are merged into it one after another, so the bytes have to start
    // at zero.
    if (bits < 8) std::memset(out, 0, size_t((width * bits + 7) / 8));
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = in[x] & 0xFFFFFFu;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const uint32_t index = nearest != nullptr ? (*nearest)(rgb) : 0;
          const int perByte = 8 / bits;
          const int shift = (perByte - 1 - x % perByte) * bits;
          // The index is ORed in at 8 bits as well, where the clearing above does not apply; both
          // callers hand in a row that is already zero.
          out[x / perByte] = uint8_t(out[x / perByte] | ((index & ((1u << bits) - 1)) << shift));
          break;
        }
        case 16:
        case 32: {
          // Works from the masks alone, whatever `order` says. Bits outside the masks, such as the
          // spare byte, come out as 0.
          const uint32_t v = Pack((rgb >> 16) & 0xFF, 0) | Pack((rgb >> 8) & 0xFF, 1) | Pack(rgb & 0xFF, 2);
          out[x * (bits / 8)] = uint8_t(v);
          out[x * (bits / 8) + 1] = uint8_t(v >> 8);
          if (bits == 32) {
            out[x * 4 + 2] = uint8_t(v >> 16);
            out[x * 4 + 3] = uint8_t(v >> 24);
          }
          break;
        }
        default:
          out[x * 3] = uint8_t(rgb);
          out[x * 3 + 1] = uint8_t(rgb >> 8);
          out[x * 3 + 2] = uint8_t(rgb >> 16);
          break;
      }
    }
  }
};

// The device-dependent format of a bitmap.
RowFormat BitmapFormat(const Bitmap& bitmap) {
  // The defaults already describe 32-bit pixels, and 24-bit ones use neither colours nor masks.
  // Only the other depths need filling in.
  RowFormat format;
  format.bits = bitmap.BitsPixel();
  // Index 0 is black and 1 white whatever palette is selected.
  if (format.bits == 1) format.colors = {0u, 0xFFFFFFu};
  else if (format.bits <= 8) format.colors = IndexColors(PaletteOfBitmap(bitmap));
  else if (format.bits == 16) format.masks = {0x7C00u, 0x03E0u, 0x001Fu};
  return format;
}

size_t BitmapRowBytes(const Bitmap& bitmap) { return size_t(bitmap.WidthBytes()); }

// The format of a DIB header, its colours resolved for a context.
bool DibFormat(HDC hdc, const BITMAPINFO* info, UINT usage, RowFormat& format, DibLayout& layout) {
  // Comes first because everything below relies on the layout; on false the format is not usable,
  // and the callers answer 0.
  if (!ReadDibLayout(info, usage, layout)) return false;
  const BITMAPINFOHEADER& h = layout.header;
  format.bits = h.biBitCount;
  // The colour table follows the header, whose own size field is used so that longer headers work
  // as well.
  const auto* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  if (format.bits <= 8) {
    DeviceContext* dc = DcFromHandle(hdc);
    const std::vector<uint32_t> palette = IndexColors(dc != nullptr ? dc->SelectedPalette() : nullptr);
    for (size_t i = 0; i < layout.colorCount; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // Here the table holds 16-bit palette indices, low byte first, instead of colours. An
        // index past the palette becomes black.
        const size_t index = size_t(table[i * 2] | (table[i * 2 + 1] << 8));
        format.colors.push_back(index < palette.size() ? palette[index] : 0);
      } else {
        const uint8_t* q = table + i * 4;
        format.colors.push_back((uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0]);
      }
    }
  } else if (format.bits == 16 || format.bits == 32) {
    // The masks must be read before Settle, which picks the order of the pixels from them.
    ReadDibMasks(info, layout, format.masks.data());
    format.Settle();
  }
  return true;
}

// The bitmap row that holds a scan line of a DIB.
int BitmapRowOfScan(const Bitmap& bitmap, const DibLayout& layout, UINT scan) {
  // A top-down DIB stores its height as a negative number.
  const int dibHeight = layout.topDown ? -layout.header.biHeight : layout.header.biHeight;
  // In a bottom-up DIB of height 10, scan 0 is row 9 and scan 9 is row 0. The DIB's height counts,
  // not the bitmap's: if the bitmap has 8 rows, scans 0 and 1 fall outside and give -1.
  const int row = layout.topDown ? int(scan) : dibHeight - 1 - int(scan);
  return row >= 0 && row < bitmap.Height() ? row : -1;
}

}  // namespace

LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits) {
  Bitmap* bitmap = BitmapFromHandle(handle);
  if (bitmap == nullptr || bits == nullptr || count <= 0) return 0;
  const RowFormat format = BitmapFormat(*bitmap);
  const size_t rowBytes = BitmapRowBytes(*bitmap);
  const std::vector<uint32_t> colors = format.colors;
  NearestIndex nearest(colors);
  std::vector<uint8_t> row(rowBytes);
  auto* out = static_cast<uint8_t*>(bits);
  size_t done = 0;
  for (int y = 0; y < bitmap->Height() && done < size_t(count); ++y) {
    // Clears what the previous row left, so the alignment padding is zero and Encode can OR its
    // indices in.
    std::fill(row.begin(), row.end(), 0);
    format.Encode(bitmap->Row(y), bitmap->Width(), row.data(), &nearest);
    // The last row may be cut short: with 4-byte rows and a count of 10, the copies are 4, 4 and 2
    // bytes.
    const size_t n = std::min(rowBytes, size_t(count) - done);
    std::memcpy(out + done, row.data(), n);
    done += n;
  }
  return LONG(done);
}

LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  Bitmap* bitmap = BitmapFromHandle(handle);
  if (bitmap == nullptr || bits == nullptr) return 0;
  const RowFormat format = BitmapFormat(*bitmap);
  const size_t rowBytes = BitmapRowBytes(*bitmap);
  const auto* in = static_cast<const uint8_t*>(bits);
  size_t done = 0;
  // Only whole rows are taken.
  for (int y = 0; y < bitmap->Height() && done + rowBytes <= count; ++y) {
    uint32_t* row = bitmap->Row(y);
    format.Decode(in + done, bitmap->Width(), row);
    if (bitmap->IsMonochrome())
      for (int x = 0; x < bitmap->Width(); ++x) row[x] = bitmap->Quantize(row[x]);
    // With 4-byte rows and a count of 10, two rows go in and the answer is 8.
    done += rowBytes;
  }
  return LONG(done);
}

int SetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  Bitmap* bitmap = BitmapFromHandle(handle);
  RowFormat format;
  DibLayout layout;
  if (bitmap == nullptr || bits == nullptr || !DibFormat(dc, info, usage, format, layout)) return 0;
  // When the DIB is narrower than the bitmap, the columns to its right keep their pixels.
  const int width = std::min<int>(layout.header.biWidth, bitmap->Width());
  const auto* in = static_cast<const uint8_t*>(bits);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    const int row = BitmapRowOfScan(*bitmap, layout, start + i);
    if (row < 0) continue;
    // Decoded pixels are already what a colour bitmap holds.
    uint32_t* out = bitmap->Row(row);
    // The buffer starts at scan `start`, so the offset uses i alone. A skipped scan still takes up
    // its place in the buffer.
    format.Decode(in + size_t(i) * layout.rowBytes, width, out);
    if (bitmap->IsMonochrome())
      for (int x = 0; x < width; ++x) out[x] = bitmap->Quantize(out[x]);
    ++copied;
  }
  return copied;
}

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  Bitmap* bitmap = BitmapFromHandle(handle);
  if (bitmap == nullptr || info == nullptr) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // A query for the header: the positive height describes a bottom-up DIB, and no colour table is
  // written.
  if (bits == nullptr && h.biBitCount == 0) {
    h.biWidth = bitmap->Width();
    h.biHeight = bitmap->Height();
    h.biPlanes = 1;
    h.biBitCount = WORD(bitmap->BitsPixel());
    h.biCompression = BI_RGB;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, so (240 + 31) / 32 * 4 = 32
    // bytes.
    h.biSizeImage = DWORD(((bitmap->Width() * bitmap->BitsPixel() + 31) / 32) * 4 * bitmap->Height());
    return bitmap->Height();
  }
  // The colour table the indices of the DIB refer to.
  if (h.biBitCount <= 8 && usage == DIB_RGB_COLORS) {
    DeviceContext* context = DcFromHandle(dc);
    // The table is written into the caller's header before DibFormat reads it back, so the pixels
    // are matched against the very colours the caller receives. The caller must leave room for a
    // full table, 256 entries at 8 bits.
    std::vector<uint32_t> colors = h.biBitCount == 1 && bitmap->IsMonochrome()
                                       ? std::vector<uint32_t>{0u, 0xFFFFFFu}
                                       : IndexColors(context != nullptr ? context->SelectedPalette() : nullptr);
    const size_t n = size_t(1) << h.biBitCount;
    colors.resize(n, 0u);
    auto* table = reinterpret_cast<uint8_t*>(info) + h.biSize;
    for (size_t i = 0; i < n; ++i) {
      table[i * 4] = uint8_t(colors[i]);
      table[i * 4 + 1] = uint8_t(colors[i] >> 8);
      table[i * 4 + 2] = uint8_t(colors[i] >> 16);
      table[i * 4 + 3] = 0;
    }
    if (h.biClrUsed > n) h.biClrUsed = 0;
  }
  RowFormat format;
  DibLayout layout;
  if (!DibFormat(dc, info, usage, format, layout)) return 0;
  // Without a buffer, the call ends once the header is checked and any colour table filled in.
  if (bits == nullptr) return int(lines);
  NearestIndex nearest(format.colors);
  const int width = std::min<int>(layout.header.biWidth, bitmap->Width());
  // As wide as the DIB: columns beyond the bitmap are not copied into and stay black.
  std::vector<uint32_t> pixels(size_t(layout.header.biWidth), 0u);
  auto* out = static_cast<uint8_t*>(bits);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    const int row = BitmapRowOfScan(*bitmap, layout, start + i);
    if (row < 0) continue;
    std::copy(bitmap->Row(row), bitmap->Row(row) + width, pixels.begin());
    uint8_t* dest = out + size_t(i) * layout.rowBytes;
    std::memset(dest, 0, layout.rowBytes);
    format.Encode(pixels.data(), layout.header.biWidth, dest, &nearest);
    ++copied;
  }
  return copied;
}

int ExtEscape(HDC hdc, int escape, int inSize, const void* in, int outSize, void* out) {
  if (DcFromHandle(hdc) == nullptr) return 0;
  if (escape == QUERYESCSUPPORT) {
    if (in == nullptr || inSize < 4) return 0;
    // Copied out because the input pointer need not be aligned for an int32_t.
    int32_t asked;
    std::memcpy(&asked, in, 4);
    return asked == QUERYDIBSUPPORT || asked == QUERYESCSUPPORT ? 1 : 0;
  }
  if (escape == QUERYDIBSUPPORT) {
    DibLayout layout;
    DWORD answer = 0;
    // The size is checked before the header is read.
    if (in != nullptr && inSize >= int(sizeof(BITMAPINFOHEADER)) && ReadDibLayout(in, DIB_RGB_COLORS, layout))
      answer = QDI_SETDIBITS | QDI_GETDIBITS | QDI_DIBTOSCREEN | QDI_STRETCHDIB;
    if (out != nullptr && outSize >= 4) std::memcpy(out, &answer, 4);
    // The escape itself succeeded even for a DIB that is not supported; that verdict is the 0 in
    // `answer`.
    return 1;
  }
  return 0;
}
