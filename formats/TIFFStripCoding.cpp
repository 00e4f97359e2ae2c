/*
 * Turns one coded TIFF strip into plain samples: it picks a decoder by compression code, then
 * undoes horizontal differencing if the predictor asks for it. The decoders are called through
 * their slots in the routine table, so the install step at the end has to run before strips are
 * decoded. The file's byte order is not an argument but shared state, set beforehand and used when
 * 16-bit samples are summed.
 */
#include "formats/TIFFStripCoding.h"

#include "formats/TIFFCodecDefaults.h"

namespace {

uint8_t gStripLittleEndian = 0;

// Undoes 16-bit horizontal differencing in place, the samples in the file's
// byte order.
void Accumulate16(uint8_t* pixels, int32_t rows, int32_t width, int32_t stride, bool littleEndian) {
  const int64_t rowBytes = int64_t(width) * stride * 2;
  // Offsets of the high and low byte within a sample. Summing whole samples lets a carry cross
  // bytes: 0x00FF plus a difference of 0x0001 gives 0x0100. Sums wrap at 65536.
  const int high = littleEndian ? 1 : 0;
  const int low = 1 - high;
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = pixels + rowBytes * y;
    // Starts at the second pixel, because the first pixel of a row is stored as it is.
    for (int64_t i = int64_t(stride) * 2; i < rowBytes; i += 2) {
      const uint8_t* before = row + i - int64_t(stride) * 2;
      const uint16_t sum = uint16_t(((row[i + high] << 8) | row[i + low]) + ((before[high] << 8) | before[low]));
      row[i + high] = uint8_t(sum >> 8);
      row[i + low] = uint8_t(sum);
    }
  }
}

}  // namespace

void SetTIFFStripByteOrder(uint8_t littleEndian) { gStripLittleEndian = littleEndian; }
uint8_t TIFFStripByteOrder() { return gStripLittleEndian; }

int16_t DefaultDecompressTIFFStrip(const uint8_t* data, uint8_t* pixels, int32_t byteCount, int32_t rows,
                                   int32_t width, int16_t compression, int16_t predictor, int16_t, int16_t planar,
                                   int16_t bits, int16_t channels, uint8_t* work) {
  if (rows < 0 || width < 0 || bits <= 0 || channels <= 0) return kStripDamaged;
  const int32_t stride = planar == 2 ? 1 : channels;
  bool decoded = false;
  if (compression == kTIFFCCITTHuffman) {
    if (channels != 1 || bits != 1) return kStripUnsupported;
    decoded = file::DecodeCCITTRows::Call(data, pixels, byteCount, rows, width);
  } else {
    // A row is rounded up to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2 bytes.
    const int64_t expected = (int64_t(bits) * stride * width + 7) / 8 * rows;
    if (expected > INT32_MAX) return kStripDamaged;
    if (compression == kTIFFLZW) {
      decoded = file::LZWDecode::Call(data, pixels, byteCount, int32_t(expected), work);
    } else if (compression == kTIFFPackBits) {
      decoded = file::UnpackBitsChecked::Call(data, pixels, byteCount, int32_t(expected));
    } else {
      return kStripUnsupported;
    }
  }
  if (!decoded) return kStripDamaged;
  if (predictor == kTIFFNoPredictor) return kStripDecoded;
  if (predictor != kTIFFHorizontalDifferencing || (bits != 8 && bits != 16)) return kStripUnsupported;
  if (bits == 8) {
    // The routine counts rows and columns in 16 bits.
    for (int32_t y = 0; y < rows; y += INT16_MAX) {
      // 40000 rows go in two calls, of 32767 and 7233.
      const int32_t n = std::min<int32_t>(INT16_MAX, rows - y);
      file::UndifferenceRows::Call(pixels + int64_t(y) * width * stride, int16_t(n), int16_t(width),
                                   int16_t(stride));
    }
  } else {
    Accumulate16(pixels, rows, width, stride, gStripLittleEndian == 1);
  }
  return kStripDecoded;
}

void InstallTIFFStripRoutines() {
  file::DecompressTIFFStrip::Install(&DefaultDecompressTIFFStrip);
  file::DecodeCCITTRows::Install(&DefaultDecodeCCITTRows);
  file::LZWEncode::Install(&DefaultLZWEncode);
  file::LZWDecode::Install(&DefaultLZWDecode);
}
