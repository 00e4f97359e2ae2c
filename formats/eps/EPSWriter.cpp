/*
 * Writes an image as an EPS file: DSC comments, then image data handed to WritePostScriptImage,
 * and for a DCS file four further files with one plate each. EpsWriteDocument first settles the
 * encoding and DCS mode in the shared record, since the header and the image job both read them
 * from there. A DOS EPS file takes three steps in order: EpsWriteTiffPreview lays down the binary
 * header and the preview, the PostScript section follows, and EpsFinishBinaryHeader fills in where
 * that section lies.
 */
#include "formats/eps/EPSWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <string_view>

#include "formats/FileFormat.h"
#include "formats/TIFFFormat.h"
#include "formats/eps/EPSOptions.h"
#include "formats/eps/EPSPlateFiles.h"
#include "formats/eps/EPSReader.h"
#include "formats/postscript/OutputDocument.h"
#include "formats/postscript/PostScriptImage.h"
#include "formats/postscript/PostScriptOutput.h"
#include "framework/documents/Document.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"
#include "toolbox/Progress.h"
#include "toolbox/ResourceManager.h"

namespace {

// Indexed by plate number, the same 0 to 3 that picks the plate's file name and the channel
// written into it, so the order must stay cyan, magenta, yellow, black.
constexpr std::array<std::string_view, 4> kPlateComments = {"%%CyanPlate: ", "%%MagentaPlate: ", "%%YellowPlate: ",
                                                            "%%BlackPlate: "};
// The file's code of each encoding.
constexpr int32_t kEncodingCodes[6] = {2, 1, 3, 4, 5, 6};
// Upper limit, in pixels, for either side of the reduced composite in a DCS main file.
constexpr int32_t kMostOutputSide = 30000;

// Rounds to the nearest whole point, halves away from zero: 612.4 gives 612 and 612.5 gives 613.
int32_t RoundPoints(double points) { return int32_t(std::lround(points)); }

// "Wed Jun 30 1993 21:49:08": weekday, month, day, year and the time.
std::string CreationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16], rest[32];
  // The date is formatted in two pieces so that the day of the month can go between them through
  // to_string, without padding: "Jul 4 1993", where %d would give "04".
  std::strftime(day, sizeof day, "%a %b ", &local);
  std::strftime(rest, sizeof rest, " %Y %H:%M:%S", &local);
  return std::string(day) + std::to_string(local.tm_mday) + rest;
}

// The resource holds a length byte followed by the text. The length is cut to the bytes really
// present, so a resource of 5 bytes that claims 10 characters yields 4. When the resource is
// absent or empty, the comment line is left out.
void WriteCreator(TPostScriptOutput& out) {
  MemoryHandle resource = GetResourceByTypeAndId(kImageResourceSignature, kEPSCreatorResource);
  if (resource == nullptr) return;
  const int32_t size = GetResourceSizeChecked(resource);
  const uint8_t* bytes = HandleData(resource);
  if (size < 1) return;
  const size_t length = std::min<size_t>(bytes[0], size_t(size - 1));
  out.PostScriptWriteString("%%Creator: ");
  out.PostScriptWriteCommentText(std::string_view(reinterpret_cast<const char*>(bytes + 1), length));
  out.PostScriptWriteLineEnd();
}

// " 1 0 " and the like: the mode field and the extra channels the data
// carries (the grey plane the image procedures add to a planar composite).
std::string_view ModeFields(ImageMode mode, bool jpeg) {
  switch (mode) {
    case kModeIndexed:
    case kModeRGB: return jpeg ? " 3 0 " : " 3 1 ";
    case kModeCMYK: return jpeg ? " 4 0 " : " 4 1 ";
    case kModeLab: return " 2 0 ";
    default: return " 1 0 ";
  }
}

// With main false the comment describes a plate, which is a single grey channel whatever the mode
// of the document.
void WriteImageDataComment(TPostScriptOutput& out, const EPSWriterRecord& record, bool main) {
  const TImageDocument& document = *record.document;
  const LongRect& bounds = document.BoundsRef();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  const bool jpeg = IsJPEGEncoding(record.encoding);
  const bool bitmap = document.Mode() == kModeBitmap;
  out.PostScriptWriteString("%ImageData: ");
  out.PostScriptWriteInteger(width);
  out.PostScriptWriteSpace();
  out.PostScriptWriteInteger(height);
  out.PostScriptWriteSpace();
  out.PostScriptWriteInteger(document.Depth());
  out.PostScriptWriteString(main ? ModeFields(document.Mode(), jpeg) : " 1 0 ");
  // The bytes in one row of a channel: a bitmap packs eight pixels to a byte and rounds up, so 13
  // pixels take 2 bytes, while other modes count one byte per pixel. JPEG data has no such rows
  // and gets 1.
  out.PostScriptWriteInteger(jpeg ? 1 : bitmap ? (width + 7) / 8 : width);
  out.PostScriptWriteSpace();
  // The clamp keeps the table index within 0 to 5; encoding 0 is written as code 2 and encoding 1
  // as code 1.
  out.PostScriptWriteInteger(kEncodingCodes[std::clamp(record.encoding, 0, 5)]);
  out.PostScriptWriteLine(" \"beginimage\"");
  // Binary data may start with a line feed: the image then carries a
  // second one after the CR LF pair that ends the begin line, and readers
  // that take the pair as one line end read it right.
  if (record.encoding == kEPSBinaryEncoding) out.PostScriptWriteLine("%ImageDataLineFeedAware");
}

// The box starts at the origin, like the bounding box in the header, and takes height before
// width.
PostScriptPlacement Destination(const EPSWriterRecord& record) {
  return PostScriptPlacement{0, 0, record.heightPoints, record.widthPoints};
}

// Plate i receives channel i of the document, which relies on EpsWriteDocument letting only CMYK
// images get this far. If anything fails once creation has begun, the whole set is discarded, so
// no partial set of plates stays behind.
void WritePlates(EPSWriterRecord& record, TImageDocument& document, bool crlf) {
  if (record.plates == nullptr) RaiseFailure(kParamErr, 0);
  TEPSPlateFiles& plates = *record.plates;
  std::array<std::string, 4> targets;
  for (int i = 0; i < 4; ++i) targets[size_t(i)] = EPSPlateFileName(record.fileName, i);
  // Called with all four names before any file is created, while there is still nothing to undo.
  TEPSPlateFiles::ConfirmReplace(targets);
  DefaultFailureMessage message(kEPSPlateWriteMessage);
  FailureFrame frame;
  if (!frame.Try([&] {
        std::array<TFileObject*, 4> files{};
        // All four files are created before image data goes into the first, so a file that cannot
        // be created is found out early.
        for (size_t i = 0; i < 4; ++i) files[i] = &plates.Create(targets[i]);
        for (int16_t i = 0; i < 4; ++i) {
          TProgressRange step(i, 4);
          TPostScriptOutput out(StreamWriterHolder(NewFileWriteStream(files[size_t(i)])), crlf);
          EpsWriteHeader(out, record, false);
          PostScriptImageJob job;
          job.encoding = record.encoding;
          job.callerFlag = record.transfer ? 1 : 0;
          job.writeScreens = record.screens ? 1 : 0;
          job.callerFlag2 = 1;
          job.lineFeedGuard = 1;
          WritePostScriptImage(out, job, document, i, document.BoundsRef(), Destination(record), false);
          // The output is closed before its file, and the file's first error is raised here,
          // inside the frame, so that a late write error also discards the plates.
          out.Close();
          FailIfErrorCode(files[size_t(i)]->CloseFileReportingFirstError());
        }
      }))
    plates.Discard();
  frame.Pop();
}

}  // namespace

std::string EPSPlateFileName(const std::string& mainFile, int plate) { return MakeNumberedFileName(mainFile, plate); }

// Needs record.document to be set. With main false it writes a plate's header, which has no
// process colours, plate names or image resources.
void EpsWriteHeader(TPostScriptOutput& out, const EPSWriterRecord& record, bool main) {
  const TImageDocument& document = *record.document;
  out.PostScriptWriteLine("%!PS-Adobe-3.0 EPSF-3.0");
  WriteCreator(out);
  if (!record.fileName.empty()) {
    out.PostScriptWriteString("%%Title: ");
    out.PostScriptWriteCommentText(StripPathToFileName(record.fileName));
    out.PostScriptWriteLineEnd();
  }
  out.PostScriptWriteString("%%CreationDate: ");
  out.PostScriptWriteLine(CreationDate());
  out.PostScriptWriteString("%%BoundingBox: 0 0 ");
  out.PostScriptWriteInteger(RoundPoints(record.widthPoints));
  out.PostScriptWriteSpace();
  out.PostScriptWriteInteger(RoundPoints(record.heightPoints));
  out.PostScriptWriteLineEnd();
  out.PostScriptWriteString("%%HiResBoundingBox: 0 0 ");
  out.PostScriptWriteReal(record.widthPoints);
  out.PostScriptWriteSpace();
  out.PostScriptWriteReal(record.heightPoints);
  out.PostScriptWriteLineEnd();
  out.PostScriptWriteLine("%%SuppressDotGainCompensation");
  if (main) {
    const ImageMode mode = document.Mode();
    if (mode == kModeBitmap || mode == kModeGrayscale)
      out.PostScriptWriteLine("%%DocumentProcessColors: Black");
    else if (mode == kModeCMYK)
      out.PostScriptWriteLine("%%DocumentProcessColors: Cyan Magenta Yellow Black");
    // Plate names are written without their folder.
    if (record.dcsMode != kEPSSingleFile)
      for (int i = 0; i < 4; ++i) {
        out.PostScriptWriteString(kPlateComments[size_t(i)]);
        out.PostScriptWriteCommentText(StripPathToFileName(EPSPlateFileName(record.fileName, i)));
        out.PostScriptWriteLineEnd();
      }
  }
  for (std::string_view line : {"%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup", "%%EndSetup"})
    out.PostScriptWriteLine(line);
  // The main file of a DCS set gets no image data comment even when it carries a composite,
  // because that is a reduced copy and the full data is in the plates.
  if (!main || record.dcsMode == kEPSSingleFile) WriteImageDataComment(out, record, main);
  if (!main || record.resources == nullptr || record.resourcesSize <= 0) return;
  out.PostScriptWriteString("%BeginTessagraf: ");
  out.PostScriptWriteInteger(record.resourcesSize);
  out.PostScriptWriteLineEnd();
  // The size announced above counts the resource bytes, not the characters of their hexadecimal
  // form.
  out.PostScriptWriteHex(record.resourcesSize, HandleData(record.resources), true);
  out.PostScriptWriteLine("%EndTessagraf");
}

// Changes the caller's record: the document pointer is set, and the encoding and DCS mode may be
// replaced by ones the image's mode allows.
void EpsWriteDocument(EPSWriterRecord& record, TImageDocument& document, TStreamWriter& writer, bool crlf) {
  record.document = &document;
  // Only greyscale, RGB and CMYK images go as JPEG data.
  if (IsJPEGEncoding(record.encoding) && !ModeTakesJPEG(document.Mode())) record.encoding = kEPSHexEncoding;
  if (document.Mode() != kModeCMYK) record.dcsMode = kEPSSingleFile;
  {
    // This block ends the life of the main file's output before the plates are begun.
    TPostScriptOutput out(writer, crlf);
    EpsWriteHeader(out, record, true);
    if (record.dcsMode == kEPSSingleFile) {
      PostScriptImageJob job;
      job.encoding = record.encoding;
      job.callerFlag = record.transfer ? 1 : 0;
      job.writeScreens = record.screens ? 1 : 0;
      job.mask = record.mask ? 1 : 0;
      job.lineFeedGuard = 1;
      WritePostScriptImage(out, job, document, document.CompositeChannel(), document.BoundsRef(),
                           Destination(record), false);
      return;
    }
    if (record.dcsMode == kEPSDCSGrayComposite || record.dcsMode == kEPSDCSColorComposite) {
      TProgressRange half(0.5);
      // The composite has one pixel per point, so an image of 300 by 200 points gives 300 by 200
      // pixels. The lower limit keeps a side that rounds to 0 at one pixel.
      const int32_t height = std::clamp(RoundPoints(record.heightPoints), 1, kMostOutputSide);
      const int32_t width = std::clamp(RoundPoints(record.widthPoints), 1, kMostOutputSide);
      const bool colour = record.dcsMode == kEPSDCSColorComposite;
      OutputDocumentRef copy = MakeOutputDocumentCopy(
          document, height, width, colour ? kOutputIndexedPreview : kOutputBitmap, true, true);
      PostScriptImageJob job;
      job.encoding = record.encoding;
      // Transfer functions and screens are not requested for the composite, whatever the record
      // says; the plates get them.
      job.callerFlag = 0;
      job.writeScreens = 0;
      job.lineFeedGuard = 1;
      WritePostScriptImage(out, job, *copy, copy->CompositeChannel(), copy->BoundsRef(), Destination(record), false);
    }
  }
  // Without a composite the plates take the whole progress range, otherwise the half left over.
  TProgressRange rest(record.dcsMode == kEPSDCSWithoutComposite ? 1.0 : 0.5);
  WritePlates(record, document, crlf);
}

// Returns the position just past the TIFF, where the writer is also left, so the PostScript
// section can follow directly. The writer's byte order is restored.
int32_t EpsWriteTiffPreview(TImageDocument& document, TStreamWriter& writer, int32_t previewKind) {
  const uint8_t order = writer.SetByteOrder(kLittleEndian);
  const LongRect& bounds = document.BoundsRef();
  const PreviewSize size = ComputePreviewSize(bounds.bottom - bounds.top, bounds.right - bounds.left,
                                              document.Resolution());
  OutputDocumentRef copy;
  {
    TProgressRange most(0.8);
    copy = MakeOutputDocumentCopy(document, size.height, size.width,
                                  previewKind == kEPSTIFF8BitPreview ? kOutputIndexedPreview : kOutputBitmap, false,
                                  true);
  }
  const int32_t origin = writer.GetPosition();
  writer.WriteBytes(4, kEPSBinarySignature);
  // Signature, 24 zeros and the short make up the 30 header bytes. The zeros hold the place of
  // offsets and lengths not yet known.
  writer.WriteZeros(24);
  writer.WriteShort(int16_t(0xFFFF));
  const int32_t start = writer.GetPosition();
  WriteTIFF(*copy, writer, TIFFWriteParameters{true, false, 0, nullptr, 0});
  const int32_t end = writer.GetPosition();
  // Set again so that the two longs are little-endian whatever order WriteTIFF left behind.
  writer.SetByteOrder(kLittleEndian);
  // With the header at 0 and a TIFF of 5000 bytes, bytes 20 to 27 receive 30 and 5000, and the
  // function returns 5030.
  writer.SetPosition(origin + 20);
  writer.WriteLong(start);
  writer.WriteLong(end - start);
  writer.SetPosition(end);
  writer.SetByteOrder(order);
  return end;
}

// Call it with the writer at the end of the PostScript section, since the length is taken from the
// current position. The binary header must start at position 0 of the stream, as the fields are
// written at 4. A section from 5030 to 25030 is entered as 5030 and 20000.
void EpsFinishBinaryHeader(TStreamWriter& writer, int32_t sectionStart) {
  const uint8_t order = writer.SetByteOrder(kLittleEndian);
  const int32_t end = writer.GetPosition();
  writer.SetPosition(4);
  writer.WriteLong(sectionStart);
  writer.WriteLong(end - sectionStart);
  writer.SetPosition(end);
  writer.SetByteOrder(order);
}
