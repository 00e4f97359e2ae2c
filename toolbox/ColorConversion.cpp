/*
 * Converts 16-bit RGB to and from HSV and HLS, and carries colours between that form and the
 * display's 8-bit COLORREF. HSV to RGB works in fixed point, the other conversions in floating
 * point, and results are truncated, so a round trip can come back slightly lower. The colour
 * dialog reaches its window layer through one shared services object, whose empty functions are
 * skipped.
 */
#include "toolbox/ColorConversion.h"

#include <algorithm>

#include "platform/comdlg/ColorDialog.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/Fixed.h"
#include "toolbox/PortColors.h"

void ConvertHSVToRGB(const HsvColor& hsv, Rgb48Color& rgb) {
  const uint16_t value = hsv.value;
  if (hsv.saturation == 0) {
    rgb = {value, value, value};
    return;
  }
  // The high half of hue * 6 is the sector, 0 to 5, and the low half the position within it. Hue
  // 0x5555 gives 131070, which is sector 1 with fraction 65534, just short of pure green. Sector 5
  // falls to the default case.
  const int32_t h6 = int32_t(hsv.hue) * 6;
  const int32_t sector = h6 >> 16;
  const Fixed f = h6 & 0xFFFF;
  const Fixed s = hsv.saturation;
  auto clamp = [](Fixed x) { return uint16_t(std::clamp<Fixed>(x, 0, 0xFFFF)); };
  const uint16_t p = clamp(FixedMultiply(value, kFixedOne - s));
  const uint16_t q = clamp(FixedMultiply(value, kFixedOne - FixedMultiply(s, f)));
  const uint16_t t = clamp(FixedMultiply(value, kFixedOne - FixedMultiply(s, kFixedOne - f)));
  switch (sector) {
    case 0: rgb = {value, t, p}; break;
    case 1: rgb = {q, value, p}; break;
    case 2: rgb = {p, value, t}; break;
    case 3: rgb = {p, q, value}; break;
    case 4: rgb = {t, p, value}; break;
    default: rgb = {value, p, q}; break;
  }
}

void ConvertRGBToHSV(const Rgb48Color& rgb, HsvColor& hsv) {
  hsv.hue = 0;
  const uint16_t max = std::max({rgb.red, rgb.green, rgb.blue});
  const uint16_t min = std::min({rgb.red, rgb.green, rgb.blue});
  hsv.value = max;
  hsv.saturation = max > 0 ? uint16_t(double(max - min) / max * 65535) : 0;
  // Equal components must leave here, since the spread d divides below; the hue is then 0.
  if (hsv.saturation == 0) return;
  const double d = max - min;
  const double rc = (max - rgb.red) / d, gc = (max - rgb.green) / d, bc = (max - rgb.blue) / d;
  double h;
  if (rgb.red == max) h = bc - gc;
  else if (rgb.green == max) h = 2 + rc - bc;
  else h = 4 + gc - rc;
  if (h < 0) h += 6;
  // Worked in extended precision, as the floating-point unit does: four
  // sixths then lie just below 43690.
  hsv.hue = uint16_t(static_cast<long double>(h) * static_cast<long double>(0.16666666666666666) * 65535);
}

void ConvertRGBToHLS(const Rgb48Color& rgb, HlsColor& hls) {
  const uint16_t max = std::max({rgb.red, rgb.green, rgb.blue});
  const uint16_t min = std::min({rgb.red, rgb.green, rgb.blue});
  // Each half is truncated separately, so white comes out as 65534.
  hls.lightness = uint16_t(min / 2 + max / 2);
  if (max == min) {
    hls.saturation = 0;
    return;
  }
  const double d = max - min;
  // The divisor is the largest spread possible at this lightness, measured from black in the lower
  // half and from white in the upper. It cannot be 0 because max and min differ.
  hls.saturation = hls.lightness <= 0x8000 ? uint16_t(d / (double(max) + min) * 65535)
                                           : uint16_t(d / (131070.0 - max - min) * 65535);
  double h;
  if (rgb.red == max) h = (double(rgb.green) - rgb.blue) / d;
  else if (rgb.green == max) h = 2 + (double(rgb.blue) - rgb.red) / d;
  else h = 4 + (double(rgb.red) - rgb.green) / d;
  if (h < 0) h += 6;
  hls.hue = uint16_t(static_cast<long double>(h) * static_cast<long double>(0.16666667f) * 65535);
}

void ConvertHLSToRGB(const HlsColor& hls, Rgb48Color& rgb) {
  const double l = hls.lightness, s = hls.saturation;
  if (hls.saturation == 0) {
    rgb = {hls.lightness, hls.lightness, hls.lightness};
    return;
  }
  // m2 is the highest component and m1 the lowest, placed evenly around the lightness. Lightness
  // 32768 at full saturation gives m2 = 65536 and m1 = 0, which is why the results are clamped.
  const double m2 = hls.lightness > 0x8000 ? double(int64_t(l + s - l * s / 65535)) : double(int64_t(l * (s / 65535 + 1)));
  const double m1 = double(uint16_t(int32_t(2 * hls.lightness) - int32_t(m2)));
  auto value = [&](double x) {
    // The offsets of 2 sixths for red and blue can leave the range 0 to 6, so the position wraps
    // round the circle.
    if (x > 6) x -= 6;
    else if (x < 0) x += 6;
    double v;
    if (x < 1) v = m1 + (m2 - m1) * x;
    else if (x < 3) v = m2;
    else if (x < 4) v = m1 + (m2 - m1) * (4 - x);
    else v = m1;
    return uint16_t(std::clamp(v, 0.0, 65535.0));
  };
  const double h = hls.hue / 65535.0 * 6;
  rgb = {value(h + 2), value(h), value(h - 2)};
}

ColorDialogServices& TheColorDialogServices() {
  static ColorDialogServices services;
  return services;
}

bool RunSystemColorDialog(const char*, const Rgb48Color& in, Rgb48Color& out) {
  // Static, so the user's custom colours last from one call to the next.
  static COLORREF custom[16] = {};
  auto& services = TheColorDialogServices();
  CHOOSECOLOR request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = services.owner ? services.owner() : nullptr;
  request.lpCustColors = custom;
  request.Flags = CC_RGBINIT;
  request.rgbResult = ColorValueOf(in);
  if (services.disableFloatingWindows) services.disableFloatingWindows(true);
  const bool accepted = ChooseColor(&request) != FALSE;
  // Comes before the result is tested, so that a cancelled dialog also enables the floating
  // windows again.
  if (services.disableFloatingWindows) services.disableFloatingWindows(false);
  if (!accepted) return false;
  out = {uint16_t(GetRValue(request.rgbResult) << 8), uint16_t(GetGValue(request.rgbResult) << 8),
         uint16_t(GetBValue(request.rgbResult) << 8)};
  return true;
}

void GetPortPixelRGB(int16_t h, int16_t v, Rgb48Color& out) {
  HDC dc = GetCurrentPort()->pixels->dc;
  const COLORREF c = dc != nullptr ? GetPixel(dc, h, v) : 0;
  // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535. Without a device
  // context the pixel reads as black.
  out = {uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257)};
}
