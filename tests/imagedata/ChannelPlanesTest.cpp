// Channel sets: the mask vocabulary, the array operations, allocation with
// scratch pages laid out tile by tile, and mask products of planes.
#include <gtest/gtest.h>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneMasking.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "toolbox/FileErrors.h"

namespace {

// Builds a mask from channel numbers: {0, 4} gives 1 + 16 = 17, and an empty list gives 0.
ChannelMaskBits Bits(std::initializer_list<int> channels) {
  ChannelMaskBits mask = 0;
  for (int c : channels) mask |= ChannelMaskBits(1) << c;
  return mask;
}

TEST(ChannelMaskTest, IndicesCompositesAndModes) {
  struct Case {
    int16_t index;
    ChannelMaskBits mask;
  };
  // The indices -1, -2 and -3 are composites and cover the first three, four and three channels;
  // lower ones cover nothing. Index 33 gives 2, as if the shift were taken modulo 32: 33 - 32 = 1,
  // and bit 1 is 2.
  for (const Case& c : {Case{-1, 7}, Case{-2, 15}, Case{-3, 7}, Case{-4, 0}, Case{-200, 0}, Case{0, 1},
                        Case{25, 1u << 25}, Case{33, 2}})
    EXPECT_EQ(ChannelMask(c.index), c.mask) << c.index;
  // A channel is in a mask when all its bits are. Index -4 has no bits and so is in even an empty
  // mask, while -2 needs 15 and fails against 7, which lacks bit 3.
  EXPECT_TRUE(ChannelInMask(-4, 0));
  EXPECT_TRUE(ChannelInMask(-1, 15));
  EXPECT_FALSE(ChannelInMask(-2, 7));
  EXPECT_EQ(FirstChannelsMask(3), 7u);
  EXPECT_EQ(FirstChannelsMask(0), 0u);
  EXPECT_EQ(CountBits(Bits({0, 4, 25})), 3);
  EXPECT_EQ(FirstChannelInMask(Bits({4, 9})), 4);
  // 26, one past the last slot, is the answer when no channel is found.
  EXPECT_EQ(FirstChannelInMask(0), 26);
  EXPECT_EQ(FirstChannelInMask(1u << 30), 26);  // beyond the 26 channels
  // Counting starts at 1, so the second channel of {0, 4} is 4. There is no third, and the answer
  // is -4, an index that covers no channel.
  EXPECT_EQ(NthChannelInMask(2, Bits({0, 4})), 4);
  EXPECT_EQ(NthChannelInMask(3, Bits({0, 4})), -4);

  struct Mode {
    ImageMode mode;
    int16_t composite;
    ChannelMaskBits mask;
    int16_t colours;
  };
  // HSL, HSB and multichannel share composite 0 and mask 1 with the one-channel modes but report
  // no colour channels, so the colour count cannot be derived from the mask.
  for (const Mode& m : {Mode{kModeBitmap, 0, 1, 1}, Mode{kModeGrayscale, 0, 1, 1}, Mode{kModeIndexed, 0, 1, 1},
                        Mode{kModeDuotone, 0, 1, 1}, Mode{kModeRGB, -1, 7, 3}, Mode{kModeCMYK, -2, 15, 4},
                        Mode{kModeLab, -3, 7, 3}, Mode{kModeHSL, 0, 1, 0}, Mode{kModeHSB, 0, 1, 0},
                        Mode{kModeMultichannel, 0, 1, 0}}) {
    EXPECT_EQ(ModeCompositeChannel(m.mode), m.composite) << m.mode;
    EXPECT_EQ(ModeCompositeMask(m.mode), m.mask) << m.mode;
    EXPECT_EQ(ModeColorChannels(m.mode), m.colours) << m.mode;
  }
}

TEST(ChannelMaskTest, RemappingForRemovalAndInsertion) {
  // Bits above the removed one move down by one: without channel 1, bit 2 becomes 1 and bit 5
  // becomes 4, while bit 0 stays.
  EXPECT_EQ(RemapMaskForRemoval(1, Bits({0, 1, 2, 5})), Bits({0, 1, 4}));
  EXPECT_EQ(RemapMaskForRemoval(0, Bits({0})), 0u);
  EXPECT_EQ(RemapMaskForRemoval(25, Bits({24, 25})), Bits({24}));
  // Bits from the insertion point up move one higher, and the flag decides whether the new
  // channel's own bit is set.
  EXPECT_EQ(RemapMaskForInsertion(1, true, Bits({0, 1, 2})), Bits({0, 1, 2, 3}));
  EXPECT_EQ(RemapMaskForInsertion(1, false, Bits({0, 1, 2})), Bits({0, 2, 3}));
  // Bit 24 moves into 25; the old bit 25 drops.
  EXPECT_EQ(RemapMaskForInsertion(0, false, Bits({24, 25})), Bits({25}));
}

class ChannelPlanesTest : public PlaneTest {};

TEST_F(ChannelPlanesTest, InsertingNeverDropsAPlaneOrReachesTransparency) {
  ChannelPlanes planes;
  for (int16_t i = 0; i < kChannelSlotCount; ++i) planes[i] = Plane({0, 0, 4, 4});
  TTiledPlane* last = planes[24].Get();
  TTiledPlane* transparency = planes[25].Get();
  const PlaneRef extra = Plane({0, 0, 4, 4});
  // Every channel slot is taken: the insert is refused and nothing moves.
  EXPECT_FAILURE(kParamErr, InsertChannelPlane(planes, 3, extra));
  EXPECT_EQ(planes[24].Get(), last);
  EXPECT_EQ(planes[25].Get(), transparency);
  // The array holds the only reference, so the refused insert has not left one behind.
  EXPECT_EQ(last->RefCount(), 1);

  // Slots 4 to 24 move down by one and leave 24 empty. Slot 25, the transparency, takes no part in
  // the shift.
  RemoveChannelPlane(planes, 3);
  EXPECT_FALSE(planes.Holds(24));
  EXPECT_EQ(planes[23].Get(), last);
  EXPECT_EQ(planes[25].Get(), transparency);
  TTiledPlane* fourth = planes[4].Get();
  // Slot 24 is free now, so the planes from 4 up can each move one higher and the last one returns
  // to 24.
  ASSERT_FALSE(CatchAnyFailure([&] { InsertChannelPlane(planes, 4, extra); }).raised);
  EXPECT_EQ(planes[4].Get(), extra.Get());
  EXPECT_EQ(planes[5].Get(), fourth);
  EXPECT_EQ(planes[24].Get(), last);
  EXPECT_EQ(planes[25].Get(), transparency);
  EXPECT_FAILURE(kParamErr, InsertChannelPlane(planes, 25, extra));

  ReleaseChannelsOutsideMask(Bits({0, 25}), planes);
  EXPECT_EQ(ChannelPlanesMask(planes), Bits({0, 25}));
  EXPECT_EQ(CountChannelPlanes(planes), 2);
  // The end of the range is exclusive: slot 25 survives and is the first plane found.
  ClearChannelPlanesRange(planes, 0, 25);
  int16_t index = 0;
  EXPECT_EQ(FirstChannelPlaneSlot(planes, index).Get(), transparency);
  EXPECT_EQ(index, 25);
  ClearChannelPlanes(planes);
  EXPECT_FALSE(FirstChannelPlaneSlot(planes, index));
  // When nothing is found the index keeps its earlier value, so a caller has to test the returned
  // plane first.
  EXPECT_EQ(index, 25);
  EXPECT_EQ(FirstChannelIndex(planes), 26);
  EXPECT_TRUE(ChannelPlanesBounds(planes).IsEmpty());
  EXPECT_EQ(ChannelPlanesDepth(planes), 8);
}

TEST_F(ChannelPlanesTest, AllocationLaysOutTheChannelsOfATileSideBySide) {
  ChannelPlanes planes;
  // A plane is put in beforehand so that the request for no channels has something to remove.
  planes[7] = Plane({0, 0, 4, 4});
  const int32_t live = LiveBlockCount();
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateChannelPlanes(planes, 0, {0, 0, 300, 256}, 8); }).raised);
  EXPECT_EQ(CountChannelPlanes(planes), 0) << "the array is emptied first";
  EXPECT_LE(LiveBlockCount(), live);

  ASSERT_FALSE(CatchAnyFailure([&] { AllocateChannelPlanes(planes, Bits({0, 1, 2, 25}), {0, 0, 300, 256}, 8); }).raised);
  ASSERT_EQ(ChannelPlanesMask(planes), Bits({0, 1, 2, 25}));
  ASSERT_EQ(planes[0]->BlockCount(), 6);  // 3 rows of 2 tiles
  // Zero means that no page has been seen yet. The walk takes all four channels of a tile before
  // the next tile, so the 6 x 4 = 24 pages must follow one another without a gap.
  int32_t previous = 0;
  for (uint16_t tile = 0; tile < 6; ++tile) {
    for (int16_t c : {0, 1, 2, 25}) {
      EXPECT_FALSE(planes[c]->PagesDeferred());
      const int32_t page = planes[c]->Tiles().Block(tile).DiskPage();
      if (previous != 0) {
        EXPECT_EQ(page, previous + 1) << "tile " << tile << " channel " << c;
      }
      previous = page;
    }
  }

  // Planes like another set share its grid over whole tiles.
  ChannelPlanes like;
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateChannelPlanesLike(like, Bits({3}), {130, 5, 140, 10}, planes); }).raised);
  // The rectangle, given as top, left, bottom, right, grows outward to the 128-pixel grid: rows
  // 130 to 140 become 128 to 256, and columns 5 to 10 become 0 to 128.
  EXPECT_EQ(like[3]->Bounds(), (LongRect{128, 0, 256, 128}));
  EXPECT_EQ(like[3]->TileHeight(), planes[0]->TileHeight());
  EXPECT_EQ(like[3]->BlockCount(), 1);
  // An empty set has no grid to take over. The plane left in the array by the previous call must
  // be gone after the failure too.
  EXPECT_FAILURE(kParamErr, AllocateChannelPlanesLike(like, Bits({3}), {0, 0, 5, 5}, ChannelPlanes()));
  EXPECT_EQ(CountChannelPlanes(like), 0);

  // Raw planes keep their pages deferred; a failure leaves the array empty.
  ASSERT_FALSE(CatchAnyFailure([&] { AllocateChannelPlanesRaw(like, Bits({0}), {0, 0, 10, 10}, 8); }).raised);
  EXPECT_TRUE(like[0]->PagesDeferred());
  EXPECT_FAILURE(kMemFullErr, AllocateChannelPlanes(like, Bits({0, 1}), {0, 0, 23168, 23296}, 8));
  EXPECT_EQ(CountChannelPlanes(like), 0);
  ExpectConsistent();
}

TEST_F(ChannelPlanesTest, SwapsCopiesAndIdlePages) {
  ChannelPlanes a, b;
  ASSERT_FALSE(CatchAnyFailure([&] {
    AllocateChannelPlanes(a, Bits({0, 1}), {0, 0, 300, 256}, 8);
    AllocateChannelPlanes(b, Bits({0, 1, 2}), {0, 0, 300, 256}, 8);
    a[0]->FillAll(10);
    a[1]->FillAll(11);
    b[0]->FillAll(20);
    b[1]->FillAll(21);
    b[2]->FillAll(22);
    // The rectangle is exactly the first tile. Only channels present in both sets are exchanged,
    // so channel 2 of b keeps its 22.
    SwapChannelPlanesRect(a, b, {0, 0, 128, 128});
  }).raised);
  EXPECT_EQ(a[0]->GetPixel(5, 5), 20);
  EXPECT_EQ(b[1]->GetPixel(5, 5), 11);
  EXPECT_EQ(a[0]->GetPixel(200, 5), 10);
  EXPECT_EQ(b[2]->GetPixel(5, 5), 22);

  // The copy shares the planes and not just their pixels. Swapping whole sets then exchanges the
  // slots, empty ones included, which is why b loses its channel 2.
  ChannelPlanes copy(a);
  EXPECT_EQ(copy[0].Get(), a[0].Get());
  TTiledPlane* third = b[2].Get();
  SwapChannelPlanes(copy, b);
  EXPECT_EQ(copy[2].Get(), third);
  EXPECT_EQ(b[0].Get(), a[0].Get());
  EXPECT_FALSE(b.Holds(2));

  // Uniform tiles hold no pixel data: their pages go back.
  const int32_t assigned = AssignedScratchPages();
  // The earlier swap covered one whole tile, so every tile of a still holds a single value and can
  // do without its page.
  ReleaseIdleChannelPages(a);
  EXPECT_TRUE(a[0]->PagesDeferred());
  EXPECT_LT(AssignedScratchPages(), assigned);
  ExpectConsistent();
}

TEST_F(ChannelPlanesTest, MaskProducts) {
  const LongRect bounds{0, 0, 300, 256};  // tiles of 128 x 128
  PlaneRef a = Plane(bounds), b = Plane(bounds), d = Plane(bounds);
  const Samples noiseA = FillNoise(*a, 1), noiseB = FillNoise(*b, 2);
  ASSERT_FALSE(CatchAnyFailure([&] { MaskPlaneInto(a, b, d, bounds); }).raised);
  Samples expected(noiseA.size());
  // Adding 127 rounds to the nearest value: 200 x 100 = 20000 gives 20127 / 255 = 78.
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t((noiseA[i] * noiseB[i] + 127) / 255);
  EXPECT_EQ(Rows(*d), expected);

  // All three flags: 255 - (255 - a)(255 - b) / 255.
  ASSERT_FALSE(CatchAnyFailure([&] { MaskPlaneIntoEx(a, b, d, bounds, true, true, true); }).raised);
  // With 200 and 100 the inverted factors are 55 and 155; their product 8525 gives 33, and the
  // result is 222.
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = uint8_t(255 - ((255 - noiseA[i]) * (255 - noiseB[i]) + 127) / 255);
  EXPECT_EQ(Rows(*d), expected);

  // A uniform 255 tile of a copies b; a uniform 0 tile of a gives 0 without
  // touching b's blocks.
  const LongRect first{0, 0, 128, 128}, second{0, 128, 128, 256};
  ASSERT_FALSE(CatchAnyFailure([&] {
    a->FillRect(first, 255);
    a->FillRect(second, 0);
    // The log is cleared after the fills, so it counts only the blocks the mask product touches.
    Accessed().clear();
    MaskPlaneInto(a, b, d, {0, 0, 128, 256});
  }).raised);
  for (const LongRect& tile : {first, second})
    EXPECT_EQ(Accessed().count(b->Tiles().Id(b->TileIndexAt(tile.top, tile.left))), tile == first ? 1u : 0u);
  EXPECT_EQ(Rows(*d, first), Rows(*b, first));
  EXPECT_TRUE(d->TileIsUniformWith(0, 128, 0));
  // Inverting a where it is 0 makes it 255: the copy of b, inverted for the
  // result, lands in place when b is the destination.
  ASSERT_FALSE(CatchAnyFailure([&] {
    // Here d is both the second factor and the destination, so it must hold b's pixels before the
    // call. The flags invert a and the result but not d.
    b->CopyTo(d, bounds, false);
    MaskPlaneIntoEx(a, d, d, second, true, false, true);
  }).raised);
  Samples inverted = Rows(*b, second);
  for (uint8_t& v : inverted) v = uint8_t(255 - v);
  EXPECT_EQ(Rows(*d, second), inverted);
  ExpectConsistent();
}

}  // namespace
