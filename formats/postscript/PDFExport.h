#pragma once
// A document as a one-page PDF 1.1 file: the page exactly the size of the
// image at its resolution, holding one image, the document's composite as
// RGB, compressed as baseline JPEG at the best quality index and wrapped in
// ASCII85. The file is text lines written through the PostScript output,
// whose position gives the offsets of the cross-reference table; lines end
// with CR, except that "stream" is followed by LF, as PDF readers want.
//
// Objects in file order: 1 catalog, 2 information, 3 pages, 4 the page, 8
// its contents, 9 their length, 5 the image, 6 its length; number 7 is not
// used and its cross-reference entry is free.
#include <array>
#include <cstdint>
#include <string>

#include "toolbox/CountedString.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TStreamWriter;

inline constexpr int16_t kPDFObjectCount = 10;
inline constexpr int32_t kPDFJPEGQuality = 6;

struct PDFExportRecord {
  int32_t encoding = 5;  // always JPEG
  CountedString fileName;
  LongRect bounds;
  int32_t height = 0, width = 0;  // pixels
  int16_t colours = 3;
  std::string pageHeight, pageWidth;  // points, as written
  // Where objects 1 to 9 begin (index 0 unused), and the table.
  std::array<int32_t, kPDFObjectCount> offsets{};
  int32_t tableOffset = 0;
};

inline constexpr int64_t kPDFPointUnits = 10000;

// A side of the page in points as the file writes it: pixels x 72 /
// resolution (16.16 pixels per inch) as a real number with up to four
// decimals, cut rather than rounded, so that a page rendered at the
// photo's resolution has the photo's pixels; never 0.
std::string PDFPagePoints(int32_t pixels, int32_t resolution);

// Writes the whole file at the writer's position.
void WritePDFExport(PDFExportRecord& record, TImageDocument& document, TStreamWriter& writer);
