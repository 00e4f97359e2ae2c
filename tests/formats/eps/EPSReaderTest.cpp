// The EPS reader: the program's own files open again exactly (hexadecimal
// and binary) with their resolution and options, JPEG data closely; files
// made by hand show the header rules (bounding boxes, long lines, the DOS
// section, the image-data comment's limits, CMYK and Lab refused), the
// fallback to a TIFF preview, and the black plate of a DCS file read from
// beside the file only.
#include <gtest/gtest.h>

#include "formats/eps/EPSReader.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "tests/formats/eps/EPSTestSupport.h"
#include "tests/jpeg/JPEGTestSupport.h"

namespace {

class EPSReaderTest : public EPSDocumentFixture {
 protected:
  void PutText(const std::string& name, const std::string& text) { Put(name, {text.begin(), text.end()}); }
  // A file of the header lines (CR LF) followed by the data bytes.
  void PutFile(const std::string& name, const std::vector<std::string>& lines, const std::vector<uint8_t>& data = {}) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    text.append(data.begin(), data.end());
    PutText(name, text);
  }
  // The document's pixels as RGB, whatever its mode (indexed through its table).
  static Samples RGBOf(const TImageDocument& document) {
    const size_t n = size_t(document.BoundsRef().bottom) * size_t(document.BoundsRef().right);
    Samples rgb(3 * n);
    const auto& table = document.ColorTable();
    for (int16_t c = 0; c < 3; ++c) {
      const Samples p = Plane(document, document.Mode() == kModeRGB ? c : int16_t(0));
      for (size_t i = 0; i < n; ++i)
        rgb[3 * i + size_t(c)] = document.Mode() == kModeIndexed ? table[size_t(c) * 256 + p[i]] : p[i];
    }
    return rgb;
  }
};

TEST_F(EPSReaderTest, OwnFilesOpenAgainExactlyWithTheirResolution) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
  } cases[] = {{"grey", kModeGrayscale, 1, 8},
               {"rgb", kModeRGB, 3, 8},
               {"bitmap", kModeBitmap, 1, 1},
               {"indexed", kModeIndexed, 1, 8}};
  for (const Case& c : cases)
    for (uint8_t encoding : {kEPSHexEncoding, kEPSBinaryEncoding})
      for (uint8_t preview : {kEPSNoPreview, kEPSTIFF8BitPreview}) {
        const std::string name =
            std::string(c.name) + (encoding == kEPSHexEncoding ? "-hex" : "-binary") + (preview ? "-tiff" : "") + ".eps";
        SCOPED_TRACE(name);
        TImageDocument* document = NoiseDocument(c.mode, c.channels, 21, 37, c.depth, 3);
        document->SetResolution(150 << 16);
        // Binary data that starts with a line feed keeps it.
        Samples first = Rows(*document->GetChannelRef(0));
        first[0] = 10;
        SetRows(*document->GetChannelRef(0), document->BoundsRef(), first);
        ASSERT_FALSE(Save(document, Options(preview, encoding), name).raised);

        TEPSFormat format;
        TImageDocument* opened = nullptr;
        const CaughtFailure caught = Open(name, opened, &format);
        ASSERT_FALSE(caught.raised) << caught.error;
        EXPECT_TRUE(alerts_.empty());
        EXPECT_EQ(format.ReadPath(), kEPSReadImageData);
        EXPECT_EQ(opened->BoundsRef(), document->BoundsRef());
        EXPECT_EQ(opened->Resolution(), 150 << 16);
        EXPECT_EQ(format.Options().previewKind, preview);
        // Indexed images are written as their colours.
        if (c.mode == kModeIndexed) {
          EXPECT_EQ(opened->Mode(), kModeRGB);
          EXPECT_EQ(RGBOf(*opened), RGBOf(*document));
        } else {
          EXPECT_EQ(opened->Mode(), c.mode);
          ASSERT_EQ(opened->GetStoredChannelCount(), c.channels);
          for (int16_t k = 0; k < c.channels; ++k) EXPECT_EQ(Plane(*opened, k), Plane(*document, k)) << k;
        }
      }
}

TEST_F(EPSReaderTest, JPEGDataOpensClose) {
  for (int16_t channels : {1, 3}) {
    const auto picture = PhotoLikeImage(48, 32, channels, 2);
    TImageDocument* document =
        Filled(channels == 1 ? kModeGrayscale : kModeRGB, channels, 48, 32, picture, 300 << 16);
    ASSERT_FALSE(Save(document, Options(kEPSNoPreview, kEPSJPEGMaximumEncoding), "jpeg.eps").raised);
    TImageDocument* opened = nullptr;
    ASSERT_FALSE(Open("jpeg.eps", opened).raised);
    EXPECT_EQ(opened->Mode(), document->Mode());
    EXPECT_EQ(opened->Resolution(), 300 << 16);
    EXPECT_GE(PSNR(Interleaved(*opened), picture), 36.0) << channels;
  }
}

TEST_F(EPSReaderTest, HeaderRules) {
  // Interleaved binary RGB after the line that ends with the begin word; a
  // bounding box of 0 0 50 25 gives 144 pixels per inch.
  std::vector<uint8_t> pixels(100 * 50 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  PutFile("rgb.eps",
          {"%!PS-X-3.0 EPSF-3.0", "%%BoundingBox: 0 0 50 25", "%ImageData: 100 50 8 3 0 1 1 \"beginimage\"",
           "%ImageDataLineFeedAware", "%%EndComments", "/beginimage {image} def", "gsave", "beginimage"},
          pixels);
  TImageDocument* opened = nullptr;
  ASSERT_FALSE(Open("rgb.eps", opened).raised);
  EXPECT_EQ(opened->Mode(), kModeRGB);
  EXPECT_EQ(opened->BoundsRef(), (LongRect{0, 0, 50, 100}));
  EXPECT_EQ(opened->Resolution(), 144 << 16);
  EXPECT_EQ(Interleaved(*opened), pixels);

  // The high-resolution box wins over a later plain one; a line longer than
  // 255 characters is read in pieces of 255.
  std::vector<uint8_t> grey(100 * 50, 0x5A);
  PutFile("hires.eps", {"%!PS-X-3.0 EPSF-3.0", "%ImageDataLineFeedAware", "%%HiResBoundingBox: 0 0 50.5 25.25",
                        "%%BoundingBox: 0 0 10 10",
                        std::string(255, '%') + "%ImageData: 100 50 8 1 0 100 1 \"go\"", "go"},
          grey);
  const CaughtFailure hires = Open("hires.eps", opened);
  ASSERT_FALSE(hires.raised) << hires.error;
  EXPECT_EQ(opened->Resolution(), int32_t(std::lround(100 / 50.5 * 72 * 65536)));
  EXPECT_EQ(Plane(*opened, 0), grey);

  // A DOS EPS file: the section starts where the header says.
  std::vector<uint8_t> dos = {0xC5, 0xD0, 0xD3, 0xC6};
  std::string section = "%!PS-X-3.0 EPSF-3.0\r%ImageData: 2 1 8 1 0 2 1 \"beginimage\"\rbeginimage\r\x07\x09";
  const uint32_t start = 30 + 5;
  for (uint32_t v : {start, uint32_t(section.size()), 0u, 0u, 0u, 0u})
    for (int b = 0; b < 4; ++b) dos.push_back(uint8_t(v >> (8 * b)));
  dos.push_back(0xFF), dos.push_back(0xFF);
  dos.insert(dos.end(), {'%', 'J', 'U', 'N', 'K'});
  dos.insert(dos.end(), section.begin(), section.end());
  Put("dos.eps", dos);
  ASSERT_FALSE(Open("dos.eps", opened).raised);
  EXPECT_EQ(Plane(*opened, 0), (Samples{7, 9}));
}

TEST_F(EPSReaderTest, MalformedImageDataIsRefused) {
  struct Case {
    const char* comment;
    ErrorCode error;
  } cases[] = {
      {"%ImageData: 0 5 8 1 0 5 1 \"b\"", kEPSImageDataError},
      {"%ImageData: 30001 5 8 1 0 5 1 \"b\"", kEPSImageDataError},
      {"%ImageData: 5 5 2 1 0 5 1 \"b\"", kEPSImageDataError},
      {"%ImageData: 5 5 8 5 0 5 1 \"b\"", kEPSImageDataError},
      {"%ImageData: 5 5 8 1 17 5 1 \"b\"", kEPSImageDataError},
      {"%ImageData: 5 5 1 3 0 5 1 \"b\"", kEPSImageDataError},      // 1 bit, RGB
      {"%ImageData: 5 5 1 1 1 1 1 \"b\"", kEPSImageDataError},      // extra with 1 bit
      {"%ImageData: 5 5 8 3 0 7 1 \"b\"", kEPSImageDataError},      // block neither 1 nor the width
      {"%ImageData: 5 5 8 3 1 1 4 \"b\"", kEPSImageDataError},      // JPEG with an extra channel
      {"%ImageData: 5 5 8 3 0 5 4 \"b\"", kEPSImageDataError},      // JPEG by lines
      {"%ImageData: 5 5 8 1 0 5 7 \"b\"", kEPSImageDataError},      // no such encoding
      {"%ImageData: 5 5 8 1 0 5 1", kEPSImageDataError},            // no begin word
      {"%ImageData: 5 5 8 1 0 5 1 \"\"", kEPSImageDataError},       // an empty one
      {"%ImageData: 5 5 8 1 0 5 1 \"b", kEPSImageDataError},        // not closed
      {"%%Comment", kEPSNoImageDataError},                          // none at all
      {"%ImageData: 5 5 8 1 0 5 1 \"nowhere\"", kEofErr},          // its line is missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    PutFile("bad.eps", {"%!PS-X-3.0 EPSF-3.0", c.comment, "b"}, std::vector<uint8_t>(25, 1));
    TImageDocument* opened = nullptr;
    const CaughtFailure caught = Open("bad.eps", opened);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, c.error);
  }
  // CMYK and Lab images are not opened: the alert, then the silent failure.
  for (const char* mode : {"4", "2"}) {
    alerts_.clear();
    PutFile("colour.eps", {"%!PS-X-3.0 EPSF-3.0", std::string("%ImageData: 5 5 8 ") + mode + " 0 1 1 \"b\"", "b"},
            std::vector<uint8_t>(100, 1));
    TImageDocument* opened = nullptr;
    const CaughtFailure caught = Open("colour.eps", opened);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, 0);
    EXPECT_EQ(alerts_, (std::vector<int16_t>{kEPSColourModeAlert}));
  }
}

TEST_F(EPSReaderTest, WithoutImageDataTheTIFFPreviewOpensAfterItsAlert) {
  TImageDocument* document = NoiseDocument(kModeGrayscale, 1, 24, 24);
  ASSERT_FALSE(Save(document, Options(kEPSTIFF8BitPreview, kEPSHexEncoding), "preview.eps").raised);
  std::string text = Text("preview.eps");
  text.replace(text.find("%ImageData:"), 11, "%ImageDatum");
  PutText("preview.eps", text);

  TEPSFormat format;
  TImageDocument* opened = nullptr;
  answer_ = 2;
  const CaughtFailure refused = Open("preview.eps", opened, &format);
  EXPECT_TRUE(refused.raised);
  EXPECT_EQ(refused.error, 0);
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kEPSTIFFPreviewAlert}));

  answer_ = 1;
  alerts_.clear();
  ASSERT_FALSE(Open("preview.eps", opened, &format).raised);
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kEPSTIFFPreviewAlert}));
  EXPECT_EQ(format.ReadPath(), kEPSReadTIFFPreview);
  EXPECT_EQ(opened->Mode(), kModeGrayscale);
  EXPECT_EQ(Plane(*opened, 0), Plane(*document, 0));
  // A second read of the document goes straight to the preview.
  alerts_.clear();
  ASSERT_FALSE(Open("preview.eps", opened, &format).raised);
  EXPECT_TRUE(alerts_.empty());

  // Neither image data nor a preview.
  ASSERT_FALSE(Save(document, Options(kEPSNoPreview, kEPSHexEncoding), "nothing.eps").raised);
  text = Text("nothing.eps");
  text.replace(text.find("%ImageData:"), 11, "%ImageDatum");
  PutText("nothing.eps", text);
  const CaughtFailure none = Open("nothing.eps", opened);
  EXPECT_EQ(none.error, kEPSNoImageDataError);
}

TEST_F(EPSReaderTest, ABlackPlateIsReadFromBesideTheFileOnly) {
  TImageDocument* cmyk = NoiseDocument(kModeCMYK, 4, 12, 18);
  ASSERT_FALSE(Save(cmyk, Options(kEPSNoPreview, kEPSBinaryEncoding, kEPSDCSWithoutComposite), "job.eps").raised);
  // The program's own DCS file names all four plates: not opened.
  TImageDocument* opened = nullptr;
  const CaughtFailure four = Open("job.eps", opened);
  EXPECT_EQ(four.error, 0);
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kEPSColourModeAlert}));

  struct Case {
    const char* plate;
    bool opens;
    ErrorCode error;
  } cases[] = {
      {"job.4", true, 0},
      // A path, even to the plate beside the file, is refused.
      {"..\\elsewhere\\job.4", false, kEPSImageDataError},
      {"/tmp/job.4", false, kEPSImageDataError},
      {"C:job.4", false, kEPSImageDataError},
      {"..", false, kEPSImageDataError},
      {"", false, kEPSNoImageDataError},  // an empty name names no plate
      {"missing.4", false, ErrorCode(-43)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plate);
    PutFile("black.eps", {"%!PS-X-3.0 EPSF-3.0", std::string("%%BlackPlate: ") + c.plate, "%%EndComments"});
    const CaughtFailure caught = Open("black.eps", opened);
    EXPECT_EQ(caught.raised, !c.opens);
    if (c.opens) {
      EXPECT_EQ(opened->Mode(), kModeGrayscale);
      EXPECT_EQ(Plane(*opened, 0), Plane(*cmyk, 3));
    } else {
      EXPECT_EQ(caught.error, c.error);
    }
    if (c.error == ErrorCode(-43)) {
      EXPECT_EQ(caught.message, kEPSPlateReadMessage);
    }
  }
}

TEST_F(EPSReaderTest, TheContentTestParsesTheHeaderWithoutAsking) {
  // The conformance line is only a comment: ours, another maker's and a bare
  // one all pass when the header holds.
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"%!PS-3.0 EPSF-3.0\r\n%ImageData: 1 1 8 1 0 1 1 \"b\"\r\nb\r\nx", true},
      {"%!PS-Maker-3.0 EPSF-3.0\r\n%ImageData: 1 1 8 1 0 1 1 \"b\"\r\nb\r\nx", true},
      {"%!PS\r\n%ImageData: 1 1 8 1 0 1 1 \"b\"\r\nb\r\nx", true},
      {"%!PS-X-3.0 EPSF-3.0\r\n%ImageData: 1 1 8 1 0 1 1 \"b\"\r\nb\r\nx", true},
      {"%!PS-X-3.0 EPSF-3.0\r\n%%EndComments\r\n", true},
      {"%!PS-X-3.0 EPSF-3.0\r\n%ImageData: 1 1 8 4 0 1 1 \"b\"\r\n", false},
      {"%!PS-X-3.0 EPSF-3.0\r\n%ImageData: 0 1 8 1 0 1 1 \"b\"\r\n", false},
      {"\xC5\xD0\xD3\xC6\xFF\xFF\xFF\x7F", false},
  };
  for (const Case& c : cases) {
    PutText("test.eps", c.text);
    auto file = File("test.eps");
    TEPSFormat format;
    EXPECT_EQ(format.AcceptsContent(*file), c.accepted) << c.text;
    file->CloseAll();
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
