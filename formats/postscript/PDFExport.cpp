/*
 * Writes a document's composite as a one-page PDF, strictly front to back. WritePDFExport notes
 * the output position before each object and uses these offsets for the cross-reference table at
 * the end. A stream's length is known only once its data is out, so each stream dictionary refers
 * to a separate length object written right after the stream. The image data passes band by band
 * from the composite through an RGB buffer into the JPEG encoder, so the whole picture is never
 * held in RGB at once.
 */
#include "formats/postscript/PDFExport.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/postscript/CompositeRGBRows.h"
#include "formats/postscript/PixelMapLock.h"
#include "formats/postscript/PostScriptOutput.h"
#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

void Lines(TPostScriptOutput& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) out.PostScriptWriteLine(line);
}

// "stream" and the line feed after which the stream's bytes begin.
void BeginStream(TPostScriptOutput& out) {
  out.PostScriptWriteString("stream");
  out.PostScriptWriteChar('\n');
}

// Writes the object that a stream's /Length refers to, and records its offset like that of any
// other object. It must follow the stream, when the count is known.
void WriteLength(TPostScriptOutput& out, PDFExportRecord& record, int number, int32_t length) {
  record.offsets[size_t(number)] = out.GetPosition();
  out.PostScriptWriteInteger(number);
  out.PostScriptWriteLine(" 0 obj");
  out.PostScriptWriteInteger(length);
  out.PostScriptWriteLineEnd();
  out.PostScriptWriteLine("endobj");
}

void WriteImageData(TPostScriptOutput& out, TImageDocument& document, const PDFExportRecord& record) {
  const PlaneRef& first = document.GetCompositeChannelRef(0);
  // A document without a first composite channel fails here, before the encoder is started.
  if (!first) RaiseFailure(kParamErr, 0);
  const int32_t rowBytes = 3 * record.width;
  PixelMapRef buffer;
  int16_t rows = 0;
  NewBandBuffer(buffer, first, rowBytes, 0, rows);
  // The buffer may come back with a depth other than 8, but the RGB rows need 8-bit samples, so it
  // is remade with the same bounds and row size.
  if (buffer->Depth() != 8) NewPixelMap(buffer, buffer->Bounds(), rowBytes, 8);
  buffer->Fill(0);

  JPEGWriteRequest request;
  request.qualityIndex = kPDFJPEGQuality;
  request.width = int16_t(record.width);
  request.height = int16_t(record.height);
  request.colours = 3;
  request.colourOption = 0;
  out.BeginJPEG(request, true);

  TCompositeRGBRows rgb(document);
  TBandIterator bands(first, record.bounds, rows);
  TilePiece band;
  while (bands.Next(band)) {
    // Fill needs the composite complete over the band, so it is brought up to date first.
    document.EnsureCompositeRect(band.rect);
    buffer->SetBounds(band.rect);
    {
      TProgressRange half(0.5);
      rgb.Fill(*buffer);
    }
    PollEventsAndCheckCancel(true);
    // The lock lasts for one pass of the loop, so the buffer is unlocked before its bounds change
    // for the next band.
    TPixelMapLock lock(*buffer);
    out.WriteJPEGPixels(lock.Address(), size_t(band.rows) * size_t(rowBytes));
  }
  out.FinishJPEG();
  out.PostScriptWriteLineEnd();
}

}  // namespace

// Counts in whole ten-thousandths of a point to avoid floating point. For 1000 pixels at 350 per
// inch, 1000 x 72 / 350 gives 2057142 units, written as 205.7142. A resolution of zero or less is
// read as 72 per inch, one point a pixel.
std::string PDFPagePoints(int32_t pixels, int32_t resolution) {
  if (resolution <= 0) resolution = 72 << 16;
  // Ten-thousandths of a point, cut: renderers round the page's pixels or
  // round them up, and a length just short of the exact one gives the
  // photo's pixels in both.
  const int64_t units =
      std::max<int64_t>(int64_t(std::max(pixels, 1)) * 72 * 65536 * kPDFPointUnits / resolution, 1);
  std::string text = std::to_string(units / kPDFPointUnits);
  if (int64_t fraction = units % kPDFPointUnits; fraction != 0) {
    // Adding 10000 and dropping the leading 1 keeps the zeros in front: a fraction of 5 becomes
    // 10005 and then 0005. The fraction is not 0 here, so stripping the zeros at the end stops at
    // a digit.
    std::string digits = std::to_string(fraction + kPDFPointUnits).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += '.' + digits;
  }
  return text;
}

void WritePDFExport(PDFExportRecord& record, TImageDocument& document, TStreamWriter& writer) {
  TPostScriptOutput out(writer, false);
  record.bounds = document.BoundsRef();
  record.height = record.bounds.bottom - record.bounds.top;
  record.width = record.bounds.right - record.bounds.left;
  record.colours = 3;
  record.pageWidth = PDFPagePoints(record.width, document.Resolution());
  record.pageHeight = PDFPagePoints(record.height, document.Resolution());
  // The size is checked before the first byte is written; the JPEG request later holds both sides
  // in 16 bits.
  CheckJPEGWriteSize(record.width, record.height);
  auto& offsets = record.offsets;

  out.PostScriptWriteLine("%PDF-1.1");
  // Each offset must be taken directly before its object's first line, since readers jump to
  // exactly that byte.
  offsets[1] = out.GetPosition();
  Lines(out, {"1 0 obj", "<<", "/Type /Catalog", "/Pages 3 0 R", ">>", "endobj"});
  offsets[2] = out.GetPosition();
  Lines(out, {"2 0 obj", "<<", "/Creator(Velna Lumicrafter)", "/CreationDate()",
              "/Producer(Velna Lumicrafter 1.0 for Windows)", ">>", "endobj"});
  offsets[3] = out.GetPosition();
  Lines(out, {"3 0 obj", "<<", "/Type /Pages", "/Kids [4 0 R]", "/Count 1", ">>", "endobj"});
  offsets[4] = out.GetPosition();
  Lines(out, {"4 0 obj", "<<", "/Type /Page", "/Parent 3 0 R"});
  out.PostScriptWriteString("/MediaBox [ 0 0 ");
  out.PostScriptWriteString(record.pageWidth);
  out.PostScriptWriteSpace();
  out.PostScriptWriteString(record.pageHeight);
  out.PostScriptWriteLine(" ]");
  Lines(out, {"/Resources <<", "/XObject << /I1 5 0 R >>", "/ProcSet [ /PDF /ImageC ]", ">>", "/Contents 8 0 R", ">>",
              "endobj"});

  offsets[8] = out.GetPosition();
  Lines(out, {"8 0 obj", "<< /Length 9 0 R >>"});
  BeginStream(out);
  // Taken after the line feed that ends the stream keyword, so the length counts only the stream's
  // own bytes.
  const int32_t contentStart = out.GetPosition();
  out.PostScriptWriteLine("q");
  out.PostScriptWriteString(record.pageWidth);
  out.PostScriptWriteString(" 0 0 ");
  out.PostScriptWriteString(record.pageHeight);
  // An image is drawn in a unit square; this matrix stretches it to the page's width and height.
  out.PostScriptWriteLine(" 0 0 cm");
  Lines(out, {"/I1 Do", "Q"});
  const int32_t contentLength = out.GetPosition() - contentStart;
  Lines(out, {"endstream", "endobj"});
  WriteLength(out, record, 9, contentLength);

  offsets[5] = out.GetPosition();
  Lines(out, {"5 0 obj", "<<", "/Type /XObject", "/Subtype /Image", "/Name /I1",
              "/Filter [ /ASCII85Decode /DCTDecode  ]"});
  out.PostScriptWriteString("/Width ");
  out.PostScriptWriteInteger(record.width);
  out.PostScriptWriteLineEnd();
  out.PostScriptWriteString("/Height ");
  out.PostScriptWriteInteger(record.height);
  out.PostScriptWriteLineEnd();
  Lines(out, {"/BitsPerComponent 8", "/ColorSpace /DeviceRGB", "/Length 6 0 R", ">>"});
  BeginStream(out);
  const int32_t imageStart = out.GetPosition();
  WriteImageData(out, document, record);
  // Includes the line end that WriteImageData adds after the JPEG data.
  const int32_t imageLength = out.GetPosition() - imageStart;
  Lines(out, {"endstream", "endobj"});
  WriteLength(out, record, 6, imageLength);

  record.tableOffset = out.GetPosition();
  Lines(out, {"xref", "0 10"});
  for (int i = 0; i < kPDFObjectCount; ++i) {
    // Exactly 20 bytes: the blank before the CR completes the entry's line end.
    char entry[24];
    // Entry 0 heads the list of free objects and 7 is an unused number. Both are written as free,
    // with generation 65535, which marks a number as not to be used again.
    if (i == 0 || i == 7)
      std::snprintf(entry, sizeof entry, "%010d %05d f ", 0, 65535);
    else
      std::snprintf(entry, sizeof entry, "%010d %05d n ", offsets[size_t(i)], 0);
    out.PostScriptWriteLine(entry);
  }
  Lines(out, {"trailer", "<<", "/Size 10", "/Root 1 0 R", "/Info 2 0 R", ">>", "startxref"});
  out.PostScriptWriteInteger(record.tableOffset);
  out.PostScriptWriteLineEnd();
  out.PostScriptWriteLine("%%EOF");
}
