/*
 * Checks how PlanTIFFBands groups the strips of a TIFF layout into bands, without reading a file.
 * Strips builds a small layout whose numbers can be worked out by hand; a test alters the fields
 * it is about, plans, and compares the bands and their parts. The plan tests as false when banding
 * does not apply, so it is tested before it is dereferenced.
 */
#include "formats/TIFFBandPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Strips of 16 rows of 10 bytes over 100 rows, tiles 64 rows high, two
// threads and memory for everything.
TIFFStripLayout Strips(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts) {
  TIFFStripLayout layout;
  layout.height = 100;
  layout.chunkHeight = 16;
  layout.chunkRowBytes = 10;
  // 100 rows in strips of 16 round up to 7 strips, the last holding only 4 rows.
  layout.down = 7;
  layout.perPlane = layout.down;
  layout.offsets = offsets;
  layout.counts = counts;
  for (uint32_t count : counts) layout.largestCount = std::max(layout.largestCount, count);
  layout.fileLength = 100000;
  layout.budget = 1 << 20;
  layout.tileHeight = 64;
  layout.slots = 2;
  return layout;
}

TEST(TIFFBandPlan, CompressedStripsJoinUntilABandsRowsOrDataAreFull) {
  const std::vector<uint32_t> offsets{100, 200, 300, 400, 500, 600, 700};
  const std::vector<uint32_t> counts{50, 50, 50, 50, 50, 50, 50};
  auto plan = PlanTIFFBands(Strips(offsets, counts));
  ASSERT_TRUE(plan);
  // Four strips of 16 rows make 64 rows; the last three the rest.
  ASSERT_EQ(plan->bands.size(), 2u);
  EXPECT_EQ(plan->bands[0].parts.size(), 4u);
  EXPECT_EQ(plan->bands[0].rows, 64);
  EXPECT_EQ(plan->bands[0].bytes, 200);
  // A part's place in its band's data: two strips of 50 bytes come before it.
  EXPECT_EQ(plan->bands[0].parts[2].at, 100);
  EXPECT_EQ(plan->bands[1].top, 64);
  EXPECT_EQ(plan->bands[1].rows, 36);
  EXPECT_EQ(plan->bands[1].parts.front().chunk, 4u);

  // With memory for 50 rows a band, and one large strip: the large strip
  // stands alone, the others join three strips (48 rows) a band.
  std::vector<uint32_t> large = counts;
  large[1] = 90000;
  // The layout is built anew so that largestCount takes in the 90000.
  TIFFStripLayout layout = Strips(offsets, large);
  layout.budget = 1000;
  plan = PlanTIFFBands(layout);
  ASSERT_TRUE(plan);
  // 1000 bytes shared by two slots of 10-byte rows.
  EXPECT_EQ(plan->bandRows, 50);
  std::vector<size_t> sizes;
  for (const TIFFBand& band : plan->bands) sizes.push_back(band.parts.size());
  // Strip 0 cannot join the large strip 1, so both stand alone; strips 2 to 4 fill a band, and 5
  // and 6 are left with 20 rows.
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 3, 2}));
}

TEST(TIFFBandPlan, WithoutCountsAStripRunsToTheEndOfTheFileAndAStripPastItIsMarked) {
  const std::vector<uint32_t> offsets{100, 200, 300, 400, 500, 600, 200000};
  TIFFStripLayout layout = Strips(offsets, {});
  layout.fileLength = 1000;
  layout.base = 4;
  const auto plan = PlanTIFFBands(layout);
  ASSERT_TRUE(plan);
  std::vector<TIFFBandPart> parts;
  // Flattened, so the checks below do not depend on how the strips fall into bands.
  for (const TIFFBand& band : plan->bands) parts.insert(parts.end(), band.parts.begin(), band.parts.end());
  ASSERT_EQ(parts.size(), 7u);
  // Offsets count from base, so strip 0 starts at 4 + 100.
  EXPECT_EQ(parts[0].count, 1000 - 104);
  EXPECT_EQ(parts[6].count, -1);
}

TEST(TIFFBandPlan, ChannelPlanesAreBandedOneAfterAnother) {
  const std::vector<uint32_t> offsets(21, 100), counts(21, 20);
  TIFFStripLayout layout = Strips(offsets, counts);
  layout.planes = true;
  layout.channels = 3;
  const auto plan = PlanTIFFBands(layout);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->bands.size(), 6u);
  for (int16_t c = 0; c < 3; ++c) {
    // Each plane's 7 strips split into 4 and 3, so plane c owns bands 2c and 2c + 1, and no band
    // crosses into the next plane.
    EXPECT_EQ(plan->bands[size_t(2 * c)].first, c);
    EXPECT_EQ(plan->bands[size_t(2 * c)].parts.front().chunk, size_t(7 * c));
    EXPECT_EQ(plan->bands[size_t(2 * c + 1)].parts.back().chunk, size_t(7 * c + 6));
  }
}

TEST(TIFFBandPlan, StripByStripWhenBandsCannotBeUsed) {
  const std::vector<uint32_t> offsets{100, 200, 300, 400, 500, 600, 700};
  const std::vector<uint32_t> counts(7, 50);
  struct Case {
    const char* what;
    void (*change)(TIFFStripLayout&);
  };
  const Case cases[] = {
      {"one thread", [](TIFFStripLayout& l) { l.slots = 1; }},
      {"no plane tiles", [](TIFFStripLayout& l) { l.tileHeight = 0; }},
      {"a strip taller than two bands' memory", [](TIFFStripLayout& l) { l.budget = 200; }},
  };
  for (const Case& c : cases) {
    // A fresh layout for each case, so that one change alone rules out the plan.
    TIFFStripLayout layout = Strips(offsets, counts);
    c.change(layout);
    EXPECT_FALSE(PlanTIFFBands(layout)) << c.what;
  }
}

}  // namespace
