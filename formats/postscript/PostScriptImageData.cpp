// The data of a PostScript image, band by band: the plate's channels as
// planes one after another in each row (hexadecimal or binary, with the
// grey plane the procedures read on grey devices) or interleaved by pixel
// into the DCT encoder; and the image's writing from start to end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/postscript/CompositeRGBRows.h"
#include "formats/postscript/PixelMapLock.h"
#include "formats/postscript/PostScriptImage.h"
#include "formats/postscript/PostScriptOutput.h"
#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/PrintSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// These are the eleven blanks at the end of kBeginBinary, filled in with the byte count once the
// data is out, so the two constants must change together.
constexpr int32_t kBinaryCountField = 11;
constexpr std::string_view kBeginBinary = "%%BeginBinary:           ";

int16_t ChannelsOfPlate(int16_t plate) { return plate < 0 ? CountBits(ChannelMask(plate)) : int16_t(1); }

bool IsIndexedComposite(const TImageDocument& document, int16_t plate) {
  return plate == 0 && document.Mode() == kModeIndexed;
}

}  // namespace

// Sends the samples out one band at a time through a single buffer: the channels are copied in,
// inverted or looked up in the colour table, given their grey plane and written. The image
// dictionary must already be on the PostScript operand stack, because beginimage consumes it.
void WriteImageData(TPostScriptOutput& out, const PostScriptImageJob& job) {
  TImageDocument& document = *job.document;
  const int16_t depth = job.Depth();
  const bool jpeg = job.UsesJPEG();
  const int32_t planeRow = job.PlaneRowBytes();
  const int32_t rowBytes = planeRow * job.planes;
  const int32_t cols = job.cols;
  const PlaneRef& first = document.GetCompositeChannelRef(0);
  if (!first) RaiseFailure(kParamErr, 0);

  PixelMapRef buffer;
  int16_t bandRows = 0;
  NewBandBuffer(buffer, first, rowBytes, 0, bandRows);
  // A buffer of another depth is made anew at the job's depth, 1 for a bitmap and 8 otherwise,
  // with the same bounds and row width.
  if (buffer->Depth() != depth) NewPixelMap(buffer, buffer->Bounds(), rowBytes, depth);

  int32_t countAt = 0;
  if (!job.topDown) {
    out.PostScriptWriteString(kBeginBinary);
    countAt = out.GetPosition();
    out.PostScriptWriteLineEnd();
  }
  out.PostScriptWriteString("beginimage");
  // readstring takes the bytes right behind the line end, so binary data gets a single CR even
  // where other lines end with CR LF; readhexstring skips white space and takes either.
  if (job.encoding == kPostScriptBinary)
    out.PostScriptWriteChar('\r');
  else
    out.PostScriptWriteLineEnd();

  if (jpeg) {
    static constexpr int32_t kQualities[4] = {0, 2, 4, 6};
    JPEGWriteRequest request;
    request.qualityIndex = kQualities[std::clamp(job.encoding - kPostScriptJPEGLow, 0, 3)];
    request.width = job.cols;
    request.height = job.rows;
    request.colours = job.planes;
    request.colourOption = job.planes == 1 ? 2 : job.planes == 3 ? 0 : 1;
    out.BeginJPEG(request, true);
  }

  const int16_t channels = ChannelsOfPlate(job.plate);
  const int16_t firstChannel = std::max<int16_t>(job.plate, 0);
  const bool indexed = IsIndexedComposite(document, job.plate);
  const auto& table = document.ColorTable();
  bool firstBand = true;
  TBandIterator bands(first, job.source, bandRows);
  TilePiece band;
  while (bands.Next(band)) {
    document.EnsureCompositeRect(band.rect);
    buffer->SetBounds(band.rect);
    {
      TProgressRange half(0.5);
      for (int16_t n = 0; n < channels; ++n) {
        PollEventsAndCheckCancel(true);
        TProgressRange step(n, channels);
        const PlaneRef& plane = document.GetCompositeChannelRef(int16_t(firstChannel + n));
        if (!plane) RaiseFailure(kParamErr, 0);
        // Channel 1 of an RGB image lands at bytes 1, 4, 7 and so on for DCT; as planes with
        // 100-byte rows it fills bytes 100 to 199 of each row.
        if (jpeg)
          CopyBandChannel(*buffer, plane, job.planes, n);
        else
          CopyBandChannel(*buffer, plane, 1, n * planeRow);
      }
    }
    TPixelMapLock lock(*buffer);
    uint8_t* bytes = lock.Address();
    const size_t count = size_t(band.rows) * size_t(rowBytes);
    // This comes before CMYKToGray, so that the grey is computed from the values that are written.
    // A single channel of a CMYK document is not inverted, only the composite.
    if (document.Mode() == kModeBitmap || job.plate == kCMYKCompositeChannel)
      for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(~bytes[i]);
    if (!jpeg) {
      uint8_t* planeAt[5];
      for (int16_t p = 0; p < std::min<int16_t>(job.planes, 5); ++p) planeAt[p] = bytes + size_t(p) * size_t(planeRow);
      if (indexed) {
        for (int32_t v = 0; v < band.rows; ++v) {
          const size_t row = size_t(v) * size_t(rowBytes);
          for (int32_t h = 0; h < cols; ++h) {
            // Plane 0 holds the index now and the red afterwards, so the index is saved first. The
            // table holds 256 reds, then the greens, then the blues: index 5 reads entries 5, 261
            // and 517.
            const uint8_t index = planeAt[0][row + size_t(h)];
            planeAt[1][row + size_t(h)] = table[256 + index];
            planeAt[2][row + size_t(h)] = table[512 + index];
            planeAt[0][row + size_t(h)] = table[index];
          }
        }
      }
      // The stride is rowBytes, not planeRow, because a plane's next row lies behind the rows of
      // all the other planes. Lab gets no grey plane: the procedures read its first plane instead.
      if (indexed || job.plate == kRGBCompositeChannel)
        prnt::RGBToGray::Call(planeAt[0], planeAt[1], planeAt[2], planeAt[3], band.rows, int16_t(cols), rowBytes,
                              rowBytes);
      else if (job.plate == kCMYKCompositeChannel)
        prnt::CMYKToGray::Call(planeAt[0], planeAt[1], planeAt[2], planeAt[3], planeAt[4], band.rows,
                               int16_t(cols), rowBytes, rowBytes);
    } else if (indexed) {
      // DCT data wants the colours themselves, pixel by pixel.
      for (size_t i = 0; i + 2 < count; i += 3) {
        const uint8_t index = bytes[i];
        bytes[i] = table[index];
        bytes[i + 1] = table[256 + index];
        bytes[i + 2] = table[512 + index];
      }
    }
    PollEventsAndCheckCancel(true);
    if (jpeg) {
      out.WriteJPEGPixels(bytes, count);
    } else if (job.encoding == kPostScriptHex) {
      out.PostScriptWriteHex(int32_t(count), bytes, false);
    } else {
      // Only the first byte of all the data can touch that CR. With lineFeedGuard an extra LF is
      // taken up by the line end and the sample stays 10; otherwise the sample changes by one
      // level and the length stays the same.
      if (firstBand && count > 0 && bytes[0] == 10) {
        // A line feed right after the CR that ends "beginimage" would be
        // taken as part of the line end.
        if (job.lineFeedGuard)
          out.PostScriptWriteChar('\n');
        else
          bytes[0] = 11;
      }
      out.PostScriptWriteBytes(int32_t(count), bytes);
    }
    firstBand = false;
  }
  // The encoder's last bytes must be out before the end position is taken, or the count would fall
  // short.
  if (jpeg) out.FinishJPEG();

  const int32_t end = out.GetPosition();
  out.PostScriptWriteLineEnd();
  if (!job.topDown) {
    out.PostScriptWriteLine("%%EndBinary");
    const int32_t resume = out.GetPosition();
    char digits[16];
    // With CR line ends, countAt + 1 is the first byte of beginimage. For countAt 100 and end 5111
    // the count is 5010, whose four digits go to positions 96 to 99, flush against the line end.
    const int n = std::snprintf(digits, sizeof digits, "%d", end - (countAt + 1));
    if (n > 0 && n <= kBinaryCountField) {
      out.SetPosition(countAt - n);
      out.PostScriptWriteBytes(n, reinterpret_cast<const uint8_t*>(digits));
      out.SetPosition(resume);
    }
  }
}

void WritePostScriptImage(TPostScriptOutput& out, PostScriptImageJob& job, TImageDocument& document, int16_t plate,
                          const LongRect& source, const PostScriptPlacement& destination, bool topDown) {
  job.document = &document;
  job.plate = plate;
  job.source = source;
  job.destination = destination;
  job.topDown = topDown;
  job.rows = int16_t(source.bottom - source.top);
  job.cols = int16_t(source.right - source.left);
  const bool indexed = IsIndexedComposite(document, plate);
  const bool planar = !job.UsesJPEG();
  // Planar RGB, indexed and CMYK data carry one extra plane of grey, DCT data the colours alone:
  // RGB has 4 planes or 3, CMYK 5 or 4.
  job.planes = 1;
  if (plate == kLabCompositeChannel)
    job.planes = 3;
  else if (plate == kRGBCompositeChannel || indexed)
    job.planes = planar ? 4 : 3;
  else if (plate == kCMYKCompositeChannel)
    job.planes = planar ? 5 : 4;
  job.colour = plate < 0 || indexed;
  job.duotone = plate == 0 && document.Mode() == kModeDuotone;
  // A bitmap image is never DCT data: the encoder takes bytes, not bits.
  if (document.Mode() == kModeBitmap && job.UsesJPEG()) job.encoding = kPostScriptBinary;

  if (!topDown) out.PostScriptWriteLine("gsave");
  // The order is fixed: the procsets leave the image dictionary on the operand stack, beginimage
  // takes it with the data right behind, and the trailer closes the gsave and the dictionary that
  // the procsets opened.
  WriteImageProcSets(out, job);
  WriteImageData(out, job);
  WriteImageTrailer(out);
  if (!topDown) out.PostScriptWriteLine("grestore");
}
