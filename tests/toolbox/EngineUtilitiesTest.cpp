/*
 * Checks toolbox helpers that need no window: geometry with defined rounding, a chunked array, a
 * retry loop, alert and flag services, and channel lists. Most cases compare plain results, while
 * the retry cases record every value tried. The service cases replace entries in the shared table
 * from GetEngineServiceHooks and set them back to null at the end, so that later cases do not meet
 * them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/FailureTesting.h"
#include "toolbox/DynArray.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/RetryOnFailure.h"

namespace {

TEST(EngineGeometryTest, DivideAndMultiplyByZoomFactors) {
  struct Case {
    int32_t a;
    // A negative factor swaps the two operations: dividing -5 by -2 gives -10, and multiplying it
    // by -2 gives -3. Without ceiling the halves round toward minus infinity, so -5 / 2 is -3;
    // with ceiling it is -2.
    int16_t factor;
    bool ceiling;
    int32_t divided;
    int32_t multiplied;
  } cases[] = {
      {-5, 2, false, -3, -10}, {-5, 2, true, -2, -10}, {-5, -2, false, -10, -3},
      {-5, -2, true, -10, -2}, {7, 2, false, 3, 14},   {7, 2, true, 4, 14},
  };
  for (const Case& c : cases) {
    LongPoint p{c.a, c.a}, out;
    DividePointRounded(out, p, c.factor, c.ceiling);
    EXPECT_EQ(out.v, c.divided) << c.a << " / " << c.factor;
    MultiplyPointRounded(out, p, c.factor, c.ceiling);
    EXPECT_EQ(out.h, c.multiplied) << c.a << " * " << c.factor;
  }
  LongRect r{0, 0, 5, 5}, scaled;
  // The far edges are 5 / 2 = 2.5 and round up to 3, so the scaled rectangle still covers all of
  // the original.
  ScaleRectOutward(scaled, r, 2);
  EXPECT_EQ(scaled, (LongRect{0, 0, 3, 3}));
}

// Collects the parts of outer that inner leaves uncovered, in the order the iterator yields them.
// Construct must come before the first Next, and Next answers false when no band is left.
std::vector<LongRect> Bands(LongRect inner, LongRect outer) {
  TRectDifference diff;
  diff.Construct(inner, outer);
  std::vector<LongRect> bands;
  LongRect band;
  while (diff.Next(band)) bands.push_back(band);
  return bands;
}

TEST(EngineGeometryTest, RectDifference) {
  LongRect outer{0, 0, 10, 10};
  // An inner rectangle that covers everything leaves no band; one that misses outer entirely
  // leaves outer whole.
  EXPECT_TRUE(Bands({-1, -1, 11, 11}, outer).empty());
  EXPECT_EQ(Bands({20, 20, 30, 30}, outer), (std::vector<LongRect>{outer}));
  // The first two bands span the full 0 to 10 on either side of the inner rectangle. The last two
  // cover only its own span, 3 to 6, so no area is given twice.
  EXPECT_EQ(Bands({2, 3, 5, 6}, outer),
            (std::vector<LongRect>{{0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3, 2, 6}, {5, 3, 10, 6}}));
}

TEST(EngineGeometryTest, GridsPinsAndRatios) {
  // Rounding down goes toward minus infinity, not toward zero, so -1 gives -10.
  EXPECT_EQ(RoundDownToGrid(-1, 0, 10), -10);
  EXPECT_EQ(RoundUpToGrid(1, 0, 10), 10);
  // The second argument shifts the grid: its lines lie at 3, 13, 23 and 33, and 25 falls back to
  // 23.
  EXPECT_EQ(RoundDownToGrid(25, 3, 10), 23);
  EXPECT_EQ(RoundDownToGrid(-10, 0, 10), -10);
  int16_t a = 640, b = 480;
  // The greatest common divisor is 160, which leaves 4 and 3.
  ReduceRatio(a, b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 3);
  ShortRect r{-5, 2, 5, 12};
  // The top edge at -5 has to come down by 5 and the right edge at 12 has to go left by 2. The
  // result is true because the rectangle changed; one already inside answers false.
  EXPECT_TRUE(PinRectInside(r, ShortPoint{0, 0}, ShortPoint{100, 10}));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 10);  // the bottom-right move wins
  ShortRect inside{1, 1, 2, 2};
  EXPECT_FALSE(PinRectInside(inside, ShortPoint{0, 0}, ShortPoint{10, 10}));
}

TEST(DynArrayTest, ElementAndChunkRoundingAndGrowth) {
  TDynArray array;
  array.Construct(12, 100);
  // An element of 12 bytes is rounded up to 16, and the chunk of 100 bytes to whole elements: 7 x
  // 16 = 112.
  EXPECT_EQ(array.ElementSize(), 16);
  EXPECT_EQ(array.ChunkBytes(), 112);
  // A failure raised outside any frame ends the program, so growth runs inside a catching one.
  CatchAnyFailure([&] {
    array.Grow(3, [](void* e, void*) { *static_cast<int32_t*>(e) = 7; });
  });
  EXPECT_EQ(array.Count(), 7);  // a whole chunk of 112 bytes
  // Elements are numbered from 1, so index 7 is the last of the seven.
  EXPECT_EQ(*static_cast<int32_t*>(array.At(7)), 7);
  *static_cast<int32_t*>(array.At(5)) = 9;
  auto isNine = [](const void* e, void*) { return *static_cast<const int32_t*>(e) == 9; };
  EXPECT_EQ(array.FindFrom(0, isNine, nullptr), 5);
  // The search does not wrap round to element 5. Zero can mean "not found" because no element has
  // that number.
  EXPECT_EQ(array.FindFrom(6, isNine, nullptr), 0);
  array.Dispose();
  EXPECT_EQ(array.Count(), 0);
}

TEST(RetryOnFailureTest, StepsDownToTheMinimumThenLetsTheFailureThrough) {
  // Static, because the callbacks below are lambdas without captures and could not reach a local
  // vector.
  static std::vector<int32_t> tried;
  tried.clear();
  CaughtFailure caught = CatchAnyFailure([] {
    // Without a step function the value drops by one after each failure. The minimum, 2, is still
    // tried, and its failure is the one that gets out.
    RunWithRetryOnFailure(10, 2, nullptr, nullptr,
                          [](int32_t v, void*) {
                            tried.push_back(v);
                            RaiseFailure(kMemFullErr, 0);
                          },
                          nullptr);
  });
  EXPECT_EQ(caught.error, kMemFullErr);
  EXPECT_EQ(tried, (std::vector<int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2}));

  tried.clear();
  int32_t result = 0;
  CatchAnyFailure([&] {
    // The step function halves the value: 10 and 5 fail, 5 / 2 gives 2, and that attempt succeeds.
    // The value that worked is returned.
    result = RunWithRetryOnFailure(10, 2, [](int32_t v, void*) { return v / 2; }, nullptr,
                                   [](int32_t v, void*) {
                                     tried.push_back(v);
                                     if (v > 4) RaiseFailure(kMemFullErr, 0);
                                   },
                                   nullptr);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(tried, (std::vector<int32_t>{10, 5, 2}));

  tried.clear();
  caught = CatchAnyFailure([] {
    // A cancel by the user is not retried: one attempt is made and the code passes straight
    // through.
    RunWithRetryOnFailure(10, 2, nullptr, nullptr,
                          [](int32_t v, void*) {
                            tried.push_back(v);
                            RaiseFailure(kUserCancelled, 0);
                          },
                          nullptr);
  });
  EXPECT_EQ(caught.error, kUserCancelled);
  EXPECT_EQ(tried.size(), 1u);
}

}  // namespace

#include "toolbox/EngineServices.h"
#include "toolbox/FourCharCode.h"

namespace {

TEST(EngineServicesTest, ConfirmRaisesSilentlyUnlessTheFirstButton) {
  auto& hooks = GetEngineServiceHooks();
  hooks.showAlertChecked = [](int16_t) { return 2; };
  // Any failure here carries code 0, which unwinds the caller without showing a second alert.
  EXPECT_FAILURE(0, ConfirmWithAlertOrFail(300));
  hooks.showAlertChecked = [](int16_t) { return 1; };
  EXPECT_FALSE(CatchAnyFailure([] { ConfirmWithAlertOrFail(300); }).raised);
  hooks.showAlertChecked = nullptr;
}

TEST(EngineServicesTest, PropertyWinsOverTheIniKey) {
  auto& hooks = GetEngineServiceHooks();
  hooks.getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    *value = 1;
    // The hook's result says whether the property exists, and the value travels through the
    // pointer. It answers only for this selector and signature, so both must have been passed on
    // correctly.
    return selector == 7 && signature == FourCC("8RUZ");
  };
  EXPECT_TRUE(GetPropertyOrIniFlag(7, "NoSuchKeyForTests"));
  hooks.getProperty = nullptr;
}

}  // namespace

#include "toolbox/ChannelLists.h"

namespace {

TEST(ChannelListsTest, ListsAndTargetModes) {
  int16_t list[kChannelListLength];
  // RGB with red and blue: several components, the unselected green stands as the composite.
  EXPECT_EQ(GetChannelListForMode(3, 0b101, list), 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], -8);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(list[3], kNoChannel);
  // One channel alone is multichannel; transparency is dropped.
  EXPECT_EQ(GetChannelListForMode(4, 0b10 | (1u << 25), list), 7);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], kNoChannel);

  bool all = false;
  EXPECT_EQ(GetTargetChannelMode(1, 1, &all), 1);
  EXPECT_TRUE(all);
  // Mode 8 with its only channel selected answers as mode 1.
  EXPECT_EQ(GetTargetChannelMode(8, 1, &all), 1);
  // Two of three components keep the mode but are not all of them; a single one, as in the last
  // call, turns the answer into 7.
  EXPECT_EQ(GetTargetChannelMode(3, 0b011, &all), 3);
  EXPECT_FALSE(all);
  EXPECT_EQ(GetTargetChannelMode(4, 0b1111, &all), 4);
  EXPECT_TRUE(all);
  EXPECT_EQ(GetTargetChannelMode(3, 0b100, &all), 7);
  EXPECT_FALSE(all);
}

}  // namespace
