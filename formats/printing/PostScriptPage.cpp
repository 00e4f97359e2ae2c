/*
 * Writes one plate as a PostScript program: page-wide state first, then the image, then
 * calibration bars, marks, border, names and caption around it. PostScriptPage picks the small
 * writers by the document's print flags and places their output against the image rectangle and
 * the wider marks frame, in points with y growing downwards. Writers that define a PostScript
 * procedure open a dictionary for it, and each needs a matching end, which for marks and patches
 * is written by a different function from the one that began it.
 */
#include "formats/printing/PostScriptPage.h"

#include <algorithm>
#include <memory>

#include "formats/postscript/PostScriptImage.h"
#include "formats/postscript/PostScriptOutput.h"
#include "formats/printing/PrintedPage.h"
#include "formats/printing/PrintJobOptions.h"
#include "imagedata/document/FileInfo.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Picture.h"

namespace {

void Line(TPostScriptOutput& out, std::string_view text) { out.PostScriptWriteLine(text); }
void Int(TPostScriptOutput& out, int32_t n) { out.PostScriptWriteInteger(n); }
void Str(TPostScriptOutput& out, std::string_view text) { out.PostScriptWriteString(text); }

// Moves the origin to a quarter past a whole device pixel, so that thin lines come out alike at
// each mark: an offset of 103.6 becomes 104.25. Entries 4 and 5 of the matrix are its translation,
// so this has to follow the translate and sit inside a gsave.
void MarkMatrixSnap(TPostScriptOutput& out) {
  Line(out, "matrix currentmatrix");
  Line(out, "dup dup 4 get round 4 exch .25 add put");
  Line(out, "dup dup 5 get round 5 exch .25 add put setmatrix");
}
void LineSettings(TPostScriptOutput& out) { Line(out, ".3 setlinewidth 0 setlinecap 0 setlinejoin"); }

// Defines colorpatch, which takes x y c m y k and fills a 16-point square. Selectors 0 to 3 keep
// one ink and paint it as gray, 1 minus the ink; where the pops stand depends on that ink's depth
// on the stack. The caller must write the closing end.
void ColourPatchHead(TPostScriptOutput& out, int16_t selector) {
  Line(out, "1 dict begin");
  Line(out, "/colorpatch {gsave");
  switch (selector) {
    case 0: Line(out, "pop pop pop 1 exch sub setgray"); break;
    case 1: Line(out, "pop pop 1 exch sub setgray pop"); break;
    case 2: Line(out, "pop 1 exch sub setgray pop pop"); break;
    case 3: Line(out, "1 exch sub setgray pop pop pop"); break;
    default:
      // Without setcmykcolor the inks are reduced to gray as (1 - k) times (1 - (.30 c + .59 m +
      // .11 y)), so full cyan alone paints gray 0.7.
      Line(out, "systemdict /setcmykcolor known {setcmykcolor}");
      Line(out, "{1 exch sub 4 1 roll");
      Line(out, ".11 mul exch .59 mul add exch .30 mul add");
      Line(out, "1 exch sub mul setgray} ifelse");
      break;
  }
  Line(out, "newpath moveto");
  Line(out, "16 0 rlineto");
  Line(out, "0 16 rlineto");
  Line(out, "-16 0 rlineto closepath fill grestore} def");
}

void MarkHead(TPostScriptOutput& out, std::string_view name) {
  Str(out, "1 dict begin /");
  Str(out, name);
  Line(out, " {gsave translate");
  MarkMatrixSnap(out);
  LineSettings(out);
}

// Ends the dictionary that MarkHead began, so the mark's procedure is gone once its eight marks
// are drawn.
void MarkCalls(TPostScriptOutput& out, const LongPoint* points, std::string_view name) {
  for (int i = 0; i < 8; ++i) {
    Int(out, points[i].h), out.PostScriptWriteSpace(), Int(out, points[i].v);
    out.PostScriptWriteSpace();
    Line(out, name);
  }
  Line(out, "end");
}

void RectDefinitions(TPostScriptOutput& out, const LongRect& r) {
  Str(out, "/top "), Int(out, r.top), Str(out, " def /bottom "), Int(out, r.bottom);
  Str(out, " def /left "), Int(out, r.left), Str(out, " def /right "), Int(out, r.right), Line(out, " def");
}

// The Macintosh Roman glyph names of codes 128 to 255 (.notdef where the
// caption font has none).
const char* const kHighGlyphs[128] = {
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
    "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis",
    "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent", "sterling", "section",
    "bullet", "paragraph", "germandbls", "registered", "copyright", "trademark", "acute", "dieresis", ".notdef",
    "AE", "Oslash", ".notdef", "plusminus", ".notdef", ".notdef", "yen", "mu", ".notdef", ".notdef", ".notdef",
    ".notdef", ".notdef", "ordfeminine", "ordmasculine", ".notdef", "ae", "oslash", "questiondown", "exclamdown",
    "logicalnot", ".notdef", "florin", ".notdef", ".notdef", "guillemotleft", "guillemotright", "ellipsis",
    ".notdef", "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright",
    "quoteleft", "quoteright", "divide", ".notdef", "ydieresis", "Ydieresis", "fraction", "currency",
    "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
    "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", ".notdef", "Ograve", "Uacute", "Ucircumflex",
    "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla",
    "hungarumlaut", "ogonek", "caron"};

// Cyan, magenta and yellow only. Black is left out, so its plate can carry the gray bar, border
// and caption that these three skip.
bool IsColouredPlate(const TImageDocument& document, int16_t plate) {
  return document.Mode() == kModeCMYK && plate >= 0 && plate <= 2;
}

}  // namespace

// The 3 is the index of dummy in the procedure: put replaces it with the present transfer
// function, which then receives 1 minus the value. erasepage repaints the page through the result
// and wipes anything already drawn, so this must be written first.
void WriteNegativeTransfer(TPostScriptOutput& out) {
  Line(out, "{1 exch sub dummy exec} dup 3");
  Line(out, "systemdict /currenttransfer get exec put");
  Line(out, "systemdict /settransfer get exec erasepage");
}

// Mirrors the page left to right: the origin moves to the right edge of the clip area and x is
// negated, so with an edge at 600 a point at 10 lands at 590.
void WriteEmulsionDown(TPostScriptOutput& out) { Line(out, "clippath pathbbox pop 0 translate pop pop -1 1 scale"); }

void WriteBackground(TPostScriptOutput& out, uint8_t r, uint8_t g, uint8_t b) {
  if (r == 255 && g == 255 && b == 255) return;
  Int(out, r), Str(out, " 255 div "), Int(out, g), Str(out, " 255 div "), Int(out, b), Line(out, " 255 div setrgbcolor");
  Line(out, "clippath fill 0 setgray");
}

// Eleven squares step from 0 to 1 in tenths. 176 is 11 times 16, so a frame from 100 to 400 puts
// the first at 162 and ends the last at 338. hascolor is not defined here and must be known to the
// interpreter when cmykOnColour is set.
void WriteGrayBar(TPostScriptOutput& out, const LongRect& f, bool cmykOnColour) {
  Line(out, "gsave");
  for (int i = 0; i <= 10; ++i) {
    Int(out, i), Line(out, " 10 div");
    Line(out, cmykOnColour ? "hascolor {dup dup dup setcmykcolor} {setgray} ifelse" : "setgray");
    Str(out, "newpath "), Int(out, i * 16 + (f.left + f.right - 176) / 2), out.PostScriptWriteSpace();
    Int(out, f.bottom + 12), Line(out, " moveto");
    Line(out, "16 0 rlineto");
    Line(out, "0 16 rlineto");
    Line(out, "-16 0 rlineto closepath fill");
  }
  Line(out, "grestore");
}

void WriteColorRamp(TPostScriptOutput& out, const LongRect& f, int16_t selector) {
  ColourPatchHead(out, selector);
  for (int i = 0; i <= 10; ++i) {
    Int(out, f.left - 28), out.PostScriptWriteSpace(), Int(out, i * 16 + (f.top + f.bottom - 176) / 2);
    out.PostScriptWriteSpace(), Int(out, i), Line(out, " 10 div dup dup 0 colorpatch");
  }
  Line(out, "end");
}

void WriteColorPatches(TPostScriptOutput& out, const LongRect& f, int16_t selector) {
  ColourPatchHead(out, selector);
  for (int i = 0; i <= 7; ++i) {
    // From top to bottom: yellow, red, magenta, blue, cyan, green, all three inks, black. For a
    // single plate the selector shows that ink's share alone, so plate 0 is solid in patches 3 to
    // 6.
    const int c = i >= 3 && i <= 6, m = i == 1 || i == 2 || i == 3 || i == 6, y = i == 0 || i == 1 || i == 5 || i == 6,
              k = i == 7;
    Int(out, f.right + 12), out.PostScriptWriteSpace(), Int(out, i * 16 + (f.top + f.bottom - 128) / 2);
    for (int v : {c, m, y, k}) out.PostScriptWriteSpace(), Int(out, v);
    Line(out, " colorpatch");
  }
  Line(out, "end");
}

void WriteRegistrationMarks(TPostScriptOutput& out, const LongPoint* points) {
  MarkHead(out, "registrationmark");
  Line(out, "newpath -5 0 moveto 5 0 lineto 0 -5 moveto 0 5 lineto");
  Line(out, "stroke grestore} def");
  MarkCalls(out, points, "registrationmark");
}

void WriteTargetMarks(TPostScriptOutput& out, const LongPoint* points) {
  MarkHead(out, "registrationmark");
  Line(out, "newpath 1 setgray 10 0 moveto 0 0 10 0 360 arc fill");
  Line(out, "0 setgray 8 0 moveto 0 0 8 0 360 arc");
  Line(out, "-10 0 moveto 10 0 lineto 0 -10 moveto 0 10 lineto stroke");
  Line(out, "4 0 moveto 0 0 4 0 360 arc fill");
  Line(out, "1 setgray -4 0 moveto 4 0 lineto 0 -4 moveto 0 4 lineto");
  Line(out, "stroke grestore} def");
  MarkCalls(out, points, "registrationmark");
}

void WriteStarTargets(TPostScriptOutput& out, const LongRect& g) {
  MarkHead(out, "startarget");
  Line(out, "newpath 1 setgray 0 0 10 0 360 arc fill");
  Line(out, "0 setgray 0 0 10 0 360 arc stroke");
  // Each wedge spans 5 degrees and each turn is 10, so 36 wedges close the circle with black and
  // white of equal width.
  Line(out, "36 {1 0 moveto 0 0 10 -2.5 2.5 arc fill 10 rotate} repeat");
  Line(out, "grestore} def");
  Int(out, g.left - 20), out.PostScriptWriteSpace(), Int(out, g.top - 20), Line(out, " startarget");
  Int(out, g.right + 20), out.PostScriptWriteSpace(), Int(out, g.bottom + 20), Line(out, " startarget end");
}

void WriteCenterCropMarks(TPostScriptOutput& out, const LongRect& g) {
  Line(out, "5 dict begin");
  RectDefinitions(out, g);
  // The call passes angle, x and y, so translate uses up the position and rotate the angle. The
  // mark is drawn for the left edge; turns of 90, 180 and 270 degrees carry it to the top, right
  // and bottom.
  Line(out, "/centercrop {gsave translate rotate");
  MarkMatrixSnap(out);
  LineSettings(out);
  Line(out, "0 setgray newpath");
  Line(out, "-28 0 moveto -10 0 lineto");
  Line(out, "-15 -30 moveto -15 30 lineto");
  Line(out, "stroke grestore} def");
  Str(out, "0 left "), Int(out, (g.top + g.bottom) / 2), Line(out, " centercrop");
  Str(out, "90 "), Int(out, (g.left + g.right) / 2), Line(out, " top centercrop");
  Str(out, "180 right "), Int(out, (g.top + g.bottom) / 2), Line(out, " centercrop");
  Str(out, "270 "), Int(out, (g.left + g.right) / 2), Line(out, " bottom centercrop end");
}

void WriteCropMarks(TPostScriptOutput& out, const LongRect& g, int32_t bleedWidth) {
  // The bleed shifts the marks inwards by its width. With none the strokes run from -30 to -10 off
  // the corner; 8192 (0.125 inch, 9 points) makes that -21 to -1 at offset 9.
  const double b = bleedWidth * 72.0 / 65536.0, d = b - 30, e = b - 10;
  Line(out, "5 dict begin");
  RectDefinitions(out, g);
  Line(out, "/cropmark {gsave translate rotate");
  MarkMatrixSnap(out);
  LineSettings(out);
  Line(out, "0 setgray newpath");
  auto pair = [&](double x, double y) {
    out.PostScriptWriteReal(x), out.PostScriptWriteSpace(), out.PostScriptWriteReal(y);
  };
  pair(d, b), Str(out, " moveto "), pair(e, b), Line(out, " lineto");
  pair(b, d), Str(out, " moveto "), pair(b, e), Line(out, " lineto stroke grestore} def");
  Line(out, "0 left top cropmark");
  Line(out, "90 right top cropmark");
  Line(out, "180 right bottom cropmark");
  Line(out, "270 left bottom cropmark end");
}

// resolution and width are 16.16. The interpreter does the divisions, so no fraction is lost here:
// 1000 pixels at 300 per inch make 240 points. The stroke is centred on the image edge, so half of
// it covers the image.
void WriteBorder(TPostScriptOutput& out, LongPoint corner, LongPoint pixels, int32_t resolution, int32_t width) {
  Line(out, "2 dict begin gsave");
  Str(out, "/width 72 65536 mul "), Int(out, resolution), Str(out, " div "), Int(out, pixels.h), Line(out, " mul def");
  Str(out, "/height 72 65536 mul "), Int(out, resolution), Str(out, " div "), Int(out, pixels.v), Line(out, " mul def");
  Line(out, "0 setgray 0 setlinejoin newpath");
  Int(out, corner.h), out.PostScriptWriteSpace(), Int(out, corner.v), Line(out, " moveto");
  Line(out, "width 0 rlineto 0 height rlineto");
  Line(out, "width neg 0 rlineto closepath");
  Int(out, width), Line(out, " 72 mul 65536 div setlinewidth stroke");
  Line(out, "grestore end");
}

// Defines RE, which registers a copy of a font under a new name with a changed encoding; FID is
// skipped because definefont supplies its own. In the list a number sets the code and each name
// fills one and moves on. It must be written before WritePostScriptText, which shows text in the
// current font.
void WriteCaptionFontSetup(TPostScriptOutput& out) {
  Line(out, "/RE {findfont begin currentdict dup length dict begin");
  Line(out, "{1 index /FID ne {def} {pop pop} ifelse} forall");
  Line(out, "/FontName exch def dup length 0 ne");
  Line(out, "{/Encoding Encoding 256 array copy def");
  Line(out, "0 exch {dup type /nametype eq");
  Line(out, "{Encoding 2 index 2 index put pop 1 add}");
  Line(out, "{exch pop} ifelse} forall} if pop");
  Line(out, "currentdict dup end end");
  Line(out, "/FontName get exch definefont pop} bind def");
  std::string line = "[39/quotesingle 96/grave 128";
  for (const char* glyph : kHighGlyphs) {
    const std::string name = std::string("/") + glyph;
    if (line.size() + name.size() > 60) {
      Line(out, line);
      line.clear();
    }
    line += name;
  }
  Line(out, line + "]");
  Line(out, "/_Helvetica /Helvetica RE");
  Line(out, "/_Helvetica findfont 9 scalefont setfont");
}

void WritePostScriptText(TPostScriptOutput& out, const std::string& bytes, int32_t left, int32_t right,
                         int32_t baseline, bool centred) {
  if (bytes.empty()) return;
  // Hex keeps parentheses, backslashes and high codes from upsetting the string syntax. The string
  // waits on the stack below the moveto operands until show takes it.
  Str(out, "<");
  out.PostScriptWriteHex(int32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), false);
  Str(out, ">");
  Int(out, centred ? (left + right) / 2 : left), out.PostScriptWriteSpace(), Int(out, baseline), Line(out, " moveto");
  if (centred) Line(out, "dup stringwidth pop 2 div neg 0 rmoveto");
  // Turns the glyphs upright, since y grows downwards on the page.
  Line(out, "gsave 1 -1 scale show grestore");
}

int32_t HelveticaWidth(uint8_t c, void*) {
  // Helvetica's advance widths in 1/1000 em for the printable ASCII codes.
  static const uint16_t widths[95] = {
      278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
      556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
      722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
      278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
      556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
  // Rounds to whole points at size 9, the size the font set-up selects: 556 gives 5, 944 gives 8.
  // Codes outside printable ASCII count as 556.
  const int w = c >= 32 && c < 127 ? widths[c - 32] : 556;
  return (w * 9 + 500) / 1000;
}

// Splits a caption into offset and length pairs, at most six, dropping text beyond them. Carriage
// returns and wraps both break a line and clear fits. With HelveticaWidth and width 25, "hello
// world" overflows at the w, breaks at the blank before it and gives 0,5 and 6,5.
CaptionLines BreakCaptionLines(const std::string& caption, int32_t width, int32_t (*charWidth)(uint8_t, void*),
                               void* data) {
  CaptionLines result;
  size_t at = 0;
  const size_t n = caption.size();
  while (at < n && result.lines.size() < 6) {
    const size_t start = at;
    int32_t sum = 0;
    size_t end = at;
    bool broke = false;
    while (end < n) {
      const uint8_t c = uint8_t(caption[end]);
      if (c == '\r') break;
      if (end + 1 < n) sum += charWidth(c, data);  // the text's very last character is not counted
      // A line takes at least one character however narrow the width, which keeps the outer loop
      // moving.
      if (sum > width && end > start) {
        broke = true;
        break;
      }
      ++end;
    }
    if (end < n && caption[end] == '\r') {
      result.lines.emplace_back(start, end - start);
      result.fits = false;
      at = end + 1;
      continue;
    }
    if (broke) {
      result.fits = false;
      // A blank at the overflow itself counts too. A word longer than the line has none after
      // start and is cut where it overflowed.
      const size_t blank = caption.rfind(' ', end);
      size_t cut = blank != std::string::npos && blank > start ? blank : end;
      result.lines.emplace_back(start, cut - start);
      at = cut;
      while (at < n && caption[at] == ' ') ++at;
      continue;
    }
    result.lines.emplace_back(start, end - start);
    at = end;
  }
  return result;
}

void PostScriptPage(const PrintedPage& page, TImageDocument& document, int16_t plate, int16_t ink) {
  HandlePictureComment(kPostScriptScaleComment, 0, nullptr);
  std::unique_ptr<TPostScriptOutput> output = NewPrinterPostScriptOutput();
  TPostScriptOutput& out = *output;
  const DocumentPrintSettings& s = document.PrintSettings();
  const LongRect& g = page.image;
  const LongRect& f = page.marksFrame;
  const LongRect& source = page.source;
  const bool coloured = IsColouredPlate(document, plate);
  const bool bitmap = document.Mode() == kModeBitmap;
  const bool composite = plate < 0 || (document.Mode() == kModeIndexed && plate == 0);
  const bool centre = s.flags[kPrintCentreCropMarks];
  // From 552 up, centre marks push other items off the middle where they stand: the gray bar goes
  // to the left half of the frame, ramp and patches to the lower half.
  const bool wide = centre && g.right - g.left > 551, tall = centre && g.bottom - g.top > 551;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    // The order matters: the negative erases the page, and it and the mirroring must act on
    // everything drawn after them.
    if (s.flags[kPrintNegative]) WriteNegativeTransfer(out);
    if (s.flags[kPrintEmulsionDown]) WriteEmulsionDown(out);
    const Levels8 background = s.background.GetRGB8();
    WriteBackground(out, background.r, background.g, background.b);
    Line(out, "gsave");
    if (document.Mode() == kModeDuotone) {
      Str(out, "/duotoneink "), Int(out, ink), Line(out, " def");
    }
    PostScriptImageJob job;
    job.Init();
    const PrintJobOptions& options = StoredPrintJobOptions();
    // JPEG applies only where the page may print in PostScript colour; otherwise the binary option
    // decides, with hex as the fallback.
    job.encoding = options[kPrintJPEGOption] && page.postScriptColour ? 4
                   : options[kPrintBinaryOption]                                    ? kPostScriptBinary
                                                                                    : kPostScriptHex;
    job.lineFeedGuard = 1;
    const double u = PrintResolution(document) / 72.0;
    PostScriptPlacement place;
    place.top = g.top, place.left = g.left;
    // The extent comes from the pixel count, not from the rounded image rectangle: 1000 pixels at
    // 300 per inch span 240 points.
    place.bottom = g.top + (source.bottom - source.top) / u;
    place.right = g.left + (source.right - source.left) / u;
    WritePostScriptImage(out, job, document, plate, source, place, true);
    // Still inside the gsave, so bar and ramp are drawn in the graphics state the image leaves.
    // The patches follow the grestore and are not.
    if (s.flags[kPrintCalibrationBars] && !bitmap) {
      if (!coloured) {
        LongRect bar = f;
        if (wide) bar.right = (f.left + f.right) / 2;
        WriteGrayBar(out, bar, document.Mode() == kModeDuotone && plate == 0 && ink == 0);
      }
      LongRect ramp = f;
      if (tall) ramp.top = (f.top + f.bottom) / 2;
      if (composite) WriteColorRamp(out, ramp, -1);
      else if (coloured) WriteColorRamp(out, ramp, plate);
    }
    Line(out, "grestore");
    if (s.flags[kPrintCalibrationBars] && !bitmap) {
      LongRect patches = f;
      if (tall) patches.top = (f.top + f.bottom) / 2;
      if (composite) WriteColorPatches(out, patches, -1);
      else if (document.Mode() == kModeCMYK && plate >= 0 && plate <= 3) WriteColorPatches(out, patches, plate);
    }
    const LongPoint* points = page.markPoints.data();
    if (s.flags[kPrintRegistrationMarks]) {
      if (g.right - g.left < 145 || g.bottom - g.top < 145) WriteRegistrationMarks(out, points);
      else WriteTargetMarks(out, points);
    }
    if (s.flags[kPrintRegistrationMarks] || centre) WriteStarTargets(out, g);
    if (centre) WriteCenterCropMarks(out, g);
    if (s.flags[kPrintCropMarks]) WriteCropMarks(out, g, s.bleedWidth);
    if (!coloured && s.borderWidth != 0)
      WriteBorder(out, {g.top, g.left}, {source.bottom - source.top, source.right - source.left}, document.Resolution(),
                  s.borderWidth);
    bool fontReady = false;
    if (s.flags[kPrintLabels]) {
      WriteCaptionFontSetup(out);
      fontReady = true;
      // When wide, the job name and plate name share a line, one in each half; otherwise the job
      // name sits 10 points higher.
      const int32_t right = wide ? (f.left + f.right) / 2 : f.right;
      WritePostScriptText(out, page.jobName, f.left, right, f.top - (wide ? 12 : 22), true);
      if (PlateNeedsLabel(document, plate) || ink != 0) {
        CountedString name;
        document.GetChannelName(ink != 0 ? int16_t(ink - 1) : plate, name);
        // The process plates get shifts of -68, -24, 20 and 64, so their names stand side by side
        // when the plates are overlaid.
        const int32_t shift = document.Mode() == kModeCMYK && plate >= 0 && plate <= 3 ? plate * 44 - 68 : 0;
        const int32_t left = wide ? (f.left + f.right) / 2 : f.left;
        WritePostScriptText(out, name.ToString(), left + shift, f.right + shift, f.top - 12, true);
      }
    }
    const TFileInfo* info = document.FileInfo();
    if (!coloured && s.flags[kPrintCaption] && info != nullptr && info->caption && !info->caption->empty()) {
      if (!fontReady) WriteCaptionFontSetup(out);
      const std::string caption(info->caption->begin(), info->caption->end());
      // Lines are broken here by the width table, before the interpreter measures anything. A
      // caption that was broken is set from the left edge, an unbroken one centred.
      const CaptionLines lines = BreakCaptionLines(caption, f.right - f.left, &HelveticaWidth, nullptr);
      for (size_t i = 0; i < lines.lines.size(); ++i) {
        const auto [offset, length] = lines.lines[i];
        if (length == 0) continue;
        WritePostScriptText(out, caption.substr(offset, length), f.left, f.right, f.bottom + 48 + 12 * int32_t(i),
                            lines.fits);
      }
    }
    out.Flush();
  });
  output.reset();
  if (!ok) frame.Pop();
  frame.Pop();
  HandlePictureComment(191, 0, nullptr);
}
