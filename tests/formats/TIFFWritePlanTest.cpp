// The TIFF writer's plan on its own: strip sizes and bands for a budget,
// and the directory laid out before any pixel is written.
#include "formats/TIFFWritePlan.h"

#include "formats/TIFFStripCoding.h"
#include "tests/formats/TIFFTestSupport.h"
#include "toolbox/FileErrors.h"

namespace {

using namespace tifftest;

TEST(TIFFWritePlan, StripsAndBandsFollowTheCodingAndTheBudget) {
  struct Case {
    const char* what;
    int32_t width, height;
    int16_t depth, samples;
    bool lzw;
    int64_t budget;
    // The expected plan. Rows per band are 0 without LZW and otherwise a whole number of strips,
    // which may run past the image: 54 for 50 rows.
    int32_t rowBytes, rowsPerStrip, strips, bandRows;
  };
  // In the second case a row is 100 * 3 = 300 bytes, 8192 / 300 gives 27 rows per strip, and 50
  // rows then need two strips. A 9000-byte row would give 0 rows, so one row is the least.
  const Case cases[] = {
      {"uncompressed: one strip, no bands", 100, 50, 8, 3, false, 6000, 300, 50, 1, 0},
      {"LZW: strips of about 8 KB", 100, 50, 8, 3, true, 1 << 20, 300, 27, 2, 54},
      {"LZW: a row of more than 8 KB is a strip", 9000, 3, 8, 1, true, 1 << 20, 9000, 1, 3, 3},
      {"LZW: two coded strips at least per band", 100, 50, 8, 3, true, 1000, 300, 27, 2, 27},
      {"bits: nine pixels of one bit are two bytes", 9, 4, 1, 1, false, 1 << 20, 2, 4, 1, 0},
      {"sixteen bits", 10, 4, 16, 2, false, 1 << 20, 40, 4, 1, 0},
  };
  for (const Case& c : cases) {
    const TIFFStripGeometry g = PlanTIFFStrips(c.width, c.height, c.depth, c.samples, c.lzw, c.budget, 4);
    EXPECT_EQ(g.rowBytes, c.rowBytes) << c.what;
    EXPECT_EQ(g.rowsPerStrip, c.rowsPerStrip) << c.what;
    EXPECT_EQ(g.strips, c.strips) << c.what;
    EXPECT_EQ(g.bandRows, c.bandRows) << c.what;
    if (c.lzw) {
      // The coded length is unknown until a strip is coded, so the buffer is sized for the worst
      // case.
      EXPECT_EQ(g.codedBytes, LZWWorstCase(int64_t(c.rowsPerStrip) * c.rowBytes)) << c.what;
      // Two coded buffers for each strip of the band, plus four uncoded strips: 54 rows of 27 make
      // 2 * 2 coded buffers.
      EXPECT_EQ(g.bandBuffers, 2 * (g.bandRows / g.rowsPerStrip) * g.codedBytes + 4 * int64_t(g.stripBytes)) << c.what;
    } else {
      EXPECT_EQ(g.bandBuffers, 0) << c.what;
    }
  }
  // Empty and negative sizes are refused, and so is 100000 x 30000: at three bytes a pixel it
  // comes to 9,000,000,000 bytes, more than TIFF's 32-bit offsets can reach.
  for (auto [width, height] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {100000, 30000}})
    EXPECT_EQ(CatchAnyFailure([&] { PlanTIFFStrips(width, height, 8, 3, false, 1 << 20, 4); }).error, kParamErr)
        << width << " x " << height;
}

using TIFFWritePlanTest = TIFFDocumentTest;

TEST_F(TIFFWritePlanTest, TheDirectoryIsLaidOutBeforeThePixels) {
  TImageDocument* photo = NoiseDocument(kModeRGB, 3, 50, 100, 8, 3);
  for (bool little : {true, false})
    for (bool lzw : {false, true}) {
      TIFFWriteParameters parameters;
      parameters.littleEndian = little;
      parameters.useLZW = lzw;
      // The numbers have to match the photo made above, since the directory is planned from both.
      // LZW gives two strips here, uncompressed one.
      const TIFFStripGeometry strips = PlanTIFFStrips(100, 50, 8, 3, lzw, 1 << 20, 2);
      const TIFFDirectory plan = PlanTIFFDirectory(*photo, parameters, strips);
      // The header and directory parse as a file's, in ascending tag order.
      auto tags = ParseTIFF(plan.bytes);
      // Starting from 0 with a strict comparison also rules out a tag that appears twice.
      uint16_t last = 0;
      for (const TIFFEntry& entry : plan.entries) {
        EXPECT_GT(entry.tag, last);
        last = entry.tag;
      }
      // An even length lets the pixel data that follows start on a word boundary.
      EXPECT_EQ(plan.bytes.size() % 2, 0u);
      EXPECT_EQ(tags[277].values, std::vector<uint32_t>{3});
      // Differencing is planned exactly when LZW is on; tag 317 then holds 2, horizontal
      // differencing.
      EXPECT_EQ(plan.predict, lzw);
      ASSERT_EQ(tags[273].values.size(), size_t(strips.strips));
      if (lzw) {
        // Offsets and counts are left to patch, at the places the plan gives.
        EXPECT_EQ(tags[273].values, std::vector<uint32_t>(2, 0));
        EXPECT_EQ(tags[317].values, std::vector<uint32_t>{2});
        // Two LONG offsets take eight bytes, too many for the entry, so its field holds the
        // position of the array. The plan must name that same position, or patching would
        // overwrite something else.
        EXPECT_EQ(plan.valuePositions[plan.offsetsEntry], int64_t(tags[273].field));
      } else {
        // The one strip starts right behind the values.
        EXPECT_EQ(tags[273].values, std::vector<uint32_t>{uint32_t(plan.bytes.size())});
        // Without compression the byte count is known in advance: 50 rows of 300 bytes.
        EXPECT_EQ(tags[279].values, std::vector<uint32_t>{300 * 50});
      }
    }
}

}  // namespace
