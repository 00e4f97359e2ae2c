// What the TIFF writer decides before it writes a pixel: the strips' size,
// how many rows it holds at once, and the directory with its out-of-line
// values laid out behind the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TImageDocument;
struct TIFFWriteParameters;

// One directory entry and its values in the file's byte order.
struct TIFFEntry {
  uint16_t tag;
  int16_t type;
  uint32_t count;
  std::vector<uint8_t> values;
};

// Makes entries, their values in the file's byte order.
class TIFFEntryBuilder {
 public:
  explicit TIFFEntryBuilder(bool littleEndian) : littleEndian_(littleEndian) {}

  void Put16(std::vector<uint8_t>& out, uint32_t v) const;
  void Put32(std::vector<uint8_t>& out, uint32_t v) const;
  TIFFEntry Shorts(uint16_t tag, const std::vector<uint32_t>& values) const;
  TIFFEntry Short(uint16_t tag, uint32_t value) const { return Shorts(tag, {value}); }
  TIFFEntry Longs(uint16_t tag, const std::vector<uint32_t>& values) const;
  TIFFEntry Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) const;
  static TIFFEntry Bytes(uint16_t tag, const uint8_t* bytes, size_t count);

 private:
  bool littleEndian_;
};

// The strips of a flat image: one uncompressed strip, or LZW strips of
// about 8 KB of raw data each; and, for LZW, the rows held at once in a
// band (two bands are held, each within half the budget). An uncompressed
// strip is written a piece at a time and plans no bands (0).
struct TIFFStripGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int32_t rowsPerStrip = 0;
  int32_t strips = 0;
  int32_t stripBytes = 0;
  int64_t codedBytes = 0;  // room for one coded LZW strip
  int32_t bandRows = 0;
  int64_t bandBuffers = 0;  // bytes of buffers the bands take
};

// Raises kParamErr for an empty image or one whose pixels pass 2 GB.
TIFFStripGeometry PlanTIFFStrips(int32_t width, int32_t height, int16_t depth, int16_t samples, bool lzw,
                                 int64_t budget, int slots);

// The directory in ascending tag order; the strip offsets and counts are
// zeros for LZW (patched once the strips are written), final otherwise.
struct TIFFDirectory {
  std::vector<TIFFEntry> entries;
  size_t offsetsEntry = 0;
  size_t countsEntry = 0;
  bool predict = false;  // LZW with horizontal differencing
  // The header, directory and out-of-line values (each even), and where
  // each entry's values lie from the header's start.
  std::vector<uint8_t> bytes;
  std::vector<int64_t> valuePositions;
};

TIFFDirectory PlanTIFFDirectory(TImageDocument& document, const TIFFWriteParameters& parameters,
                                const TIFFStripGeometry& strips);
