// JPEG documents against the Debian JPEG tools and ImageMagick: files of
// cjpeg open as greyscale and RGB documents, an ImageMagick CMYK file is
// refused with its alert, progressive and arithmetic-coded files are refused
// as a kind of JPEG the program does not open, a density in dots per centimetre becomes pixels
// per inch, and documents saved as JPEG decode in djpeg within the floors of
// their quality.
#include <gtest/gtest.h>

#include "tests/formats/JPEGDocumentFixture.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"

namespace {

class JPEGDocumentInterop : public JPEGDocumentFixture {
 protected:
  fs::path Work() { return WorkDir("jpeg-document-interop"); }
  // Reads a file of the drive into a new document.
  TImageDocument* Open(const std::string& name, CaughtFailure& caught) {
    TImageDocument* document = nullptr;
    caught = Read(name, format_, document);
    return document;
  }
  // A photo of the size made into a JPEG of the drive by ImageMagick with
  // the options, then read into a new document.
  TImageDocument* OpenConverted(int width, int height, const std::string& options, CaughtFailure& caught) {
    const fs::path dir = Work();
    WriteNetpbm(dir / "src.ppm", PhotoLikeImage(width, height, 3), width, height, 3);
    EXPECT_EQ(Shell("/usr/bin/convert " + Quote(dir / "src.ppm") + " " + options + " " +
                    Quote(drive_.Host("converted.jpg"))),
              0);
    return Open("converted.jpg", caught);
  }
  TJPEGFormat format_;
};

TEST_F(JPEGDocumentInterop, CjpegGreyAndRGBFilesOpenAsDocuments) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  REQUIRE_TOOL("/usr/bin/djpeg");
  const fs::path dir = Work();
  struct Case {
    const char* options;
    int colours;
    ImageMode mode;
  } cases[] = {{"-grayscale", 1, kModeGrayscale}, {"-sample 2x2", 3, kModeRGB}, {"-sample 1x1 -optimize", 3, kModeRGB}};
  const int width = 301, height = 203;
  for (const Case& c : cases) {
    WriteNetpbm(dir / "src.ppm", PhotoLikeImage(width, height, 3, 4), width, height, 3);
    ASSERT_EQ(Shell("/usr/bin/cjpeg -quality 90 " + std::string(c.options) + " " + Quote(dir / "src.ppm") + " > " +
                    Quote(drive_.Host("cjpeg.jpg"))),
              0);
    ASSERT_EQ(Shell("/usr/bin/djpeg -dct int -nosmooth " + Quote(drive_.Host("cjpeg.jpg")) + " > " +
                    Quote(dir / "djpeg.pnm")),
              0);
    CaughtFailure caught;
    TImageDocument* document = Open("cjpeg.jpg", caught);
    ASSERT_FALSE(caught.raised) << c.options << ": " << caught.error;
    EXPECT_EQ(document->Mode(), c.mode);
    EXPECT_EQ(document->GetStoredChannelCount(), c.colours);
    EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, height, width}));
    const std::vector<uint8_t> pixels = Interleaved(*document);
    EXPECT_EQ(pixels, DecodeJPEG(Get("cjpeg.jpg")).pixels) << c.options;
    int most = 0;
    EXPECT_GE(PSNR(ReadNetpbmPixels(dir / "djpeg.pnm"), pixels, &most), 50.0) << c.options;
    EXPECT_LE(most, 6) << c.options;
  }
}

TEST_F(JPEGDocumentInterop, ImageMagickCMYKFileShowsItsAlertAndOpensNothing) {
  REQUIRE_TOOL("/usr/bin/convert");
  std::vector<int16_t> alerts;
  GetEngineServiceHooks().showAlertChecked = [&](int16_t alert) {
    alerts.push_back(alert);
    return 1;
  };
  CaughtFailure caught;
  TImageDocument* document = OpenConverted(64, 48, "-colorspace CMYK", caught);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0);
  EXPECT_EQ(alerts, (std::vector<int16_t>{3150}));
  EXPECT_EQ(document->GetLayeredImage()->Bounds(), LongRect{});  // no pixels were made
}

TEST_F(JPEGDocumentInterop, ProgressiveAndArithmeticFilesAreAKindOfJPEGTheProgramCannotOpen) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  const fs::path dir = Work();
  WriteNetpbm(dir / "src.ppm", PhotoLikeImage(64, 48, 3), 64, 48, 3);
  for (const char* options : {"-progressive", "-arithmetic"}) {
    if (Shell("/usr/bin/cjpeg " + std::string(options) + " " + Quote(dir / "src.ppm") + " > " +
              Quote(drive_.Host("kind.jpg"))) != 0)
      continue;  // this cjpeg does not write that kind
    CaughtFailure caught;
    Open("kind.jpg", caught);
    EXPECT_TRUE(caught.raised) << options;
    EXPECT_EQ(caught.error, kJPEGCodingErr) << options << ": not \"the JPEG data is damaged\"";
  }
}

TEST_F(JPEGDocumentInterop, DotsPerCentimetreBecomePixelsPerInch) {
  REQUIRE_TOOL("/usr/bin/convert");
  CaughtFailure caught;
  TImageDocument* document = OpenConverted(40, 30, "-units PixelsPerCentimeter -density 100", caught);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(document->Resolution(), 254 << 16);
}

TEST_F(JPEGDocumentInterop, SavedDocumentsDecodeInDjpegWithinTheirFloors) {
  REQUIRE_TOOL("/usr/bin/djpeg");
  REQUIRE_TOOL("/usr/bin/identify");
  const fs::path dir = Work();
  const int width = 320, height = 240;
  for (int colours : {1, 3}) {
    const auto pixels = PhotoLikeImage(width, height, colours, 5);
    TImageDocument* document =
        Filled(colours == 1 ? kModeGrayscale : kModeRGB, int16_t(colours), width, height, pixels, 300 << 16);
    for (int16_t quality = 0; quality <= 6; ++quality) {
      TJPEGFormat format;
      format.SetQuality(quality);
      const CaughtFailure caught = Write(document, format, "saved.jpg");
      ASSERT_FALSE(caught.raised) << caught.error;
      const fs::path out = dir / "saved.pnm", err = dir / "saved.err";
      ASSERT_EQ(Shell("/usr/bin/djpeg " + Quote(drive_.Host("saved.jpg")) + " > " + Quote(out) + " 2> " + Quote(err)),
                0);
      EXPECT_EQ(fs::file_size(err), 0u);
      const std::vector<uint8_t> theirs = ReadNetpbmPixels(out);
      ASSERT_EQ(theirs.size(), pixels.size());
      EXPECT_GE(PSNR(pixels, theirs), kIndexFloors[quality]) << colours << " colours, quality " << quality;
    }
    const fs::path density = dir / "density.txt";
    ASSERT_EQ(Shell("/usr/bin/identify -format '%x %U' " + Quote(drive_.Host("saved.jpg")) + " > " +
                    Quote(density)),
              0);
    const std::vector<uint8_t> text = ReadAll(density);
    EXPECT_EQ(std::string(text.begin(), text.end()), "300 PixelsPerInch");
  }
}

}  // namespace
