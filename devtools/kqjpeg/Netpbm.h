#pragma once
// The Netpbm images kqjpeg encodes: binary PGM (P5), PPM (P6) and the
// four-channel PAM (P7) it writes for CMYK files, 8 bits a sample.
#include <cstddef>
#include <cstdint>
#include <vector>

struct NetpbmImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, samples interleaved
};

// The largest width and height: what the encoder's 16-bit fields hold.
constexpr int kNetpbmMaxSide = 32767;

struct NetpbmHeader {
  int width = 0;
  int height = 0;
  int channels = 0;
  size_t offset = 0;  // where the pixels start
};

// The header at the front of a file of fileSize bytes, from the first
// `available` of them (the header must lie within those). False as for
// ReadNetpbm.
bool ReadNetpbmHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, NetpbmHeader& header);

// False for anything else: another kind or depth, a size of 0 or beyond the
// largest, fewer pixel bytes than the size asks.
bool ReadNetpbm(const std::vector<uint8_t>& bytes, NetpbmImage& image);
