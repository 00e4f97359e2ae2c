#pragma once
// The strip codecs of TIFF files, reached through the 'file' suite of the
// routine table so that a replacement routine may take their place: strip
// decompression (CCITT modified Huffman, LZW and PackBits, then the
// differencing predictor), the LZW encoder and decoder and the CCITT row
// decoder.
//
// LZW is the TIFF variant: codes of 9 to 12 bits, most significant bit first,
// Clear 256, End of Information 257, and the code width grows one code early.
// Neither coder allocates: their code table (4096 entries of four 16-bit
// fields) lives in a work buffer the caller gives, normally the shared row
// buffer.
#include <cstdint>

#include "pixels/FileSuite.h"

namespace file {

// (data, pixels, byte count, rows, width, compression, predictor,
// photometric, planar configuration, bits per sample, channel count, work
// buffer): 0 success, 1 damaged data, 2 unsupported.
using DecompressTIFFStrip = Slot<16, int16_t(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int16_t, int16_t,
                                             int16_t, int16_t, int16_t, int16_t, uint8_t*)>;
// (data, output, byte count, rows, width): true on success.
using DecodeCCITTRows = Slot<18, bool(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t)>;
// (data, output, byte count, encoded length out, work buffer).
using LZWEncode = Slot<19, void(const uint8_t*, uint8_t*, int32_t, int32_t*, uint8_t*)>;
// (data, output, byte count, output size, work buffer): true when the output
// was filled or End of Information was reached.
using LZWDecode = Slot<20, bool(const uint8_t*, uint8_t*, int32_t, int32_t, uint8_t*)>;

}  // namespace file

// The least work buffer the LZW coders need.
inline constexpr int32_t kLZWWorkBufferSize = 32768;

// The most bytes LZWEncode writes for `bytes` input bytes: the writer's
// compression buffer (twice the input plus 1024).
constexpr int64_t LZWWorstCase(int64_t bytes) { return bytes * 2 + 1024; }

// Strip decompression results.
enum : int16_t { kStripDecoded = 0, kStripDamaged = 1, kStripUnsupported = 2 };

// TIFF compression and predictor codes.
enum : int16_t {
  kTIFFNoCompression = 1,
  kTIFFCCITTHuffman = 2,
  kTIFFLZW = 5,
  kTIFFPackBits = int16_t(32773),
  kTIFFNoPredictor = 1,
  kTIFFHorizontalDifferencing = 2,
};

// The byte order of the file whose strip is being decoded (1 little-endian,
// 0 big-endian): 16-bit differencing adds in it. Set by the reader before
// each strip.
void SetTIFFStripByteOrder(uint8_t littleEndian);
uint8_t TIFFStripByteOrder();

// Puts the default TIFF codecs into their cells of the 'file' suite.
void InstallTIFFStripRoutines();
