/*
 * Turns 0x00RRGGBB pixel rows into PNG bytes and reads such files back. The screen and bitmap
 * writers both go through WritePng to EncodePng, which lays out unfiltered RGB rows, compresses
 * them and wraps them in checksummed chunks. DecodePng walks the chunks, joins the compressed
 * data, inflates it to exactly the size the header implies and then undoes the row filters.
 */
#include "platform/gdi/Png.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/VirtualScreen.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t Get32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The checksum covers type and data but not the length, so start is taken after the length is
// written.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + start, out.size() - start));
}

// Picks the neighbour nearest to a + b - c; ties go to a, then to b. With a = 10, b = 20 and c =
// 15 the estimate is 15, the distances are 5, 5 and 0, and c is returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height, size_t stride) {
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (1 + size_t(width) * 3));
  for (int y = 0; y < height; ++y) {
    // Filter type 0: the row's bytes follow unchanged.
    raw.push_back(0);
    const uint32_t* row = pixels + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      raw.push_back(uint8_t(row[x] >> 16));
      raw.push_back(uint8_t(row[x] >> 8));
      raw.push_back(uint8_t(row[x]));
    }
  }
  std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  // Bit depth 8, colour type 2 (RGB), then zeros for the compression method, the filter method and
  // no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", ZlibCompress(raw));
  Chunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, size_t stride) {
  if (width <= 0 || height <= 0 || pixels == nullptr) return false;
  const std::vector<uint8_t> bytes = EncodePng(pixels, width, height, stride);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}

bool WriteScreenPng(const std::string& path) {
  Bitmap& screen = VirtualScreen::Surface();
  return WritePng(path, screen.Row(0), screen.Width(), screen.Height(), size_t(screen.Width()));
}

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
  Bitmap* b = BitmapFromHandle(bitmap);
  if (b == nullptr) return false;
  return WritePng(path, b->Row(0), b->Width(), b->Height(), size_t(b->Width()));
}

bool DecodePng(const std::vector<uint8_t>& bytes, PngImage& image) {
  if (bytes.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
    return false;
  size_t p = 8;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> compressed;
  bool ended = false;
  while (!ended) {
    // Length, type and checksum take 12 bytes. The two checks keep p from passing the end, so the
    // subtractions cannot wrap; data that stops before IEND fails here.
    if (bytes.size() - p < 12) return false;
    const uint32_t length = Get32(&bytes[p]);
    if (length > bytes.size() - p - 12) return false;
    const uint8_t* type = &bytes[p + 4];
    const uint8_t* data = type + 4;
    if (kCheckSums && Crc32(type, length + 4) != Get32(data + length)) return false;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13) return false;
      width = Get32(data);
      height = Get32(data + 4);
      // Colour type 2 is RGB and 6 is RGBA; interlaced files are refused.
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) return false;
      if (width == 0 || height == 0 || width > 32767 || height > 32767) return false;
      channels = data[9] == 2 ? 3 : 4;
    } else if (name == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the pieces are joined before
      // inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    p += 12 + size_t(length);
  }
  // Still 0 when no header chunk was seen.
  if (channels == 0) return false;
  const size_t rowBytes = size_t(width) * size_t(channels);
  // Each row starts with a filter byte: an RGB image 2 wide and 3 high needs 3 * (6 + 1) = 21
  // bytes.
  const size_t expected = size_t(height) * (rowBytes + 1);
  std::vector<uint8_t> raw;
  if (!ZlibDecompress(compressed.data(), compressed.size(), expected, raw) || raw.size() != expected)
    return false;
  // The filters treat the row above the first one as all zeros.
  std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
  // From here on image is being filled, and a bad filter byte further down still returns false, so
  // callers must go by the result and not by the size.
  image.width = int(width);
  image.height = int(height);
  image.pixels.assign(size_t(width) * size_t(height), 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = &raw[size_t(y) * (rowBytes + 1)];
    const uint8_t filter = in[0];
    if (filter > 4) return false;
    for (size_t i = 0; i < rowBytes; ++i) {
      // a is the same channel one pixel to the left, b the byte above, c the byte above a; a and c
      // are 0 for the first pixel.
      const int a = i >= size_t(channels) ? current[i - size_t(channels)] : 0;
      const int b = previous[i];
      const int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
      int predictor = 0;
      switch (filter) {
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Paeth(a, b, c); break;
        default: break;
      }
      // The sum wraps modulo 256: a stored 250 with a predictor of 10 gives 4.
      current[i] = uint8_t(in[1 + i] + predictor);
    }
    uint32_t* out = image.pixels.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* q = &current[size_t(x) * size_t(channels)];
      out[x] = (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2];
    }
    // The predictors need finished bytes, not filtered ones, so this row becomes the next one's
    // row above.
    std::swap(previous, current);
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage& image) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return DecodePng(bytes, image);
}
