// The codec tool's reader of PGM, PPM and PAM files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/kqjpeg/Netpbm.h"

namespace {

// The pixels follow the header directly, all 0x5A, so a header byte taken for a pixel would show
// in the comparison.
std::vector<uint8_t> Bytes(const std::string& header, size_t pixelBytes) {
  std::vector<uint8_t> b(header.begin(), header.end());
  b.resize(b.size() + pixelBytes, 0x5A);
  return b;
}

TEST(Netpbm, ReadsEachKindItWrites) {
  // The pixels field is width times height times channels: the PAM case needs 2 * 2 * 4 = 16
  // bytes.
  const struct {
    std::string header;
    size_t pixels;
    int width, height, channels;
  } cases[] = {
      {"P5\n3 2\n255\n", 6, 3, 2, 1},
      {"P6 # comment\n2 1 255\n", 6, 2, 1, 3},
      {"P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", 16, 2, 2, 4},
      {"P5\n32767 1\n255\n", 32767, 32767, 1, 1},
  };
  for (const auto& c : cases) {
    NetpbmImage image;
    ASSERT_TRUE(ReadNetpbm(Bytes(c.header, c.pixels), image)) << c.header;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(c.pixels, 0x5A));
  }
}

TEST(Netpbm, RefusesSizesItCannotHoldAndNumbersPastAnyLimit) {
  // The oversized P6 and P5 cases carry as many bytes as their headers ask for, 40000 * 3 = 120000
  // and 32768, so they are refused for size and not for missing pixels. Likewise the 65535 case
  // has two bytes for each of its 4 samples.
  const struct {
    std::string header;
    size_t pixels;
  } cases[] = {
      {"P6\n40000 1\n255\n", 120000},  // wider than the encoder holds: never cut to 16 bits
      {"P5\n1 32768\n255\n", 32768},
      {"P5\n99999999999999999999999 1\n255\n", 4},
      {"P7\nWIDTH 99999999999999999999999\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n", 4},
      {"P5\n2 2\n65535\n", 8},
      {"P5\n2 2\n255\n", 3},  // short of pixels
      {"P5\n2 2\n255", 0},    // cut in the header
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n", 5},
  };
  for (const auto& c : cases) {
    NetpbmImage image;
    EXPECT_FALSE(ReadNetpbm(Bytes(c.header, c.pixels), image)) << c.header;
  }
}

}  // namespace
