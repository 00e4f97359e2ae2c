#pragma once
// The pixels of a flat 8-bit document that stayed in its file: a document
// opened only to be written out at once (kqconvert) takes its rows from the
// file as the writer asks for them instead of holding the whole image. Only
// its preview and a JPEG save read the rows; the channels stay empty.
#include <cstdint>

class TDocumentRowSource {
 public:
  virtual ~TDocumentRowSource() = default;
  // Rows top to top + count - 1 of the colour channels, their samples
  // interleaved in channel order, each row `rowBytes` after the one before.
  // Raises as a read does when the file fails.
  virtual void ReadRows(int32_t top, int32_t count, uint8_t* out, int32_t rowBytes) = 0;
};
