// Histograms of documents: which slot holds what, which pixels count, the
// colour table of an indexed image, and the bars and statistics of one
// histogram.
#include <gtest/gtest.h>

#include <numeric>

#include "imagedata/document/DocumentViews.h"
#include "operations/adjustments/Histogram.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Compares histograms computed from small in-memory documents with counts made independently from
// the same samples. A test fills the planes, calls ComputeHistogram through Count, and reads the
// result as slots of 256 counts. Which slot holds what depends on the channel mask and on the two
// flags for luminosity and sum, so the same channel can sit in different slots. The statistics and
// bar tests at the end need no document and work on plain arrays of 256 counts.
class HistogramTest : public CommandTest {
 protected:
  static PlaneRef Channel(TImageDocument* document, int16_t c) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    return planes[c];
  }
  // A failure in ComputeHistogram is caught and reported here, and the test goes on with whatever
  // counts were filled. In that case luminosity keeps the value it had before the call.
  static HistogramCounts Count(TImageDocument* document, ChannelMaskBits mask, bool preferLuminosity, bool sum,
                               bool& luminosity) {
    HistogramCounts counts;
    const CaughtFailure caught = CatchAnyFailure(
        [&] { luminosity = ComputeHistogram(ViewOf(document), counts, mask, preferLuminosity, sum, false); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return counts;
  }
  // The braces hold two pointers, which do not convert to int32_t, so they select the iterator
  // constructor and copy 256 counts.
  static std::vector<int32_t> SlotOf(const HistogramCounts& counts, int slot) {
    return {HistogramSlot(counts, slot), HistogramSlot(counts, slot) + 256};
  }
  static std::vector<int32_t> Histogram(const Samples& samples) {
    std::vector<int32_t> h(256, 0);
    for (uint8_t s : samples) ++h[s];
    return h;
  }
};

TEST_F(HistogramTest, SlotsHoldLuminosityThenTheChannelsInOrderOrTheirSum) {
  TImageDocument* document = Document(30, 50, false);
  Samples samples[3];
  // The channels get different fill arguments (5, 6 and 7), so that counts landing in the wrong
  // channel's slot would show.
  for (int16_t c = 0; c < 3; ++c) samples[c] = FillNoise(*Channel(document, c), 5 + uint32_t(c));
  bool luminosity = false;

  // Bits 0 to 2 choose the three channels. Luminosity takes slot 0, which moves channel c to slot
  // 1 + c.
  HistogramCounts all = Count(document, 0x7, false, false, luminosity);
  EXPECT_TRUE(luminosity);
  for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(SlotOf(all, 1 + c), Histogram(samples[c])) << "channel " << c;
  // The luminosity counts are not predicted level by level; their total of 1500 shows that no
  // pixel is lost or counted twice.
  EXPECT_EQ(std::accumulate(HistogramSlot(all, 0), HistogramSlot(all, 0) + 256, 0), 30 * 50);

  // With one channel chosen there is no luminosity, even though it is preferred here.
  HistogramCounts green = Count(document, 0x2, true, false, luminosity);
  EXPECT_FALSE(luminosity);
  EXPECT_EQ(SlotOf(green, 0), Histogram(samples[1])) << "one channel starts at slot 0";

  HistogramCounts sum = Count(document, 0x7, false, true, luminosity);
  EXPECT_FALSE(luminosity);
  std::vector<int32_t> expected(256, 0);
  for (int16_t c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) expected[size_t(i)] += Histogram(samples[c])[size_t(i)];
  EXPECT_EQ(SlotOf(sum, 0), expected);
  // The sum takes slot 0 as luminosity does, so green is still in slot 2.
  EXPECT_EQ(SlotOf(sum, 2), Histogram(samples[1]));

  HistogramCounts preferred = Count(document, 0x7, true, true, luminosity);
  EXPECT_TRUE(luminosity) << "preferring luminosity overrides the sum";
}

TEST_F(HistogramTest, AGrayPixelCountsAtItsOwnLevelOfLuminosityAtEveryLevelButOne) {
  TImageDocument* document = Document(16, 16, false);
  // The 256 pixels take the levels 0 to 255 once each, so a perfect result has a count of 1
  // everywhere.
  Samples levels(256);
  std::iota(levels.begin(), levels.end(), 0);
  for (int16_t c = 0; c < 3; ++c) SetRows(*Channel(document, c), document->BoundsRef(), levels);
  bool luminosity = false;
  const HistogramCounts counts = Count(document, 0x7, false, false, luminosity);
  // One pixel moved to its neighbour spoils two counts, a 0 where it left and a 2 where it
  // arrived; hence the limit of 2.
  int off = 0;
  for (int v = 0; v < 256; ++v) off += HistogramSlot(counts, 0)[v] != 1;
  EXPECT_LE(off, 2) << "one level moves to its neighbour";
}

TEST_F(HistogramTest, OnlyPixelsSelectedMoreThanHalfAndNotFullyTransparentCount) {
  TImageDocument* document = Layers({255});
  const PlaneRef transparency = document->GetLayeredImage()->GetChannelRef(kTransparencySlot);
  ASSERT_TRUE(transparency);
  const LongRect bounds = document->BoundsRef();
  // Transparency by column: 0 in columns 0..9, 1 in 10..19, 255 beyond.
  Samples t(size_t(40) * 40);
  // A transparency of 1 is the smallest that must still count, so 30 of the 40 columns remain.
  for (size_t i = 0; i < t.size(); ++i) t[i] = i % 40 < 10 ? 0 : i % 40 < 20 ? 1 : 255;
  SetRows(*transparency, bounds, t);
  bool luminosity = false;
  const auto total = [](const HistogramCounts& counts, int slot) {
    return std::accumulate(HistogramSlot(counts, slot), HistogramSlot(counts, slot) + 256, 0);
  };
  EXPECT_EQ(total(Count(document, 0x1, false, false, luminosity), 0), 30 * 40)
      << "fully transparent pixels never count";

  // A feathered selection by row: 127 in rows 0..19, 128 in rows 20..39.
  PlaneRef selection = Plane(bounds);
  Samples m(size_t(40) * 40);
  // 127 and 128 lie on either side of half of 255, so they pin the threshold exactly.
  for (size_t i = 0; i < m.size(); ++i) m[i] = i / 40 < 20 ? 127 : 128;
  SetRows(*selection, bounds, m);
  document->SetSelection(selection);
  const HistogramCounts selected = Count(document, 0x7, false, false, luminosity);
  // 20 rows selected by 128 times 30 columns that are not transparent make 600 pixels.
  EXPECT_EQ(total(selected, 1), 20 * 30) << "selected more than half, and not transparent";
  EXPECT_EQ(total(selected, 0), 20 * 30) << "luminosity counts the same pixels";
}

TEST_F(HistogramTest, AnIndexedImageCountsThroughItsColourTable) {
  TImageDocument* document = Document(10, 10, false, kModeIndexed);
  auto& table = document->ColorTable();
  table.fill(0);
  // The table is three runs of 256 entries, one run per colour component, so index 3 has its
  // values at 3, 259 and 515.
  table[3] = 200, table[256 + 3] = 100, table[512 + 3] = 50;  // index 3
  Samples indices(100, 0);
  std::fill(indices.begin(), indices.begin() + 30, uint8_t(3));
  SetRows(*Channel(document, 0), document->BoundsRef(), indices);
  bool luminosity = false;
  // One mask bit is enough here to get luminosity and three colour slots, unlike a single channel
  // of an RGB document.
  const HistogramCounts counts = Count(document, 0x1, false, false, luminosity);
  EXPECT_TRUE(luminosity);
  EXPECT_EQ(HistogramSlot(counts, 1)[200], 30);
  EXPECT_EQ(HistogramSlot(counts, 2)[100], 30);
  EXPECT_EQ(HistogramSlot(counts, 3)[50], 30);
  // The other 70 pixels have index 0, which the zero fill made black.
  EXPECT_EQ(HistogramSlot(counts, 1)[0], 70);
  EXPECT_EQ(std::accumulate(HistogramSlot(counts, 0), HistogramSlot(counts, 0) + 256, 0), 100);
}

TEST(HistogramFigures, StatisticsOfSmallHistograms) {
  std::array<int32_t, 256> counts{};
  HistogramStatistics s = ComputeHistogramStatistics(counts.data());
  // An empty histogram has no mean, median or deviation, and -1 says so, since 0 would be a valid
  // level.
  EXPECT_EQ(s.pixels, 0);
  EXPECT_EQ(s.mean100, -1);
  EXPECT_EQ(s.median, -1);
  EXPECT_EQ(s.deviation100, -1);

  counts[10] = counts[20] = 1;
  s = ComputeHistogramStatistics(counts.data());
  EXPECT_EQ(s.median, 10) << "(2 + 1) / 2 = 1 pixel reaches level 10";
  EXPECT_EQ(s.mean100, 1500);
  // Levels 10 and 20 lie 5 from the mean of 15, so the squares add up to 50. Dividing by n - 1 = 1
  // gives 7.07, in hundredths 707; dividing by n would give 500.
  EXPECT_EQ(s.deviation100, 707) << "sqrt(50)";
  EXPECT_EQ(HistogramRangeCount(counts.data(), 5, 15), 1);
  // The range includes its upper end, level 10. One of two pixels is 50.00%, held as 5000.
  EXPECT_EQ(HistogramPercentile(HistogramRangeCount(counts.data(), 0, 10), s.pixels), 5000);
  EXPECT_EQ(HistogramPercentile(1, 0), -1);
}

TEST(HistogramFigures, ABinFarAboveTheAverageIsClippedAndEveryLevelShows) {
  std::array<int32_t, 256> counts{};
  counts[5] = 1;
  counts[100] = 40;
  counts[200] = 100000;
  // cap = round(4 x 100041 / 3) = 133388 > peak: the cap is the peak.
  std::array<int16_t, 256> bars = HistogramBarHeights(counts.data(), 100);
  EXPECT_EQ(bars[200], 100);
  EXPECT_EQ(bars[5], 1) << "at least one pixel of bar";
  // 40 / 100000 x 100 rounds to 0, but a bin that is not empty is raised to 1.
  EXPECT_EQ(bars[100], 1);
  EXPECT_EQ(bars[0], 0);
  // Without the cap these bins would be scaled against 5000 and shrink to the minimum bar of 1.
  counts.fill(10);
  counts[7] = 5000;
  // cap = round(4 x 7550 / 256) = 118: the tall bin is clipped.
  bars = HistogramBarHeights(counts.data(), 100);
  EXPECT_EQ(bars[7], 100);
  EXPECT_EQ(bars[8], 8) << "10 / 118 x 100 rounded";
}

}  // namespace
