/*
 * Sends an image through the PNG encoder and back, then checks the parts beneath, the inflater and
 * the checksum, against fixed bytes. The generator has a fixed seed, so each run uses the same
 * pixels.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/Png.h"

namespace {

TEST(Png, EncodedImagesDecodeToTheSamePixels) {
  std::mt19937 random(3);
  std::vector<uint32_t> pixels(37 * 23);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i % 5 == 0) ? random() & 0xFFFFFF : 0x336699;  // runs and noise
  const std::vector<uint8_t> bytes = EncodePng(pixels.data(), 37, 23, 37);
  PngImage image;
  ASSERT_TRUE(DecodePng(bytes, image));
  EXPECT_EQ(image.width, 37);
  EXPECT_EQ(image.height, 23);
  EXPECT_EQ(image.pixels, pixels);
  std::vector<uint8_t> damaged = bytes;
  // One flipped bit in the middle of the file must make decoding fail instead of giving a wrong
  // picture.
  damaged[damaged.size() / 2] ^= 0x40;
  EXPECT_FALSE(DecodePng(damaged, image));
}

TEST(Png, InflatesStoredAndDynamicBlocksAndRefusesOverruns) {
  const std::vector<uint8_t> stored = {0x78, 0x01, 0x01, 0x03, 0x00, 0xfc, 0xff,
                                       'a',  'b',  'c',  0x02, 0x4d, 0x01, 0x27};
  std::vector<uint8_t> out;
  ASSERT_TRUE(ZlibDecompress(stored.data(), stored.size(), 100, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  // The limit caps the output: three bytes do not fit in two, so the call fails.
  EXPECT_FALSE(ZlibDecompress(stored.data(), stored.size(), 2, out));

  const std::vector<uint8_t> dynamic = {
      0x78, 0xda, 0xed, 0xca, 0xb1, 0x11, 0x00, 0x30, 0x08, 0x02, 0xc0, 0x59, 0xf1, 0x50, 0x51,
      0xf6, 0xef, 0x33, 0x43, 0x7a, 0xbf, 0x7e, 0xa8, 0x97, 0x88, 0xf4, 0x9a, 0x70, 0x28, 0x73,
      0x18, 0x14, 0x59, 0x9e, 0x81, 0xaa, 0x71, 0xe1, 0xc2, 0x7f, 0x78, 0xaa, 0xcb, 0xef, 0x0c};
  ASSERT_TRUE(ZlibDecompress(dynamic.data(), dynamic.size(), 1000, out));
  ASSERT_EQ(out.size(), 600u);
  // The expected bytes run from 97 to 107; at i = 10 the value is (700 + 3) % 11 + 97 = 107.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ((i * i * 7 + i / 3) % 11) + 97) << i;
}

TEST(Png, CrcOfKnownText) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xCBF43926u);
}

}  // namespace
