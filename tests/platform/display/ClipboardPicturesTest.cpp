// The pictures of the desktop's clipboard turned into the program's packed
// DIB and back: BMP files (with and without a gap before the pixels), PNG
// files of every colour kind libpng writes, damaged files; and the file
// URLs of a drop.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/ClipboardPictures.h"
#include "platform/display/X11DragDrop.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLittle(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Little(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(b.at(at + size_t(i))) << (8 * i);
  return v;
}

// A 2 x 1 DIB of 8 bits with two colours.
Bytes IndexedDib() {
  Bytes b;
  PutLittle(b, 40, 4);
  PutLittle(b, 2, 4);
  PutLittle(b, 1, 4);
  PutLittle(b, 1, 2);
  PutLittle(b, 8, 2);
  for (int i = 0; i < 6; ++i) PutLittle(b, i == 4 ? 2 : 0, 4);  // compression .. used colours 2
  b.insert(b.end(), {0, 0, 255, 0, 255, 0, 0, 0});              // red, blue
  b.insert(b.end(), {1, 0, 0, 0});
  return b;
}

TEST(ClipboardPicturesTest, BmpFilesCarryThePackedDib) {
  const Bytes dib = IndexedDib();
  Bytes file;
  ASSERT_TRUE(DibToBmpFile(dib, file));
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Little(file, 2, 4), 14 + dib.size());
  EXPECT_EQ(Little(file, 10, 4), 14u + 40 + 8);
  Bytes back;
  ASSERT_TRUE(BmpFileToDib(file, back));
  EXPECT_EQ(back, dib);

  // A writer that leaves a gap before the pixels: they move up.
  Bytes gap(14 + 40 + 8 + 4 + 4, 0xEE);
  std::copy_n(file.begin(), 14 + 40 + 8, gap.begin());
  std::copy_n(dib.end() - 4, 4, gap.end() - 4);
  gap[10] = uint8_t(14 + 40 + 8 + 4);
  ASSERT_TRUE(BmpFileToDib(gap, back));
  EXPECT_EQ(back, dib);

  // Not a BMP, too short, a header larger than the file, a colour count
  // no 8-bit table holds.
  Bytes wrong = file;
  wrong[0] = 'P';
  Bytes shortFile(file.begin(), file.begin() + 30);
  Bytes hugeHeader = file;
  hugeHeader[14 + 1] = 0x10;
  Bytes tooManyColours = file;
  tooManyColours[14 + 33] = 0x10;
  for (const Bytes& bad : {wrong, shortFile, hugeHeader, tooManyColours}) EXPECT_FALSE(BmpFileToDib(bad, back));
  EXPECT_FALSE(DibToBmpFile(Bytes(20, 0), file));
}

// A PNG of the pixels in libpng's format (RGBA, GA, G, RGB, palette).
Bytes Png(uint32_t format, int width, int height, const Bytes& pixels, const Bytes& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  if (!colormap.empty()) image.colormap_entries = png_uint_32(colormap.size() / 3);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map)) return {};
  out.resize(size);
  return out;
}

// The blue, green, red of the DIB's pixel (x, y from the top).
std::vector<int> PixelOf(const Bytes& dib, int x, int y) {
  const int width = int(Little(dib, 4, 4)), height = int(Little(dib, 8, 4));
  const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
  const size_t at = 40 + size_t(height - 1 - y) * row + size_t(x) * 3;
  return {dib.at(at), dib.at(at + 1), dib.at(at + 2)};
}

TEST(ClipboardPicturesTest, PngFilesOfEveryKindBecomeTwentyFourBitDibsOverWhite) {
  struct Case {
    const char* what;
    Bytes png;
    std::vector<int> first, second;  // blue, green, red
  };
  const Case cases[] = {
      {"rgb", Png(PNG_FORMAT_RGB, 2, 1, {255, 0, 0, 1, 2, 3}), {0, 0, 255}, {3, 2, 1}},
      {"grey", Png(PNG_FORMAT_GRAY, 2, 1, {0, 200}), {0, 0, 0}, {200, 200, 200}},
      // Half-transparent black is grey over white; transparent is white.
      {"rgba", Png(PNG_FORMAT_RGBA, 2, 1, {0, 0, 0, 128, 10, 20, 30, 0}), {127, 127, 127}, {255, 255, 255}},
      {"grey alpha", Png(PNG_FORMAT_GA, 2, 1, {100, 255, 0, 0}), {100, 100, 100}, {255, 255, 255}},
      {"palette", Png(PNG_FORMAT_RGB_COLORMAP, 2, 1, {1, 0}, {10, 20, 30, 40, 50, 60}), {60, 50, 40}, {30, 20, 10}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.png.empty()) << c.what;
    Bytes dib;
    ASSERT_TRUE(PngToDib(c.png, dib)) << c.what;
    EXPECT_EQ(Little(dib, 0, 4), 40u) << c.what;
    EXPECT_EQ(Little(dib, 4, 4), 2u) << c.what;
    EXPECT_EQ(Little(dib, 8, 4), 1u) << c.what;
    EXPECT_EQ(Little(dib, 14, 2), 24u) << c.what;
    EXPECT_EQ(PixelOf(dib, 0, 0), c.first) << c.what;
    EXPECT_EQ(PixelOf(dib, 1, 0), c.second) << c.what;
  }
  // Rows bottom-up: the top row last.
  Bytes dib;
  ASSERT_TRUE(PngToDib(Png(PNG_FORMAT_GRAY, 1, 2, {10, 90}), dib));
  EXPECT_EQ(PixelOf(dib, 0, 0), (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(dib.at(40), 90);
}

TEST(ClipboardPicturesTest, DamagedPngFilesAreRefused) {
  const Bytes good = Png(PNG_FORMAT_RGB, 4, 4, Bytes(48, 7));
  Bytes dib;
  ASSERT_TRUE(PngToDib(good, dib));
  Bytes cut(good.begin(), good.begin() + long(good.size() / 2));
  // A byte of the pixel data changed (an ancillary chunk's damage is only
  // a warning).
  Bytes flipped = good;
  const auto data = std::search(good.begin(), good.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(data, good.end());
  flipped[size_t(data - good.begin()) + 6] ^= 0xFF;
  Bytes notPng = good;
  notPng[1] = 'X';
  // A header that claims 40000 pixels a side.
  Bytes wide = good;
  wide[16] = 0;
  wide[17] = 0;
  wide[18] = 0x9C;
  wide[19] = 0x40;
  for (const Bytes& bad : {cut, flipped, notPng, wide, Bytes{}}) {
    EXPECT_FALSE(PngToDib(bad, dib)) << bad.size();
    EXPECT_TRUE(dib.empty());
  }
}

TEST(UriListTest, LocalFileUrlsBecomePaths) {
  const std::string list =
      "# a comment\r\n"
      "file:///home/u/a%20b.jpg\r\n"
      "file://localhost/tmp/%D1%84%D0%BE%D1%82%D0%BE.png\r\n"
      "file://machine/srv/x.tif\r\n"
      "file://elsewhere/srv/y.tif\r\n"
      "http://example.com/z.jpg\r\n"
      "file:/short/form.jpg\n"
      "file:///bad%zzescape.jpg\r\n"
      "file:///zero%00byte.jpg\r\n"
      "file:///cut%2\r\n"
      "\r\n";
  EXPECT_EQ(LocalPathsOfUriList(list, "machine"),
            (std::vector<std::string>{"/home/u/a b.jpg", "/tmp/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.png", "/srv/x.tif",
                                      "/short/form.jpg"}));
  EXPECT_TRUE(LocalPathsOfUriList("", "machine").empty());
}

}  // namespace
