// Mask buffers: the pool, sizing, segment clipping and tracing, run painting,
// polylines, markers and the bit and byte operations.
#include <gtest/gtest.h>

#include <vector>

#include "pixels/DisplaySuite.h"
#include "pixels/PathSuite.h"
#include "tests/pixels/PathTestSupport.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class PathMask : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

TEST_F(PathMask, SizingRoutines) {
  // 576 bytes are 48 rows of 12 bytes, the same size as the padded rectangle below.
  EXPECT_EQ(path::MaskBufferSizeFor::Call({10, 10}), 3 * 4 * 48);

  LongRect padded{5, 40, 20, 70};
  path::PadMaskRect::Call(&padded);
  // The result leaves room on each side of the rectangle, with rows on multiples of 16 and columns
  // on multiples of 32.
  EXPECT_EQ(padded, (LongRect{-16, 0, 32, 96}));

  LongRect aligned{0, 33, 4, 65};
  path::AlignMaskRectH::Call(&aligned);
  // The left edge goes down from 33 to 32 and the right one up from 65 to 96, which leaves 64
  // columns, or 8 bytes, in each of 4 rows.
  EXPECT_EQ(aligned, (LongRect{0, 32, 4, 96}));
  EXPECT_EQ(path::MaskRectBytes::Call(&aligned), 8 * 4);

  LongRect limited{10, 0, 100, 64};  // 8 bytes a row
  // 80 bytes hold 10 rows of 8 bytes, so the bottom becomes 10 + 10 = 20. The value returned is
  // that bottom, not the number of rows.
  EXPECT_EQ(path::LimitMaskRectRows::Call(&limited, 80), 20);
  EXPECT_EQ(limited.bottom, 20);
  EXPECT_EQ(path::LimitMaskRectRows::Call(&limited, 1 << 20), 20);  // never grows
  EXPECT_EQ(path::NoPathOperation::Call(), 0);
}

TEST_F(PathMask, PoolHoldsThreeBuffersAndFailsForAFourth) {
  // Only the addresses of these integers matter; they serve as owner values that the pool hands
  // back on release.
  int owners[3];
  TestMask a({0, 0, 4, 32}, {2, 3}, &owners[0]);
  TestMask b({8, 64, 12, 96});
  TestMask c({0, 0, 1, 1});
  LongRect bounds;
  path::GetMaskBounds::Call(b.get(), &bounds);
  EXPECT_EQ(bounds, (LongRect{8, 64, 12, 96}));
  EXPECT_EQ(path::GetMaskScale::Call(a.get()).h, 3);
  // The top bit of rowBytes is a flag, so it is masked off before the width is compared: 32
  // columns take 4 bytes.
  EXPECT_EQ(a->pixels.rowBytes & 0x7FFF, 4);

  const LongRect rect{0, 0, 2, 2};
  std::vector<uint8_t> memory(16);
  MaskBuffer* fourth = nullptr;
  EXPECT_FAILURE(kMemFullErr, path::AcquireMaskBuffer::Call(&rect, {}, memory.data(), nullptr, &fourth));
  // A failed request leaves the caller's pointer null.
  EXPECT_EQ(fourth, nullptr);

  // A released buffer answers its owner and can be taken again.
  EXPECT_EQ(a.Release(), &owners[0]);
  path::AcquireMaskBuffer::Call(&rect, {}, memory.data(), &owners[1], &fourth);
  ASSERT_NE(fourth, nullptr);
  // No TestMask holds this buffer, so the test has to release it itself to give the place back to
  // the pool.
  EXPECT_EQ(path::ReleaseMaskBuffer::Call(fourth), &owners[1]);
}

TEST_F(PathMask, ClipSegmentToRect) {
  const LongRect clip{2, 0, 10, 20};
  // Points are in units of 1/32 pixel, vertical coordinate first. Here v = 16 lies in row 0, while
  // the clip starts at row 2.
  LongPoint a{16, 16}, b{16, 300}, pa, pb, ca, cb;
  EXPECT_FALSE(path::ClipSegmentToRect::Call(&a, &b, &clip, &pa, &pb, &ca, &cb));  // a row above

  // A horizontal segment across the rectangle is clipped in its columns only;
  // both points come back odd, the left one's h made even again.
  const LongRect wide{0, 0, 9, 19};
  a = {100, -50};
  b = {100, 900};
  ASSERT_TRUE(path::ClipSegmentToRect::Call(&a, &b, &wide, &pa, &pb, &ca, &cb));
  EXPECT_EQ(a, (LongPoint{101, -50}));
  EXPECT_EQ(b, (LongPoint{101, 901}));
  // pa and pb are the pixels of the unclipped ends, rounded down: -50 / 32 gives -2 and 901 / 32
  // gives 28. ca and cb are the clipped ends, and column 19 shows that the clip's right edge
  // counts as inside.
  EXPECT_EQ(pa, (LongPoint{3, -2}));
  EXPECT_EQ(pb, (LongPoint{3, 28}));
  EXPECT_EQ(ca, (LongPoint{3, 0}));
  EXPECT_EQ(cb, (LongPoint{3, 19}));

  // A diagonal entering through the top: the row boundary is crossed at h = 48.
  a = {-32, 0};
  b = {160, 192};
  ASSERT_TRUE(path::ClipSegmentToRect::Call(&a, &b, &clip, &pa, &pb, &ca, &cb));
  // With the ends adjusted as above to {-31, 0} and {161, 193}, the line reaches v = 64, the top
  // of row 2, at h = 95 * 193 / 192, about 95.5. That is still column 2; an odd h of 1 at the
  // start would have pushed it into column 3.
  EXPECT_EQ(ca, (LongPoint{2, 2}));
  EXPECT_EQ(cb, (LongPoint{5, 6}));
}

TEST_F(PathMask, TraceRuns) {
  // The -1 filling tells entries the trace has written from those it has left alone.
  std::vector<int16_t> runs(8, -1);
  runs[0] = 0;
  int16_t* cursor = runs.data();
  path::TraceRowRuns::Call({17, 16}, {17, 176}, {0, 0}, {0, 5}, &cursor);
  EXPECT_EQ(cursor, runs.data());
  // A run counts steps, not pixels: columns 0 to 5 are five steps, and the last pixel is not
  // included. The cursor stays put because the line never leaves its row.
  EXPECT_EQ(runs[0], 5);

  runs.assign(8, -1);
  runs[0] = 0;
  cursor = runs.data();
  path::TraceRowRuns::Call({17, 17}, {113, 17}, {0, 0}, {3, 0}, &cursor);
  // The cursor moves on one entry for each row crossed, 3 for rows 0 to 3. It ends on the entry of
  // the last row, and the entry after that is untouched.
  EXPECT_EQ(cursor, runs.data() + 3);
  EXPECT_EQ((std::vector<int16_t>(runs.begin(), runs.begin() + 5)), (std::vector<int16_t>{0, 0, 0, 0, -1}));

  // Columns: the same walk with the axes exchanged.
  runs.assign(8, 0);
  cursor = runs.data();
  path::TraceColumnRuns::Call({16, 17}, {176, 17}, {0, 0}, {5, 0}, &cursor);
  EXPECT_EQ(runs[0], 5);

  int16_t list[4] = {1, 2, 3, 4};
  path::ReverseRuns::Call(list, 3);
  EXPECT_EQ((std::vector<int16_t>(list, list + 4)), (std::vector<int16_t>{3, 2, 1, 4}));
}

TEST_F(PathMask, RunsPaintTheSamePixelsInEitherDirection) {
  TestMask forward({0, 0, 5, 16}), backward({0, 0, 5, 16});
  // Each run is one row's pixel count, and the next row starts in the column where the last one
  // stopped: 2 + 1 = 3, 3 + 2 = 5, 5 + 4 = 9. The end column 9 itself is not painted.
  int16_t runs[] = {1, 2, 4};
  path::PaintRowRuns::Call(forward.get(), {1, 2}, {3, 9}, runs);
  int16_t reversed[] = {4, 2, 1};
  // Starting from the lower end needs the runs in reverse order, and column 9 must stay clear here
  // as well.
  path::PaintRowRuns::Call(backward.get(), {3, 9}, {1, 2}, reversed);
  const LongRect all{0, 0, 5, 16};
  EXPECT_EQ(forward.Picture(all),
            "................\n"
            "..#.............\n"
            "...##...........\n"
            ".....####.......\n"
            "................\n");
  EXPECT_EQ(backward.Picture(all), forward.Picture(all));

  TestMask columns({0, 0, 8, 8});
  int16_t down[] = {2, 3};
  // Here each run belongs to one column: rows 1 and 2 in column 1, then rows 3 to 5 in column 2.
  // Row 6, the end, is left out.
  path::PaintColumnRuns::Call(columns.get(), {1, 1}, {6, 2}, down);
  EXPECT_EQ(columns.Picture({0, 0, 8, 4}),
            "....\n"
            ".#..\n"
            ".#..\n"
            "..#.\n"
            "..#.\n"
            "..#.\n"
            "....\n"
            "....\n");
}

TEST_F(PathMask, PolylineMarksPointsOnPixelCentresOnly) {
  ScopedRunBuffer runs;
  const LongRect all{0, 0, 6, 16};
  TestMask mask(all);
  // The corner's coordinates are whole multiples of 32, so it lies on pixel borders and must mark
  // nothing; a centre lies 16 units further in.
  const LongPoint centre = Centre(1, 3), corner{64, 160};
  path::StrokePolyline::Call(mask.get(), &all, &centre, 1, false);
  path::StrokePolyline::Call(mask.get(), &all, &corner, 1, false);
  EXPECT_TRUE(mask.Bit(1, 3));
  EXPECT_EQ(mask.CountSet(), 1);

  // A horizontal line between two pixel centres covers both of them.
  const LongPoint line[] = {Centre(3, 1), Centre(3, 6)};
  path::StrokePolyline::Call(mask.get(), &all, line, 2, false);
  // The runs alone would stop before column 6, so this also checks that the stroke adds the final
  // pixel.
  EXPECT_EQ(mask.Picture({3, 0, 4, 10}), ".######...\n");
  // A stroke must hand the run buffer back zeroed, after success and failure alike; the tests
  // below check both.
  EXPECT_TRUE(runs.AllZero());
}

TEST_F(PathMask, PolylineIsOnePixelWideAndKeepsToTheBuffer) {
  ScopedRunBuffer runs;
  TestMask mask({0, 0, 8, 8});
  // This clip is far larger than the mask, so the mask's own bounds have to limit the drawing.
  const LongRect everywhere{-1000, -1000, 1000, 1000};
  // Steep: one pixel in every row.
  const LongPoint steep[] = {Centre(0, 0), Centre(5, 3)};
  path::StrokePolyline::Call(mask.get(), &everywhere, steep, 2, false);
  int32_t previous = 0;
  for (int32_t v = 0; v <= 5; ++v) {
    int32_t inRow = 0, column = -1;
    // The column kept is the last one set, which stands for the row only because the count is
    // checked to be one.
    for (int32_t h = 0; h < 8; ++h)
      if (mask.Bit(v, h)) ++inRow, column = h;
    EXPECT_EQ(inRow, 1) << "row " << v;
    EXPECT_GE(column, previous);
    // The line goes down 5 rows and across 3 columns, so it may step right by at most one column
    // per row and never back.
    EXPECT_LE(column, previous + 1);
    previous = column;
  }
  EXPECT_TRUE(mask.Bit(5, 3));

  // A polyline that leaves the buffer through its corner and comes back,
  // with the scale doubling it: nothing lands outside the buffer.
  const LongPoint out[] = {{56, 56}, Centre(400, 700), Centre(2, 6)};
  // The final true argument below applies this scale: 56 * 2 = 112 = 3 * 32 + 16, the centre of
  // pixel 3 in both directions.
  TestMask scaled({0, 0, 8, 8}, {2, 2});
  path::StrokePolyline::Call(scaled.get(), &everywhere, out, 3, true);
  EXPECT_TRUE(scaled.GuardsIntact());
  EXPECT_TRUE(scaled.Bit(3, 3));  // the first point, scaled onto a pixel centre
  EXPECT_TRUE(runs.AllZero());
}

TEST_F(PathMask, ChainsThatOutgrowTheRunBufferRaise) {
  TestMask mask({0, 0, 64, 64});
  const LongRect all{0, 0, 64, 64};
  const LongPoint steep[] = {Centre(0, 0), Centre(60, 20)};
  {
    // The line crosses 60 rows and needs an entry for each, far more than the 8 available. The
    // inner block ends this buffer's life before the last call, which must then fail with the same
    // error.
    ScopedRunBuffer small(8);
    EXPECT_FAILURE(kShapeTooComplexErr, path::StrokePolyline::Call(mask.get(), &all, steep, 2, false));
    EXPECT_TRUE(small.AllZero());
  }
  EXPECT_FAILURE(kShapeTooComplexErr, path::StrokePolyline::Call(mask.get(), &all, steep, 2, false));
}

TEST_F(PathMask, ClearMaskAreaWidensToWholeBytes) {
  TestMask mask({0, 0, 4, 32});
  mask.SetAll(0xFF);
  LongRect rect{0, 3, 4, 9};
  path::ClearMaskArea::Call(mask.get(), &rect);
  // Columns 3 to 8 touch bytes 0 and 1, so the rectangle grows to columns 0 to 16. It is rewritten
  // in place to tell the caller what was really cleared.
  EXPECT_EQ(rect, (LongRect{0, 0, 4, 16}));
  EXPECT_EQ(mask.Picture({2, 0, 3, 32}), "................################\n");

  LongRect outside{10, 0, 12, 8};
  path::ClearMaskArea::Call(mask.get(), &outside);
  // A rectangle that misses the mask comes back empty.
  EXPECT_TRUE(outside.IsEmpty());
}

TEST_F(PathMask, ByteOperationsCombineWholeBytesOfBothBuffers) {
  // The masks overlap only in columns 8 to 32. Rectangles use the shared coordinates, so byte 1 of
  // the destination meets byte 0 of the source.
  TestMask source({0, 8, 4, 40}), destination({0, 0, 4, 32});
  source.SetAll(0xF0);
  destination.SetAll(0x3C);
  LongRect rect{1, 12, 3, 20};
  path::XorMaskBytes::Call(source.get(), destination.get(), &rect);
  EXPECT_EQ(rect, (LongRect{1, 8, 3, 24}));
  // 0x3C ^ 0xF0 = 0xCC in bytes 1 and 2 of rows 1 and 2 only.
  EXPECT_EQ(destination.Picture({0, 0, 3, 32}),
            "..####....####....####....####..\n"
            "..####..##..##..##..##....####..\n"
            "..####..##..##..##..##....####..\n");
  rect = {0, 0, 1, 8};
  path::OrMaskBytes::Call(source.get(), destination.get(), &rect);
  EXPECT_TRUE(rect.IsEmpty());  // outside the source
  rect = {3, 8, 4, 16};
  path::OrMaskBytes::Call(source.get(), destination.get(), &rect);
  // 0x3C | 0xF0 = 0xFC. Clearing the source's bits afterwards gives 0xFC & ~0xF0 = 0x0C.
  EXPECT_EQ(destination.Picture({3, 8, 4, 16}), "######..\n");
  path::ClearMaskBytes::Call(source.get(), destination.get(), &rect);
  EXPECT_EQ(destination.Picture({3, 8, 4, 16}), "....##..\n");
  EXPECT_TRUE(destination.GuardsIntact());
}

TEST_F(PathMask, AndMaskBitsIsExactAtBothEdges) {
  TestMask mask({0, 0, 4, 32});
  mask.SetAll(0xFF);
  // A 2-row source: alternate bits, then all set but column 9.
  std::vector<uint8_t> sourceBits = {0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0xBF, 0xFF, 0xFF};
  PortPixelRecord source;
  source.baseAddress = sourceBits.data();
  // The flag bit is set on purpose: the routine has to take the row stride as 4 bytes, without it.
  source.rowBytes = 0x8000 | 4;
  source.bounds = {10, 20, 12, 52};
  const LongRect rect{1, 3, 3, 13};
  path::AndMaskBits::Call(mask.get(), &rect, &source, {10, 25});
  // Mask pixel (y, x) takes source row y - 1, column x + 2 (bounds coordinates).
  EXPECT_EQ(mask.Picture({0, 0, 4, 16}),
            "################\n"
            "###.#.#.#.#.####\n"
            "#######.########\n"
            "################\n");
}

TEST_F(PathMask, StampMarkerDrawsThroughItsMask) {
  const uint8_t image[7] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  const uint8_t cover[7] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
  TestMask mask({0, 0, 10, 16});
  mask.SetAll(0xFF);
  // The marker is 7 by 7 around its centre, with bit 6 leftmost, so it covers rows 1 to 7 and
  // columns 2 to 8. Pixels under the cover are cleared first, then the image bits are set; the
  // diagonal passes through the centre at row 4, column 5.
  path::StampMarker::Call(mask.get(), Centre(4, 5), image, cover);
  EXPECT_EQ(mask.Picture({0, 0, 9, 16}),
            "################\n"
            "###......#######\n"
            "##.#.....#######\n"
            "##..#....#######\n"
            "##...#...#######\n"
            "##....#..#######\n"
            "##.....#.#######\n"
            "##......########\n"
            "################\n");

  // Cut by the left side; at the right side only the first byte is written.
  TestMask edges({0, 0, 10, 16});
  path::StampMarker::Call(edges.get(), Centre(4, 0), image, cover);
  // With the image as its own cover, only the diagonal's pixels are touched. The marker spans
  // columns 11 to 17, so its last two rows fall off the right side.
  path::StampMarker::Call(edges.get(), Centre(4, 14), image, image);
  EXPECT_EQ(edges.Picture({1, 0, 8, 16}),
            "...........#....\n"
            "............#...\n"
            ".............#..\n"
            "#.............#.\n"
            ".#.............#\n"
            "..#.............\n"
            "...#............\n");
}

TEST_F(PathMask, AndMaskPatternKeepsBitsOutsideTheRectangle) {
  TestMask mask({8, 0, 16, 24});
  mask.SetAll(0xFF);
  // Rows 10, 11 and 12 take pattern bytes 2, 3 and 4.
  const uint8_t pattern[8] = {0, 0, 0xAA, 0x00, 0xF0, 0, 0, 0};
  const LongRect rect{10, 3, 13, 19};
  path::AndMaskPattern::Call(mask.get(), &rect, pattern);
  // Pattern rows are not counted from the rectangle's top, which would pick bytes 0 to 2. The
  // columns follow the mask's bytes as well: 0xF0 sets columns 8 to 11, not a group starting at
  // column 3.
  EXPECT_EQ(mask.Picture({9, 0, 14, 24}),
            "########################\n"
            "###.#.#.#.#.#.#.#.######\n"
            "###................#####\n"
            "####....####....########\n"
            "########################\n");
}

TEST_F(PathMask, XorMaskToViewHandsOverTheBufferRectangle) {
  // These are static because a lambda installed as a plain function pointer cannot capture locals.
  static ShortRect source, destination;
  static PortPixelRecord* record;
  const auto saved = disp::XorMaskToScreen::Current();
  disp::XorMaskToScreen::Install([](PortPixelRecord* r, const ShortRect* s, const ShortRect* d,
                                    const PortRegion*) {
    record = r;
    source = *s;
    destination = *d;
  });
  TestMask mask({10, 32, 20, 64});
  const LongRect rect{12, 40, 14, 48};
  const ShortRect target{100, 200, 102, 208};
  path::XorMaskToView::Call(mask.get(), &rect, &target);
  // The replaced routine is put back before the checks, so a failed expectation cannot leave the
  // recording one installed for later tests.
  if (saved != nullptr)
    disp::XorMaskToScreen::Install(saved);
  else
    disp::XorMaskToScreen::Uninstall();
  EXPECT_EQ(record, &mask->pixels);
  // The source is measured from the buffer's corner: 12 - 10 = 2 and 40 - 32 = 8. The target
  // passes through unchanged.
  EXPECT_EQ(source, (ShortRect{2, 8, 4, 16}));
  EXPECT_EQ(destination, target);
}

}  // namespace
