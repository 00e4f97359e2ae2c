#pragma once
// One printed page as PostScript for a PostScript printer: the page-wide
// settings (negative, mirror, background), the image, and the marks of the
// print settings (calibration bars and patches, registration marks, star
// targets, crop marks, the border, labels and the caption). The page works
// in points with the y axis pointing down. Caption lines are broken here
// for both kinds of page.
#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/LongRect.h"

class TImageDocument;
struct PrintedPage;
class TPostScriptOutput;

void PostScriptPage(const PrintedPage& page, TImageDocument& document, int16_t plate, int16_t ink);

void WriteNegativeTransfer(TPostScriptOutput& out);
void WriteEmulsionDown(TPostScriptOutput& out);
void WriteBackground(TPostScriptOutput& out, uint8_t r, uint8_t g, uint8_t b);
void WriteGrayBar(TPostScriptOutput& out, const LongRect& frame, bool cmykOnColour);
void WriteColorRamp(TPostScriptOutput& out, const LongRect& frame, int16_t selector);
void WriteColorPatches(TPostScriptOutput& out, const LongRect& frame, int16_t selector);
void WriteRegistrationMarks(TPostScriptOutput& out, const LongPoint* points);
void WriteTargetMarks(TPostScriptOutput& out, const LongPoint* points);
void WriteStarTargets(TPostScriptOutput& out, const LongRect& image);
void WriteCropMarks(TPostScriptOutput& out, const LongRect& image, int32_t bleed);
void WriteCenterCropMarks(TPostScriptOutput& out, const LongRect& image);
void WriteBorder(TPostScriptOutput& out, LongPoint corner, LongPoint pixels, int32_t resolution, int32_t width);
void WriteCaptionFontSetup(TPostScriptOutput& out);
void WritePostScriptText(TPostScriptOutput& out, const std::string& bytes, int32_t left, int32_t right,
                         int32_t baseline, bool centred);

// Up to six lines of at most `width` (the widths of the characters by the
// measure); a CR ends a line. `fits` is true when no line broke.
struct CaptionLines {
  bool fits = true;
  std::vector<std::pair<size_t, size_t>> lines;  // offset, length
};
CaptionLines BreakCaptionLines(const std::string& caption, int32_t width, int32_t (*charWidth)(uint8_t c, void* data),
                               void* data);
// Helvetica's widths at 9 points, in points.
int32_t HelveticaWidth(uint8_t c, void*);
