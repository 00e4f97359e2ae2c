#pragma once
// One colour as the whole system passes it around: a colour-space code and
// four 16-bit components. Every setter writes all five fields.
//   -1 none (all components 0)
//    0 RGB: k1..k3 red, green, blue on 0..65535 (8-bit level x 257)
//    1 HSB: k1 hue (a full turn is 65536), k2 saturation, k3 brightness
//    8 gray: k1 ink coverage in hundredths of a percent (signed)
//    2, 3-7, 9-11 carried unchanged; conversions treat them as white.
#include <cstdint>

#include "color/ColorModel.h"

class TStreamReader;
class TStreamWriter;

struct Rgb16 {
  uint16_t r, g, b;
};
struct Hsx16 {
  uint16_t h, s, x;  // hue, saturation, brightness or lightness
};
struct Hsx8 {
  uint8_t h, s, x;
};
struct HsbDisplay {
  int16_t degrees, saturation, brightness;  // 0..359, whole percent
};

enum ColorSpace : int16_t {
  kNoColorSpace = -1,
  kRGBSpace = 0,
  kHSBSpace = 1,
  kGraySpace = 8,
};

class TColorValue {
 public:
  static constexpr int32_t kStoredSize = 10;

  int16_t space = kNoColorSpace;
  uint16_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;

  static TColorValue RGB8(uint8_t r, uint8_t g, uint8_t b) {
    TColorValue c;
    c.SetRGB8(r, g, b);
    return c;
  }
  static TColorValue GrayLevel(uint8_t level) {
    TColorValue c;
    c.SetGrayLevel(level);
    return c;
  }

  void SetRGB8(uint8_t r, uint8_t g, uint8_t b);
  // Screen RGB: each high byte through the inverse monitor tables.
  void SetRGB16(const Rgb16& shown);
  void SetHSB(uint16_t h, uint16_t s, uint16_t b);
  void SetHSB8(uint8_t h, uint8_t s, uint8_t b);
  void SetHSBDegrees(int16_t degrees, int16_t saturationPercent, int16_t brightnessPercent);
  // Stored as HSB with the given hue.
  void SetHSL(uint16_t h, uint16_t s, uint16_t l);
  void SetHSL8(uint8_t h, uint8_t s, uint8_t l);
  void SetGrayLevel(uint8_t level);
  void SetGrayPercent(int16_t percent);
  void SetGray(int16_t ink);
  void SetNone();

  Levels8 GetRGB8() const;
  Rgb16 GetDisplayRGB16() const;
  Hsx16 GetHSB() const;
  Hsx8 GetHSB8() const;
  HsbDisplay GetHSBDisplay() const;
  // The hue is the HSB hue, so a gray keeps the hue it had.
  Hsx16 GetHSL() const;
  Hsx8 GetHSL8() const;
  uint8_t GetGrayLevel() const;
  int16_t GetGrayInk() const;
  int16_t GetGrayPercent() const;
  Tristimulus GetXYZ() const;

  bool IsEqual(const TColorValue& other) const {
    return space == other.space && k1 == other.k1 && k2 == other.k2 && k3 == other.k3 &&
           k4 == other.k4;
  }
  int32_t GetStoredSize() const { return kStoredSize; }

  void Write(TStreamWriter& writer) const;
  // Stores the five fields, then raises 40466 for a space code outside -1..11.
  void Read(TStreamReader& reader);
};

// Hundredths of a percent to whole percent, halves upward; 0.01 % shows 1,
// 99.99 % shows 99 and 100.01 % shows 101.
int16_t RoundHundredthsToPercent(int16_t hundredths);
uint8_t LuminanceOfRGB(uint8_t r, uint8_t g, uint8_t b);
// Called after a document's channel list, quick-mask mode or a view's
// channel selection changes.
void NotifyChannelsChanged();
