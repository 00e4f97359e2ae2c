// Our TIFF files in libtiff's tools (tiffinfo -D, tiffdump, tifftopnm) and
// ImageMagick, and files that tiffcp and ImageMagick write read by ours.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/ImageResourceBlocks.h"
#include "tests/formats/TIFFTestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace tifftest;

// GTEST_SKIP returns from the function it stands in, so this works only directly in a test body.
// In a helper it would leave the helper and let the test run on.
#define REQUIRE_TOOL(path) \
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed"

// Each test's own folder: interop tests run side by side in processes of
// their own.
fs::path WorkDir() {
  // Outside a running test there is no test info, and the shared folder itself is used. Files of
  // an earlier run stay in the folder, and each test overwrites them by name.
  fs::path p = fs::path(LUMI_TEST_OUTPUT) / "tiff-interop";
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    p /= std::string(test->test_suite_name()) + "." + test->name();
  fs::create_directories(p);
  return p;
}

// A file that cannot be opened gives no bytes, so a tool that wrote nothing shows up as a failed
// comparison and not as a crash.
Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is closed when the function ends, so the whole file is on disk before a tool is
// started on it.
void WriteAll(const fs::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Single quotes keep spaces and shell signs in a path literal. The path itself must hold no single
// quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a command; its exit status and what it wrote (both streams).
int Shell(const std::string& command, std::string* output = nullptr) {
  // One log per test: the tests run side by side in their own processes.
  const fs::path log = WorkDir() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
  // The parentheses put the whole command under one redirection. A command with a "> file" of its
  // own still sends its standard output there, and only its messages reach the log. The status is
  // the raw one of std::system, which callers compare with 0 only. Each call starts the log
  // afresh.
  const int status = std::system(("(" + command + ") > " + Quote(log) + " 2>&1").c_str());
  if (output != nullptr) {
    const Bytes bytes = ReadAll(log);
    output->assign(bytes.begin(), bytes.end());
  }
  return status;
}

// The raster of a binary PBM, PGM or PPM.
Bytes NetpbmRaster(const fs::path& p) {
  const Bytes b = ReadAll(p);
  if (b.size() < 2 || b[0] != 'P') return {};
  // After the two magic bytes a PBM header has width and height only; PGM and PPM add the largest
  // sample value.
  const int fields = b[1] == '4' ? 2 : 3;
  size_t i = 2;
  for (int f = 0; f < fields; ++f) {
    while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
      // A comment runs to the end of its line. The inner loop stops on the newline and the step
      // after it passes over that too.
      if (b[i] == '#')
        while (i < b.size() && b[i] != '\n') ++i;
      ++i;
    }
    while (i < b.size() && std::isdigit(b[i])) ++i;
  }
  // Just one whitespace byte parts the header from the raster. Skipping more would swallow samples
  // that happen to equal a space or newline. In "P5\n30 20\n255\n" the digits end at offset 12 and
  // the raster starts at 13.
  ++i;
  // The limit keeps a header that is cut short from pointing past the end; the raster is then
  // empty.
  return Bytes(b.begin() + ptrdiff_t(std::min(i, b.size())), b.end());
}

// Takes sample i of each plane in turn, so the planes {1,2}, {3,4}, {5,6} give 1,3,5,2,4,6. The
// length comes from the first plane, so there must be at least one and the others must be as long.
// Samples of two bytes keep their byte order.
Bytes Interleaved(const std::vector<Samples>& planes, int bytesPerSample) {
  Bytes out;
  const size_t samples = planes[0].size() / size_t(bytesPerSample);
  for (size_t i = 0; i < samples; ++i)
    for (const Samples& plane : planes)
      for (int b = 0; b < bytesPerSample; ++b) out.push_back(plane[i * size_t(bytesPerSample) + size_t(b)]);
  return out;
}

// Passes whole files between the document fixture and the tools: a test writes a noise document to
// disk, lets a tool read or rewrite it, and compares the samples with those of the document in
// memory.
class TIFFInteropTest : public TIFFDocumentTest {
 protected:
  // Reads a file with ours: the error, or 1.
  ErrorCode ReadFile(const fs::path& p, TImageDocument*& document) { return Read(ReadAll(p), document); }
  // Takes the first channels in stored order, so a count below the stored one leaves the extra
  // channels out of a comparison.
  static std::vector<Samples> Planes(const TImageDocument& document, int16_t channels) {
    std::vector<Samples> planes;
    for (int16_t c = 0; c < channels; ++c) planes.push_back(Pixels(document, c));
    return planes;
  }
};

// Writes nine kinds of document in both byte orders, with and without LZW, 36 files in all. Each
// file is checked for its tags first and then, where a tool can give them, for its pixels.
TEST_F(TIFFInteropTest, OurFilesInLibtiff) {
  REQUIRE_TOOL("/usr/bin/tiffinfo");
  REQUIRE_TOOL("/usr/bin/tifftopnm");
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    int32_t height, width;
  };
  // A width of 83 is no multiple of 8, so a bitmap row ends inside a byte: 83 bits take 11 bytes,
  // with 5 bits of padding.
  const Case cases[] = {
      {"bitmap", kModeBitmap, 1, 1, 61, 83},     {"grey", kModeGrayscale, 1, 8, 61, 83},
      {"grey-mask", kModeGrayscale, 2, 8, 61, 83}, {"indexed", kModeIndexed, 1, 8, 61, 83},
      {"rgb", kModeRGB, 3, 8, 61, 83},           {"grey16", kModeGrayscale, 1, 16, 61, 83},
      {"cmyk", kModeCMYK, 4, 8, 61, 83},         {"lab", kModeLab, 3, 8, 61, 83},
      {"wide-row", kModeGrayscale, 1, 8, 2, 9000},
  };
  uint32_t seed = 100;
  for (const Case& c : cases)
    for (bool little : {true, false})
      for (bool lzw : {false, true}) {
        const std::string name = std::string(c.name) + (little ? "-ii" : "-mm") + (lzw ? "-lzw" : "-none");
        SCOPED_TRACE(name);
        TImageDocument* document = NoiseDocument(c.mode, c.channels, c.height, c.width, c.depth, seed++);
        TIFFWriteParameters parameters;
        parameters.littleEndian = little;
        parameters.useLZW = lzw;
        const fs::path file = WorkDir() / (name + ".tif");
        WriteAll(file, Write(*document, parameters));

        std::string info;
        // With -D tiffinfo also decompresses the image data, so damaged strips are reported here
        // and not just bad tags.
        EXPECT_EQ(Shell("tiffinfo -D " + Quote(file), &info), 0) << info;
        // Leaving out the first letter finds both "Error" and "error"; the next check does the
        // same for warnings.
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
        std::string dump;
        ASSERT_EQ(Shell("tiffdump " + Quote(file), &dump), 0);
        for (const char* tag : {"ImageWidth (256)", "ImageLength (257)", "BitsPerSample (258)", "Compression (259)",
                                "Photometric (262)", "StripOffsets (273)", "SamplesPerPixel (277)",
                                "RowsPerStrip (278)", "StripByteCounts (279)", "XResolution (282)",
                                "YResolution (283)", "ResolutionUnit (296)"})
          EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;
        // Horizontal differencing needs samples of at least 8 bits, so the bitmap is not asked for
        // a predictor.
        if (lzw && c.mode != kModeBitmap) {
          EXPECT_NE(dump.find("Predictor (317)"), std::string::npos);
        }
        if (c.channels > LayerChannelCountOf(*document)) {
          EXPECT_NE(dump.find("ExtraSamples (338)"), std::string::npos);
        }
        if (c.mode == kModeIndexed) {
          EXPECT_NE(dump.find("Colormap (320)"), std::string::npos);
        }

        // The pixels as libtiff gives them.
        const fs::path pnm = WorkDir() / (name + ".pnm");
        // These two modes do not go through tifftopnm. CMYK is compared when ImageMagick is
        // installed; Lab ends with the tag checks above.
        if (c.mode == kModeCMYK || c.mode == kModeLab) {
          if (c.mode == kModeCMYK && fs::exists("/usr/bin/convert")) {
            ASSERT_EQ(Shell("convert " + Quote(file) + " -depth 8 cmyk:" + Quote(pnm)), 0);
            Bytes ours = Interleaved(Planes(*document, 4), 1);
            // The document holds the complement of the ink values ImageMagick writes, so a stored
            // 0x30 is compared as 0xCF.
            for (uint8_t& b : ours) b = uint8_t(~b);
            EXPECT_EQ(ReadAll(pnm), ours);
          }
          continue;
        }
        Bytes theirs;
        if (c.channels > LayerChannelCountOf(*document) || c.depth == 16) {
          // tifftopnm takes no extra samples and gives 16-bit samples as
          // 8-bit ones: ImageMagick gives the grey.
          ASSERT_EQ(Shell("convert " + Quote(file) + " -alpha off -depth " + std::to_string(c.depth) +
                          " -endian MSB gray:" + Quote(pnm)),
                    0);
          // The gray: output has no header, so the file is taken whole. Its 16-bit samples come
          // high byte first, the order in which the document holds them.
          theirs = ReadAll(pnm);
        } else {
          ASSERT_EQ(Shell("tifftopnm " + Quote(file) + " > " + Quote(pnm)), 0);
          theirs = NetpbmRaster(pnm);
        }
        if (c.mode == kModeIndexed) {
          const Samples index = Pixels(*document, 0);
          Bytes colours;
          // tifftopnm writes a palette image as RGB, so our indexes are looked up first. The table
          // holds 256 reds, then the greens, then the blues: index 5 takes entries 5, 261 and 517.
          for (uint8_t i : index)
            for (int k = 0; k < 3; ++k) colours.push_back(document->ColorTable()[size_t(k) * 256 + i]);
          EXPECT_EQ(theirs, colours);
        } else {
          // A mask channel is not part of this comparison, since -alpha off drops it from the
          // tool's output.
          const int16_t colours = c.mode == kModeRGB ? 3 : 1;
          EXPECT_EQ(theirs, Interleaved(Planes(*document, colours), c.depth == 16 ? 2 : 1));
        }
      }
}

// Noise hardly repeats, so the LZW code table keeps filling up and has to be cleared, while a
// constant image builds ever longer strings. Together they cover both ends of the coder.
TEST_F(TIFFInteropTest, LZWOfAMegabyteDecodesInLibtiff) {
  REQUIRE_TOOL("/usr/bin/tifftopnm");
  for (bool noise : {true, false}) {
    TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 1024, 1024, 8, 5);
    if (!noise) document->GetChannelRef(0)->FillAll(0x3C);
    TIFFWriteParameters parameters;
    parameters.useLZW = true;
    const fs::path file = WorkDir() / (noise ? "lzw-noise.tif" : "lzw-constant.tif");
    WriteAll(file, Write(*document, parameters));
    const fs::path pnm = WorkDir() / "lzw.pgm";
    ASSERT_EQ(Shell("tifftopnm " + Quote(file) + " > " + Quote(pnm)), 0);
    EXPECT_EQ(NetpbmRaster(pnm), Pixels(*document, 0)) << (noise ? "noise" : "constant");
  }
}

// Each of our files is rewritten by tiffcp in other codings and layouts, then read back and
// compared channel by channel. A second list holds codings that must be refused with the
// compression error.
TEST_F(TIFFInteropTest, FilesOfTiffcpOpen) {
  REQUIRE_TOOL("/usr/bin/tiffcp");
  struct Source {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
  };
  const Source sources[] = {{"rgb", kModeRGB, 3, 8},
                            {"grey-mask", kModeGrayscale, 2, 8},
                            {"grey16", kModeGrayscale, 1, 16},
                            {"bitmap", kModeBitmap, 1, 1}};
  // The 150 x 100 image divides evenly into none of the tile sizes, so edge tiles carry padding.
  // Tiles of 64 x 64 make three columns and two rows, the last ones 22 pixels wide and 36 high.
  // With -r 7 the last strip has only 2 rows.
  const char* options[] = {"-c none", "-c lzw", "-c lzw:2", "-c packbits", "-r 1", "-t -w 64 -l 64",
                           "-p separate", "-c lzw:2 -p separate -r 7", "-c packbits -t -w 16 -l 32"};
  uint32_t seed = 300;
  for (const Source& s : sources) {
    TImageDocument* document = NoiseDocument(s.mode, s.channels, 100, 150, s.depth, seed++);
    const fs::path source = WorkDir() / (std::string("source-") + s.name + ".tif");
    WriteAll(source, Write(*document, {}));
    for (const char* option : options) {
      // tiffcp differences and separates 8-bit samples only.
      const std::string o = option;
      if (s.depth != 8 && (o.find("lzw:2") != std::string::npos || o.find("separate") != std::string::npos)) continue;
      SCOPED_TRACE(std::string(s.name) + " " + option);
      const fs::path copy = WorkDir() / "tiffcp.tif";
      ASSERT_EQ(Shell(std::string("tiffcp ") + option + " " + Quote(source) + " " + Quote(copy)), 0);
      TImageDocument* read = nullptr;
      // This has to stop the test on failure, because the document is dereferenced straight after.
      ASSERT_EQ(ReadFile(copy, read), 1);
      ASSERT_EQ(read->GetStoredChannelCount(), s.channels);
      for (int16_t i = 0; i < s.channels; ++i) EXPECT_EQ(Pixels(*read, i), Pixels(*document, i));
    }
    // Codings we do not read.
    for (const char* option : {"-c jpeg", "-c jpeg:r", "-c zip", "-c g3", "-c g4"}) {
      const bool bilevel = s.mode == kModeBitmap;
      const std::string o = option;
      // The fax codings take bilevel images only, so the bitmap tries those two and the other
      // sources the rest. In the end rgb tries jpeg:r and zip, grey-mask jpeg and zip, and grey16
      // zip alone.
      if ((o == "-c g3" || o == "-c g4") != bilevel) continue;
      // tiffcp turns RGB into YCbCr for plain JPEG (refused by its
      // photometric, 40116 before the coding is looked at).
      if (o == "-c jpeg" && (s.mode != kModeGrayscale || s.depth != 8)) continue;
      if (o == "-c jpeg:r" && s.mode != kModeRGB) continue;
      if (o == "-c zip" && bilevel) continue;
      const fs::path copy = WorkDir() / "refused.tif";
      // JPEG strips must be a multiple of the 8-row block height, which 16 rows satisfy.
      ASSERT_EQ(Shell("tiffcp " + o + " -r 16 " + Quote(source) + " " + Quote(copy)), 0) << o;
      TImageDocument* read = nullptr;
      EXPECT_EQ(ReadFile(copy, read), kTIFFCompressionError) << o;
    }
  }
}

TEST_F(TIFFInteropTest, FilesOfImageMagickOpen) {
  REQUIRE_TOOL("/usr/bin/convert");
  // A grey ramp in steps of 17 (exact at 4 bits) and a few colours.
  Bytes grey;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) grey.push_back(uint8_t(((x + y) % 16) * 17));
  const std::string head = "P5\n30 20\n255\n";
  Bytes pgm(head.begin(), head.end());
  pgm.insert(pgm.end(), grey.begin(), grey.end());
  const fs::path pgmFile = WorkDir() / "ramp.pgm";
  WriteAll(pgmFile, pgm);
  Bytes rgb;
  // Levels that 4 bits hold exactly.
  const uint8_t palette[5][3] = {{255, 0, 0}, {0, 136, 0}, {0, 0, 255}, {255, 255, 17}, {34, 51, 68}};
  // Runs of 7 pixels do not fit the 30-pixel rows, so the colour changes fall in different columns
  // from row to row.
  for (int i = 0; i < 600; ++i)
    for (int k = 0; k < 3; ++k) rgb.push_back(palette[(i / 7) % 5][k]);
  const std::string head6 = "P6\n30 20\n255\n";
  Bytes ppm(head6.begin(), head6.end());
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  const fs::path ppmFile = WorkDir() / "colours.ppm";
  WriteAll(ppmFile, ppm);
  Bytes bits;  // 1 for dark
  // The ramp holds 119 and 136 but nothing between, so no pixel sits on the 50% threshold and both
  // sides agree on what is dark.
  for (uint8_t v : grey) bits.push_back(v < 128 ? 1 : 0);

  const fs::path out = WorkDir() / "magick.tif";
  TImageDocument* read = nullptr;
  // The two settings store opposite bit values for the same picture. Read back, a dark pixel must
  // be 1 in both.
  for (const char* polarity : {"min-is-white", "min-is-black"}) {
    SCOPED_TRACE(polarity);
    ASSERT_EQ(Shell("convert " + Quote(pgmFile) + " -threshold 50% -type bilevel -depth 1 -define quantum:polarity=" + polarity +
                  " " + Quote(out)),
              0);
    ASSERT_EQ(ReadFile(out, read), 1);
    ASSERT_EQ(read->Mode(), kModeBitmap);
    const Samples rows = Pixels(*read, 0);
    // A row of 30 pixels takes 4 bytes, highest bit first: pixel 10 is in byte 1, shifted down by
    // 5.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        EXPECT_EQ((rows[size_t(y * 4 + x / 8)] >> (7 - x % 8)) & 1, bits[size_t(y * 30 + x)]) << x << "," << y;
  }
  // 4-bit grey, 16-bit grey.
  ASSERT_EQ(Shell("convert " + Quote(pgmFile) + " -depth 4 " + Quote(out)), 0);
  ASSERT_EQ(ReadFile(out, read), 1);
  // Equality needs the 4-bit samples spread over the full range: a stored 10 has to come back as
  // 170, which is 10 * 17.
  EXPECT_EQ(Pixels(*read, 0), grey);
  ASSERT_EQ(Shell("convert " + Quote(pgmFile) + " -depth 16 " + Quote(out)), 0);
  ASSERT_EQ(ReadFile(out, read), 1);
  ASSERT_EQ(read->Depth(), 16);
  const Samples wide = Pixels(*read, 0);
  // Only the first, high byte of each 16-bit sample is compared with the 8-bit grey it was made
  // from.
  for (size_t i = 0; i < grey.size(); ++i) EXPECT_EQ(wide[2 * i], grey[i]);
  // Palettes of 4 and 8 bits.
  for (const char* depth : {"4", "8"}) {
    SCOPED_TRACE(std::string("palette of ") + depth + " bits");
    ASSERT_EQ(Shell("convert " + Quote(ppmFile) + " -type Palette -depth " + depth + " " + Quote(out)), 0);
    ASSERT_EQ(ReadFile(out, read), 1);
    ASSERT_EQ(read->Mode(), kModeIndexed);
    const Samples index = Pixels(*read, 0);
    Bytes colours;
    for (uint8_t i : index)
      for (int k = 0; k < 3; ++k) colours.push_back(read->ColorTable()[size_t(k) * 256 + i]);
    // The colours are compared and not the indexes, since ImageMagick chooses the order of the
    // palette itself.
    EXPECT_EQ(colours, rgb);
  }
  // CMYK files are refused after their alert.
  ASSERT_EQ(Shell("convert " + Quote(ppmFile) + " -colorspace CMYK " + Quote(out)), 0);
  // A successful read answers 1; kNoErr here means that the read ended with the alert, which must
  // be the only one recorded.
  EXPECT_EQ(ReadFile(out, read), kNoErr);
  EXPECT_EQ(alerts_, std::vector<int16_t>{kTIFFColourModeAlert});
}

TEST_F(TIFFInteropTest, CaptionAndIPTCInLibtiff) {
  REQUIRE_TOOL("/usr/bin/tiffinfo");
  REQUIRE_TOOL("/usr/bin/tiffdump");
  TImageDocument* document = NoiseDocument(kModeRGB, 3, 20, 30, 8, 7);
  auto info = std::make_unique<TFileInfo>();
  const std::string caption = "Harbour at dusk";
  info->caption = std::vector<uint8_t>(caption.begin(), caption.end());
  info->keywords = TFileInfo::TextList{CountedString("boats")};
  info->objectName = CountedString("Harbour");
  document->ExchangeFileInfo(std::move(info));
  // The record is stored in 4-byte units, so its length is rounded up: 61 bytes would count as 16.
  const size_t tagCount = (FileInfoBytes(*document->FileInfo()).size() + 3) / 4;
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    TIFFWriteParameters parameters;
    parameters.littleEndian = little;
    parameters.useLZW = true;
    const fs::path file = WorkDir() / (little ? "caption-ii.tif" : "caption-mm.tif");
    WriteAll(file, Write(*document, parameters));
    std::string dump;
    ASSERT_EQ(Shell("tiffdump " + Quote(file), &dump), 0);
    // The count of an ASCII tag includes the closing zero byte, so the 15 characters of this
    // caption give 16.
    EXPECT_NE(dump.find("ImageDescription (270) ASCII (2) " + std::to_string(caption.size() + 1)), std::string::npos)
        << dump;
    // tiffdump prints this tag by number. Its type is LONG, so the count is in units of four
    // bytes.
    EXPECT_NE(dump.find("33723 (0x83bb) LONG (4) " + std::to_string(tagCount)), std::string::npos) << dump;
    std::string info_text;
    EXPECT_EQ(Shell("tiffinfo " + Quote(file), &info_text), 0) << info_text;
    EXPECT_NE(info_text.find("ImageDescription: " + caption), std::string::npos) << info_text;
    EXPECT_EQ(info_text.find("rror"), std::string::npos) << info_text;
    TImageDocument* read = nullptr;
    ASSERT_EQ(ReadFile(file, read), 1);
    // The record must come back equal from both byte orders, so neither the padding nor the order
    // of the LONGs may alter it.
    EXPECT_TRUE(RecordsEqual(read->FileInfo(), document->FileInfo()));
  }
}

}  // namespace
