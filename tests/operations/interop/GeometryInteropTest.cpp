// Our resampling and exact turns against ImageMagick: a cubic enlargement
// (Keys cubic with a = -0.75) within one level, quarter turns and mirrors
// pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"
#include "tests/operations/interop/ConvertToolTest.h"

namespace {

// Sends one picture through the program's geometry code and through convert, then compares the two
// rasters. Enlargement computes new sample values and may differ by one level, while turns and
// mirrors only move samples and must match exactly. Each test keeps its picture as an array and
// gives the same samples to the source plane and to Convert, so both sides start alike.
class GeometryInteropTest : public ConvertToolTest {};

TEST_F(GeometryInteropTest, CubicEnlargementIsWithinOneLevelOfImageMagick) {
  constexpr int32_t kHeight = 96, kWidth = 128;
  const Samples picture = Photo(kHeight, kWidth);
  PlaneRef source = Plane({0, 0, kHeight, kWidth}), destination = Plane({0, 0, 2 * kHeight, 2 * kWidth});
  SetRows(*source, source->Bounds(), picture);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ResampleImageGeneral(source, destination, source->Bounds(), destination->Bounds(), kInterpolateByRatio,
                                      kNoBufferLimit);
               }).raised);
  const Samples ours = Rows(*destination);
  // ImageMagick's 8-bit output truncates; its 16-bit samples are rounded
  // here instead.
  const Samples theirs = Convert(picture, kHeight, kWidth,
                                 "-filter Cubic -define filter:b=0 -define filter:c=0.75 -resize 200%", 2 * kHeight,
                                 2 * kWidth, 16);
  int worst = 0;
  // ReadPgm sizes its result from the height and width asked for, here 192 x 256 = 49152 samples,
  // so one index walks both rasters.
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
  EXPECT_LE(worst, 1);
}

TEST_F(GeometryInteropTest, TurnsAndMirrorsEqualImageMagicks) {
  constexpr int32_t kHeight = 70, kWidth = 110;
  PlaneRef source = Plane({0, 0, kHeight, kWidth});
  const Samples picture = FillNoise(*source, 11);
  struct Case {
    const char* options;
    int32_t angle;  // or a flip when 0
    bool flipH, flipV;
  };
  // Angles are in hundredths of a degree and run clockwise, as convert's do. The option -flip
  // swaps top and bottom, so it pairs with flipV, and -flop swaps left and right.
  for (const Case& c : {Case{"-rotate 90", 9000, false, false}, Case{"-rotate -90", -9000, false, false},
                        Case{"-rotate 180", 18000, false, false}, Case{"-flip", 0, false, true},
                        Case{"-flop", 0, true, false}}) {
    SCOPED_TRACE(c.options);
    // A quarter turn swaps the sides, 70 x 110 becoming 110 x 70, and angle 0 must leave them
    // alone for the flips. The same size is checked against the header of convert's file.
    const LongPoint size = RotatedSize({kHeight, kWidth}, c.angle);
    PlaneRef out = Plane({0, 0, size.v, size.h});
    ASSERT_FALSE(CatchAnyFailure([&] {
                   if (c.angle != 0)
                     RotateImage(source, out, c.angle, false, -1);
                   else
                     FlipBuffer(source, out, c.flipH, c.flipV, false);
                 }).raised);
    EXPECT_EQ(Rows(*out), Convert(picture, kHeight, kWidth, c.options, size.v, size.h));
  }
}

}  // namespace
