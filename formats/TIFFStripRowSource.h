#pragma once
// The rows of an uncompressed 8-bit TIFF image in strips of interleaved
// samples, read from the file when they are asked for: the row source of a
// document whose pixels stay in the file.
#include <cstdint>
#include <memory>
#include <vector>

#include "imagedata/document/DocumentRowSource.h"

class TFileObject;

struct TIFFStripRows {
  std::vector<uint32_t> offsets;  // of each strip, from the TIFF header's position
  int64_t base = 0;               // the TIFF header's position in the file
  int32_t rowsPerStrip = 1;
  int32_t rowBytes = 0;  // of a stored row: width x samples
  int32_t height = 0;
  bool invert = false;  // white is zero
};

class TTIFFStripRowSource : public TDocumentRowSource {
 public:
  // Opens the file of `file`'s name to read from; raises when it cannot or
  // when the strips' offsets do not cover the rows.
  TTIFFStripRowSource(const TFileObject& file, TIFFStripRows rows);
  ~TTIFFStripRowSource() override;
  TTIFFStripRowSource(const TTIFFStripRowSource&) = delete;
  TTIFFStripRowSource& operator=(const TTIFFStripRowSource&) = delete;

  // Rows outside the image or a file that ends early raise the TIFF
  // reader's damage error.
  void ReadRows(int32_t top, int32_t count, uint8_t* out, int32_t rowBytes) override;

 private:
  int64_t RowPosition(int32_t row) const;

  std::unique_ptr<TFileObject> file_;
  TIFFStripRows rows_;
};
