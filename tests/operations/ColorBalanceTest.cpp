// Colour balance tables by tone range, with and without preserved
// luminosity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "color/LookupTableBuilders.h"
#include "operations/adjustments/ColorBalance.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

using Table = std::array<uint8_t, 256>;

Table Identity() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  return t;
}

// The expected table for a raised black point: entries below low are 0, and the gamma curve
// stretches low..255 over 0..255. A low of 0 gives a plain gamma curve.
Table Ramp(int low, double gamma) {
  Table t{};
  FillTableRange(t.data(), 0, low, 0);
  FillTableGammaRamp(t.data(), low, 255, 0, 255, gamma);
  return t;
}

TEST(ColorBalanceTable, RangesMoveTheBlackPointTheGammaAndTheWhitePoint) {
  struct Case {
    const char* what;
    int range, channel, value;
    bool preserve;
    Table red, green;
  };
  // FillTableGamma takes hundredths, so 200 is the same gamma as the 2.0 that Ramp would take.
  Table gamma200{};
  FillTableGamma(gamma200.data(), 200);
  // A midtone value v gives gamma 2^(v / 100). Preserving luminosity first takes off the middle of
  // the largest and smallest value: red 100 with the others at 0 becomes +50 and -50, hence the
  // exponents 0.5 and -0.5.
  const Case cases[] = {
      {"nothing", 1, 0, 0, true, Identity(), Identity()},
      {"midtones red +100", 1, 0, 100, false, gamma200, Identity()},
      {"midtones red +100, preserved", 1, 0, 100, true, Ramp(0, std::pow(2.0, 0.5)), Ramp(0, std::pow(2.0, -0.5))},
      {"shadows red -30", 0, 0, -30, false, Ramp(30, std::pow(2.0, -0.15)), Identity()},
      {"shadows red -30, preserved", 0, 0, -30, true, Ramp(30, 1.0), Identity()},
  };
  for (const Case& c : cases) {
    ColorBalanceValues values;
    values.ranges[size_t(c.range)][size_t(c.channel)] = int16_t(c.value);
    Table red{}, green{};
    BuildColorBalanceTable(values, c.preserve, 0, red.data());
    BuildColorBalanceTable(values, c.preserve, 1, green.data());
    EXPECT_EQ(red, c.red) << c.what;
    EXPECT_EQ(green, c.green) << c.what;
  }
  // The same value in all three channels of a range changes nothing while
  // luminosity is preserved.
  ColorBalanceValues same;
  same.ranges[2] = {40, 40, 40, 0};
  // Here the middle of the largest and smallest value is 40 itself, so nothing is left to apply in
  // any channel.
  for (int channel = 0; channel < 3; ++channel) {
    Table t{};
    BuildColorBalanceTable(same, true, channel, t.data());
    EXPECT_EQ(t, Identity()) << channel;
  }
}

class ColorBalanceCommandTest : public CommandTest {};

TEST_F(ColorBalanceCommandTest, ThePreserveBoxAloneIsAChangeAndCMYKBlackIsCopied) {
  TImageDocument* document = Document(8, 8, false, kModeCMYK);
  auto* command = new TColorBalanceCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->Initialize(ViewOf(document), true, nullptr); }).raised);
  ColorBalanceValues values;
  values.ranges[1][0] = 50;
  command->SetSettings(values, true);
  // The values are the same as in the call before, so a comparison of values alone would miss this
  // change.
  command->SetSettings(values, false);
  EXPECT_FALSE(command->PreservesLuminosity()) << "the preserve flag alone counts";
  // The tables are built from the settings stored above, so this has to come after SetSettings and
  // before ApplyToPlane.
  command->BuildTables(false);
  const uint8_t in[4] = {0, 64, 128, 255};
  uint8_t out[4];
  command->ApplyToPlane(3, in, out, 1, 4, 4, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(in, in + 4)) << "black copied";
  command->ApplyToPlane(0, in, out, 1, 4, 4, 4);
  // 64 is a useful sample because a gamma curve leaves 0 and 255 where they are.
  EXPECT_GT(out[1], 64) << "the first ink plane takes the first value's table";
  command->Free();
}

}  // namespace
