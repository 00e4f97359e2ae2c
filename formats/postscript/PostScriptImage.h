#pragma once
// One image of a document (a channel, or a composite of several) as
// self-contained PostScript: a dictionary of procedures that adapts at print
// time to the device (colour or grey, language level 1 or 2, a device that
// separates by itself), the halftone screens and ink-range transfer of the
// document's print settings, the colour space, the image dictionary and the
// data, as hexadecimal text, binary, or DCT inside ASCII85. The printed page
// and the EPS writer both write their image this way.
//
// The name duotoneink (the ink a duotone page is printed for; 0 the
// composite, -1 none) is the caller's to define before a duotone image; the
// image defines it as 0 when it is not defined.
#include <cstdint>

#include "toolbox/LongRect.h"

class TImageDocument;
class TPostScriptOutput;

// Encodings of the image data.
enum PostScriptEncoding : int32_t {
  kPostScriptHex = 0,
  kPostScriptBinary = 1,
  kPostScriptJPEGLow = 2,  // 2 to 5: DCT at quality index 0, 2, 4 and 6
  kPostScriptJPEGHigh = 5,
};

// The image on the page, in points.
struct PostScriptPlacement {
  double top = 0, left = 0, bottom = 0, right = 0;
};

struct PostScriptImageJob {
  int32_t encoding = kPostScriptBinary;
  uint8_t callerFlag = 1;     // the caller's; not read here
  uint8_t writeScreens = 1;   // write the print settings' halftone screens
  uint8_t mask = 0;           // a one-bit image as a stencil: black where set
  uint8_t callerFlag2 = 0;    // the caller's
  // Binary data whose first byte is a line feed: set, a second line feed
  // goes in front; clear, the first byte becomes 11.
  uint8_t lineFeedGuard = 0;
  int16_t callerWord = 0;     // the caller's
  void* callerPointer = nullptr;  // the caller's
  // Filled by WritePostScriptImage.
  TImageDocument* document = nullptr;
  // 0 or a channel index for one channel; -1 the RGB composite, -2 the CMYK
  // composite, -3 the Lab composite.
  int16_t plate = 0;
  LongRect source;
  PostScriptPlacement destination;
  // The page's y axis points down (printing); else the PostScript default
  // upward axis (EPS).
  bool topDown = false;
  int16_t rows = 0, cols = 0;
  // Data planes per row: a composite sent as planes also carries a grey plane.
  int16_t planes = 1;
  bool colour = false;
  bool duotone = false;

  // The defaults above.
  void Init() { *this = PostScriptImageJob{}; }
  bool UsesJPEG() const { return encoding >= kPostScriptJPEGLow; }
  // 1 for bitmap documents, else 8.
  int16_t Depth() const;
  // Bytes of one row of one plane.
  int32_t PlaneRowBytes() const { return (int32_t(cols) * Depth() + 7) / 8; }
};

// Writes the image of the plate over the source rectangle into the
// destination. Raises on a failure of the writer, memory or the encoder,
// and on a cancel; nothing written is taken back.
void WritePostScriptImage(TPostScriptOutput& out, PostScriptImageJob& job, TImageDocument& document,
                          int16_t plate, const LongRect& source, const PostScriptPlacement& destination,
                          bool topDown);

// The steps, in the order WritePostScriptImage calls them.
void WriteImageProcSets(TPostScriptOutput& out, const PostScriptImageJob& job);
void WriteHalftoneScreens(TPostScriptOutput& out, const PostScriptImageJob& job);
void WriteInkRangeTransfer(TPostScriptOutput& out, const PostScriptImageJob& job);
void WriteSeparationProbe(TPostScriptOutput& out);
void WriteImageColorSpace(TPostScriptOutput& out, const PostScriptImageJob& job);
void WriteImageData(TPostScriptOutput& out, const PostScriptImageJob& job);
void WriteImageTrailer(TPostScriptOutput& out);

// Whether colour composites take the calibrated RGB space (the program INI
// key "DisableRGBTags" non-zero) instead of /DeviceRGB.
bool PostScriptUsesCalibratedRGB();
