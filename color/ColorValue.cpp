/*
 * Stores a colour in one space and converts it on request to RGB, HSB, HSL, gray or XYZ; the
 * getters leave the stored value as it is. Two pairs of getters lean on each other: GetRGB8 falls
 * back on GetXYZ, which calls GetRGB8 for RGB and HSB, and GetGrayInk falls back on GetGrayLevel,
 * which calls GetGrayInk for gray. They end because each handles directly the spaces the other
 * sends it, so a newly supported space must keep that split or the calls recurse without end.
 */
#include "color/ColorValue.h"

#include <algorithm>

#include "color/ColorErrors.h"
#include "color/ColorTables.h"
#include "color/GrayRange.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/ColorConversion.h"
#include "toolbox/Failure.h"

namespace {

uint8_t High(uint16_t v) { return uint8_t(v >> 8); }
// Rounds to the nearest of 256 levels, where High simply drops the low byte: 255 gives 1 here but
// 0 from High. Both return n exactly for a component stored as n x 257.
uint8_t To8(uint16_t v) { return uint8_t((uint32_t(v) * 255 + 32767) / 65535); }

Levels8 HsbToLevels(const Hsx16& hsb) {
  Rgb48Color rgb{};
  ConvertHSVToRGB({hsb.h, hsb.s, hsb.x}, rgb);
  return {High(rgb.red), High(rgb.green), High(rgb.blue)};
}

Hsx16 RgbToHsb(uint16_t r, uint16_t g, uint16_t b) {
  HsvColor hsv;
  ConvertRGBToHSV({r, g, b}, hsv);
  return {hsv.hue, hsv.saturation, hsv.value};
}

}  // namespace

void TColorValue::SetRGB8(uint8_t r, uint8_t g, uint8_t b) {
  space = kRGBSpace;
  k1 = uint16_t(r * 257);
  k2 = uint16_t(g * 257);
  k3 = uint16_t(b * 257);
  k4 = 0;
}

void TColorValue::SetRGB16(const Rgb16& shown) {
  const MonitorTableSet& inverse = InverseMonitorTables();
  SetRGB8(inverse.channel[0][High(shown.r)], inverse.channel[1][High(shown.g)],
          inverse.channel[2][High(shown.b)]);
}

void TColorValue::SetHSB(uint16_t h, uint16_t s, uint16_t b) {
  space = kHSBSpace;
  k1 = h;
  k2 = s;
  k3 = b;
  k4 = 0;
}

void TColorValue::SetHSB8(uint8_t h, uint8_t s, uint8_t b) {
  SetHSB(uint16_t(h * 257), uint16_t(s * 257), uint16_t(b * 257));
}

void TColorValue::SetHSBDegrees(int16_t degrees, int16_t saturationPercent,
                                int16_t brightnessPercent) {
  // A full turn is 65536, so 180 degrees becomes 32768 and 360 wraps to 0 in the 16-bit cast. The
  // percentages scale to 65535 instead, so that 100 fits; values outside 0 to 100 would wrap.
  const int32_t hue = (int32_t(degrees) * 65536 + 180) / 360;
  const int32_t s = (int32_t(saturationPercent) * 65535 + 50) / 100;
  const int32_t b = (int32_t(brightnessPercent) * 65535 + 50) / 100;
  SetHSB(uint16_t(hue), uint16_t(s), uint16_t(b));
}

void TColorValue::SetHSL(uint16_t h, uint16_t s, uint16_t l) {
  Rgb48Color rgb{};
  ConvertHLSToRGB({h, l, s}, rgb);
  Hsx16 hsb = RgbToHsb(rgb.red, rgb.green, rgb.blue);
  // The caller's hue is stored, not the one in hsb: a gray, black or white result has no hue left
  // to recover from its RGB.
  SetHSB(h, hsb.s, hsb.x);
}

void TColorValue::SetHSL8(uint8_t h, uint8_t s, uint8_t l) {
  SetHSL(uint16_t(h * 257), uint16_t(s * 257), uint16_t(l * 257));
}

void TColorValue::SetGrayLevel(uint8_t level) { SetGray(DefaultGrayRange().LevelToInk(level)); }

// The product must fit 16 signed bits, so percent has to stay within -327 to 327.
void TColorValue::SetGrayPercent(int16_t percent) { SetGray(int16_t(percent * 100)); }

void TColorValue::SetGray(int16_t ink) {
  space = kGraySpace;
  // Negative ink is kept as its 16-bit pattern, so -100 is stored as 65436; GetGrayInk casts it
  // back to signed.
  k1 = uint16_t(ink);
  k2 = k3 = k4 = 0;
}

void TColorValue::SetNone() {
  space = kNoColorSpace;
  k1 = k2 = k3 = k4 = 0;
}

Levels8 TColorValue::GetRGB8() const {
  switch (space) {
    case kRGBSpace:
      return {High(k1), High(k2), High(k3)};
    case kHSBSpace:
      return HsbToLevels(GetHSB());
    case kGraySpace: {
      const uint8_t g = GrayToRGBTable()[GetGrayLevel()];
      return {g, g, g};
    }
    default: {
      const Tristimulus t = GetXYZ();
      return ScaleAndTransformColor(t.x, t.y, t.z);
    }
  }
}

Rgb16 TColorValue::GetDisplayRGB16() const {
  const Levels8 l = GetRGB8();
  const MonitorTableSet& m = MonitorTables();
  return {uint16_t(m.channel[0][l.r] * 257), uint16_t(m.channel[1][l.g] * 257),
          uint16_t(m.channel[2][l.b] * 257)};
}

Hsx16 TColorValue::GetHSB() const {
  // Returning the stored components avoids a trip through 8-bit RGB, which would lose precision
  // and the hue of grays and blacks.
  if (space == kHSBSpace) return {k1, k2, k3};
  const Levels8 l = GetRGB8();
  return RgbToHsb(uint16_t(l.r * 257), uint16_t(l.g * 257), uint16_t(l.b * 257));
}

Hsx8 TColorValue::GetHSB8() const {
  const Hsx16 v = GetHSB();
  return {To8(v.h), To8(v.s), To8(v.x)};
}

HsbDisplay TColorValue::GetHSBDisplay() const {
  const Hsx16 v = GetHSB();
  auto percent = [](uint16_t x) {
    return RoundHundredthsToPercent(int16_t((uint32_t(x) * 10000 + 32767) / 65535));
  };
  // Hues just below a full turn round up to 360, and the remainder brings them back to 0: 65535
  // shows as 0 degrees.
  return {int16_t(((uint32_t(v.h) * 360 + 32768) >> 16) % 360), percent(v.s), percent(v.x)};
}

Hsx16 TColorValue::GetHSL() const {
  const Hsx16 hsb = GetHSB();
  Rgb48Color rgb{};
  ConvertHSVToRGB({hsb.h, hsb.s, hsb.x}, rgb);
  HlsColor hls;
  ConvertRGBToHLS(rgb, hls);
  return {hsb.h, hls.saturation, hls.lightness};
}

Hsx8 TColorValue::GetHSL8() const {
  const Hsx16 v = GetHSL();
  return {To8(v.h), To8(v.s), To8(v.x)};
}

uint8_t TColorValue::GetGrayLevel() const {
  switch (space) {
    case kRGBSpace:
    case kHSBSpace: {
      const Levels8 l = GetRGB8();
      return RGBToGrayTable()[ModelLuminance8(l.r, l.g, l.b)];
    }
    case kGraySpace:
      return DefaultGrayRange().InkToLevel(GetGrayInk());
    default:
      return TransformNeutralLevel(GetXYZ().y);
  }
}

int16_t TColorValue::GetGrayInk() const {
  // The limits are -99 % and 199 %. Only the result is clamped; k1 keeps what was set, and Write
  // stores it unclamped.
  if (space == kGraySpace) return std::clamp(int16_t(k1), int16_t(-9900), int16_t(19900));
  return DefaultGrayRange().LevelToInk(GetGrayLevel());
}

int16_t TColorValue::GetGrayPercent() const { return RoundHundredthsToPercent(GetGrayInk()); }

Tristimulus TColorValue::GetXYZ() const {
  switch (space) {
    case kRGBSpace:
    case kHSBSpace: {
      const Levels8 l = GetRGB8();
      return ConvertPixelByMatrix(l.r, l.g, l.b);
    }
    case kGraySpace: {
      const int16_t v = LinearizeNeutralLevel(GetGrayLevel());
      return {v, v, v};
    }
    default:
      return {4096, 4096, 4096};
  }
}

void TColorValue::Write(TStreamWriter& writer) const {
  writer.WriteShort(space);
  for (uint16_t k : {k1, k2, k3, k4}) writer.WriteShort(int16_t(k));
}

void TColorValue::Read(TStreamReader& reader) {
  space = reader.ReadShort();
  k1 = uint16_t(reader.ReadShort());
  k2 = uint16_t(reader.ReadShort());
  k3 = uint16_t(reader.ReadShort());
  k4 = uint16_t(reader.ReadShort());
  // The check comes after the reads, so on failure the stream is already past the whole record and
  // this object holds the rejected code.
  if (space < -1 || space > 11) RaiseFailure(kBadColorSpaceError, 0);
}

int16_t RoundHundredthsToPercent(int16_t hundredths) {
  const int32_t v = hundredths;
  // Division truncates toward zero, so negatives subtract 49 to send halves upward: -150 gives -1
  // and -151 gives -2. The steps below then keep 0 and 100 for exact values only; -30 rounds to 0
  // and is moved to -1.
  int32_t r = v >= 0 ? (v + 50) / 100 : (v - 49) / 100;
  if (v > 0) r = std::max(r, 1);
  if (v < 0) r = std::min(r, -1);
  if (v < 10000) r = std::min(r, 99);
  if (v > 10000) r = std::max(r, 101);
  return int16_t(r);
}

uint8_t LuminanceOfRGB(uint8_t r, uint8_t g, uint8_t b) {
  // The weights add up to 100, so white gives (25500 + 50) / 100 = 255 and the result always fits
  // a byte.
  return uint8_t((30 * r + 59 * g + 11 * b + 50) / 100);
}

void NotifyChannelsChanged() {}
