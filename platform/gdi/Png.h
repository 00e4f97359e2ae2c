#pragma once
// PNG files of what was drawn: the screen, a bitmap, or any pixels held as
// 0x00RRGGBB rows. Written as 8-bit RGB; the reader takes 8-bit RGB and RGBA
// (alpha dropped) files such as these.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
};

// Encodes rows of `stride` pixels each.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height, size_t stride);
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, size_t stride);
bool WriteScreenPng(const std::string& path);
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);
bool DecodePng(const std::vector<uint8_t>& bytes, PngImage& image);
bool ReadPng(const std::string& path, PngImage& image);

// Whether the reader checks the chunk and stream checksums: always, but in
// fuzzing builds, where no input could pass them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckSums = false;
#else
constexpr bool kCheckSums = true;
#endif

// The zlib pieces behind it.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data);
// False for damaged data or output beyond `limit` bytes.
bool ZlibDecompress(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out);
