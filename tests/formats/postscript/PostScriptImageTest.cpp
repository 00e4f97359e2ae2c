// The PostScript image: which procedures, planes and data each plate and
// encoding writes, the screens and transfer of the print settings, the
// line-feed guard and the binary byte count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/postscript/OutputPictureServices.h"
#include "formats/postscript/PostScriptImage.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/formats/postscript/PostScriptTestSupport.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/support/BuiltResources.h"

namespace {

// Writes document images as PostScript into memory and checks the program text and the sample data
// behind it. The fixture's Write runs WritePostScriptImage for one plate and encoding and keeps
// the job, so a test can see both the text and what the writer decided, such as the number of
// planes. HexData and BinaryData then cut the samples out after "beginimage". Composite data goes
// row by row, with each plane's part of the row after the other, except for JPEG data, which goes
// as interleaved pixels. Further tests cover screens, transfer functions and the binary byte
// count.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Carries the job from one Write to the checks that follow it, and undoes what a test installs
// globally.
class PostScriptImageTest : public PostScriptDocumentFixture {
 protected:
  // The picture services are shared by the whole process. A tile builder left in place by the
  // screen test would change the screens of later tests, so they are reset before the base class
  // cleans up.
  void TearDown() override {
    GetOutputPictureServices() = OutputPictureServices{};
    PostScriptDocumentFixture::TearDown();
  }

  // The whole image of the plate, top-down unless asked, and the job.
  std::string Write(TImageDocument& document, int16_t plate, int32_t encoding, bool topDown = true,
                    void (*setUp)(PostScriptImageJob&) = nullptr) {
    // The memory output lives only as long as this call. That lets a test write several images in
    // turn, since two outputs cannot be open together.
    MemoryPostScript memory;
    // The job is reset on every call, so no setting leaks from one Write to the next. The writer
    // may change it, and the tests read those changes afterwards.
    job_.Init();
    job_.encoding = encoding;
    // Runs after the defaults and the encoding are set, so it can override either.
    if (setUp) setUp(job_);
    const LongRect& bounds = document.BoundsRef();
    // The image is placed at one unit per pixel with its corner at the origin.
    const PostScriptPlacement place{0, 0, double(bounds.bottom), double(bounds.right)};
    const CaughtFailure caught = CatchAnyFailure(
        [&] { WritePostScriptImage(memory.Out(), job_, document, plate, bounds, place, topDown); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return memory.Text();
  }
  // Bytes of the hexadecimal data after "beginimage" (line ends skipped).
  static Samples HexData(const std::string& text, size_t bytes) {
    // The search includes the CR, so it passes over the definition "/beginimage {" and stops at
    // the call itself. The 11 is the length of the name and its CR.
    size_t at = text.find("beginimage\r") + 11;
    Samples out;
    // Stops at the end of the text if the data is too short, so a caller must check the size
    // before indexing.
    while (out.size() < bytes && at + 1 < text.size()) {
      if (text[at] == '\r' || text[at] == '\n') {
        ++at;
        continue;
      }
      out.push_back(uint8_t(std::strtol(text.substr(at, 2).c_str(), nullptr, 16)));
      at += 2;
    }
    return out;
  }
  // The binary data after "beginimage" and its CR.
  static std::string BinaryData(const std::string& text, size_t bytes) {
    const size_t at = text.find("beginimage\r");
    EXPECT_NE(at, std::string::npos);
    // Nothing is skipped here: in binary data a CR or LF is a sample like any other.
    return text.substr(at + 11, bytes);
  }

  // Holds the state of the last Write only. Check it before writing again.
  PostScriptImageJob job_;
};

// A row of 7 pixels becomes 28 bytes: 7 red, 7 green, 7 blue and 7 grey. The fourth plane is the
// luminance, which a printer without colour can use instead.
TEST_F(PostScriptImageTest, RGBCompositeSendsFourPlaneRowsPerRow) {
  const int32_t w = 7, h = 5;
  TImageDocument* document = NoiseDocument(kModeRGB, 3, h, w);
  const std::string text = Write(*document, kRGBCompositeChannel, kPostScriptBinary);
  EXPECT_EQ(job_.planes, 4);
  EXPECT_TRUE(job_.colour);
  for (int i = 1; i <= 4; ++i) EXPECT_NE(text.find("/picstr" + std::to_string(i) + " 7 string def"), std::string::npos);
  EXPECT_EQ(text.find("/picstr5"), std::string::npos);
  EXPECT_NE(text.find("/readdata {currentfile exch readstring pop} def"), std::string::npos);
  // On the way to the colour path, the grey string is still read and then popped. Its bytes are in
  // the data and must be consumed, or the next row would start 7 bytes early.
  EXPECT_NE(text.find("{picstr3 readdata picstr4 readdata pop}"), std::string::npos);
  EXPECT_NE(text.find("/DeviceRGB\r"), std::string::npos);
  const std::string data = BinaryData(text, size_t(4 * w * h));
  const Samples r = Plane(*document, 0), g = Plane(*document, 1), b = Plane(*document, 2);
  // A first byte of 10 is sent as 11 when no line-feed guard is set, so in that case this one
  // sample is left out of the comparison.
  bool firstIsLineFeed = r[0] == 10;
  for (int32_t v = 0; v < h; ++v)
    for (int32_t x = 0; x < w; ++x) {
      // Row 2 starts at byte 56, and its green samples at 56 + 7 = 63.
      const size_t i = size_t(v * w + x), row = size_t(v) * size_t(4 * w);
      if (!(i == 0 && firstIsLineFeed)) {
        EXPECT_EQ(uint8_t(data[row + size_t(x)]), r[i]);
      }
      EXPECT_EQ(uint8_t(data[row + size_t(w + x)]), g[i]);
      EXPECT_EQ(uint8_t(data[row + size_t(2 * w + x)]), b[i]);
      EXPECT_EQ(uint8_t(data[row + size_t(3 * w + x)]), Luminance(r[i], g[i], b[i]));
    }
  EXPECT_EQ(text.substr(text.size() - 14), "\rgrestore end\r");
}

// The grey plane is dropped for JPEG data, leaving three planes. The picstr row buffers disappear
// too, since the image operator reads straight from the decoding filters.
TEST_F(PostScriptImageTest, JPEGCompositeSendsInterleavedPixelsToTheEncoder) {
  // The message for printers without Level 2 comes from the application's string resources, so
  // they have to be loaded first.
  BuiltResources resources;
  ASSERT_TRUE(resources.Loaded());
  const int32_t w = 48, h = 32;
  TImageDocument* document = NoiseDocument(kModeRGB, 3, h, w);
  // Smooth content so that the codec's loss stays small.
  for (int16_t c = 0; c < 3; ++c) {
    Samples plane(size_t(w * h));
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t((i % size_t(w)) * 4 + size_t(c) * 40);
    SetRows(*document->GetChannelRef(c), document->BoundsRef(), plane);
  }
  const std::string text = Write(*document, kRGBCompositeChannel, kPostScriptJPEGHigh);
  EXPECT_EQ(job_.planes, 3);
  EXPECT_EQ(text.find("picstr"), std::string::npos);
  EXPECT_NE(text.find("/Decode [0 1 0 1 0 1] def\r/DataSource currentfile /ASCII85Decode filter\r/DCTDecode filter def\r"),
            std::string::npos);
  EXPECT_NE(text.find("level2 {/band 0 def} {/band 5 def} ifelse"), std::string::npos);
  EXPECT_NE(text.find("(This image needs a PostScript Level 2 printer.) show"), std::string::npos)
      << "application string 90";
  // The end position includes both characters of "~>", because the decoder is given the complete
  // ASCII85 text.
  const size_t from = text.find("beginimage\r") + 11, to = text.find("~>", text.find("beginimage\r") + 11) + 2;
  const std::string data = text.substr(from, to - from);
  const DecodedImage decoded = DecodeJPEG(std::vector<uint8_t>(data.begin(), data.end()), true);
  ASSERT_FALSE(decoded.failure.raised) << decoded.text;
  EXPECT_EQ(decoded.info.channels, 3);
  EXPECT_GE(PSNR(decoded.pixels, Interleaved(*document)), 38.0);
}

// An indexed document has one channel but is sent as colour. Each index is looked up in the table
// before writing, so the printer never sees the index or the table.
TEST_F(PostScriptImageTest, IndexedImageBecomesAColourCompositeThroughItsTable) {
  const int32_t w = 5, h = 3;
  TImageDocument* document = NoiseDocument(kModeIndexed, 1, h, w);
  const std::string text = Write(*document, 0, kPostScriptHex);
  EXPECT_EQ(job_.planes, 4);
  EXPECT_TRUE(job_.colour);
  EXPECT_NE(text.find("/readdata {currentfile exch readhexstring pop} def"), std::string::npos);
  const Samples data = HexData(text, size_t(4 * w * h));
  ASSERT_EQ(data.size(), size_t(4 * w * h));
  const auto& table = document->ColorTable();
  const Samples index = Plane(*document, 0);
  for (int32_t v = 0; v < h; ++v) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t i = index[size_t(v * w + x)];
      // Finds a byte by row, plane and column. With w = 5, row 1 of the blue plane starts at 1 *
      // 20 + 2 * 5 = 30.
      auto byte = [&](int plane) { return data[size_t(v * 4 * w + plane * w + x)]; };
      EXPECT_EQ(byte(0), table[i]);
      EXPECT_EQ(byte(1), table[256 + i]);
      EXPECT_EQ(byte(2), table[512 + i]);
      EXPECT_EQ(byte(3), Luminance(table[i], table[256 + i], table[512 + i]));
    }
  }
  // As DCT data the colours go through the table too.
  const std::string jpeg = Write(*document, 0, kPostScriptJPEGHigh);
  // The second Write has replaced the job, so this is the count for the JPEG version: red, green
  // and blue without grey.
  EXPECT_EQ(job_.planes, 3);
  const size_t from = jpeg.find("beginimage\r") + 11, to = jpeg.find("~>", jpeg.find("beginimage\r") + 11) + 2;
  const DecodedImage decoded =
      DecodeJPEG(std::vector<uint8_t>(jpeg.begin() + long(from), jpeg.begin() + long(to)), true);
  ASSERT_FALSE(decoded.failure.raised);
  EXPECT_EQ(decoded.info.channels, 3);
}

// A set bit is black in a bitmap document, while 1 is white in DeviceGray, so the bits are
// inverted on the way out.
TEST_F(PostScriptImageTest, BitmapBytesAreInvertedAndAMaskPaintsAStencil) {
  const int32_t w = 17, h = 4;
  TImageDocument* document = NoiseDocument(kModeBitmap, 1, h, w, 1);
  const Samples bits = Plane(*document, 0);
  for (bool mask : {false, true}) {
    // The plus sign turns the lambda into a plain function pointer. Without it, the two branches
    // of the conditional would have no common type.
    const std::string text = Write(*document, 0, kPostScriptBinary, true,
                                   mask ? +[](PostScriptImageJob& j) { j.mask = 1; } : nullptr);
    EXPECT_NE(text.find("/BitsPerComponent 1 def"), std::string::npos);
    // 17 pixels need 3 bytes per row, of which the last 7 bits are padding. The loop below
    // compares only the 17 real columns.
    EXPECT_NE(text.find("/picstr1 3 string def"), std::string::npos);
    const std::string data = BinaryData(text, bits.size());
    // The first byte of the data may have been changed from 10 to 11, so row 0 is compared from
    // its second byte on.
    for (int32_t v = 0; v < h; ++v)
      for (int32_t x = v == 0 ? 8 : 0; x < w; ++x) {
        const size_t byte = size_t(v * 3 + x / 8);
        const int bit = 0x80 >> (x % 8);
        EXPECT_EQ((uint8_t(data[byte]) & bit) != 0, (bits[byte] & bit) == 0) << v << " " << x;
      }
    if (mask) {
      // A stencil has no colours of its own: it paints the current colour through the bits. The
      // colour is therefore set to black and no colour space is chosen.
      EXPECT_NE(text.find("0 setgray\r"), std::string::npos);
      EXPECT_EQ(text.find("setcolorspace"), std::string::npos);
      EXPECT_NE(text.find("/beginimage {\rimagemask2\r} def"), std::string::npos);
    } else {
      EXPECT_NE(text.find("/DeviceGray\rsetcolorspace} if"), std::string::npos);
    }
  }
  // The encoder takes bytes, not bits: a bitmap image asked for as DCT data
  // is binary.
  Write(*document, 0, kPostScriptJPEGHigh);
  // The writer changes the encoding in the job itself, so a caller has to look there to learn what
  // was really written.
  EXPECT_EQ(job_.encoding, kPostScriptBinary);
}

// PostScript takes CR LF as one line end. A first sample of 10 right after the CR of "beginimage"
// would be swallowed, and every later sample would move up by one.
TEST_F(PostScriptImageTest, BinaryDataStartingWithALineFeedIsProtected) {
  const int32_t w = 4;
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 1, w);
  // This first document serves only to learn the tile height.
  const int16_t tileRows = document->GetChannelRef(0)->TileHeight();
  // Two rows more than a tile forces a second band, which shows that the protection applies once
  // per image and not once per band.
  const int32_t h = tileRows + 2;
  document = NoiseDocument(kModeGrayscale, 1, h, w);
  Samples grey(size_t(w * h), 10);
  SetRows(*document->GetChannelRef(0), document->BoundsRef(), grey);
  for (bool guard : {true, false}) {
    const std::string text = Write(*document, 0, kPostScriptBinary, true,
                                   guard ? +[](PostScriptImageJob& j) { j.lineFeedGuard = 1; } : nullptr);
    // Reads one byte more than the image holds, to leave room for the extra line feed of the
    // guarded form.
    const std::string data = BinaryData(text, grey.size() + 1);
    if (guard) {
      // With the guard, a sacrificial line feed goes in front and the samples stay exact, at the
      // cost of one more byte.
      EXPECT_EQ(data.substr(0, 2), "\n\n");
      EXPECT_EQ(data.substr(1), std::string(grey.size(), '\n'));
    } else {
      // Without the guard, the first sample becomes 11 instead of 10. The length is kept and one
      // pixel is off by a single level.
      EXPECT_EQ(data[0], '\x0B');
      // The second band starts with 10 and stays so.
      EXPECT_EQ(data.substr(1, grey.size() - 1), std::string(grey.size() - 1, '\n'));
    }
  }
}

// The binary section states its length ahead of the data, in a field of fixed width. The count
// covers the "beginimage" line as well as the samples.
TEST_F(PostScriptImageTest, UpwardImagesCountTheirBinaryBytes) {
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 9, 11);
  const std::string text = Write(*document, 0, kPostScriptBinary, false);
  EXPECT_EQ(text.substr(0, 6), "gsave\r");
  EXPECT_NE(text.find("/ImageMatrix [cols 0 0 rows neg 0 rows] def"), std::string::npos);
  const size_t begin = text.find("%%BeginBinary:");
  ASSERT_NE(begin, std::string::npos);
  // "%%BeginBinary:" is 14 characters long, and the field after it takes 11.
  const std::string field = text.substr(begin + 14, 11);
  const size_t counted = size_t(std::atol(field.c_str()));
  EXPECT_EQ(field.back(), '0' + char(counted % 10)) << "the count ends on the field's last blank";
  // From "beginimage" to the end of the data.
  const size_t from = begin + 26;
  // 26 is the 14 characters of the comment, the 11 of the field and the CR after it. Counting
  // starts at this point.
  EXPECT_EQ(text.substr(from, 11), "beginimage\r");
  // 11 bytes for "beginimage" and its CR, and 9 rows of 11 grey samples.
  EXPECT_EQ(counted, 11u + 99u);
  EXPECT_EQ(text.substr(from + counted), "\r%%EndBinary\rgrestore end\rgrestore\r");
}

// Which screens get ready-made tiles depends on the angle, the spot shape and the accurate flag.
// The cases change one spec in place, and each sets the angle, shape and flag it depends on.
TEST_F(PostScriptImageTest, ScreensOfThePrintSettings) {
  // Stands in for the real tile builder. The side of the tile is the rounded resolution, so the
  // sizes in the text show which resolution the writer asked for.
  GetOutputPictureServices().buildHalftoneTile = [](const THalftoneScreen&, Fixed resolution) {
    const int32_t side = std::max(FixedRoundToInt(resolution), 1);
    return NewTiledPlane({0, 0, side, side}, 8);
  };
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 2, 2);
  THalftoneScreenSpec& spec = document->PrintSettings().grayScreen;
  // The printer's own screens: nothing written.
  EXPECT_EQ(Write(*document, 0, kPostScriptHex).find("maketype1"), std::string::npos);
  spec.flags.usePrinterDefault = false;
  struct Case {
    int32_t angle;
    int32_t shape;
    bool accurate;
    // The number of tile definitions expected. Multiples of 90 degrees give 13 and 45 degrees
    // gives 7. Another angle, a custom spot function or an accurate screen gives none.
    size_t tiles;
    // True for the 45 degree tiles, whose sizes are scaled by the square root of 2.
    bool diagonal;
  } cases[] = {{45, kRoundSpot, false, 7, true},  {0, kDiamondSpot, false, 13, false},
               {90, kLineSpot, false, 13, false}, {30, kRoundSpot, false, 0, false},
               {45, kCustomSpot, false, 0, false}, {45, kRoundSpot, true, 0, false}};
  for (const Case& c : cases) {
    spec.screen.angle = c.angle << 16;
    spec.screen.shape = c.shape;
    // A custom spot carries its own PostScript procedure, so there is no known shape to draw a
    // tile from.
    if (c.shape == kCustomSpot) spec.screen.customText = {'{', 'p', 'o', 'p', '}'};
    spec.flags.accurate = c.accurate;
    const std::string text = Write(*document, 0, kPostScriptHex);
    EXPECT_NE(text.find("/setscreen2 level2"), std::string::npos) << c.angle;
    EXPECT_NE(text.find(c.accurate ? "\rtrue\rsetscreen2\r" : "\rfalse\rsetscreen2\r"), std::string::npos) << c.angle;
    EXPECT_EQ(Count(text, "/customsize "), c.tiles) << c.angle;
    EXPECT_EQ(text.find("2 sqrt div") != std::string::npos, c.diagonal) << c.angle;
    if (c.tiles == 13) {
      EXPECT_NE(text.find("15 screenid eq {setcustomscreen} if"), std::string::npos);
    }
    if (c.tiles == 7) {
      // 8 * 1.41 = 11.3, which the stub rounds to a tile of 11.
      EXPECT_NE(text.find("/customsize 11 def"), std::string::npos) << "8 x 1.41 dots per inch";
    }
  }
}

// A colour printer takes the four ink screens together as one Type 5 halftone. The duotone chooses
// its screen by the ink being printed.
TEST_F(PostScriptImageTest, ColourAndDuotoneScreens) {
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 2, 2);
  document->PrintSettings().colorScreens.flags.usePrinterDefault = false;
  const std::string text = Write(*document, kCMYKCompositeChannel, kPostScriptBinary);
  EXPECT_NE(text.find("/HalftoneType 5 def"), std::string::npos);
  EXPECT_EQ(Count(text, "\rbind\rfalse\r"), 4u);
  // Band 0 is the colour pass and uses the combined screens. Band 1 is the grey pass: it drops
  // twelve operands from the stack and sets a single screen from what is left.
  EXPECT_NE(text.find("band 0 eq {setcolorscreen2} if\rband 1 eq {12 {pop} repeat setscreen2} if"), std::string::npos);
  // Four inks and the grey plane.
  EXPECT_EQ(job_.planes, 5);

  TImageDocument* duotone = NoiseDocument(kModeDuotone, 1, 2, 2);
  duotone->SetDuotoneInkCount(3);
  duotone->PrintSettings().duotoneScreens.flags.usePrinterDefault = false;
  const std::string two = Write(*duotone, 0, kPostScriptBinary);
  EXPECT_TRUE(job_.duotone);
  // The surrounding program may define duotoneink to pick an ink. When it does not, 0 is assumed,
  // so the image also prints on its own.
  EXPECT_NE(two.find("/duotoneink where {pop} {/duotoneink 0 def} ifelse"), std::string::npos);
  // One conditional screen for each of the three inks.
  EXPECT_EQ(Count(two, "setscreen2} if"), 3u);
  EXPECT_NE(two.find("duotoneink 3 eq {"), std::string::npos);
  EXPECT_NE(two.find("duotoneink 0 eq hascolor and\r{/Decode [1 0 1 0 1 0 1 0] def"), std::string::npos);
}

// The default range writes no transfer code at all, so ordinary documents keep the printer's
// transfer function untouched.
TEST_F(PostScriptImageTest, InkRangeTransferOnlyForARangeOtherThanTheDefault) {
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 2, 2);
  EXPECT_EQ(Write(*document, kCMYKCompositeChannel, kPostScriptBinary).find("255 div sub"), std::string::npos);
  document->GrayRange() = TGrayRange{20, 230};
  const std::string composite = Write(*document, kCMYKCompositeChannel, kPostScriptBinary);
  // The range 20 to 230 spans 210 levels. The procedure subtracts 20/255 and divides by 210/255,
  // so 20/255 maps to 0 and 230/255 to 1. Smaller values would turn negative and are clamped to 0.
  EXPECT_NE(composite.find("gsave\r{20 255 div sub 210 255 div div\rdup 0 lt {pop 0} if\r"), std::string::npos);
  EXPECT_NE(composite.find("systemdict /setcolortransfer get exec}"), std::string::npos);
  // A single plate chains its function onto the current transfer, where the composite sets the
  // functions through setcolortransfer.
  const std::string plate = Write(*document, 2, kPostScriptBinary);
  EXPECT_NE(plate.find("} bind\r{dummy1 exec dummy2 exec}\rdup 0 4 -1 roll put dup 2 _currenttransfer put\r_settransfer"),
            std::string::npos);
  // An extra channel above the inks takes no ink range.
  TImageDocument* extra = NoiseDocument(kModeCMYK, 5, 2, 2);
  extra->GrayRange() = TGrayRange{20, 230};
  // Plates count from 0, so plate 4 of five channels is the first one after cyan, magenta, yellow
  // and black.
  EXPECT_EQ(Write(*extra, 4, kPostScriptBinary).find("255 div sub"), std::string::npos);
}

TEST_F(PostScriptImageTest, CMYKCompositeSendsInksAndAGreyPlane) {
  TImageDocument* document = NoiseDocument(kModeCMYK, 4, 2, 3);
  // The image is written upwards here, yet the first row sent is still the document's first row.
  // The image matrix does the turning, not the data.
  const std::string text = Write(*document, kCMYKCompositeChannel, kPostScriptBinary, false);
  EXPECT_NE(text.find("1 1 1 1 setcmykcolor"), std::string::npos) << "the separation probe";
  EXPECT_NE(text.find("band 0 eq {/DeviceCMYK} {/DeviceGray} ifelse"), std::string::npos);
  // Each row has five planes of 3 bytes, so two rows make 30 bytes.
  const std::string data = BinaryData(text, 2 * 15);
  const Samples c = Plane(*document, 0), k = Plane(*document, 3);
  // The document's samples are complements of ink, so a stored 255 is sent as 0, meaning no ink.
  // Sample 1 is used because the first byte may be altered to avoid a line feed.
  EXPECT_EQ(uint8_t(data[1]), uint8_t(~c[1])) << "inks as amounts";
  // Black is the fourth plane, so its row starts at byte 3 * 3 = 9.
  EXPECT_EQ(uint8_t(data[9 + 2]), uint8_t(~k[2]));
}

}  // namespace
