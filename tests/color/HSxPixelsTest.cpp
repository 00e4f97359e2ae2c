/*
 * Checks that the mode number selects the HSB or HSL routine, and that the mode flag is up during
 * the call and down again afterwards, even after a failure. Fake routines stand in for the
 * installed ones and report through a global, since a plain function pointer cannot capture
 * anything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/HSxPixels.h"
#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "tests/support/FailureTesting.h"

namespace {

struct Seen {
  int hsb = 0, hsl = 0;
  uint8_t modeFlagDuringCall = 0;
  bool fail = false;
};
Seen gSeen;

void FakeHSB(uint8_t*, int32_t) {
  ++gSeen.hsb;
  // Read here because the flag is already back at 0 when the conversion returns.
  gSeen.modeFlagDuringCall = core::GetModeFlag::Call();
  if (gSeen.fail) RaiseFailure(-108, 0);
}
void FakeHSL(uint8_t*, int32_t) { ++gSeen.hsl; }

TEST(HSxPixels, ModesPickTheirRoutineUnderTheConvertingState) {
  ResetModeFlag(true);
  // Installed routines outlast the test, so the current ones are kept and put back at the end.
  const auto hsb = conv::HSBPixelsToRGB::Current();
  const auto hsl = conv::HSLPixelsToRGB::Current();
  conv::HSBPixelsToRGB::Install(&FakeHSB);
  conv::HSLPixelsToRGB::Install(&FakeHSL);
  std::vector<uint8_t> pixels(16);
  gSeen = {};
  ConvertHSxPixelsToRGB(pixels.data(), 4, 6);
  ConvertHSxPixelsToRGB(pixels.data(), 4, 5);
  ConvertHSxPixelsToRGB(pixels.data(), 4, 3);  // RGB: left alone
  EXPECT_EQ(gSeen.hsb, 1);
  EXPECT_EQ(gSeen.hsl, 1);
  EXPECT_EQ(gSeen.modeFlagDuringCall, 1);
  EXPECT_EQ(core::GetModeFlag::Call(), 0);

  // A failure in the routine still lowers the state.
  gSeen.fail = true;
  EXPECT_FAILURE(-108, ConvertHSxPixelsToRGB(pixels.data(), 4, 6));
  EXPECT_EQ(core::GetModeFlag::Call(), 0);
  gSeen.fail = false;

  ConvertHSxPixelsToRGBPlain(pixels.data(), 4, 5);
  EXPECT_EQ(gSeen.hsl, 2);
  conv::HSBPixelsToRGB::Install(hsb);
  conv::HSLPixelsToRGB::Install(hsl);
  ResetModeFlag(false);
}

}  // namespace
