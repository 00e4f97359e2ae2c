/*
 * Converts pictures between BMP files, PNG files and packed DIBs held in byte vectors. The BMP
 * paths and the plain-DIB test share one header check, which finds where the colour table ends.
 * PNG input is decoded by libpng to four bytes a pixel and then blended and flipped into a DIB,
 * while PNG output goes through the window system's DIB decoder and encoder. Each conversion
 * empties its output first, so a failed one leaves no earlier picture there.
 */
#include "platform/display/ClipboardPictures.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Png.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kLargestSide = 30000;
constexpr uint64_t kLargestDib = 0x7FFFFFFF;

// Builds the value byte by byte, lowest first, so neither alignment nor the machine's byte order
// matters: 28 00 00 00 in hex reads as 40.
uint32_t Little(const uint8_t* at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(at[i]) << (8 * i);
  return v;
}

void PutLittle(uint8_t* at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The bytes of a DIB's header and colour table (with the masks a 40-byte
// header of bit fields carries behind it); 0 when the header is not one.
size_t HeaderAndTableSize(const uint8_t* dib, size_t size) {
  if (size < kInfoHeaderSize) return 0;
  const uint32_t headerSize = Little(dib, 4);
  if (headerSize < kInfoHeaderSize || headerSize > size) return 0;
  const uint32_t bits = Little(dib + 14, 2);
  const uint32_t compression = Little(dib + 16, 4);
  uint64_t colours = Little(dib + 32, 4);
  // A count of zero means a full table: 8 bits gives 256 entries, so a 40-byte header ends at 40 +
  // 1024 = 1064.
  if (colours == 0 && bits <= 8) colours = uint64_t(1) << bits;
  if (colours > 256 && bits <= 8) return 0;
  if (bits > 8 && colours > 256) colours = 0;
  // Summed in 64 bits so that a huge header size cannot wrap round and pass the check below.
  uint64_t total = uint64_t(headerSize) + colours * 4;
  if (headerSize == kInfoHeaderSize && compression == kBitFields) total += 12;
  return total <= size ? size_t(total) : 0;
}

}  // namespace

bool IsPlainDib(const PictureData& dib) {
  // This check also guarantees the 40 bytes that the reads below rely on.
  if (HeaderAndTableSize(dib.data(), dib.size()) == 0) return false;
  const uint32_t bits = Little(dib.data() + 14, 2);
  return Little(dib.data() + 16, 4) == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
}

namespace {

struct PngInput {
  const PictureData* bytes;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // Comparing with what remains avoids an overflowing sum and keeps the position within the data.
  // png_error does not return; it jumps to the setjmp in PngToDib.
  if (count > input->bytes->size() - input->at) png_error(png, "short PNG");
  std::memcpy(out, input->bytes->data() + input->at, count);
  input->at += count;
}

void Quiet(png_structp, png_const_charp) {}

}  // namespace

bool BmpFileToDib(const PictureData& file, PictureData& dib) {
  dib.clear();
  if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M') return false;
  const uint8_t* packed = file.data() + kFileHeaderSize;
  const size_t rest = file.size() - kFileHeaderSize;
  const size_t table = HeaderAndTableSize(packed, rest);
  if (table == 0) return false;
  const uint32_t pixelsAt = Little(file.data() + 10, 4);
  // Pixels placed further on (a gap, as some writers leave) come up to
  // follow the table; anything else is taken as it is packed.
  if (pixelsAt > kFileHeaderSize + table && pixelsAt < file.size()) {
    // With a 40-byte header and no table, pixels at 70 rather than 54 lose the 16-byte gap
    // between.
    dib.assign(packed, packed + table);
    dib.insert(dib.end(), file.begin() + pixelsAt, file.end());
  } else {
    dib.assign(packed, packed + rest);
  }
  return true;
}

bool DibToBmpFile(const PictureData& dib, PictureData& file) {
  file.clear();
  const size_t table = HeaderAndTableSize(dib.data(), dib.size());
  // The bound keeps the file's total size within the header's 32-bit field.
  if (table == 0 || dib.size() > kLargestDib - kFileHeaderSize) return false;
  file.resize(kFileHeaderSize);
  file[0] = 'B';
  file[1] = 'M';
  PutLittle(file.data() + 2, uint32_t(kFileHeaderSize + dib.size()), 4);
  PutLittle(file.data() + 10, uint32_t(kFileHeaderSize + table), 4);
  file.insert(file.end(), dib.begin(), dib.end());
  return true;
}

bool PngToDib(const PictureData& png, PictureData& dib) {
  dib.clear();
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) return false;
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Quiet, Quiet);
  if (reader == nullptr) return false;
  png_infop info = png_create_info_struct(reader);
  if (info == nullptr) {
    png_destroy_read_struct(&reader, nullptr, nullptr);
    return false;
  }
  PngInput input{&png, 0};
  // libpng reports a damaged file by jumping back here: what changes after
  // this point lives on the heap, so that the jump leaves it whole.
  struct Buffers {
    std::vector<png_bytep> rows;
    std::vector<uint8_t> pixels;
  };
  const auto buffers = std::make_unique<Buffers>();
  std::vector<png_bytep>& rows = buffers->rows;
  std::vector<uint8_t>& pixels = buffers->pixels;
  // Every libpng error from here on lands in this branch, which frees the reader and info once.
  if (setjmp(png_jmpbuf(reader))) {
    png_destroy_read_struct(&reader, &info, nullptr);
    dib.clear();
    return false;
  }
  png_set_read_fn(reader, &input, ReadFromMemory);
  // Set before the header is read, so an oversized picture fails before its pixel buffers are
  // allocated.
  png_set_user_limits(reader, kLargestSide, kLargestSide);
  png_read_info(reader, info);
  // These conversions bring palette, grey, 16-bit and opaque pictures alike to 8-bit RGBA, which
  // the row size check below confirms.
  png_set_expand(reader);
  png_set_strip_16(reader);
  png_set_gray_to_rgb(reader);
  png_set_add_alpha(reader, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(reader);
  // Must follow the conversions, since the row size asked for next has to reflect them.
  png_read_update_info(reader, info);
  const uint32_t width = png_get_image_width(reader, info), height = png_get_image_height(reader, info);
  const size_t rowBytes = png_get_rowbytes(reader, info);
  // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
  const uint64_t dibRow = (uint64_t(width) * 3 + 3) / 4 * 4;
  if (width == 0 || height == 0 || rowBytes != size_t(width) * 4 ||
      kInfoHeaderSize + dibRow * height > kLargestDib)
    png_error(reader, "size");
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * rowBytes;
  png_read_image(reader, rows.data());
  png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &info, nullptr);

  // The zero fill also supplies the row padding and the header fields not written below, such as
  // no compression.
  dib.assign(kInfoHeaderSize + size_t(dibRow) * height, 0);
  PutLittle(dib.data(), uint32_t(kInfoHeaderSize), 4);
  PutLittle(dib.data() + 4, width, 4);
  PutLittle(dib.data() + 8, height, 4);
  PutLittle(dib.data() + 12, 1, 2);
  PutLittle(dib.data() + 14, 24, 2);
  PutLittle(dib.data() + 20, uint32_t(dibRow * height), 4);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels.data() + size_t(y) * rowBytes;
    // PNG rows run top down and the DIB's bottom up: of three rows, row 0 goes to row 2.
    uint8_t* to = dib.data() + kInfoHeaderSize + size_t(height - 1 - y) * size_t(dibRow);
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 3) {
      // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
      // The index 2 - c turns RGB into BGR.
      const unsigned a = from[3];
      // Laid over white: the picture as a program without transparency shows it.
      for (int c = 0; c < 3; ++c) to[2 - c] = uint8_t((from[c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return true;
}

bool DibToPng(const PictureData& dib, PictureData& png) {
  png.clear();
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  DibLayout layout;
  if (!ReadDibLayout(dib.data(), DIB_RGB_COLORS, layout)) return false;
  const size_t bitsAt = size_t(layout.header.biSize) + layout.colorTableBytes;
  // The header and table are checked first, so the subtraction cannot wrap and the decoder gets
  // all the pixel bytes the layout calls for.
  if (bitsAt > dib.size() || layout.bitsBytes > dib.size() - bitsAt) return false;
  DecodedDib decoded;
  if (!DecodeDib(dib.data(), dib.data() + bitsAt, DIB_RGB_COLORS, decoded) || decoded.indices) return false;
  png = EncodePng(decoded.pixels.data(), decoded.width, decoded.height, size_t(decoded.width));
  return !png.empty();
}
