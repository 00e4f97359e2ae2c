// The text part of a PostScript image: the procedures, screens, transfer,
// placement, colour space and image dictionary in front of the data.
#include <initializer_list>
#include <string_view>

#include "color/ColorModel.h"
#include "formats/postscript/PostScriptImage.h"
#include "formats/postscript/PostScriptOutput.h"
#include "formats/FileFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/IniFile.h"
#include "toolbox/StringList.h"

namespace {

// Application string 90: what a level 1 device shows instead of a DCT image.
constexpr uint16_t kLevel1MessageItem = 90;

void Lines(TPostScriptOutput& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) out.PostScriptWriteLine(line);
}

bool IsCMYKPlate(const PostScriptImageJob& job) { return job.colour && job.plate == kCMYKCompositeChannel; }
bool IsLabPlate(const PostScriptImageJob& job) { return job.colour && job.plate == kLabCompositeChannel; }

// Defines what the later procedures test. hascolor asks deviceinfo first, then statusdict, and is
// false when neither tells of more than one colour. It is written only for colour and duotone
// images, whose code is the only code here to use it.
void WritePreamble(TPostScriptOutput& out, const PostScriptImageJob& job) {
  if (job.colour || job.duotone) {
    Lines(out, {"/hascolor", "/deviceinfo where", "{pop deviceinfo /Colors known", "{deviceinfo /Colors get exec 1 gt}",
                "{false} ifelse}", "{/statusdict where", "{pop statusdict /processcolors known",
                "{statusdict /processcolors get exec 1 gt}", "{false} ifelse}", "{false} ifelse}", "ifelse", "def"});
  }
  // The duotone branches test the ink the page is printed for: the
  // composite unless the caller named one.
  if (job.duotone) out.PostScriptWriteLine("/duotoneink where {pop} {/duotoneink 0 def} ifelse");
  // The names with an underscore fetch the operators from systemdict, so they bypass redefinitions
  // made in other dictionaries. blank means that the transfer function gives 0 and 1 the same
  // result. negative compares the two results, or on a blank page tests whether the constant is
  // below 0.5: a transfer of {1 exch sub} turns 0 into 1 and 1 into 0, so negative is true. The
  // dictionary opened here is closed by WriteImageTrailer.
  Lines(out, {"40 dict begin", "/_image systemdict /image get def", "/_setgray systemdict /setgray get def",
              "/_currentgray systemdict /currentgray get def", "/_settransfer systemdict /settransfer get def",
              "/_currenttransfer systemdict /currenttransfer get def", "/blank 0 _currenttransfer exec",
              "1 _currenttransfer exec eq def", "/negative blank", "{0 _currenttransfer exec 0.5 lt}",
              "{0 _currenttransfer exec 1 _currenttransfer exec gt}", "ifelse def", "/inverted? negative def",
              "/level2 systemdict /languagelevel known", "{languagelevel 2 ge} {false} ifelse def"});
}

// band tells the procedures what the page prints: 0 is composite colour, 1 to 4 the cyan, magenta,
// yellow and black separations, 5 a grey device and 6 a plate that gets nothing from this image.
void WriteBandVariable(TPostScriptOutput& out, const PostScriptImageJob& job) {
  if (!job.colour && !job.duotone) return;
  if (job.UsesJPEG()) {
    out.PostScriptWriteLine("level2 {/band 0 def} {/band 5 def} ifelse");
    return;
  }
  // Each ink is set alone and its darkness read back as 1 minus currentgray. A cyan separation
  // answers 1 0 0 0, which sets band 1. A plain grey device answers about 0.3 0.59 0.11 1, matches
  // no pattern and keeps its first value. The four copies plus the original serve the five tests,
  // since foureq consumes one set each time. The blank test comes last and overrides the others.
  Lines(out, {"/foureq {4 index eq 8 1 roll", "4 index eq 8 1 roll", "4 index eq 8 1 roll", "4 index eq 8 1 roll",
              "pop pop pop pop and and and} def", "hascolor {/band 0 def} {/band 5 def} ifelse",
              "/setcmykcolor where {pop", "1 0 0 0 setcmykcolor _currentgray 1 exch sub",
              "0 1 0 0 setcmykcolor _currentgray 1 exch sub", "0 0 1 0 setcmykcolor _currentgray 1 exch sub",
              "0 0 0 1 setcmykcolor _currentgray 1 exch sub", "4 {4 copy} repeat",
              "1 0 0 0 foureq {/band 1 store} if", "0 1 0 0 foureq {/band 2 store} if",
              "0 0 1 0 foureq {/band 3 store} if", "0 0 0 1 foureq {/band 4 store} if",
              "0 0 0 0 foureq {/band 6 store} if} if", "blank {/band 6 store} if"});
}

void WriteTransfer(TPostScriptOutput& out, const PostScriptImageJob& job) {
  // Written before the early returns, because the grestore of WriteImageTrailer needs its partner
  // even when no transfer is set.
  out.PostScriptWriteLine("gsave");
  const TImageDocument& document = *job.document;
  if (document.Mode() != kModeCMYK || document.GrayRange() == DefaultGrayRange()) return;
  // Only plates 0 to 3 are inks; the range does not apply to further channels.
  if (!job.colour && job.plate > 3) return;
  WriteInkRangeTransfer(out, job);
  if (!job.colour) {
    // The procedure left by WriteInkRangeTransfer replaces dummy1 and the current transfer
    // replaces dummy2, so samples are stretched first and then pass through the device's own
    // transfer.
    Lines(out, {"{dummy1 exec dummy2 exec}", "dup 0 4 -1 roll put dup 2 _currenttransfer put", "_settransfer"});
    return;
  }
  // Three dups make four range procedures, one for each transfer that currentcolortransfer
  // returns. The roll counts fall from 11 to 8 as each step uses up one range procedure. The other
  // branch needs just one and pops the remaining three.
  Lines(out, {"dup dup dup", "band 0 eq", "{systemdict /currentcolortransfer get exec", "{dummy1 exec dummy2 exec}",
              "dup 0 11 -1 roll put dup 2 7 -1 roll put", "{dummy1 exec dummy2 exec}",
              "dup 0 10 -1 roll put dup 2 7 -1 roll put", "{dummy1 exec dummy2 exec}",
              "dup 0 9 -1 roll put dup 2 7 -1 roll put", "{dummy1 exec dummy2 exec}",
              "dup 0 8 -1 roll put dup 2 7 -1 roll put", "systemdict /setcolortransfer get exec}",
              "{{dummy1 exec dummy2 exec}", "dup 0 4 -1 roll put dup 2 _currenttransfer put",
              "_settransfer pop pop pop}", "ifelse"});
}

void WritePlacement(TPostScriptOutput& out, const PostScriptImageJob& job) {
  out.PostScriptWriteString("/rows ");
  out.PostScriptWriteInteger(job.rows);
  out.PostScriptWriteLine(" def");
  out.PostScriptWriteString("/cols ");
  out.PostScriptWriteInteger(job.cols);
  out.PostScriptWriteLine(" def");
  const PostScriptPlacement& d = job.destination;
  if (d.left != 0 || d.top != 0) {
    out.PostScriptWriteReal(d.left);
    out.PostScriptWriteSpace();
    out.PostScriptWriteReal(d.top);
    out.PostScriptWriteLine(" translate");
  }
  // After this scale the destination is the unit square, which the image matrix and the level 1
  // message both rely on.
  out.PostScriptWriteReal(d.right - d.left);
  out.PostScriptWriteSpace();
  out.PostScriptWriteReal(d.bottom - d.top);
  out.PostScriptWriteLine(" scale");
}

void WriteCalibratedRGB(TPostScriptOutput& out) {
  const ColorModelTables& model = ColorModel();
  out.PostScriptWriteLine("[/CIEBasedABC 3 dict begin");
  out.PostScriptWriteString("/DecodeLMN [{");
  // One decoding procedure serves all three components: the two dups inside the brackets make the
  // array of three.
  out.PostScriptWriteFixed(model.gammaWord);
  out.PostScriptWriteLine(" exp} bind dup dup] def");
  out.PostScriptWriteLine("/MatrixLMN [");
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 3; ++c) {
      if (c > 0) out.PostScriptWriteSpace();
      out.PostScriptWriteFixed(model.primaries[p * 3 + c]);
    }
    out.PostScriptWriteLineEnd();
  }
  out.PostScriptWriteLine("] def");
  out.PostScriptWriteString("/WhitePoint [");
  for (int c = 0; c < 3; ++c) {
    if (c > 0) out.PostScriptWriteSpace();
    out.PostScriptWriteFixed(model.white[c]);
  }
  out.PostScriptWriteLine("] def");
  out.PostScriptWriteLine("currentdict end]");
}

void WriteImageProcedures(TPostScriptOutput& out, const PostScriptImageJob& job) {
  if (job.UsesJPEG()) {
    // On level 2 beginimage is image itself. On level 1 it drops the dictionary, fills the square
    // with light grey, shows a message and then reads lines up to the ASCII85 end mark, so that
    // the data is not run as PostScript. The lines must fit the 128-character string.
    Lines(out, {"/beginimage level2", "{/image load def}", "{{pop .9 setgray 0 0 moveto 0 1 lineto",
                "1 1 lineto 1 0 lineto fill 0 setgray"});
    // Both forms turn the unit square into pixel units with y 0 at the top edge, so the same
    // moveto puts the message below it.
    out.PostScriptWriteLine(job.topDown ? "1 cols div 1 rows div neg scale" : "0 1 translate 1 cols div 1 rows div scale");
    // Sizes grow with the image: the 15-unit font at 400 columns is 30 units at 800.
    Lines(out, {"/ratio {cols 400 div mul} def", "/Helvetica findfont 15 ratio scalefont setfont",
                "5 ratio -20 ratio moveto"});
    out.PostScriptWriteStringLiteral(IndexedString(kApplicationStringList, kLevel1MessageItem));
    out.PostScriptWriteLine(" show");
    Lines(out, {"/x 128 string def", "{currentfile x readline {} {pop exit} ifelse",
                "(~>) search {pop pop pop exit} {pop} ifelse", "} loop } def}", "ifelse"});
    return;
  }
  // Each string holds exactly one plane row, so one readdata call consumes one plane of a row, in
  // the order in which WriteImageData writes them.
  for (int16_t i = 1; i <= job.planes; ++i) {
    out.PostScriptWriteString("/picstr");
    out.PostScriptWriteInteger(i);
    out.PostScriptWriteSpace();
    out.PostScriptWriteInteger(job.PlaneRowBytes());
    out.PostScriptWriteLine(" string def");
  }
  out.PostScriptWriteLine(job.encoding == kPostScriptBinary ? "/readdata {currentfile exch readstring pop} def"
                                                            : "/readdata {currentfile exch readhexstring pop} def");
  if (job.colour || job.duotone) {
    // Level 1 has no image dictionaries, so image2 unpacks the entries as operands and picks the
    // operator by the length of Decode: 2 for image, 6 for colorimage with three colours, 8 with
    // four. _image2 calls the image operator saved from systemdict.
    Lines(out, {"/image2 level2 {/image load def} {{begin", "Width Height BitsPerComponent ImageMatrix",
                "Decode length 2 eq", "{/DataSource load image} if", "Decode length 6 eq",
                "{DataSource 0 get DataSource 1 get DataSource 2 get", "true 3 colorimage} if", "Decode length 8 eq",
                "{DataSource 0 get DataSource 1 get", "DataSource 2 get DataSource 3 get", "true 4 colorimage} if",
                "end} def} ifelse", "/_image2 level2 {/_image load def} {{begin",
                "Width Height BitsPerComponent ImageMatrix", "/DataSource load _image end} def} ifelse"});
  } else if (job.mask) {
    // The polarity false paints where a sample is 0, as Decode [0 1] does on level 2.
    Lines(out, {"/imagemask2 level2 {/imagemask load def} {{begin", "Width Height false ImageMatrix",
                "/DataSource load imagemask end} def} ifelse"});
  } else {
    Lines(out, {"/image2 level2 {/image load def} {{begin", "Width Height BitsPerComponent ImageMatrix",
                "/DataSource load image end} def} ifelse"});
  }
  out.PostScriptWriteLine("/beginimage {");
  if (IsCMYKPlate(job)) {
    // A separation takes one ink plane as a grey image. Since 1 means full ink there but white in
    // grey, the samples are reversed before the current transfer, which replaces dummy at index 3.
    // On band 6 a constant transfer keeps the plate empty.
    Lines(out, {"band 0 eq band 5 eq or", "{image2} if", "band 1 ge band 4 le and",
                "{{1 exch sub dummy exec} dup 3 _currenttransfer put", "_settransfer _image2} if", "band 6 eq",
                "{negative {{pop 0}} {{pop 1}} ifelse", "_settransfer _image2} if"});
  } else if (job.colour) {
    // An image that is not CMYK appears in separations on the black plate alone, as grey; bands 1
    // to 3 and 6 come out empty.
    Lines(out, {"band 0 eq band 4 eq or band 5 eq or", "{image2}", "{negative {{pop 0}} {{pop 1}} ifelse",
                "_settransfer _image2} ifelse"});
  } else if (job.duotone) {
    Lines(out, {"duotoneink -1 eq", "{negative {{pop 0}} {{pop 1}} ifelse", "_settransfer _image2}",
                "{duotoneink 0 eq", "{image2} {_image2} ifelse} ifelse"});
  } else if (job.mask) {
    out.PostScriptWriteLine("imagemask2");
  } else {
    out.PostScriptWriteLine("image2");
  }
  out.PostScriptWriteLine("} def");
}

// Every data source must consume all planes of a row, wanted or not, or the following rows would
// be read out of step. A duotone has one plane, which is read once and then handed over again for
// the other three inks.
void WriteImageDictionary(TPostScriptOutput& out, const PostScriptImageJob& job) {
  Lines(out, {"12 dict begin", "/ImageType 1 def", "/Width cols def", "/Height rows def"});
  out.PostScriptWriteString("/ImageMatrix ");
  // The image's first row belongs at y 0 when topDown, else at y 1: there the second matrix gives
  // -rows + rows = 0.
  out.PostScriptWriteString(job.topDown ? "[cols 0 0 rows 0 0]" : "[cols 0 0 rows neg 0 rows]");
  out.PostScriptWriteLine(" def");
  out.PostScriptWriteString("/BitsPerComponent ");
  out.PostScriptWriteInteger(job.Depth());
  out.PostScriptWriteLine(" def");
  if (job.document->PrintSettings().flags[kPrintInterpolation]) out.PostScriptWriteLine("/Interpolate true def");
  if (job.UsesJPEG()) {
    out.PostScriptWriteLine(job.planes == 1   ? "/Decode [0 1] def"
                            : job.planes == 3 ? "/Decode [0 1 0 1 0 1] def"
                                              : "/Decode [0 1 0 1 0 1 0 1] def");
    Lines(out, {"/DataSource currentfile /ASCII85Decode filter", "/DCTDecode filter def"});
  } else if (IsCMYKPlate(job)) {
    // The fourth source also reads the grey plane and pops it, leaving the black row as its
    // result.
    Lines(out, {"band 0 eq", "{/Decode [0 1 0 1 0 1 0 1] def}", "{/Decode [0 1] def} ifelse", "band 0 eq {",
                "/MultipleDataSources true def", "/DataSource [", "{picstr1 readdata}", "{picstr2 readdata}",
                "{picstr3 readdata}", "{picstr4 readdata picstr5 readdata pop}", "] def} if"});
    // One separation band reads its own plane and skips the others.
    static constexpr std::string_view kBandHeads[5] = {"band 1 eq {", "band 2 eq {", "band 3 eq {", "band 4 eq {",
                                                       "band 5 ge {"};
    static constexpr std::string_view kKeep[5] = {"picstr1 readdata", "picstr2 readdata", "picstr3 readdata",
                                                  "picstr4 readdata", "picstr5 readdata"};
    static constexpr std::string_view kSkip[5] = {"picstr1 readdata pop", "picstr2 readdata pop",
                                                  "picstr3 readdata pop", "picstr4 readdata pop",
                                                  "picstr5 readdata pop"};
    // At index 2, for band 3, picstr3 stays on the stack and the other four strings are read and
    // popped. The last pass covers bands 5 and 6 and keeps the grey plane.
    for (int band = 0; band < 5; ++band) {
      out.PostScriptWriteLine(kBandHeads[band]);
      out.PostScriptWriteLine("/DataSource {");
      for (int plane = 0; plane < 5; ++plane) out.PostScriptWriteLine(plane == band ? kKeep[plane] : kSkip[plane]);
      out.PostScriptWriteLine("} def} if");
    }
  } else if (IsLabPlate(job)) {
    // Decode maps bytes to Lab ranges: byte 128 in the second or third plane gives 0, the neutral
    // value. Level 1 lacks such colour spaces and takes the first plane, the lightness, as grey.
    Lines(out, {"band 0 eq level2 and", "{/Decode [0 100 -128 127 -128 127] def", "/MultipleDataSources true def",
                "/DataSource [", "{picstr1 readdata}", "{picstr2 readdata}", "{picstr3 readdata}", "] def}",
                "{/Decode [0 1] def", "/DataSource {", "picstr1 readdata", "picstr2 readdata pop",
                "picstr3 readdata pop", "} def}", "ifelse"});
  } else if (job.colour) {
    // In composite colour the third source swallows the grey plane; in the other case only the
    // grey plane is kept.
    Lines(out, {"band 0 eq", "{/Decode [0 1 0 1 0 1] def", "/MultipleDataSources true def", "/DataSource [",
                "{picstr1 readdata}", "{picstr2 readdata}", "{picstr3 readdata picstr4 readdata pop}", "] def}",
                "{/Decode [0 1] def", "/DataSource {", "picstr1 readdata pop", "picstr2 readdata pop",
                "picstr3 readdata pop", "picstr4 readdata", "} def}", "ifelse"});
  } else if (job.duotone) {
    // A duotone's samples are grey levels (255 white): as the four inks of
    // a colour device they are decoded reversed, so the composite is not a
    // negative.
    Lines(out, {"duotoneink 0 eq hascolor and", "{/Decode [1 0 1 0 1 0 1 0] def", "/MultipleDataSources true def",
                "/DataSource [", "{picstr1 readdata}", "{picstr1}", "{picstr1}", "{picstr1}", "] def}",
                "{/Decode [0 1] def", "/DataSource {picstr1 readdata} def}", "ifelse"});
  } else {
    Lines(out, {"/Decode [0 1] def", "/DataSource {picstr1 readdata} def"});
  }
  // Leaves the finished dictionary on the operand stack for beginimage.
  out.PostScriptWriteLine("currentdict end");
}

}  // namespace

int16_t PostScriptImageJob::Depth() const {
  return document != nullptr && document->Mode() == kModeBitmap ? 1 : 8;
}

bool PostScriptUsesCalibratedRGB() { return GetIniInt("DisableRGBTags", 0) != 0; }

// Leaves a procedure on the operand stack that stretches low..high to 0..1 and clips the rest.
// With low 51 and high 204, 0.5 becomes (0.5 - 0.2) / 0.6 = 0.5 and 0.1 becomes 0. low and high
// must differ, because their difference is the divisor.
void WriteInkRangeTransfer(TPostScriptOutput& out, const PostScriptImageJob& job) {
  const TGrayRange& range = job.document->GrayRange();
  out.PostScriptWriteChar('{');
  out.PostScriptWriteInteger(range.low);
  out.PostScriptWriteString(" 255 div sub ");
  out.PostScriptWriteInteger(int32_t(range.high) - int32_t(range.low));
  out.PostScriptWriteLine(" 255 div div");
  Lines(out, {"dup 0 lt {pop 0} if", "dup 1 gt {pop 1} if", "} bind"});
}

// Strokes a line in all four inks outside a clip of one unit square, so the colour operator runs
// but nothing marks the page. The gsave and grestore confine the clip.
void WriteSeparationProbe(TPostScriptOutput& out) {
  Lines(out, {"gsave", "newpath 0 0 moveto", "0 1 lineto 1 1 lineto 1 0 lineto 0 0 lineto",
              "clip newpath 1 setlinewidth", "/setcmykcolor where {pop", "1 1 1 1 setcmykcolor",
              "100 100 moveto 101 101 lineto stroke", "} if", "grestore"});
}

void WriteImageColorSpace(TPostScriptOutput& out, const PostScriptImageJob& job) {
  if (job.mask) {
    // imagemask paints with the current colour, so black is all it needs.
    out.PostScriptWriteLine("0 setgray");
    return;
  }
  // Level 1 has no setcolorspace and skips the whole block. Each branch leaves exactly one colour
  // space, with as many components as the dictionary has data sources in the same case.
  out.PostScriptWriteLine("level2 {");
  const bool planar = !job.UsesJPEG();
  if (IsCMYKPlate(job)) {
    // DCT data needs no test here: on level 2 its band is 0 from the start.
    out.PostScriptWriteLine(planar ? "band 0 eq {/DeviceCMYK} {/DeviceGray} ifelse" : "/DeviceCMYK");
  } else if (IsLabPlate(job)) {
    // Lightness 100 with a and b 0 becomes 1 in all three components, whose cubes times 0.9505, 1
    // and 1.0890 give the white point. Below 6/29 a straight line replaces the cube.
    Lines(out, {"band 0 eq {", "[/CIEBasedABC 5 dict begin", "/RangeABC [0 100 -128 127 -128 127] def",
                "/DecodeABC [{16 add 116 div} bind", "{500 div} bind {200 div} bind] def",
                "/MatrixABC [1 1 1 1 0 0 0 0 -1] def", "/DecodeLMN [", "{dup 6 29 div ge {dup dup mul mul}",
                "{4 29 div sub 108 841 div mul}", "ifelse 0.9505 mul} bind", "{dup 6 29 div ge {dup dup mul mul}",
                "{4 29 div sub 108 841 div mul}", "ifelse} bind", "{dup 6 29 div ge {dup dup mul mul}",
                "{4 29 div sub 108 841 div mul}", "ifelse 1.0890 mul} bind", "] def",
                "/WhitePoint [0.9505 1 1.0890] def", "currentdict end]", "} {/DeviceGray} ifelse"});
  } else if (job.colour) {
    if (planar) out.PostScriptWriteLine("band 0 eq {");
    if (PostScriptUsesCalibratedRGB())
      WriteCalibratedRGB(out);
    else
      out.PostScriptWriteLine("/DeviceRGB");
    if (planar) out.PostScriptWriteLine("} {/DeviceGray} ifelse");
  } else if (job.duotone) {
    Lines(out, {"duotoneink 0 eq hascolor and", "{/DeviceCMYK} {/DeviceGray} ifelse"});
  } else {
    out.PostScriptWriteLine("/DeviceGray");
  }
  out.PostScriptWriteLine("setcolorspace} if");
}

// The order matters: the band tests use hascolor and blank from the preamble, the transfer uses
// band, and its gsave comes before the scaling so that the trailer undoes both. The dictionary
// comes last, to be on the stack when the data starts.
void WriteImageProcSets(TPostScriptOutput& out, const PostScriptImageJob& job) {
  WritePreamble(out, job);
  WriteBandVariable(out, job);
  WriteHalftoneScreens(out, job);
  WriteTransfer(out, job);
  if (IsCMYKPlate(job) && !job.topDown) WriteSeparationProbe(out);
  WritePlacement(out, job);
  WriteImageColorSpace(out, job);
  WriteImageProcedures(out, job);
  WriteImageDictionary(out, job);
}

// The grestore answers the gsave in WriteTransfer, and end drops the 40-entry dictionary from
// WritePreamble.
void WriteImageTrailer(TPostScriptOutput& out) { out.PostScriptWriteLine("grestore end"); }
