// Our PICT files read by ImageMagick (and by picttoppm where it is
// installed; Debian's netpbm leaves it out), PICT files of ppmtopict and
// ImageMagick and ImageMagick's BMP3 bitmaps (as packed DIBs) read by ours,
// and PICT files through kqconvert as the program opens and saves them.
#include <sys/wait.h>

#include "formats/clipboard/DIBReader.h"
#include "tests/formats/PICTTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"

namespace {

using namespace picttest;

constexpr const char* kConvert = "/usr/bin/convert";

// The raster of a binary PBM, PGM or PPM, and its size.
struct Raster {
  // Both stay 0 when the file does not start with a netpbm magic number, so a caller that compares
  // sizes sees the mismatch.
  int width = 0, height = 0;
  // The digit after the P: '4' for packed bits, '5' for grey bytes, '6' for RGB bytes, or 0 if
  // nothing was read.
  char kind = 0;
  Bytes pixels;
};

Raster ReadRaster(const fs::path& p) {
  const Bytes b = ReadAll(p);
  Raster r;
  if (b.size() < 2 || b[0] != 'P') return r;
  r.kind = char(b[1]);
  // A PBM header holds width and height only; PGM and PPM add the largest sample value. That third
  // number is parsed just to move past it and is not kept.
  const int fields = r.kind == '4' ? 2 : 3;
  int values[3] = {};
  size_t i = 2;
  for (int f = 0; f < fields; ++f) {
    // Whitespace and comments may stand before each number. The inner loop stops on the newline
    // that ends a comment and the step after it passes that newline. In a file that ends inside a
    // comment, i lands one past the size, which the later bounds checks and the clamp below allow
    // for.
    while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
      if (b[i] == '#')
        while (i < b.size() && b[i] != '\n') ++i;
      ++i;
    }
    while (i < b.size() && std::isdigit(b[i])) values[f] = values[f] * 10 + (b[i++] - '0');
  }
  r.width = values[0];
  r.height = values[1];
  // Exactly one whitespace byte divides the header from the raster. Skipping more would eat pixels
  // whose values happen to be those of spaces or newlines. The clamp gives an empty raster when
  // the file ends with its header.
  r.pixels.assign(b.begin() + ptrdiff_t(std::min(i + 1, b.size())), b.end());
  return r;
}

class PICTInteropTest : public PICTDocumentTest {
 protected:
  // Red, green and blue of each pixel of a bitmap, greyscale, indexed or
  // RGB document.
  static Bytes Colours(const TImageDocument& document) {
    const LongRect& b = document.BoundsRef();
    const size_t pixels = size_t(b.bottom - b.top) * size_t(b.right - b.left);
    const size_t width = size_t(b.right - b.left);
    Bytes rgb;
    std::vector<Samples> planes;
    // Only RGB needs three planes; the other modes handled here take all three colours from
    // channel 0.
    for (int16_t c = 0; c < (document.Mode() == kModeRGB ? 3 : 1); ++c) planes.push_back(Pixels(document, c));
    for (size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < 3; ++c) switch (document.Mode()) {
          case kModeBitmap: {
            // Bitmap rows are padded to whole bytes, so the byte is found through row and column
            // rather than from i alone. With a width of 41 a row takes 6 bytes, and pixel 50 is
            // row 1, column 9: byte 7, mask 0x40.
            const size_t rowBytes = (width + 7) / 8, y = i / width, x = i % width;
            // A set bit is black in a bitmap document, hence 0 for set and 255 for clear.
            rgb.push_back((planes[0][y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255);
            break;
          }
          // The table holds 256 reds, then 256 greens, then 256 blues: index 5 takes its colour
          // from entries 5, 261 and 517.
          case kModeIndexed: rgb.push_back(document.ColorTable()[size_t(256 * c + planes[0][i])]); break;
          case kModeRGB: rgb.push_back(planes[size_t(c)][i]); break;
          default: rgb.push_back(planes[0][i]); break;
        }
    return rgb;
  }
  // The file of a picture: 512 zero bytes, then the picture.
  static void WritePictFile(const fs::path& p, const Bytes& picture) {
    Bytes file(size_t(kPICTFileHeaderBytes), 0);
    file.insert(file.end(), picture.begin(), picture.end());
    WriteAll(p, file);
  }
  // Reads a PICT file as the format does: past its header.
  ErrorCode ReadPictFile(const fs::path& p, TImageDocument*& document) {
    const Bytes file = ReadAll(p);
    // A file shorter than the header is turned away here, as the iterator range below would
    // otherwise start past its end. The document pointer is then left as the caller set it.
    if (file.size() < size_t(kPICTFileHeaderBytes)) return kEofErr;
    return ReadPict(Bytes(file.begin() + kPICTFileHeaderBytes, file.end()), document);
  }
  // A PPM's raster as red, green and blue bytes whatever its kind.
  static Bytes RasterColours(const Raster& r) {
    // Any other kind is taken to have one grey byte a pixel, which is repeated for red, green and
    // blue. This lets the callers compare with Colours whichever of the two forms a tool chose to
    // write.
    if (r.kind == '6') return r.pixels;
    Bytes rgb;
    for (uint8_t v : r.pixels) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
  }
};

// Each document goes through WritePict into a file, a peer turns that file into a PPM, and the PPM
// is compared with the colours computed straight from the document, so our own reader takes no
// part in the result.
TEST_F(PICTInteropTest, OurPicturesInImageMagickAndPicttoppm) {
  REQUIRE_TOOL(kConvert);
  const fs::path dir = EmptyWorkDir("pict-interop");
  // Looked up once and not required: without picttoppm the ImageMagick half still runs, and a line
  // printed at the end tells that the other half did not.
  const bool picttoppm = HaveTool("/usr/bin/picttoppm");
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
    int32_t perInch = 72;
    bool white = true;  // an indexed table with white in it
  };
  const Case cases[] = {
      {"bitmap-72", kModeBitmap, 1},          {"bitmap-300", kModeBitmap, 1, 300},
      {"grey", kModeGrayscale, 1, 150},       {"indexed", kModeIndexed, 1},
      {"indexed-no-white", kModeIndexed, 1, 72, false}, {"rgb", kModeRGB, 3, 300},
  };
  // Counts up per case, so that the documents are made from different seeds, yet from the same
  // ones in each run.
  uint32_t seed = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 23 rows of 41 pixels. As 41 is no multiple of 8, each bitmap row ends in 7 padding bits,
    // which would show up as shifted pixels if a row length were miscounted.
    TImageDocument* document = NoiseDocument(c.mode, c.channels, 23, 41, c.mode == kModeBitmap ? 1 : 8, seed++);
    // The resolution is 16.16 fixed point: 72 becomes 4718592.
    document->SetResolution(c.perInch << 16);
    if (c.mode == kModeIndexed) {
      // 20 colours: 8 bits a pixel.
      auto& table = document->ColorTable();
      table.fill(0);
      // Without white, entry 3 is the plain formula's 39, 109, 179. Sums above 255 wrap in the
      // byte: entry 19 has a blue of 247 + 140 = 387, stored as 131. No entry comes out white by
      // that wrapping.
      for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 3; ++k) table[size_t(256 * k + i)] = uint8_t(c.white && i == 3 ? 255 : 13 * i + 70 * k);
      Samples indices = Pixels(*document, 0);
      // Noise covers the whole byte range; the remainder keeps each index within the 20 entries
      // filled above.
      for (uint8_t& v : indices) v = uint8_t(v % 20);
      SetRows(*document->GetChannelRef(0), document->BoundsRef(), indices);
    }
    const fs::path file = dir / (std::string(c.name) + ".pct");
    WritePictFile(file, WritePict(*document));
    // Taken after the table and the indices were replaced, so it describes the same state that was
    // just written.
    const Bytes expected = Colours(*document);
    const fs::path magick = dir / (std::string(c.name) + "-magick.ppm");
    ASSERT_EQ(Shell(std::string(kConvert) + " PICT:" + Quote(file) + " ppm:" + Quote(magick)), 0);
    const Raster read = ReadRaster(magick);
    EXPECT_EQ(read.width, 41);
    EXPECT_EQ(read.height, 23);
    // ImageMagick 6 draws every plain QuickDraw bitmap (the 1-bit pixel
    // maps without a colour table) black, whoever wrote it; only its size
    // tells there.
    if (c.mode != kModeBitmap) {
      EXPECT_EQ(RasterColours(read), expected);
    }
    if (picttoppm) {
      const fs::path netpbm = dir / (std::string(c.name) + "-picttoppm.ppm");
      // The -fullres option asks for images at no less than their full resolution, which a pixel
      // by pixel comparison needs when the picture has more than 72 pixels an inch. Bitmaps are
      // compared here too, unlike with ImageMagick.
      ASSERT_EQ(Shell("/usr/bin/picttoppm -fullres " + Quote(file) + " > " + Quote(netpbm)), 0);
      EXPECT_EQ(RasterColours(ReadRaster(netpbm)), expected);
    }
  }
  if (!picttoppm) std::printf("picttoppm is not installed: ImageMagick alone read the pictures\n");
}

TEST_F(PICTInteropTest, PeerPicturesOpenWithTheirPixels) {
  REQUIRE_TOOL(kConvert);
  REQUIRE_TOOL("/usr/bin/ppmtopict");
  const fs::path dir = EmptyWorkDir("pict-interop");
  // A photo-like RGB picture of few colours (ppmtopict takes 256 at most),
  // and a grey ramp.
  Bytes rgb, grey;
  constexpr int kWidth = 53, kHeight = 17;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Runs from 0 to 39 and so gives 40 colours, in runs of three equal pixels along a row. At x
      // = 7, y = 2 it is 2 + 10 = 12, the colour 72, 195, 188.
      const int i = (x / 3 + y * 5) % 40;
      rgb.insert(rgb.end(), {uint8_t(i * 6), uint8_t(255 - i * 5), uint8_t((i * 37) % 256)});
      // The ramp reaches 52 * 5 + 16 * 3 = 308 and wraps to 52; it has at most 256 levels, within
      // ppmtopict's limit.
      grey.push_back(uint8_t((x * 5 + y * 3) % 256));
    }
  WriteNetpbm(dir / "rgb.ppm", rgb, kWidth, kHeight, 3);
  WriteNetpbm(dir / "grey.pgm", grey, kWidth, kHeight, 1);
  Bytes greyColours;
  for (uint8_t v : grey) greyColours.insert(greyColours.end(), {v, v, v});
  struct Case {
    const char* name;
    std::string command;
    // Points at the vectors above, which outlive the table of cases.
    const Bytes* expected;
    ImageMode mode;
  };
  // Each command must write its output to the case's name plus .pct, since the loop builds the
  // path it reads from the name alone.
  const Case cases[] = {
      {"ppmtopict", "/usr/bin/ppmtopict " + Quote(dir / "rgb.ppm") + " > " + Quote(dir / "ppmtopict.pct"), &rgb,
       kModeIndexed},
      {"magick-rgb", std::string(kConvert) + " " + Quote(dir / "rgb.ppm") + " -type TrueColor PICT:" +
                         Quote(dir / "magick-rgb.pct"), &rgb, kModeRGB},
      {"magick-palette", std::string(kConvert) + " " + Quote(dir / "rgb.ppm") + " -type Palette PICT:" +
                             Quote(dir / "magick-palette.pct"), &rgb, kModeIndexed},
      // A grey table: greyscale.
      {"ppmtopict-grey", std::string(kConvert) + " " + Quote(dir / "grey.pgm") + " ppm:- | /usr/bin/ppmtopict > " +
                             Quote(dir / "ppmtopict-grey.pct"), &greyColours, kModeGrayscale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parentheses make the redirection cover every program of a pipeline. The status checked
    // is that of the last program in it.
    ASSERT_EQ(Shell("(" + c.command + ") 2>/dev/null"), 0);
    TImageDocument* document = nullptr;
    // A result of 1 is success. The check must be fatal, because the lines after it use the
    // document.
    ASSERT_EQ(ReadPictFile(dir / (std::string(c.name) + ".pct"), document), 1);
    EXPECT_EQ(document->Mode(), c.mode);
    // The rectangle is given as top, left, bottom, right, so height comes before width.
    EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, kHeight, kWidth}));
    EXPECT_EQ(Colours(*document), *c.expected);
  }
  // ImageMagick's QuickTime JPEG pictures are refused.
  ASSERT_EQ(Shell(std::string(kConvert) + " " + Quote(dir / "rgb.ppm") + " -compress JPEG PICT:" +
                  Quote(dir / "jpeg.pct") + " 2>/dev/null"),
            0);
  TImageDocument* document = nullptr;
  EXPECT_EQ(ReadPictFile(dir / "jpeg.pct", document), kPICTUnsupportedError);
}

TEST_F(PICTInteropTest, ImageMagickBitmapsReadAsPackedDIBs) {
  REQUIRE_TOOL(kConvert);
  const fs::path dir = EmptyWorkDir("pict-interop");
  Bytes colours, grey, bits;
  constexpr int kWidth = 29, kHeight = 11;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Reaches 28 + 20 = 48 at most, giving 49 colours: too many for a 4-bit table, few enough
      // for an 8-bit one.
      const int i = (x + 2 * y) % 60;
      colours.insert(colours.end(), {uint8_t(i * 4), uint8_t(200 - i * 3), uint8_t((i * 91) % 256)});
      grey.push_back(uint8_t(x * 8 + y));
      bits.push_back((x + y) % 3 == 0 ? 0 : 255);
    }
  WriteNetpbm(dir / "colours.ppm", colours, kWidth, kHeight, 3);
  WriteNetpbm(dir / "grey.pgm", grey, kWidth, kHeight, 1);
  WriteNetpbm(dir / "bits.pgm", bits, kWidth, kHeight, 1);
  auto rgbOf = [](const Bytes& levels) {
    Bytes rgb;
    for (uint8_t v : levels) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
  };
  // The first 16 colours only, for 4 bits a pixel.
  Bytes sixteen;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int i = (x + 2 * y) % 16;
      sixteen.insert(sixteen.end(), {uint8_t(i * 4), uint8_t(200 - i * 3), uint8_t((i * 91) % 256)});
    }
  WriteNetpbm(dir / "sixteen.ppm", sixteen, kWidth, kHeight, 3);
  struct Case {
    const char* name;
    std::string arguments;
    int16_t bits;
    // Left empty for a bitmap that ReadDIB must refuse; the loop takes that as its sign to check
    // the error instead of the pixels.
    Bytes expected;
    ImageMode mode;
  };
  // The expected mode follows the colours and not only the depth: the 1-bit picture and the 24-bit
  // one with equal samples in each pixel both come back as greyscale. A density of 28.35 a
  // centimetre is the 2835 a metre checked below.
  const Case cases[] = {
      {"1-bit", Quote(dir / "bits.pgm") + " -type Bilevel", 1, rgbOf(bits), kModeGrayscale},
      {"4-bit", Quote(dir / "sixteen.ppm") + " -type Palette -compress None", 4, sixteen, kModeIndexed},
      {"8-bit", Quote(dir / "colours.ppm") + " -type Palette -compress None", 8, colours, kModeIndexed},
      {"24-bit", Quote(dir / "colours.ppm") + " -type TrueColor -units PixelsPerCentimeter -density 28.35", 24,
       colours, kModeRGB},
      {"24-bit-grey", Quote(dir / "grey.pgm") + " -type TrueColor", 24, rgbOf(grey), kModeGrayscale},
      {"rle8", Quote(dir / "colours.ppm") + " -type Palette -compress RLE", 8, {}, kModeIndexed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bmp = dir / (std::string(c.name) + ".bmp");
    ASSERT_EQ(Shell(std::string(kConvert) + " " + c.arguments + " BMP3:" + Quote(bmp)), 0);
    Bytes file = ReadAll(bmp);
    // 14 bytes of file header and 40 of info header make 54, so something must follow them. This
    // also guards the index and the iterator below.
    ASSERT_GT(file.size(), 54u);
    // Low byte of the little-endian bit count, at offset 14 of the info header. It shows that
    // ImageMagick really wrote the depth the case is about and did not pick another.
    ASSERT_EQ(file[28], c.bits);
    // The clipboard's form: the bitmap without its 14-byte file header.
    const Bytes dib(file.begin() + 14, file.end());
    TImageDocument* document = NewDocument();
    // ReadDIB reports trouble by raising a failure; the helper catches it and hands it back, so a
    // refusal can be examined like a result.
    const CaughtFailure caught = ReadBytesWith(dib, [&](TStreamReader& reader) { ReadDIB(*document, reader); });
    if (c.expected.empty()) {
      EXPECT_EQ(caught.error, kDIBUnsupportedError);
      continue;
    }
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(document->Mode(), c.mode);
    EXPECT_EQ(document->GetStoredChannelCount(), c.mode == kModeRGB ? 3 : 1);
    EXPECT_EQ(Colours(*document), c.expected);
    // 2835 pixels a metre, about 72 pixels an inch; none: 72.
    EXPECT_EQ(document->Resolution(), c.bits == 24 && c.mode == kModeRGB ? 4720275 : 72 << 16);
  }
}

// kqconvert opens and saves PICT files as the program does: a TIFF photo
// saved as PICT (its extension chooses the format) and read again.
TEST_F(PICTInteropTest, KqconvertSavesAndOpensPICTFiles) {
  REQUIRE_TOOL(kConvert);
  const fs::path dir = EmptyWorkDir("pict-interop");
  const fs::path kqconvert = fs::path(LUMI_BIN_DIR) / "kqconvert";
  Bytes rgb;
  constexpr int kWidth = 301, kHeight = 207;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      rgb.insert(rgb.end(), {uint8_t(x * 255 / kWidth), uint8_t(y * 255 / kHeight), uint8_t((x * y) % 251)});
  WriteNetpbm(dir / "photo.ppm", rgb, kWidth, kHeight, 3);
  ASSERT_EQ(Shell(std::string(kConvert) + " " + Quote(dir / "photo.ppm") + " " + Quote(dir / "photo.tif")), 0);
  const std::string errors = " 2> " + Quote(dir / "errors.txt");
  // Gives the program's exit status, or -1 when it did not exit by itself, so that a crash is not
  // mistaken for a refusal with status 2.
  auto run = [&](const fs::path& in, const fs::path& out) {
    const int status = Shell(Quote(kqconvert) + " " + Quote(in) + " " + Quote(out) + errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The space in the name also tries the quoting of the command line and the program's handling of
  // such a path.
  ASSERT_EQ(run(dir / "photo.tif", dir / "a photo.pct"), 0);
  const Bytes file = ReadAll(dir / "a photo.pct");
  // Fatal, since the check of the header's zeros runs over the first 512 bytes.
  ASSERT_GT(file.size(), 512u);
  EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 512, [](uint8_t b) { return b == 0; }));
  ASSERT_EQ(run(dir / "a photo.pct", dir / "back.ppm"), 0);
  // Exact equality: neither saving as PICT nor opening it again may change a sample.
  EXPECT_EQ(ReadRaster(dir / "back.ppm").pixels, rgb);
  // A file that is no picture: the program's refusal, status 2.
  WriteAll(dir / "words.pct", Bytes(600, 'x'));
  // At 600 bytes the file is longer than the 512-byte header, so being too short for a header is
  // not what gets it refused.
  EXPECT_EQ(run(dir / "words.pct", dir / "words.ppm"), 2);
}

}  // namespace
