#pragma once
// QuickDraw pictures read into a document: the picture's pixel-map opcodes
// (indexed, 16-bit and 32-bit direct, 1-bit bitmaps; unpacked or PackBits)
// placed by their destination rectangles in the frame, the other drawing
// opcodes of a picture of pixels skipped. Files, the clipboard and the
// previews of EPS files read through it.
#include <cstdint>

class TImageDocument;
class TStreamReader;

// What a read found beside the pixels.
struct PICTReadResult {
  // The pixel size of the last pixel map.
  int16_t pixelSize = 0;
  // A QuickTime JPEG picture's quality and whether it was greyscale (such
  // pictures are refused, the note is all they leave).
  bool compressed = false;
  int32_t quality = 0;
  bool compressedGray = false;
};

// Reads the picture at the reader's position into a new, empty document.
// Raises 40196 for a frame that is empty or larger than 30000 pixels, 40186
// for a picture it does not read; without a version opcode alert 3073 asks
// whether to go on.
void ReadPICT(PICTReadResult& result, TImageDocument& document, TStreamReader& reader);
