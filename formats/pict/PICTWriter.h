#pragma once
// QuickDraw pictures made from a flat document: the 72-dpi frame, the
// version opcode (a version-1 picture of byte opcodes for a 1-bit document
// at 72 pixels per inch, else version 2 with the document's resolution), a
// long comment marking the picture as ours, a clip region, the pixels as
// one pixel-map opcode (or one a band) and the end opcode. Big-endian. The
// PICT files, the clipboard and the page preview write through it.
#include <array>
#include <cstdint>

#include "toolbox/ShortRect.h"

class TImageDocument;
class TStreamWriter;

// The longest row a picture gets unless the host property ("8RUZ", "prbl")
// says otherwise.
constexpr int32_t kDefaultPICTRowBytesLimit = 16383;
// The long comment's kind and its 8-byte mark.
constexpr int16_t kPICTCommentKind = 498;
constexpr std::array<uint8_t, 8> kPICTCommentMark = {0x47, 0x72, 0x89, 0x70, 0x68, 0xAF, 0x62, 0x6A};

struct PICTWriterState {
  // Bands of about 512 KB, each its own pixel map.
  bool compression = false;
  bool versionOne = false;
  // 0: by the document's mode.
  int16_t pixelSize = 0;
  // 0: copy up to 8 bits, dither copy above.
  int16_t transferMode = 0;
  // Empty: the document's size at 72 pixels per inch.
  ShortRect frame{};
  TImageDocument* document = nullptr;
  TStreamWriter* writer = nullptr;
  int32_t start = 0;
  int16_t height = 0;
  int16_t width = 0;
  int16_t rowBytes = 0;
  // Indexed output: the picture index of each document index, and the
  // picture's colour table (red, green, blue an entry).
  std::array<uint8_t, 256> indexMap{};
  std::array<uint8_t, 768> table{};
  int16_t tableLength = 0;

  void Initialize() { *this = PICTWriterState(); }
};

// Writes the picture at the writer's position and leaves the writer at its
// end. Raises 40176 when a row is longer than the limit.
void WritePICT(PICTWriterState& state, TImageDocument& document, TStreamWriter& writer);

// The picture colour table of an indexed document's table (256 entries of
// red, then green, then blue): white first, black last, the map from
// document index to picture index, and the length.
void BuildPICTColourTable(PICTWriterState& state, const std::array<uint8_t, 768>& documentTable);
