// The halftone screens of a PostScript image: the print settings' screens
// as setscreen or type 5 halftones, and for a single screen at a multiple of
// 45 degrees the threshold tiles that replace the device's own screen where
// the device resolution matches one of them.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "formats/postscript/OutputPictureServices.h"
#include "formats/postscript/PostScriptImage.h"
#include "formats/postscript/PostScriptOutput.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Progress.h"

namespace {

// PostScript reserves a string of 28 by 28 bytes for the same table, and readhexstring fills it
// completely, so this side and the "28 28 mul" written below must change together.
constexpr int32_t kTileSide = 28;
constexpr int32_t kTileBytes = kTileSide * kTileSide;

void Lines(TPostScriptOutput& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) out.PostScriptWriteLine(line);
}

// Leaves the screen's operands on the PostScript stack with the accuracy boolean on top, the order
// in which maketype1 takes them off.
void WriteScreen(TPostScriptOutput& out, const THalftoneScreen& screen, const ScreenFlags& flags) {
  screen.WritePostScript(out);
  out.PostScriptWriteLine(flags.accurate ? "true" : "false");
}

bool IsColourMode(ImageMode mode) {
  return mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK || mode == kModeLab;
}

// The tiles for ids first..last, each built at id x factor dots per inch
// for a screen of one line per inch.
void WriteThresholdTiles(TPostScriptOutput& out, const THalftoneScreen& screen) {
  const auto& build = GetOutputPictureServices().buildHalftoneTile;
  if (!build) return;
  // devicedpi is the length of a 72-point vector in device space, which also holds for a rotated
  // device matrix. The spot function maps x and y from -1..1 to a table index: with customsize 8,
  // x 0 and y -0.5 give column 4, row 2, byte 20. The dictionary's five places are all used, so a
  // sixth name needs a larger one, as a Level 1 dictionary cannot grow.
  Lines(out, {"5 dict begin", "/devicedpi 72 0 matrix defaultmatrix dtransform", "dup mul exch dup mul add sqrt def",
              "/setcustomscreen {devicedpi customsize div 0 {", "1 add 2 div customsize mul cvi exch",
              "1 add 2 div customsize mul cvi exch", "customsize mul add", "customdata exch get 256 div",
              "negative not {neg} if} setscreen} def", "/screenid devicedpi currentscreen pop pop div"});
  const bool diagonal = screen.angle % (90 << 16) != 0;
  // An id is the width of a screen cell in device pixels; on the diagonal it is that width divided
  // by the square root of 2. At 300 dpi and 53 lines, 5.66 pixels become 4.0 at 45 degrees, so the
  // tile with id 4 matches, built for 4 x 1.41 dots.
  int16_t first = 3, last = 15;
  Fixed factor = kFixedOne;
  if (diagonal) {
    out.PostScriptWriteLine("2 sqrt div");
    first = 2;
    last = 8;
    factor = FixedDivide(141, 100);
  }
  Lines(out, {"0.5 add cvi def", "/customdata 28 28 mul string def"});
  THalftoneScreen unit = screen;
  unit.frequency = kFixedOne;
  for (int16_t id = first; id <= last; ++id) {
    std::array<uint8_t, kTileBytes> tile{};
    int32_t side = 0;
    {
      TProgressSuspension quiet;
      const PlaneRef plane = build(unit, FixedMultiply(IntToFixed(id), factor));
      const LongRect& bounds = plane->Bounds();
      side = bounds.right - bounds.left;
      // A tile larger than the table cannot be given: the device keeps its
      // own screen at that resolution.
      if (side <= 0 || side > kTileSide || bounds.bottom - bounds.top != side) continue;
      // Rows are packed at side bytes, not 28, because the spot function multiplies the row by
      // customsize. The rest of the array stays zero and is sent too.
      CopyPlaneRowsOut(*plane, bounds, tile.data(), side);
    }
    out.PostScriptWriteString("/customsize ");
    out.PostScriptWriteInteger(side);
    out.PostScriptWriteLine(" def");
    // The hex data is read before the id is compared, so the interpreter gets past it even when
    // the tile is not the one wanted.
    out.PostScriptWriteLine("currentfile customdata readhexstring");
    out.PostScriptWriteHex(kTileBytes, tile.data(), false);
    out.PostScriptWriteLine("pop pop");
    out.PostScriptWriteInteger(id);
    out.PostScriptWriteLine(" screenid eq {setcustomscreen} if");
  }
  out.PostScriptWriteLine("end");
}

}  // namespace

void WriteHalftoneScreens(TPostScriptOutput& out, const PostScriptImageJob& job) {
  const TImageDocument& document = *job.document;
  const ImageMode mode = document.Mode();
  if (!job.writeScreens || mode == kModeBitmap) return;
  const DocumentPrintSettings& print = document.PrintSettings();
  const TScreenSet* set = nullptr;
  if (IsColourMode(mode))
    set = &print.colorScreens;
  else if (mode == kModeDuotone)
    set = &print.duotoneScreens;
  const ScreenFlags& flags = set != nullptr ? set->flags : print.grayScreen.flags;
  if (flags.usePrinterDefault) return;

  // The double braces make ifelse leave a procedure on the stack for def, so the language level is
  // tested once, when setscreen2 is defined, and not at each use.
  Lines(out, {"/maketype1 {", "5 dict begin", "/HalftoneType 1 def", "/AccurateScreens exch def",
              "/SpotFunction exch def", "/Angle exch def", "/Frequency exch def", "currentdict end} def",
              "/setscreen2 level2", "{{maketype1 sethalftone}}", "{{{/statusdict where {pop", "statusdict begin",
              "/setaccuratescreens where {pop", "true setaccuratescreens} if", "end} if} if", "setscreen}}",
              "ifelse def"});

  if (job.colour) {
    // The dictionary takes the screens from the top of the stack, hence Black first and Cyan last.
    // The other branch removes the four booleans, leaving the twelve operands of setcolorscreen.
    Lines(out, {"/setcolorscreen2 level2", "{{10 dict begin", "/HalftoneType 5 def", "maketype1 /Black exch def",
                "maketype1 /Yellow exch def", "maketype1 /Magenta exch def", "maketype1 /Cyan exch def",
                "/Red Cyan def", "/Green Magenta def", "/Blue Yellow def", "/Gray Black def", "/Default Black def",
                "currentdict end sethalftone}}", "{{pop 4 -1 roll pop 7 -1 roll pop 10 -1 roll pop",
                "setcolorscreen}}", "ifelse def"});
    for (const THalftoneScreen& screen : print.colorScreens.screens) WriteScreen(out, screen, flags);
    out.PostScriptWriteLine("band 0 eq {setcolorscreen2} if");
    if (job.plate == kCMYKCompositeChannel) {
      // Sixteen operands wait here, four for each ink. Band 2 drops yellow and black, sets
      // magenta, then drops cyan, so nothing stays behind on the stack.
      Lines(out, {"band 1 eq {12 {pop} repeat setscreen2} if",
                  "band 2 eq {8 {pop} repeat setscreen2 4 {pop} repeat} if",
                  "band 3 eq {4 {pop} repeat setscreen2 8 {pop} repeat} if",
                  "band 4 ge {setscreen2 12 {pop} repeat} if"});
    } else {
      out.PostScriptWriteLine("band 0 ne {setscreen2 12 {pop} repeat} if");
    }
    return;
  }
  if (job.duotone) {
    const int16_t inks = std::clamp<int16_t>(document.DuotoneInkCount(), 1, 4);
    for (int16_t i = 1; i <= inks; ++i) {
      out.PostScriptWriteString("duotoneink ");
      out.PostScriptWriteInteger(i);
      out.PostScriptWriteString(" eq {");
      WriteScreen(out, print.duotoneScreens.screens[size_t(i - 1)], flags);
      out.PostScriptWriteLine("setscreen2} if");
    }
    return;
  }
  const THalftoneScreen* screen = &print.grayScreen.screen;
  if (mode == kModeIndexed || mode == kModeRGB || mode == kModeLab)
    screen = &print.colorScreens.screens[3];
  else if (mode == kModeCMYK)
    screen = &print.colorScreens.screens[size_t(std::clamp<int16_t>(job.plate, 0, 3))];
  else if (mode == kModeDuotone)
    screen = &print.duotoneScreens.screens[0];
  WriteScreen(out, *screen, flags);
  out.PostScriptWriteLine("setscreen2");
  // The tiles must follow setscreen2, since screenid is worked out from currentscreen.
  if (screen->angle % (45 << 16) == 0 && screen->shape != kCustomSpot && !flags.accurate && mode != kModeCMYK)
    WriteThresholdTiles(out, *screen);
}
