/*
 * Checks the hex coding and the gray conversions used for printing against values worked out by
 * hand. Encode wraps the encoder and cuts its output to the count it reports. The decoder's test
 * makes two calls on one output buffer, because a digit left over from the first is completed by
 * the second. The gray test checks the luminance tables first and then uses them to work out what
 * a conversion must give.
 */
#include "pixels/PrintSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixels/CoreSuite.h"
#include "tests/pixels/PixelTestSupport.h"
#include "toolbox/FourCharCode.h"

namespace {

class PrintSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

std::string Encode(const std::vector<uint8_t>& bytes, bool comment, bool lineFeed) {
  // Two digits for each byte, with room over for line ends and the comment mark.
  std::vector<uint8_t> out(bytes.size() * 3 + 64, 0);
  int32_t written = -1;
  prnt::EncodeHex::Call(bytes.data(), out.data(), int32_t(bytes.size()), &written, comment, lineFeed);
  return std::string(out.begin(), out.begin() + written);
}

TEST_F(PrintSuite, HexLinesOfThirtyTwoBytes) {
  std::vector<uint8_t> bytes(33);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 8 + 7);
  const std::string plain = Encode(bytes, false, false);
  // 64 digits and a return for the full line, then 2 digits and a return for the last byte: 65 + 3
  // = 68.
  ASSERT_EQ(plain.size(), 68u);
  EXPECT_EQ(plain.substr(0, 6), "070F17");
  EXPECT_EQ(plain[64], '\r');
  EXPECT_EQ(plain.substr(65), "07\r");  // 32 x 8 + 7 wraps to 7
  EXPECT_EQ(Encode({0xAB, 0xFF}, true, true), "%ABFF\r\n");
  EXPECT_EQ(Encode({}, true, true), "");
}

TEST_F(PrintSuite, HexDecodingSkipsWhatIsNotADigit) {
  const std::string text = "a 0\r\nB3 f";
  uint8_t out[4] = {0, 0, 0, 0};
  // Both counts go in and out: characters holds those on offer, then those used; nibbles holds the
  // digits wanted, then the digits found.
  int32_t characters = int32_t(text.size()), nibbles = 100;
  const int32_t used = prnt::DecodeHex::Call(reinterpret_cast<const uint8_t*>(text.data()), out, 0,
                                             &characters, &nibbles);
  EXPECT_EQ(used, int32_t(text.size()));
  EXPECT_EQ(characters, used);
  EXPECT_EQ(nibbles, 5);
  EXPECT_EQ(out[0], 0xA0);
  EXPECT_EQ(out[1], 0xB3);
  EXPECT_EQ(out[2], 0xF0);  // the last digit waits for its low nibble

  // The pending nibble completes on the next call; the wanted count stops early.
  const std::string more = "1 234";
  characters = int32_t(more.size());
  nibbles = 2;
  // The 1 before the counts says that out[2] already has its high nibble. The digit 1 fills the
  // low one, 2 starts out[3] and meets the wanted count, so with the space 3 characters are used.
  EXPECT_EQ(prnt::DecodeHex::Call(reinterpret_cast<const uint8_t*>(more.data()), out + 2, 1,
                                  &characters, &nibbles),
            3);
  EXPECT_EQ(out[2], 0xF1);
  EXPECT_EQ(out[3], 0x20);
  EXPECT_EQ(nibbles, 2);
}

TEST_F(PrintSuite, GrayForPrinting) {
  const uint8_t* tables = LuminanceTables();
  for (int i = 0; i < 256; ++i) {
    const int r = tables[i], g = tables[256 + i], b = tables[512 + i];
    // The three shares together may lose at most one level to rounding; their tables lie one after
    // another, 256 entries each.
    ASSERT_LE(r + g + b, i);
    ASSERT_GE(r + g + b, i - 1);
    ASSERT_NEAR(r, 0.30 * i, 1.0);
    ASSERT_NEAR(g, 0.59 * i, 1.0);
    ASSERT_NEAR(b, 0.11 * i, 1.0);
  }
  PropertyValue answer = 0;
  EXPECT_TRUE(QueryPixelProperty(FourCC("8RUZ"), FourCC("glut"), &answer));
  EXPECT_EQ(answer, reinterpret_cast<PropertyValue>(tables));

  // Two rows of two in rows of three; the third column is left alone.
  const uint8_t red[6] = {255, 0, 9, 100, 200, 9}, green[6] = {255, 0, 9, 100, 200, 9},
                blue[6] = {255, 255, 9, 100, 200, 9};
  uint8_t gray[6] = {1, 1, 1, 1, 1, 1};
  prnt::RGBToGray::Call(red, green, blue, gray, 2, 2, 3, 3);
  // Pure blue, the second pixel, keeps only its share, 0.11 x 255 = 28, while equal parts give
  // their own value back.
  EXPECT_EQ(std::vector<uint8_t>(gray, gray + 6), (std::vector<uint8_t>{255, 28, 1, 100, 200, 1}));

  // Full black ink prints black whatever the colour; no ink prints white.
  const uint8_t none[2] = {0, 0}, full[2] = {255, 255}, half[2] = {128, 128};
  prnt::CMYKToGray::Call(none, none, none, full, gray, 1, 2, 2, 2);
  EXPECT_EQ(gray[0], 0);
  prnt::CMYKToGray::Call(none, none, none, none, gray, 1, 2, 2, 2);
  EXPECT_EQ(gray[0], 255);
  // Half cyan alone: (255 - s)(255 - 0) / 255 with s the red share of 128.
  prnt::CMYKToGray::Call(half, none, none, none, gray, 1, 2, 2, 2);
  // The red share of 128 is about 38, so the gray comes to about 217.
  EXPECT_EQ(gray[1], 255 - tables[128]);
}

}  // namespace
