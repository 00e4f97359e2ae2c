// Wind: light streaks blown downwind from the edges of light areas.
#include <gtest/gtest.h>

#include "plugins/bundled/effects/WindKernel.h"
#include "tests/plugins/effects/EffectTestPictures.h"

namespace {

using namespace effects;

// A dark picture with a light upright bar at columns 40..44.
TestPicture Bar(int channels, bool alpha = false) {
  // Outside the bar each channel has its own level, 30 + k, so mixed-up channels would show.
  TestPicture p(100, 60, channels, alpha);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      for (int k = 0; k < channels; ++k) p.At(x, y)[k] = x >= 40 && x < 45 ? 230 : 30 + k;
  // The loop above wrote picture levels into the last channel as well; this makes every pixel
  // opaque.
  if (alpha)
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) p.At(x, y)[channels - 1] = 255;
  return p;
}

TEST(Wind, StreaksGoDownwindOnlyAndOnlyLighten) {
  struct Case {
    WindMethod method;
    WindDirection direction;
    int channels;
  };
  const Case cases[] = {{WindMethod::kWind, WindDirection::kFromRight, 3},
                        {WindMethod::kBlast, WindDirection::kFromLeft, 1},
                        {WindMethod::kStagger, WindDirection::kFromRight, 4},
                        {WindMethod::kWind, WindDirection::kFromLeft, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.method)) + " " + std::to_string(int(c.direction)));
    // The cases with 2 and 4 channels carry alpha.
    const TestPicture source = Bar(c.channels, c.channels % 2 == 0);
    TestPicture out = source.Blank();
    WindSettings settings;
    settings.method = c.method;
    settings.direction = c.direction;
    ASSERT_TRUE(RunWind(settings, source.View(), out.View(), {}));
    const bool fromRight = c.direction == WindDirection::kFromRight;
    // Asks the kernel for its own limit at this width, so the test holds the pixels to that limit
    // and does not repeat the formula.
    const int longest = WindLongestStreak(settings, 100);
    int streakRows = 0;
    for (int y = 0; y < 60; ++y) {
      bool streak = false;
      for (int x = 0; x < 100; ++x) {
        const uint8_t* s = source.At(x, y);
        const uint8_t* o = out.At(x, y);
        // Wind from the right blows to the left, so the columns right of the bar are the upwind
        // ones, and the reverse for wind from the left.
        const bool upwind = fromRight ? x >= 45 : x < 40;
        // Counts from 1 next to the bar: column 39 with wind from the right, column 45 with wind
        // from the left. Upwind it is zero or less, which the check below handles by looking at
        // upwind first.
        const int distance = fromRight ? 40 - x : x - 44;  // downwind of the bar
        for (int k = 0; k < c.channels; ++k) {
          // The bar, the upwind side and whatever lies past the longest streak must be untouched;
          // between them a channel may only rise.
          if (upwind || (x >= 40 && x < 45) || distance > longest) {
            EXPECT_EQ(o[k], s[k]) << x << ", " << y;
          } else {
            EXPECT_GE(o[k], s[k]) << x << ", " << y;
            // One raised channel anywhere in the row is enough to count it as streaked.
            streak |= o[k] > s[k];
          }
        }
      }
      streakRows += streak;
    }
    EXPECT_GT(streakRows, 20);
    EXPECT_LT(streakRows, 60);  // at random, not on every row
  }
}

// The third run differs from the first two only in its seed, so a difference in its bytes can come
// from nothing else.
TEST(Wind, AGivenSeedAlwaysGivesTheSamePicture) {
  const TestPicture source = RandomPicture(80, 40, 3);
  WindSettings settings;
  settings.method = WindMethod::kBlast;
  TestPicture first = source.Blank(), again = source.Blank(), other = source.Blank();
  ASSERT_TRUE(RunWind(settings, source.View(), first.View(), {}));
  ASSERT_TRUE(RunWind(settings, source.View(), again.View(), {}));
  settings.seed = 2;
  ASSERT_TRUE(RunWind(settings, source.View(), other.View(), {}));
  EXPECT_EQ(first.bytes, again.bytes);
  EXPECT_NE(first.bytes, other.bytes);
  // Without this, a run that merely copied its input would satisfy the equality check above.
  EXPECT_NE(first.bytes, source.bytes);
}

TEST(Wind, EvenAndTinyPicturesStayAsTheyWere) {
  // One flat level has no edges to start a streak, and in the pictures one pixel wide there is no
  // pixel downwind to receive one.
  TestPicture even(20, 10, 3);
  std::fill(even.bytes.begin(), even.bytes.end(), uint8_t(99));
  for (const TestPicture& source : {even, RandomPicture(1, 1, 3), RandomPicture(1, 5, 1)}) {
    for (WindMethod method : {WindMethod::kWind, WindMethod::kBlast, WindMethod::kStagger}) {
      TestPicture out = source.Blank();
      ASSERT_TRUE(RunWind({method, WindDirection::kFromLeft, 5}, source.View(), out.View(), {}));
      EXPECT_EQ(out.bytes, source.bytes);
    }
  }
  // 3 x 5: streaks reach at most the pixels downwind.
  const TestPicture small = RandomPicture(3, 5, 3);
  TestPicture out = small.Blank();
  ASSERT_TRUE(RunWind({WindMethod::kBlast, WindDirection::kFromRight, 3}, small.View(), out.View(), {}));
  // Column 2 is the furthest upwind when the wind comes from the right, so nothing can be blown
  // onto it.
  for (int y = 0; y < 5; ++y) EXPECT_TRUE(std::equal(out.At(2, y), out.At(2, y) + 3, small.At(2, y)));
}

}  // namespace
