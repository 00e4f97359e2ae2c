/*
 * Turns BMP files held in memory into images and images back into BMP files. Decode checks the
 * header, gathers channel masks and palette, and unpacks packed or run-length rows into one
 * top-first sample buffer; only then does it choose bitmap, grey, indexed or RGB as the image's
 * mode. Encode goes the other way, writing uncompressed rows bottom first, with palettes laid out
 * so that Decode finds the same mode again. EncodedSizeLimit gives a size that Encode's output
 * stays within. Decode and Encode return 0 on success and otherwise kDamaged, or from Decode also
 * kTruncated when the bytes run out. No state is kept between calls.
 */
#include "plugins/bundled/BMPCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bmp {
namespace {

// Values are put together byte by byte, low byte first, so neither the alignment of the pointer
// nor the byte order of the machine matters.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

constexpr uint32_t kRGBCompression = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3;

bool KnownHeaderSize(uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// A channel of a bit-field pixel, widened or narrowed to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // A zero mask has to leave early, since the search for its lowest set bit would never end. Mask
  // 0x7C00 gives shift 10 and 5 bits.
  explicit Field(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1) != 0) ++bits;
  }
  uint8_t Get(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    // Wider channels keep their top eight bits: a 10-bit 1023 becomes 255.
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Fewer bits fill the byte by repetition: 5 bits abcde become abcdeabc.
    uint32_t out = 0;
    int filled = 0;
    // For 5 bits holding 10001, two rounds give 1000110001 with filled at 10; dropping the 2
    // surplus low bits leaves 10001100, which is 140. Full scale thus reaches 255 at any width.
    for (; filled < 8; filled += bits) out = (out << bits) | v;
    return uint8_t(out >> (filled - 8));
  }
};

}  // namespace

// The size test must come first, because the header size is read from the four bytes at offset 14.
bool LooksLikeBMP(const uint8_t* head, size_t size) {
  return size >= kFileHeaderSize + 4 && head[0] == 'B' && head[1] == 'M' && KnownHeaderSize(U32(head + 14));
}

int16_t Decode(std::span<const uint8_t> file, Image& image) {
  const size_t n = file.size();
  const uint8_t* f = file.data();
  // Tested apart from LooksLikeBMP so that a short file is reported as truncated and not as
  // damaged.
  if (n < kFileHeaderSize + 4) return kTruncated;
  if (!LooksLikeBMP(f, n)) return kDamaged;
  const uint32_t dataOffset = U32(f + 10);
  const uint32_t headerSize = U32(f + 14);
  if (n < kFileHeaderSize + headerSize) return kTruncated;
  const uint8_t* h = f + kFileHeaderSize;
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRGBCompression, used = 0, ppm = 0;
  uint32_t masks[3] = {0, 0, 0};
  size_t paletteAt = kFileHeaderSize + headerSize, entryBytes = 4;
  // The 12-byte header has 16-bit sides, no compression or resolution fields, and palette entries
  // of three bytes instead of four.
  if (headerSize == 12) {
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    if (U16(h + 8) != 1) return kDamaged;
    bits = U16(h + 10);
    entryBytes = 3;
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    if (U16(h + 12) != 1) return kDamaged;
    bits = U16(h + 14);
    compression = U32(h + 16);
    ppm = U32(h + 24);
    used = U32(h + 32);
    if (compression == kBitFields) {
      // Headers of 52 bytes or more hold the masks themselves, at offset 40. After a 40-byte
      // header they follow as twelve separate bytes, which pushes the palette back by as much.
      if (headerSize >= 52) {
        for (int i = 0; i < 3; ++i) masks[i] = U32(h + 40 + 4 * i);
      } else {
        if (n < paletteAt + 12) return kTruncated;
        for (int i = 0; i < 3; ++i) masks[i] = U32(f + paletteAt + 4 * size_t(i));
        paletteAt += 12;
      }
    }
  }
  // A negative height marks rows stored top first. The sides are 64-bit here, so negating even the
  // lowest 32-bit value cannot overflow.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return kDamaged;
  const bool valid = (compression == kRGBCompression &&
                      (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (compression == kBitFields && (bits == 16 || bits == 32)) ||
                     (compression == kRLE8 && bits == 8) || (compression == kRLE4 && bits == 4);
  // Run-length data is accepted only bottom first, as the unpacking below counts its rows from the
  // bottom.
  if (!valid || (topDown && (compression == kRLE8 || compression == kRLE4))) return kDamaged;
  // Uncompressed 16-bit pixels carry no masks and are split 5-5-5; 32-bit ones use the low three
  // bytes, with blue lowest.
  if (compression == kRGBCompression && bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (compression == kRGBCompression && bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }

  // The palette: its entries, at most 256 and what the file holds.
  std::array<uint8_t, 768> palette{};
  size_t entries = 0;
  if (bits <= 8) {
    // A count of 0 stands for the full table, such as 16 entries at 4 bits, and a larger count
    // than the depth allows is cut down to it. Entries not filled stay black.
    entries = used != 0 ? std::min<size_t>(used, size_t(1) << bits) : size_t(1) << bits;
    if (paletteAt > n) return kTruncated;
    entries = std::min(entries, (n - paletteAt) / entryBytes);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = f + paletteAt + i * entryBytes;
      palette[i * 3] = e[2];
      palette[i * 3 + 1] = e[1];
      palette[i * 3 + 2] = e[0];
    }
  }

  // The indices or colours of every pixel, top row first.
  const size_t w = size_t(width), rows = size_t(height);
  const bool indexed = bits <= 8;
  // The zero fill matters for run-length files: pixels that a jump or an early line end passes
  // over keep index 0.
  std::vector<uint8_t> samples(w * rows * (indexed ? 1 : 3), 0);
  if (dataOffset >= n) return kTruncated;
  const uint8_t* data = f + dataOffset;
  const size_t available = n - dataOffset;
  if (compression == kRLE8 || compression == kRLE4) {
    size_t x = 0, y = 0, at = 0;  // y counts from the bottom
    auto put = [&](uint8_t index) {
      // Pixels past the right edge are dropped, but x still advances, so a run that is too long
      // neither wraps nor writes outside the buffer.
      if (x < w && y < rows) samples[(rows - 1 - y) * w + x] = index;
      ++x;
    };
    bool ended = false;
    while (at + 2 <= available && y < rows) {
      const uint8_t count = data[at], value = data[at + 1];
      at += 2;
      // A nonzero count repeats the value. In 4-bit data its two halves alternate, high half
      // first: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
      if (count > 0) {
        for (int i = 0; i < count; ++i)
          put(compression == kRLE8 ? value : uint8_t((i & 1) ? (value & 15) : (value >> 4)));
      } else if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        ended = true;
        break;
      } else if (value == 2) {
        // Code 2 moves the position right and up by the next two bytes without drawing.
        if (at + 2 > available) return kTruncated;
        x += data[at];
        y += data[at + 1];
        at += 2;
      } else {
        // Values from 3 up announce that many literal pixels. Five take 5 bytes in 8-bit data, but
        // 3 in 4-bit data, where two pixels share a byte.
        const size_t bytes = compression == kRLE8 ? value : (size_t(value) + 1) / 2;
        if (at + bytes > available) return kTruncated;
        for (int i = 0; i < value; ++i)
          put(compression == kRLE8 ? data[at + size_t(i)]
                                   : uint8_t((i & 1) ? (data[at + size_t(i) / 2] & 15) : (data[at + size_t(i) / 2] >> 4)));
        // Literal runs are padded to an even length, so 5 bytes advance by 6 and 3 by 4.
        at += (bytes + 1) & ~size_t(1);
      }
    }
    // Data that stops before the end mark and before the last row is
    // filled is a file cut short, not a picture with blank rows.
    const bool lastRowFilled = y >= rows || (y + 1 == rows && x >= w);
    if (!ended && !lastRowFilled) return kTruncated;
  } else {
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits need 30 bytes and take 32.
    const size_t stride = ((w * bits + 31) / 32) * 4;
    if (stride * rows > available) return kTruncated;
    const Field red(masks[0]), green(masks[1]), blue(masks[2]);
    for (size_t r = 0; r < rows; ++r) {
      const uint8_t* row = data + stride * (topDown ? r : rows - 1 - r);
      uint8_t* out = samples.data() + r * w * (indexed ? 1 : 3);
      for (size_t x = 0; x < w; ++x) {
        switch (bits) {
          case 1: out[x] = (row[x / 8] >> (7 - x % 8)) & 1; break;
          case 4: out[x] = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15; break;
          case 8: out[x] = row[x]; break;
          case 24:
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
            break;
          default: {
            const uint32_t pixel = bits == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
            out[3 * x] = red.Get(pixel);
            out[3 * x + 1] = green.Get(pixel);
            out[3 * x + 2] = blue.Get(pixel);
          }
        }
      }
    }
  }

  // The caller's image is first touched here, after the last error return, so a failed decode
  // leaves it as it was.
  image = Image();
  image.width = int32_t(width);
  image.height = int32_t(height);
  // Pixels per metre become 16.16 pixels per inch: 2835 gives 72.009, stored as 4719182. The cap
  // of 30000 keeps the product within 32 bits, and a missing value counts as 72.
  image.resolution = ppm != 0 ? int32_t(std::lround(std::min(ppm * 0.0254, 30000.0) * 65536.0)) : (72 << 16);
  if (!indexed) {
    image.mode = kRGB;
    image.planes = 3;
    image.pixels = std::move(samples);
    return 0;
  }
  image.planes = 1;
  const auto grey = [&](size_t i) { return palette[i * 3] == palette[i * 3 + 1] && palette[i * 3] == palette[i * 3 + 2]; };
  const bool white0 = palette[0] == 255 && grey(0), black0 = palette[0] == 0 && grey(0);
  const bool white1 = palette[3] == 255 && grey(1), black1 = palette[3] == 0 && grey(1);
  // Only a pure black and white pair makes a bitmap, in either order. Set bits mean black there,
  // so the samples are compared with whichever index is black.
  if (bits == 1 && entries == 2 && ((white0 && black1) || (black0 && white1))) {
    image.mode = kBitmap;
    const uint8_t blackIndex = black1 ? 1 : 0;
    image.pixels.assign(size_t(image.RowBytes()) * rows, 0);
    for (size_t r = 0; r < rows; ++r)
      for (size_t x = 0; x < w; ++x)
        if (samples[r * w + x] == blackIndex) image.pixels[r * size_t(image.RowBytes()) + x / 8] |= uint8_t(0x80 >> (x % 8));
    return 0;
  }
  bool allGrey = true;
  for (size_t i = 0; i < entries; ++i) allGrey = allGrey && grey(i);
  if (allGrey) {
    image.mode = kGrey;
    // Grey images have no palette, so each index is replaced by its level; an index beyond the
    // entries read becomes 0.
    for (uint8_t& s : samples) s = s < entries ? palette[size_t(s) * 3] : 0;
  } else {
    image.mode = kIndexed;
    image.palette = palette;
  }
  image.pixels = std::move(samples);
  return 0;
}

int64_t EncodedSizeLimit(const Image& image) {
  const int64_t bits = image.mode == kBitmap ? 1 : image.mode == kRGB ? 24 : 8;
  const int64_t stride = (int64_t(image.width) * bits + 31) / 32 * 4;
  // Counts a full 256-entry table and 8 bits for indexed images, though Encode may write fewer of
  // both, so this is an upper bound and not the exact size.
  return int64_t(kFileHeaderSize) + 40 + 256 * 4 + stride * image.height;
}

int16_t Encode(const Image& image, std::vector<uint8_t>& file) {
  if (image.width <= 0 || image.height <= 0 || image.width > kLargestSide || image.height > kLargestSide)
    return kDamaged;
  const size_t w = size_t(image.width), rows = size_t(image.height);
  // The row loop below reads whole rows without further tests and relies on this one.
  if (image.pixels.size() < size_t(image.RowBytes()) * rows) return kDamaged;
  uint32_t bits = 24;
  std::vector<uint8_t> palette;  // blue, green, red, 0 per entry
  auto entry = [&](uint8_t r, uint8_t g, uint8_t b) {
    palette.insert(palette.end(), {b, g, r, 0});
  };
  switch (image.mode) {
    case kBitmap:
      bits = 1;
      // White comes first and black second, so the image's set bits, which mean black, can be
      // copied unchanged.
      entry(255, 255, 255);
      entry(0, 0, 0);
      break;
    case kGrey:
      bits = 8;
      for (int i = 0; i < 256; ++i) entry(uint8_t(i), uint8_t(i), uint8_t(i));
      break;
    case kIndexed: {
      // Four bits a pixel hold sixteen entries; when those are all grey the
      // file would open as a greyscale image, so the whole table goes with
      // eight bits instead.
      const auto grey = [&](size_t i) {
        return image.palette[i * 3] == image.palette[i * 3 + 1] && image.palette[i * 3] == image.palette[i * 3 + 2];
      };
      bool firstGrey = true;
      for (size_t i = 0; i < 16; ++i) firstGrey = firstGrey && grey(i);
      const bool small = !firstGrey && std::all_of(image.pixels.begin(), image.pixels.begin() + ptrdiff_t(w * rows),
                                                   [](uint8_t v) { return v < 16; });
      bits = small ? 4 : 8;
      for (int i = 0; i < (small ? 16 : 256); ++i)
        entry(image.palette[size_t(i) * 3], image.palette[size_t(i) * 3 + 1], image.palette[size_t(i) * 3 + 2]);
      break;
    }
    case kRGB: break;
    default: return kDamaged;
  }
  const size_t stride = ((w * bits + 31) / 32) * 4;
  const size_t offset = kFileHeaderSize + 40 + palette.size();
  const size_t total = offset + stride * rows;
  // The reverse of Decode's conversion: 72 pixels per inch is 2834.6 per metre and is written as
  // 2835.
  const uint32_t ppm = uint32_t(std::lround(image.resolution / 65536.0 / 0.0254));
  file.clear();
  file.reserve(total);
  file.push_back('B');
  file.push_back('M');
  Put32(file, uint32_t(total));
  Put32(file, 0);
  Put32(file, uint32_t(offset));
  Put32(file, 40);
  Put32(file, uint32_t(image.width));
  Put32(file, uint32_t(image.height));  // bottom row first
  Put16(file, 1);
  Put16(file, uint16_t(bits));
  Put32(file, kRGBCompression);
  Put32(file, uint32_t(stride * rows));
  Put32(file, ppm);
  Put32(file, ppm);
  Put32(file, uint32_t(palette.size() / 4));
  Put32(file, 0);
  file.insert(file.end(), palette.begin(), palette.end());
  std::vector<uint8_t> row(stride);
  // The index is unsigned, so it is tested before it is lowered; the loop runs from the last row
  // down to row 0.
  for (size_t r = rows; r-- > 0;) {
    // Clearing each time keeps the padding bytes zero and gives the 4-bit case, which ORs its
    // halves in, an empty row to start from.
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* in = image.pixels.data() + r * size_t(image.RowBytes());
    switch (bits) {
      case 1: std::memcpy(row.data(), in, size_t(image.RowBytes())); break;
      case 4:
        for (size_t x = 0; x < w; ++x) row[x / 2] |= uint8_t((in[x] & 15) << ((x & 1) ? 0 : 4));
        break;
      case 8: std::memcpy(row.data(), in, w); break;
      default:
        for (size_t x = 0; x < w; ++x) {
          row[3 * x] = in[3 * x + 2];
          row[3 * x + 1] = in[3 * x + 1];
          row[3 * x + 2] = in[3 * x];
        }
    }
    file.insert(file.end(), row.begin(), row.end());
  }
  return 0;
}

}  // namespace bmp
