/*
 * Checks the conversions between 16-bit RGB and the HSV and HLS colour models, then the system
 * colour dialog. Primaries and greys are used because their results can be worked out by hand,
 * with small tolerances where a truncated hue passes through a round trip. The dialog test answers
 * from a queued script in place of a user.
 */
#include <gtest/gtest.h>

#include "platform/comdlg/ColorDialog.h"
#include "toolbox/ColorConversion.h"

namespace {

TEST(ColorConversion, HsvOfPrimariesAndGreys) {
  Rgb48Color rgb;
  ConvertHSVToRGB({0, 65535, 65535}, rgb);
  EXPECT_EQ(rgb, (Rgb48Color{65535, 0, 0}));
  ConvertHSVToRGB({12345, 0, 40000}, rgb);
  EXPECT_EQ(rgb, (Rgb48Color{40000, 40000, 40000}));
  HsvColor hsv;
  ConvertRGBToHSV({65535, 0, 0}, hsv);
  EXPECT_EQ(hsv.hue, 0);
  EXPECT_EQ(hsv.saturation, 65535);
  EXPECT_EQ(hsv.value, 65535);
  ConvertRGBToHSV({0, 0, 65535}, hsv);
  EXPECT_EQ(hsv.hue, 43689);  // four sixths in double precision lie just below 43690
  ConvertRGBToHSV({0, 65535, 0}, hsv);
  ConvertHSVToRGB(hsv, rgb);
  EXPECT_NEAR(rgb.green, 65535, 2);
  EXPECT_LE(rgb.red, 16);  // the hue was truncated
  EXPECT_LE(rgb.blue, 2);
}

TEST(ColorConversion, HlsOfPrimariesAndGreys) {
  HlsColor hls;
  ConvertRGBToHLS({0, 0, 65535}, hls);
  EXPECT_EQ(hls.hue, 43690);  // single precision
  EXPECT_EQ(hls.saturation, 65535);
  // Half of 65535 is 32767.5, and the fraction is dropped.
  EXPECT_EQ(hls.lightness, 32767);
  // A hue is planted first, because a grey has none of its own and the conversion leaves the field
  // as it finds it.
  hls = {777, 0, 999};
  ConvertRGBToHLS({0x4000, 0x4000, 0x4000}, hls);
  EXPECT_EQ(hls.hue, 777);  // a grey keeps the hue
  EXPECT_EQ(hls.saturation, 0);
  EXPECT_EQ(hls.lightness, 0x4000);
  Rgb48Color rgb;
  ConvertHLSToRGB({5000, 0x8000, 0}, rgb);
  EXPECT_EQ(rgb, (Rgb48Color{0x8000, 0x8000, 0x8000}));
  ConvertRGBToHLS({65535, 0, 0}, hls);
  ConvertHLSToRGB(hls, rgb);
  EXPECT_NEAR(rgb.red, 65535, 2);
  EXPECT_LE(rgb.green, 2);
}

TEST(ColorConversion, SystemColourDialogThroughTheScript) {
  ClearColorChooserScript();
  // Recognisable values, to show that a dialog ended without a choice leaves the output alone.
  Rgb48Color out{1, 2, 3};
  EXPECT_FALSE(RunSystemColorDialog("", {0x1200, 0x3400, 0x5600}, out));
  EXPECT_EQ(out, (Rgb48Color{1, 2, 3}));
  COLORREF initial = 0;
  QueueColorChooserAnswer([&](CHOOSECOLOR& request) {
    initial = request.rgbResult;
    request.rgbResult = RGB(0x10, 0x20, 0x30);
    return true;
  });
  EXPECT_TRUE(RunSystemColorDialog("", {0x1200, 0x3400, 0x5600}, out));
  // The dialog works with 8 bits a channel: the high byte goes in (0x1200 gives 0x12), and an
  // answer of 0x10 comes back as 0x1000 with a zero low byte.
  EXPECT_EQ(initial, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(out, (Rgb48Color{0x1000, 0x2000, 0x3000}));
}

}  // namespace
