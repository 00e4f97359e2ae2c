#pragma once
// BMP files to and from image samples, for the BMP format module: the
// samples are in document order (top row first), interleaved red, green,
// blue for RGB, one byte a pixel for greyscale and indexed images, and rows
// of bits for bitmaps (leftmost pixel in the high bit, a set bit black).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bmp {

enum : int16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRGB = 3 };
constexpr size_t kFileHeaderSize = 14;
// Files and images above this size are refused.
constexpr int64_t kLargestFile = int64_t(1) << 30;
constexpr int32_t kLargestSide = 30000;
// The results: a damaged or unsupported file, and a file cut short.
constexpr int16_t kDamaged = -25050;
constexpr int16_t kTruncated = -39;

struct Image {
  int16_t mode = kRGB;
  int32_t height = 0;
  int32_t width = 0;
  int16_t planes = 3;
  int32_t resolution = 72 << 16;  // pixels per inch, 16.16
  std::array<uint8_t, 768> palette{};  // red, green, blue of each entry
  std::vector<uint8_t> pixels;
  int32_t RowBytes() const { return mode == kBitmap ? (width + 7) / 8 : width * planes; }
};

// 0, or kDamaged / kTruncated.
int16_t Decode(std::span<const uint8_t> file, Image& image);
// The file's bytes; 0 or kDamaged for an image no BMP file holds.
int16_t Encode(const Image& image, std::vector<uint8_t>& file);
// The largest file Encode makes of the image.
int64_t EncodedSizeLimit(const Image& image);
// The signature and a header size the decoder knows.
bool LooksLikeBMP(const uint8_t* head, size_t size);

}  // namespace bmp
