// PostScript images run in Ghostscript: grey, RGB, indexed and bitmap
// documents as hexadecimal, binary and DCT data, upward (as EPS writes
// them) and top-down (as a printed page does), render the document's pixels
// without an error; duotone, CMYK and Lab images and the halftone screens
// run too.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/postscript/OutputPictureServices.h"
#include "formats/postscript/PostScriptImage.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/formats/postscript/PostScriptTestSupport.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"

namespace {

class PostScriptInterop : public PostScriptDocumentFixture {
 protected:
  // A page of the image's size in points holding the image of the plate;
  // a top-down image gets the downward axis of a printed page first.
  std::string Page(TImageDocument& document, int16_t plate, int32_t encoding, bool topDown,
                   void (*setUp)(PostScriptImageJob&) = nullptr) {
    // The page size comes from right and bottom alone, so the document's bounds must start at 0,
    // 0.
    const LongRect& b = document.BoundsRef();
    MemoryPostScript memory;
    TPostScriptOutput& out = memory.Out();
    PostScriptImageJob job;
    job.encoding = encoding;
    // Runs after the encoding is set, so a caller's function can change any field of the job, that
    // one included.
    if (setUp) setUp(job);
    // A failure raised while writing becomes a test failure with its error code; the text written
    // so far is still returned.
    const CaughtFailure caught = CatchAnyFailure([&] {
      out.PostScriptWriteLine("%!PS");
      out.PostScriptWriteString("<< /PageSize [");
      out.PostScriptWriteInteger(b.right);
      out.PostScriptWriteSpace();
      out.PostScriptWriteInteger(b.bottom);
      out.PostScriptWriteLine("] >> setpagedevice");
      // Moves the origin to the top left corner and turns the y axis downward. On a page 37 points
      // high, y = 0 lands at 37 and y = 37 at 0. The same flag goes to WritePostScriptImage, as
      // the row order and the axis have to agree for the picture to stand upright.
      if (topDown) {
        out.PostScriptWriteString("0 ");
        out.PostScriptWriteInteger(b.bottom);
        out.PostScriptWriteLine(" translate 1 -1 scale");
      }
      // The image fills a rectangle of as many points as it has pixels. Rendered at 72 dots per
      // inch, each pixel therefore covers exactly one dot and no resampling blurs the comparison.
      WritePostScriptImage(out, job, document, plate, b, {0, 0, double(b.bottom), double(b.right)}, topDown);
      out.PostScriptWriteLine("showpage");
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return memory.Text();
  }
  // Ghostscript's picture of the page at 72 dots per inch as RGB bytes; an
  // error on its output fails the test.
  std::vector<uint8_t> Render(const std::string& page, const std::string& name) {
    const fs::path dir = WorkDir("postscript-interop");
    const fs::path ps = dir / (name + ".ps"), png = dir / (name + ".png"), ppm = dir / (name + ".ppm"),
                   log = dir / (name + ".log");
    std::ofstream(ps, std::ios::binary) << page;
    std::error_code ec;
    // The directory may hold the output of an earlier run, which must not pass for this one's. The
    // error code form keeps a file that is not there from throwing.
    fs::remove(png, ec);
    // With -q Ghostscript prints no banner, so anything in the log is a complaint. -dBATCH and
    // -dNOPAUSE make it finish without waiting for input, and png16m gives 8 bits each of red,
    // green and blue.
    const int status = Shell("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile=" +
                             Quote(png) + " " + Quote(ps) + " > " + Quote(log) + " 2>&1");
    const auto said = ReadAll(log);
    EXPECT_EQ(status, 0) << name << ": " << std::string(said.begin(), said.end());
    EXPECT_TRUE(said.empty()) << name << ": " << std::string(said.begin(), said.end());
    // An empty result makes the callers' size checks fail, so no pixels are compared after a
    // failed run.
    if (status != 0) return {};
    EXPECT_EQ(Shell("/usr/bin/pngtopnm " + Quote(png) + " > " + Quote(ppm)), 0);
    return ReadNetpbmPixels(ppm);
  }
  // Works out the colours from the document's planes without any PostScript, in the interleaved
  // order that Render returns. Like Page it counts from 0, 0.
  static Samples ExpectedRGB(const TImageDocument& document) {
    const LongRect& b = document.BoundsRef();
    const size_t n = size_t(b.bottom) * size_t(b.right);
    Samples rgb(3 * n);
    const Samples p0 = Plane(document, 0);
    const auto& table = document.ColorTable();
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = &rgb[3 * i];
      switch (document.Mode()) {
        case kModeRGB: {
          e[0] = p0[i];
          e[1] = Plane(document, 1)[i];
          e[2] = Plane(document, 2)[i];
          break;
        }
        // Reds, greens and blues lie in three runs of 256, hence the offsets 0, 256 and 512.
        case kModeIndexed: e[0] = table[p0[i]], e[1] = table[256 + p0[i]], e[2] = table[512 + p0[i]]; break;
        case kModeBitmap: {
          const size_t x = i % size_t(b.right), y = i / size_t(b.right);
          // Rows are padded to whole bytes: a width of 53 takes 7, so pixel 60, which is row 1 and
          // column 7, is byte 7 with mask 0x01. A set bit is black.
          e[0] = e[1] = e[2] = (p0[y * size_t((b.right + 7) / 8) + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
          break;
        }
        default: e[0] = e[1] = e[2] = p0[i]; break;
      }
    }
    return rgb;
  }
  TImageDocument* Photo(ImageMode mode, int16_t channels, int32_t h, int32_t w, int16_t depth = 8) {
    TImageDocument* document = NoiseDocument(mode, channels, h, w, depth, 5);
    // Bitmaps and indexed documents keep their noise: their bytes are packed bits or table
    // indices, not levels a smooth picture could fill.
    if (mode == kModeBitmap || mode == kModeIndexed) return document;
    const auto picture = PhotoLikeImage(w, h, channels, 4);
    for (int16_t c = 0; c < channels; ++c) {
      Samples plane(size_t(w * h));
      // The picture is interleaved and the channels are planes: green of RGB pixel 10 comes from
      // byte 10 * 3 + 1 = 31.
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = picture[i * size_t(channels) + size_t(c)];
      SetRows(*document->GetChannelRef(c), document->BoundsRef(), plane);
    }
    return document;
  }
};

// Runs each source with each encoding in both directions, 24 pages in all, and compares every one
// with ExpectedRGB.
TEST_F(PostScriptInterop, ImagesRenderTheDocumentsPixels) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  // Neither side is a multiple of 8, so the last bitmap byte of a row and the JPEG blocks at the
  // edges are only partly filled.
  const int32_t w = 53, h = 37;
  struct Source {
    const char* name;
    TImageDocument* document;
    int16_t plate;
  } sources[] = {
      {"grey", Photo(kModeGrayscale, 1, h, w), 0},
      {"rgb", Photo(kModeRGB, 3, h, w), kRGBCompositeChannel},
      {"indexed", Photo(kModeIndexed, 1, h, w), 0},
      {"bitmap", Photo(kModeBitmap, 1, h, w, 1), 0},
  };
  struct Encoding {
    const char* name;
    int32_t code;
  } encodings[] = {{"hex", kPostScriptHex}, {"binary", kPostScriptBinary}, {"jpeg", kPostScriptJPEGHigh}};
  for (const Source& s : sources)
    for (const Encoding& e : encodings)
      for (bool topDown : {false, true}) {
        const std::string name = std::string(s.name) + "-" + e.name + (topDown ? "-down" : "-up");
        const auto pixels = Render(Page(*s.document, s.plate, e.code, topDown), name);
        const Samples expected = ExpectedRGB(*s.document);
        ASSERT_EQ(pixels.size(), expected.size()) << name;
        // Codes from kPostScriptJPEGLow up ask for DCT data. A bitmap must come out exact even
        // then, so it is held to the lossless check.
        const bool jpeg = e.code >= kPostScriptJPEGLow && s.document->Mode() != kModeBitmap;
        // PSNR stores the largest difference of any sample here; 0 means that the pictures are
        // identical.
        int most = 0;
        const double psnr = PSNR(pixels, expected, &most);
        // Indexed documents hold noise, which lossy coding reproduces far worse than the
        // photo-like pictures, so their limit is lower.
        if (jpeg)
          EXPECT_GE(psnr, s.document->Mode() == kModeIndexed ? 20.0 : 36.0) << name;
        else
          EXPECT_EQ(most, 0) << name;
      }
}

TEST_F(PostScriptInterop, MaskedBitmapPaintsOnlyItsSetPixels) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  TImageDocument* bitmap = Photo(kModeBitmap, 1, 20, 30, 1);
  // The lambda captures nothing, which lets it convert to the plain function pointer that Page
  // takes.
  std::string page = Page(*bitmap, 0, kPostScriptBinary, false, [](PostScriptImageJob& j) { j.mask = 1; });
  // A red page under the stencil.
  page.insert(page.find("gsave"), "1 0 0 setrgbcolor clippath fill\r");
  const auto pixels = Render(page, "mask");
  const Samples expected = ExpectedRGB(*bitmap);
  ASSERT_EQ(pixels.size(), expected.size());
  // Steps by whole pixels. ExpectedRGB gives 0 for a set bit, so its red sample is enough to tell
  // set from clear.
  for (size_t i = 0; i < expected.size(); i += 3) {
    const bool set = expected[i] == 0;
    // Where the stencil paints, black replaces the red page; elsewhere the page's 255 must show
    // through.
    EXPECT_EQ(pixels[i], set ? 0 : 255) << i / 3;
    // Green is 0 in black and in red alike. An image that painted its clear pixels white would
    // give 255 here.
    EXPECT_EQ(pixels[i + 1], 0) << i / 3;
  }
}

// Checks no colours, only that Render finds neither an error nor output from Ghostscript and that
// the page has its full size.
TEST_F(PostScriptInterop, OtherModesAndScreensRunWithoutAnError) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  // Threshold tiles of the size asked for, so that their code runs too.
  GetOutputPictureServices().buildHalftoneTile = [](const THalftoneScreen&, Fixed resolution) {
    // The resolution arrives as a fixed-point number; a tile is at least one pixel wide even if it
    // rounds to 0.
    const int32_t side = std::max(FixedRoundToInt(resolution), 1);
    PlaneRef tile = NewTiledPlane({0, 0, side, side}, 8);
    tile->FillAll(128);
    return tile;
  };
  TImageDocument* cmyk = Photo(kModeCMYK, 4, 16, 24);
  // A range narrower than the full 0 to 255, so that the CMYK pages are not written with the plain
  // one.
  cmyk->GrayRange() = TGrayRange{10, 240};
  // Clearing this flag here, and in the duotone, grey and RGB documents below, asks for the
  // document's own screens in place of the printer's.
  cmyk->PrintSettings().colorScreens.flags.usePrinterDefault = false;
  TImageDocument* lab = Photo(kModeLab, 3, 16, 24);
  TImageDocument* duotone = Photo(kModeDuotone, 1, 16, 24);
  duotone->PrintSettings().duotoneScreens.flags.usePrinterDefault = false;
  TImageDocument* grey = Photo(kModeGrayscale, 1, 16, 24);
  grey->PrintSettings().grayScreen.flags.usePrinterDefault = false;
  TImageDocument* rgb = Photo(kModeRGB, 3, 16, 24);
  rgb->PrintSettings().colorScreens.flags.usePrinterDefault = false;
  struct Case {
    const char* name;
    TImageDocument* document;
    int16_t plate;
    // The CMYK document is used three times: as a composite in binary and in DCT data, and as the
    // single plate 1.
    int32_t encoding;
  } cases[] = {{"cmyk", cmyk, kCMYKCompositeChannel, kPostScriptBinary},
               {"cmyk-jpeg", cmyk, kCMYKCompositeChannel, kPostScriptJPEGLow},
               {"cmyk-plate", cmyk, 1, kPostScriptHex},
               {"lab", lab, kLabCompositeChannel, kPostScriptBinary},
               {"duotone", duotone, 0, kPostScriptBinary},
               {"grey-screen", grey, 0, kPostScriptBinary},
               {"rgb-screens", rgb, kRGBCompositeChannel, kPostScriptHex}};
  for (const Case& c : cases) {
    const auto pixels = Render(Page(*c.document, c.plate, c.encoding, false), c.name);
    EXPECT_EQ(pixels.size(), size_t(16 * 24 * 3)) << c.name;
  }
  // The services are shared state, so the tile function must not stay behind for other tests. The
  // loop above uses no fatal checks that would leave the test before this line.
  GetOutputPictureServices() = OutputPictureServices{};
}

TEST_F(PostScriptInterop, DuotoneCompositeIsNoNegativeOnAColourDevice) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  const int32_t w = 20, h = 10;
  TImageDocument* duotone = NoiseDocument(kModeDuotone, 1, h, w);
  Samples grey(size_t(w * h));
  // The left ten columns are light at 230 and the right ten dark at 40, replacing the noise the
  // document was made with.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = i % size_t(w) < size_t(w / 2) ? 230 : 40;
  SetRows(*duotone->GetChannelRef(0), duotone->BoundsRef(), grey);
  const auto pixels = Render(Page(*duotone, 0, kPostScriptBinary, false), "duotone-composite");
  ASSERT_EQ(pixels.size(), grey.size() * 3);
  // Compares the red of columns 2 and 18 in the first row, both well away from the border at
  // column 10. A negative would turn 230 and 40 into 25 and 215 and reverse the order. The margin
  // of 100 leaves room for the inks to shift the levels.
  EXPECT_GT(int(pixels[3 * 2]), int(pixels[3 * size_t(w - 2)]) + 100) << "the light half stays light";
}

}  // namespace
