// The data-exchange buffer against a document's pixels: every layout with
// dummy planes, the edge policies, the sample rate, reuse of what the
// buffer holds, the direct tile path, write-back (16-bit too), refused
// requests, and the order in which a document's planes reach a module.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/exchange/FilterBuffer.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Given to every buffer as the error to raise for a bad request, so the tests can tell it from the
// fixed codes.
constexpr ErrorCode kKindError = -30100;
// Sample rates are fixed point with 16 fraction bits, so this is a rate of 1.
constexpr int32_t kOne = 0x10000;

// Storage from the heap, filled with a marker so that untouched bytes show.
class TestBuffer final : public FilterBuffer {
 public:
  using FilterBuffer::FilterBuffer;
  // Released here because a call from the base class destructor would no longer reach this
  // override.
  ~TestBuffer() override { ReleaseStorage(); }
  // Goes up with each new block, which lets a test see whether storage was kept or replaced.
  int allocations = 0;

 protected:
  // block_ keeps ownership; the pointer is good until the storage is released or allocated again.
  uint8_t* AllocateStorage(int64_t bytes) override {
    ++allocations;
    block_.assign(size_t(bytes), kMarker);
    return block_.data();
  }
  void ReleaseStorage() override { block_ = {}; }

 public:
  static constexpr uint8_t kMarker = 0xEE;

 private:
  std::vector<uint8_t> block_;
};

// A document of 200 rows and 300 columns with different noise in each of its three channels, and a
// copy of that noise to compare with.
class FilterBufferTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    document_ = Document(200, 300, false);
    for (int16_t c = 0; c < 3; ++c) {
      channels_[c] = document_->GetChannelRef(c);
      // The copy is taken once, so tests may change the planes afterwards and still know what they
      // held at first.
      pixels_[size_t(c)] = FillNoise(*channels_[c], 40u + uint32_t(c));
    }
  }
  uint8_t Pixel(int c, int v, int h) const { return pixels_[size_t(c)][size_t(v) * 300 + size_t(h)]; }

  // The sample of buffer plane k at (v, h) of the request.
  static uint8_t At(const FilterData& d, const LongRect& rect, int k, int v, int h) {
    // The steps alone describe the layout, so this one formula reads every case. Coordinates are
    // those of the request, taken from its top left corner, and may be negative outside the image.
    return d.data[int64_t(v - rect.top) * d.steps.row + int64_t(h - rect.left) * d.steps.column +
                  int64_t(k) * d.steps.plane];
  }

  TImageDocument* document_ = nullptr;
  ChannelPlanes channels_;
  std::array<Samples, 3> pixels_;
  const LongRect image_{0, 0, 200, 300};
};

TEST_F(FilterBufferTest, EveryLayoutHoldsTheDocumentsPixelsWithItsDummyPlanes) {
  const LongRect rect{10, 20, 150, 170};  // across tiles of 128
  struct Case {
    int16_t layout;
    int32_t column, row, plane;  // in samples; 5 planes, 150 x 140
  };
  // The steps follow from 150 columns, 140 rows and 5 planes: layout 0 has 5 * 150 = 750 per row,
  // layout 3 has 5 * 140 = 700 per column. Layout 5 pads the row from 150 to 160, the next
  // multiple of 16.
  const Case cases[] = {{0, 5, 750, 1},   {1, 5, 750, 1},       {2, 1, 750, 150},
                        {3, 700, 5, 1},   {4, 700, 1, 140},     {5, 1, 160, 160 * 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    TestBuffer buffer(channels_, image_, {}, kKindError, false);
    // Asks for planes 0 to 2 with one dummy plane before and one after, filled with 7. The answer
    // is false because the new buffer holds nothing yet.
    EXPECT_FALSE(buffer.Request(rect, 0, 2, 1, 1, c.layout, kPadRefuse, 7, kOne));
    const FilterData d = buffer.GetData();
    EXPECT_EQ(d.steps.column, c.column);
    EXPECT_EQ(d.steps.row, c.row);
    EXPECT_EQ(d.steps.plane, c.plane);
    ASSERT_NE(d.data, nullptr);
    if (c.column == 1) {
      // The address matches the column modulo 16: column 20 starts 4 bytes past a boundary, so
      // column 32 falls on one.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(d.data) % 16, uintptr_t(rect.left % 16));
    }
    // Mismatches are counted and checked once, since each layout has 21000 positions to look at.
    int wrong = 0;
    for (int v = rect.top; v < rect.bottom; ++v)
      for (int h = rect.left; h < rect.right; ++h) {
        wrong += At(d, rect, 0, v, h) != 7 || At(d, rect, 4, v, h) != 7;
        // Plane k of the document is plane k + 1 of the buffer, behind the leading dummy plane.
        for (int k = 0; k < 3; ++k) wrong += At(d, rect, k + 1, v, h) != Pixel(k, v, h);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(FilterBufferTest, TheEdgePolicyFillsWhatLiesOutsideTheImage) {
  const LongRect rect{-2, 290, 4, 303};  // two rows above, three columns past the right
  struct Case {
    int16_t padding;
    int outsideRight, above;  // expected at (1, 301) and (-1, 295); -1: the edge pixel
  };
  const Case cases[] = {{255, 255, 255}, {0, 0, 0}, {kPadRepeatEdge, -1, -1}, {kPadLeave, TestBuffer::kMarker,
                                                                               TestBuffer::kMarker}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padding);
    TestBuffer buffer(channels_, image_, {}, kKindError, false);
    buffer.Request(rect, 1, 1, 0, 0, 0, c.padding, -1, kOne);
    const FilterData d = buffer.GetData();
    // Column 301 lies past the last one, so repeating the edge gives column 299 of the same row.
    EXPECT_EQ(At(d, rect, 0, 1, 301), c.outsideRight < 0 ? Pixel(1, 1, 299) : c.outsideRight);
    EXPECT_EQ(At(d, rect, 0, -1, 295), c.above < 0 ? Pixel(1, 0, 295) : c.above);
    // At the corner both coordinates are pulled in, from (-2, 302) to (0, 299).
    EXPECT_EQ(At(d, rect, 0, -2, 302), c.above < 0 ? Pixel(1, 0, 299) : c.above) << "the corner";
    EXPECT_EQ(At(d, rect, 0, 3, 296), Pixel(1, 3, 296)) << "inside";
  }
  TestBuffer refusing(channels_, image_, {}, kKindError, false);
  // The request itself is accepted; the refusal comes when the data is asked for.
  refusing.Request(rect, 1, 1, 0, 0, 0, kPadRefuse, -1, kOne);
  EXPECT_FAILURE(kKindError, refusing.GetData());
  // Wholly outside, the nearest edge line is repeated.
  TestBuffer outside(channels_, image_, {}, kKindError, false);
  outside.Request({-10, 400, -5, 405}, 0, 0, 0, 0, 0, kPadRepeatEdge, -1, kOne);
  EXPECT_EQ(At(outside.GetData(), {-10, 400, -5, 405}, 0, -7, 402), Pixel(0, 0, 299));
}

TEST_F(FilterBufferTest, ARateTakesEveryNthSampleOfEveryNthRow) {
  TestBuffer buffer(channels_, image_, {}, kKindError, false);
  const LongRect rect{0, 0, 10, 10};
  // 0x20000 + 0x4000 is 2.25 in fixed point.
  buffer.Request(rect, 0, 0, 0, 0, 0, kPadRefuse, -1, 2 * kOne + 0x4000);  // 2.25 rounds to 2
  EXPECT_EQ(buffer.CurrentRequest().rate, 2);
  const FilterData d = buffer.GetData();
  int wrong = 0;
  for (int v = 0; v < 10; ++v)
    for (int h = 0; h < 10; ++h) wrong += At(d, rect, 0, v, h) != Pixel(0, 2 * v, 2 * h);
  EXPECT_EQ(wrong, 0);
  // A rate below one counts as one.
  buffer.Request(rect, 0, 0, 0, 0, 0, kPadRefuse, -1, kOne / 2);
  EXPECT_EQ(buffer.CurrentRequest().rate, 1);
}

TEST_F(FilterBufferTest, WhatTheBufferHoldsIsNotCopiedAgain) {
  TestBuffer buffer(channels_, image_, {}, kKindError, false);
  buffer.Request({0, 0, 40, 40}, 0, 2, 0, 0, 0, kPadRefuse, -1, kOne);
  const FilterData first = buffer.GetData();
  // Changes the document behind the buffer's back, so a value that is still the old one proves
  // that nothing was copied again.
  channels_[0]->FillAll(0);
  EXPECT_TRUE(buffer.Request({10, 10, 20, 30}, 0, 2, 0, 0, 0, kPadRefuse, -1, kOne)) << "a part of what it holds";
  const FilterData part = buffer.GetData();
  EXPECT_EQ(part.data, first.data + 10 * first.steps.row + 10 * first.steps.column);
  EXPECT_EQ(part.data[0], Pixel(0, 10, 10)) << "nothing was read again";
  EXPECT_EQ(buffer.allocations, 1);
  // A smaller rectangle (at least 80% of the storage) keeps the storage; a
  // much smaller one lets it go.
  EXPECT_FALSE(buffer.Request({0, 2, 38, 42}, 0, 2, 0, 0, 0, kPadRefuse, -1, kOne));
  // The rectangle reaches column 42 and the buffer held 40, so it had to be read again. Its 38 x
  // 40 pixels are 95% of the 1600 held, so the block stays.
  EXPECT_EQ(buffer.GetData().data[0], 0) << "read again";
  EXPECT_EQ(buffer.allocations, 1);
  buffer.Request({0, 0, 4, 4}, 0, 2, 0, 0, 0, kPadRefuse, -1, kOne);
  // Planes lie side by side in layout 0, so byte 1 is plane 1, which was not overwritten with
  // zeros.
  EXPECT_EQ(buffer.GetData().data[1], Pixel(1, 0, 0));
  EXPECT_EQ(buffer.allocations, 2);
  buffer.Reset();
  const FilterData none = buffer.GetData();
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.steps.row, 0);
}

TEST_F(FilterBufferTest, AOnePlaneOutputInsideATileIsTheTileItself) {
  TestBuffer buffer(channels_[1], {}, image_, kKindError, true);
  // Lies wholly inside the first tile of 128 by 128, which the direct path needs.
  const LongRect rect{5, 5, 20, 100};
  buffer.Request(rect, 0, 0, 0, 0, 0, kPadRefuse, -1, kOne);
  ASSERT_TRUE(buffer.DirectPath());
  const FilterData d = buffer.GetData();
  EXPECT_EQ(d.steps.row, channels_[1]->RowStride());
  EXPECT_EQ(d.steps.column, 1);
  EXPECT_EQ(buffer.allocations, 0);
  EXPECT_EQ(d.data[0], Pixel(1, 5, 5));
  // Row 3 and column 2 of the request are pixel (8, 7). The inverted value is sure to differ from
  // the one before.
  d.data[3 * d.steps.row + 2] = uint8_t(~Pixel(1, 8, 7));
  buffer.Reset();
  EXPECT_EQ(channels_[1]->GetPixel(8, 7), uint8_t(~Pixel(1, 8, 7)));
  // Across two tiles it is a copy, written back when the module moves on.
  buffer.Request({100, 100, 140, 140}, 0, 0, 0, 0, 0, kPadRefuse, -1, kOne);
  EXPECT_FALSE(buffer.DirectPath());
  const FilterData copy = buffer.GetData();
  // Position (30, 30) in a request that starts at (100, 100) is pixel (130, 130), beyond the tile
  // border at 128.
  copy.data[30 * copy.steps.row + 30] = 1;
  // Any request for another place makes the buffer write its copy back first.
  buffer.Request({0, 0, 1, 1}, 0, 0, 0, 0, 0, kPadRefuse, -1, kOne);
  EXPECT_EQ(channels_[1]->GetPixel(130, 130), 1);
}

TEST_F(FilterBufferTest, WritingBackStaysInsideTheImageAndKeepsSixteenBitSamples) {
  TestBuffer output(channels_, image_, {}, kKindError, true);
  // Hangs over the bottom and the right edge by ten pixels each; what is written there must be
  // dropped.
  const LongRect rect{190, 290, 210, 310};
  output.Request(rect, 0, 2, 0, 0, 0, 0, -1, kOne);
  const FilterData d = output.GetData();
  for (int v = 0; v < 20; ++v)
    for (int h = 0; h < 20; ++h)
      for (int k = 0; k < 3; ++k) d.data[v * d.steps.row + h * d.steps.column + k] = 9;
  output.Reset();
  EXPECT_EQ(channels_[2]->GetPixel(199, 299), 9);
  // The pixel just outside the request's top left corner, which must keep its value.
  EXPECT_EQ(channels_[2]->GetPixel(189, 289), Pixel(2, 189, 289));

  const LongRect bounds{0, 0, 100, 120};
  PlaneRef deep = Plane(bounds, 16);
  const Samples stored = FillNoise(*deep, 77);
  TestBuffer sixteen(deep, {}, bounds, kKindError, true);
  sixteen.Request({3, 4, 97, 117}, 0, 0, 0, 0, 0, kPadRefuse, -1, kOne);
  const FilterData s = sixteen.GetData();
  EXPECT_EQ(s.steps.column, 2);
  // The byte offset of row 3, column 4 with 120 samples of two bytes in a row: (360 + 4) * 2 =
  // 728.
  const size_t at = (3 * 120 + 4) * 2;
  EXPECT_EQ(s.data[0], stored[at + 1]) << "low byte first";
  EXPECT_EQ(s.data[1], stored[at]);
  sixteen.Reset();
  // The two bytes are swapped on the way out and again on the way back, so a buffer that nobody
  // touched leaves every row as it was.
  EXPECT_EQ(Rows(*deep), stored) << "read and written back unchanged";
}

TEST_F(FilterBufferTest, BadRequestsAreRefusedBeforeAnythingMoves) {
  TestBuffer input(channels_, image_, {}, kKindError, false);
  TestBuffer output(channels_, image_, {}, kKindError, true);
  const LongRect rect{0, 0, 10, 10};
  EXPECT_FAILURE(kKindError, input.Request(rect, 0, 3, 0, 0, 0, 0, -1, kOne));  // plane 3 of three
  EXPECT_FAILURE(kKindError, input.Request(rect, 2, 1, 0, 0, 0, 0, -1, kOne));
  EXPECT_FAILURE(kKindError, input.Request(rect, 0, 0, -1, 0, 0, 0, -1, kOne));
  EXPECT_FAILURE(kKindError, input.Request(rect, 0, 0, 0, 0, 6, 0, -1, kOne));
  EXPECT_FAILURE(kKindError, input.Request(rect, 0, 0, 0, 0, 0, 0, 256, kOne));
  // An output must write back what it holds, and skipped pixels would have no value to write, so
  // only a rate of 1 is taken.
  EXPECT_FAILURE(kExchangeNotSupported, output.Request(rect, 0, 0, 0, 0, 0, 0, -1, 2 * kOne));
  // The padding is looked at only when the data is fetched, so this request passes and GetData
  // raises.
  input.Request(rect, 0, 0, 0, 0, 0, 256, -1, kOne);
  EXPECT_FAILURE(kKindError, input.GetData());  // padding above 255
  input.Request(rect, 0, 0, 0, 0, 0, -4, -1, kOne);
  EXPECT_FAILURE(kExchangeNotSupported, input.GetData());
  // So many dummy planes that the storage would pass 2 GB.
  EXPECT_FAILURE(kMemFullErr, input.Request({0, 0, 30000, 30000}, 0, 0, 3, 0, 0, 0, -1, kOne));
  // 30000 x 30000 samples in four planes would take 3.6 GB. After a refused request the buffer
  // must not claim to hold anything.
  EXPECT_FALSE(input.HoldsData());
  // An unordered rectangle is the empty request.
  EXPECT_FALSE(input.Request({10, 10, 5, 5}, 0, 0, 0, 0, 0, 0, -1, kOne));
  EXPECT_EQ(input.GetData().data, nullptr);
  // No planes at all is a silent failure.
  EXPECT_FAILURE(0, TestBuffer(ChannelPlanes(), image_, {}, kKindError, false));
}

TEST_F(FilterBufferTest, ADocumentsPlanesReachModulesLayerFirst) {
  TImageDocument* layered = Document(20, 20, true);
  ChannelPlanes all, ordered;
  // Slots 0 to 2 are the layer's colours, 3 its mask and 25 its transparency.
  for (int16_t c : {0, 1, 2, 3, 25}) all[c] = Plane({0, 0, 20, 20});
  all[5] = Plane({0, 0, 20, 20});  // beyond the stored channels
  PlaneCounts counts;
  OrderPlanesForPlugIn(all, *layered, ordered, counts);
  for (int16_t c : {0, 1, 2}) EXPECT_EQ(ordered[c].Get(), all[c].Get());
  EXPECT_EQ(ordered[3].Get(), all[25].Get()) << "the transparency after the layer's colours";
  EXPECT_EQ(ordered[4].Get(), all[3].Get()) << "then the layer mask (the slot at the stored count)";
  EXPECT_FALSE(ordered.Holds(5));
  EXPECT_EQ(counts.layerPlanes, 3);
  EXPECT_EQ(counts.transparency, 1);
  EXPECT_EQ(counts.layerMasks, 1);
  EXPECT_EQ(counts.invertedLayerMasks, 0);
  EXPECT_EQ(counts.others, 0);

  // Without a transparency plane every channel is another plane.
  all[25] = PlaneRef();
  // The same counts are passed again, so the call has to start them from zero: layerPlanes falls
  // from 3 to 0. Slots 3 and 5 still hold planes, yet only the three channels of document_ are
  // counted.
  OrderPlanesForPlugIn(all, *document_, ordered, counts);
  EXPECT_EQ(counts.layerPlanes, 0);
  EXPECT_EQ(counts.others, 3);
  EXPECT_EQ(counts.Total(), 3);
}

}  // namespace
