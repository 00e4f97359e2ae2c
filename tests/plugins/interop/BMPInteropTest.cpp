// BMP files of our module read by ImageMagick with the same pixels, and
// ImageMagick's BMP files (24-bit, palette, run-length coded) opened by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/FormatPlugInFixture.h"

namespace {

constexpr const char* kConvert = "/usr/bin/convert";
// An odd width makes BMP's padding of rows to four bytes matter: 45 pixels take 135 bytes at 24
// bits (padded to 136) and 45 at 8 bits (padded to 48). A mistake there would slant the picture.
constexpr int32_t kWidth = 45, kHeight = 31;

// Passes files between the module and ImageMagick through the fixture's drive: the module uses
// plain names, while the commands need the path that Host gives.
class BMPInteropTest : public FormatPlugInTest {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so the fixture's own set-up does not run and neither
    // does the test body.
    if (!std::filesystem::exists(kConvert)) GTEST_SKIP() << "ImageMagick is not installed";
    FormatPlugInTest::SetUp();
  }
  std::string Host(const std::string& name) { return drive_.Host(name); }
  // Gives the shell's status, 0 for success. Error output is dropped, so a failing command shows
  // only as a non-zero value.
  static int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }
  static std::string Quote(const std::string& s) { return "'" + s + "'"; }
  // The file's pixels as ImageMagick reads them: red, green, blue.
  std::vector<uint8_t> MagickPixels(const std::string& name) {
    const std::string raw = name + ".rgb";
    // Raw rgb output has no header, just three bytes per pixel in rows from the top, so it
    // compares directly with a vector. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    EXPECT_EQ(Run(std::string(kConvert) + " " + Quote(Host(name)) + " -depth 8 rgb:" + Quote(Host(raw))), 0);
    return Get(raw);
  }
};

// Gives repeatable samples below maximum, so 16 yields valid indices for a 16-colour palette.
// Sample 10 is 530 + 1 = 531, which gives 19 for 256 and 3 for 16.
std::vector<uint8_t> Pattern(size_t n, int maximum) {
  std::vector<uint8_t> pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = uint8_t((i * 53 + i / 7) % size_t(maximum));
  return pixels;
}

TEST_F(BMPInteropTest, ImageMagickReadsOurFilesWithTheSamePixels) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
    int maximum;
  } cases[] = {{"rgb.bmp", kModeRGB, 3, 256},
               {"grey.bmp", kModeGrayscale, 1, 256},
               {"palette.bmp", kModeIndexed, 1, 256},
               {"sixteen.bmp", kModeIndexed, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pixels = Pattern(size_t(kWidth * kHeight * c.channels), c.maximum);
    TImageDocument* document = Filled(c.mode, c.channels, kWidth, kHeight, pixels);
    // The table holds 256 reds, then the greens, then the blues. Steps of 3 wrap within a byte
    // without repeating inside a plane, and the 40 per plane sets the planes apart: entry 0 is
    // 255, 39, 79. A wrong index or swapped planes would therefore show.
    for (int i = 0; i < 768; ++i) document->ColorTable()[size_t(i)] = uint8_t(255 - i * 3 + i / 256 * 40);
    ASSERT_FALSE(Save(document, c.name).raised);
    std::vector<uint8_t> expected;
    // Turns each mode into the red, green, blue triples that MagickPixels returns: grey is tripled
    // and an index is looked up in the three planes.
    for (size_t i = 0; i < size_t(kWidth * kHeight); ++i)
      for (int k = 0; k < 3; ++k) {
        if (c.mode == kModeRGB) expected.push_back(pixels[i * 3 + size_t(k)]);
        else if (c.mode == kModeGrayscale) expected.push_back(pixels[i]);
        else expected.push_back(document->ColorTable()[size_t(k * 256 + pixels[i])]);
      }
    EXPECT_EQ(MagickPixels(c.name), expected);
  }
}

TEST_F(BMPInteropTest, ImageMagickFilesOpenWithTheirPixels) {
  const auto photo = Pattern(size_t(kWidth * kHeight * 3), 256);
  Put("photo.rgb", photo);
  // A raw file says nothing of its size or depth, so these options have to come before its name.
  const std::string size = " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 rgb:" +
                           Quote(Host("photo.rgb")) + " ";
  // A photo of at most 16 colours for the palette files.
  std::vector<uint8_t> few(photo.size());
  // Each sample becomes 0, 85, 170 or 255. A pixel's three samples lie about 53 apart, so at most
  // a dozen of the 64 possible colours occur and the palette can hold them exactly.
  for (size_t i = 0; i < few.size(); ++i) few[i] = uint8_t((photo[i] / 64) * 85);
  Put("few.rgb", few);
  const std::string fewSize = " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              " -depth 8 rgb:" + Quote(Host("few.rgb")) + " ";
  struct Case {
    const char* name;
    std::string arguments;
    // Null where the photo is not the yardstick, as with RGB565, which keeps only five or six bits
    // of each channel.
    const std::vector<uint8_t>* pixels;
  } cases[] = {
      {"magick24.bmp", size + "-type TrueColor", &photo},
      {"magick3.bmp", size + "-type TrueColor BMP3:", &photo},
      {"magick8.bmp", fewSize + "-type Palette BMP3:", &few},
      {"magickrle.bmp", fewSize + "-type Palette -compress RLE BMP3:", &few},
      {"magick565.bmp", size + "-define bmp:subtype=RGB565", nullptr},
      {"magick32.bmp", size + "-alpha set -type TrueColorAlpha", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string arguments = c.arguments;
    // The BMP3: prefix must touch the file name to set its format; the other arguments need a
    // space before the name.
    const bool prefixed = arguments.ends_with("BMP3:");
    ASSERT_EQ(Run(std::string(kConvert) + arguments + (prefixed ? "" : " ") + Quote(Host(c.name))), 0);
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(c.name, read);
    ASSERT_FALSE(caught.raised) << caught.error;
    std::vector<uint8_t> got;
    const auto samples = Interleaved(*read);
    for (size_t i = 0; i < size_t(kWidth * kHeight); ++i)
      for (int k = 0; k < 3; ++k) {
        // The opened document may be in any of these modes, so colours are compared and not stored
        // samples; the order of a palette that ImageMagick chose does not matter.
        if (read->Mode() == kModeRGB) got.push_back(samples[i * 3 + size_t(k)]);
        else if (read->Mode() == kModeGrayscale) got.push_back(samples[i]);
        else got.push_back(read->ColorTable()[size_t(k * 256 + samples[i])]);
      }
    // Exact where the file holds the photo's colours, else as ImageMagick
    // reads its own file.
    EXPECT_EQ(got, c.pixels != nullptr ? *c.pixels : MagickPixels(c.name));
  }
}

// A one-bit file opens as a bitmap and saves as one with the same pixels.
TEST_F(BMPInteropTest, BitmapsGoBothWays) {
  Put("dots.rgb", Pattern(size_t(kWidth * kHeight * 3), 256));
  ASSERT_EQ(Run(std::string(kConvert) + " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                " -depth 8 rgb:" + Quote(Host("dots.rgb")) + " -type Bilevel BMP3:" + Quote(Host("bilevel.bmp"))),
            0);
  // Byte 28 of a BMP file is the low byte of its bits per pixel. Checking it first makes sure that
  // ImageMagick really wrote a one-bit file for the module to open.
  ASSERT_EQ(Get("bilevel.bmp")[28], 1);
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open("bilevel.bmp", read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(read->Mode(), kModeBitmap);
  ASSERT_FALSE(Save(read, "again.bmp").raised);
  EXPECT_EQ(Get("again.bmp")[28], 1);
  const auto original = MagickPixels("bilevel.bmp");
  // Some black must be present, otherwise an all-white picture could pass the comparison below.
  EXPECT_NE(std::count(original.begin(), original.end(), 0), 0);
  // Compares the colours as read, so the two files may number black and white differently in their
  // palettes.
  EXPECT_EQ(MagickPixels("again.bmp"), original);
}

}  // namespace
