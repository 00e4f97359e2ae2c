/*
 * Drives the `sele` mask routines on small arrays whose results can be worked out by hand, or
 * checks them against plain code written here. Each test builds byte masks, passes them as raw
 * pointers with their dimensions, and compares whole buffers, so a stray write inside a buffer
 * fails too. The histogram and similarity routines take no table argument: a setter must first
 * hand them the storage that later calls fill or read. The fixture starts the pixel routines once,
 * before the first test.
 */
#include "pixels/SelectionSuite.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "pixels/PrintSuite.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sums one entry from each of three 256-entry banks laid end to end: red at 0, green at 256, blue
// at 512. The histogram test uses it to find the bin in which a pixel must land.
uint8_t TableLuminance(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t* t = LuminanceTables();
  return uint8_t(t[red] + t[256 + green] + t[512 + blue]);
}

class SelectionSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

TEST_F(SelectionSuite, MasksAreClassifiedByTheirBytes) {
  // The cases pin the kinds at their edges: 0 for all zero, 1 for something set but nothing as
  // high as 128, 2 for a mix of bytes below 128 and at it, 3 for all at least 128, 4 for all 255.
  struct Case {
    Bytes mask;
    int16_t kind;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0}, {{255, 255, 255, 255}, 4}, {{128, 128, 128, 128}, 3},
      {{0, 0, 1, 0}, 1},  {{0, 128, 0, 0}, 2},       {{200, 255, 128, 255}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(sele::ClassifyMask::Call(c.mask.data(), 2, 2, 2), c.kind);
  // A null mask must classify like an empty one, even with a size of 5 given.
  EXPECT_EQ(sele::ClassifyMask::Call(nullptr, 0, 5, 5), 0);
}

// Marks: 127 candidate, 254 seed, 0 outside. The fill must reach every
// candidate 4-connected to a seed, whatever the stack size.
Bytes ReferenceFill(Bytes marks, int rows, int columns) {
  // Breadth-first fill on a copy of the marks. Its queue grows as needed, so no stack limit can
  // shape the result.
  std::deque<int> queue;
  for (int i = 0; i < rows * columns; ++i)
    if (marks[size_t(i)] == 254) {
      // Marked when queued, not when taken out, so no pixel enters the queue twice.
      marks[size_t(i)] = 255;
      queue.push_back(i);
    }
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    const int y = i / columns, x = i % columns;
    const int around[4][2] = {{y - 1, x}, {y + 1, x}, {y, x - 1}, {y, x + 1}};
    for (const auto& n : around) {
      // Without the column test, stepping left from column 0 would land on the last pixel of the
      // row above.
      if (n[0] < 0 || n[0] >= rows || n[1] < 0 || n[1] >= columns) continue;
      uint8_t& m = marks[size_t(n[0] * columns + n[1])];
      if (m == 127 || m == 254) {
        m = 255;
        queue.push_back(n[0] * columns + n[1]);
      }
    }
  }
  return marks;
}

TEST_F(SelectionSuite, FloodFillWithATinyStackFillsWhatALargeOneDoes) {
  // A fixed seed makes every run draw the same masks, so a failing round can be repeated.
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    const int rows = 5 + int(random() % 40), columns = 5 + int(random() % 60);
    Bytes marks(size_t(rows * columns));
    // About 62 in 100 pixels are candidates, which gives ragged regions with many branches for the
    // fill to come back to.
    for (uint8_t& m : marks) m = random() % 100 < 62 ? 127 : 0;
    // Seeds may fall on outside pixels or on each other, but at least one is always there, so the
    // fill must return true.
    for (int s = 0; s < 3; ++s) marks[random() % marks.size()] = 254;
    const Bytes expected = ReferenceFill(marks, rows, columns);

    // The small stack has room for only two spans; the result must equal that of the 4096-byte
    // one.
    for (int32_t stackBytes : {2 * sele::kFloodSpanBytes, 4096}) {
      Bytes filled = marks;
      std::vector<uint8_t> stack(static_cast<size_t>(stackBytes));
      ShortRect bounds{};
      const bool any =
          sele::FloodFillMarks::Call(filled.data(), int16_t(rows), int16_t(columns), columns, &bounds,
                                     stack.data(), stackBytes);
      ASSERT_EQ(filled, expected) << "round " << round << ", stack " << stackBytes;
      EXPECT_TRUE(any);
      // The bounds hold exactly the filled pixels.
      ShortRect want{int16_t(rows), int16_t(columns), 0, 0};
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
          if (expected[size_t(y * columns + x)] == 255) {
            // `want` starts inside out, with top and left at the far edge and bottom and right at
            // 0, so the first filled pixel sets all four sides. Bottom and right are exclusive,
            // hence the + 1.
            want.top = std::min<int16_t>(want.top, int16_t(y));
            want.left = std::min<int16_t>(want.left, int16_t(x));
            want.bottom = std::max<int16_t>(want.bottom, int16_t(y + 1));
            want.right = std::max<int16_t>(want.right, int16_t(x + 1));
          }
      EXPECT_EQ(bounds, want);
    }
  }
  // Candidates without a seed: nothing is filled, and the call must manage with a null stack of no
  // bytes.
  Bytes none = {127, 127, 0, 127};
  ShortRect bounds{};
  EXPECT_FALSE(sele::FloodFillMarks::Call(none.data(), 2, 2, 2, &bounds, nullptr, 0));
}

TEST_F(SelectionSuite, GrowingMarksTheFirstCandidateNeighbour) {
  // Source above the threshold at (1, 1): its own mark is taken first; then
  // right, left, below, above in turn as each is used up.
  Bytes source(9, 0);
  source[4] = 200;
  Bytes marks(9, 127);
  std::vector<int> order;
  for (int step = 0; step < 6; ++step) {
    const Bytes before = marks;
    const bool changed = sele::GrowStep::Call(source.data(), marks.data(), 3, 3, 3, 3, 100);
    // Stays -1 when the step changed nothing, which the returned flag must agree with.
    int which = -1;
    for (int i = 0; i < 9; ++i)
      if (before[size_t(i)] != marks[size_t(i)]) which = i;
    EXPECT_EQ(changed, which >= 0);
    order.push_back(which);
  }
  // Indices run row by row, so 4 is the centre, 5 right, 3 left, 7 below and 1 above. The sixth
  // step finds nothing: the corners are still 127 but touch the centre only diagonally.
  EXPECT_EQ(order, (std::vector<int>{4, 5, 3, 7, 1, -1}));

  // Border marks look at the mask as it was: a mark does not spread.
  Bytes column = {255, 0, 0, 0, 200};
  sele::MarkBordersVertical::Call(column.data(), 5, 1, 1);
  EXPECT_EQ(column, (Bytes{255, 128, 0, 128, 200}));
  Bytes row = {0, 0, 255, 10, 20};
  sele::MarkBordersHorizontal::Call(row.data(), 1, 5, 5);
  // The 10 beside 255 gains 128 and becomes 138. The 20 next to it stays, because its neighbour
  // was 10 before the call; reading the new 138 would have marked it.
  EXPECT_EQ(row, (Bytes{0, 128, 255, 138, 20}));
}

TEST_F(SelectionSuite, ZoomedBitsOutlinesAndSubtraction) {
  // Two bytes, zoom 3: three equal rows of six bits.
  const Bytes source = {200, 10};
  Bytes bits(6, 0xAA);
  sele::MaskToBitsZoomed::Call(source.data(), bits.data(), 1, 2, 0, 2, 2, 0, 0, 3);
  // 200 gives three set bits and 10 three clear ones, so the top six bits are 111000. The & 0xFC
  // leaves out the two low bits, which lie past the six pixels.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(bits[size_t(2 * r)] & 0xFC, 0xE0) << r;

  // A 3 x 3 selected square inside a margin: all but its centre is outline.
  Bytes mask(7 * 7, 0);
  for (int y = 2; y < 5; ++y)
    for (int x = 2; x < 5; ++x) mask[size_t(y * 7 + x)] = 255;
  Bytes outline(5, 0xFF);
  // Offset 8 is row 1, column 1 of the 7-wide mask, so every pixel looked at has neighbours in
  // memory. The square then covers columns 1 to 3: 0x70 is a full row of it, 0x50 the row with the
  // centre missing.
  sele::MaskOutline::Call(mask.data() + 8, outline.data(), 5, 5, 7, 1, 0);
  EXPECT_EQ(outline, (Bytes{0x00, 0x70, 0x50, 0x70, 0x00}));

  std::mt19937 random(8);
  Bytes a(64), b(64);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = uint8_t(random());
    b[i] = uint8_t(random());
  }
  for (uint8_t invert : {0, 1}) {
    Bytes d = b;
    sele::SubtractMask::Call(a.data(), d.data(), 8, 8, 8, 8, invert);
    for (size_t i = 0; i < d.size(); ++i) {
      // With a = 200 and b = 100 the plain result stops at 0, while the inverted one takes off 55
      // and leaves 45.
      const int amount = invert ? 255 - a[i] : a[i];
      EXPECT_EQ(d[i], std::max(0, b[i] - amount));
    }
  }
}

TEST_F(SelectionSuite, EllipseIsFullInsideEmptyOutsideAndSymmetric) {
  // An odd size gives a single centre pixel, at row 10, column 10.
  const int size = 21;
  Bytes out(size_t(size * size));
  sele::RenderEllipseMask::Call(out.data(), size, size, size, size, size, 0, 0);
  EXPECT_EQ(out[size_t(10 * size + 10)], 255);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[size_t(size * size - 1)], 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      EXPECT_EQ(out[size_t(y * size + x)], out[size_t(y * size + size - 1 - x)]);
      // Swapping row and column gives the same value only because both diameters are equal.
      EXPECT_EQ(out[size_t(y * size + x)], out[size_t(x * size + y)]);
    }
  // An edge pixel is partly covered.
  EXPECT_GT(out[size_t(10 * size)], 0);
  EXPECT_LT(out[size_t(10 * size)], 255);
  // No ellipse at all covers nothing.
  Bytes flat(4, 9);
  // The buffer starts at 9, so the zeros must be written, not merely left alone.
  sele::RenderEllipseMask::Call(flat.data(), 2, 2, 2, 0, 5, 0, 0);
  EXPECT_EQ(flat, Bytes(4, 0));
}

TEST_F(SelectionSuite, HistogramsAndSimilarityUseTheirBanks) {
  // Six banks of 256: the three channels, then the differences 1 - 2, 2 - 3 and 3 - 1, halved and
  // moved up by 128 to fit a bank.
  std::vector<uint32_t> counts(1536);
  sele::SetColorHistogram::Call(counts.data());
  const Bytes r = {10, 200}, g = {20, 100}, b = {30, 100}, mask = {255, 0};
  sele::HistogramRGB::Call(r.data(), g.data(), b.data(), mask.data(), 1, 2, 2, 2, 127);
  EXPECT_EQ(counts[10], 1u);
  EXPECT_EQ(counts[200], 0u);  // masked out
  EXPECT_EQ(counts[256 + 20], 1u);
  EXPECT_EQ(counts[512 + 30], 1u);
  // (10 - 20) >> 1 is -5, so the bin is 123 of the bank at 768.
  EXPECT_EQ(counts[768 + ((10 - 20) >> 1) + 128], 1u);
  EXPECT_EQ(counts[1280 + ((30 - 10) >> 1) + 128], 1u);

  // Every entry is 255 but two, each hit by a different pixel, so a result shows which bank was
  // read.
  Bytes tables(1536, 255);
  tables[10] = 40;                             // channel 1 of the first pixel
  tables[1024 + ((100 - 100) >> 1) + 128] = 7;  // channel 2 - 3 bin of the second
  sele::SetSimilarityTables::Call(tables.data());
  Bytes similar(2);
  sele::SimilarityRGB::Call(r.data(), g.data(), b.data(), similar.data(), 1, 2, 2, 2);
  EXPECT_EQ(similar, (Bytes{40, 7}));

  std::vector<uint32_t> luminance(256);
  sele::SetLuminanceHistogram::Call(luminance.data());
  // With a null mask both pixels count.
  sele::HistogramLuminance::Call(r.data(), g.data(), b.data(), nullptr, 1, 2, 2, 0, 0);
  EXPECT_EQ(luminance[TableLuminance(10, 20, 30)], 1u);
  EXPECT_EQ(luminance[TableLuminance(200, 100, 100)], 1u);
}

}  // namespace
