/*
 * Turns scaled integers, pixel lengths and resolutions into text. Apart from plain pixel counts,
 * lengths and resolutions are rounded by RoundHalfAway to an integer with implied decimals and
 * formatted by NumberToString. The unit name from the string lists is added last, because its item
 * depends on whether the number shown is exactly one.
 */
#include "framework/controls/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/PortUtilities.h"

namespace {

struct UnitScale {
  double scale;   // inches a unit
  double offset;  // inches
  int16_t decimals;
  int32_t maximum;
};

UnitScale ScaleOfUnit(int16_t unit) {
  const double points = PointsPerInch();
  const PreferencesRecord& prefs = CurrentPreferences();
  switch (unit) {
    case kCentimetresUnit: return {1 / 2.54, 0, 2, 100000};
    case kPointsUnit: return {1 / points, 0, 1, 300000};
    case kPicasUnit: return {12 / points, 0, 2, 250000};
    case kColumnsUnit: {
      // A row of columns has one gutter fewer than columns, hence the negative offset. With 2-inch
      // columns and a quarter-inch gutter, 4.25 inches is (4.25 + 0.25) / 2.25 = 2 columns.
      const double scale = double(prefs.columnWidth + prefs.gutter) / 65536;
      const double maximum = scale > 0 ? double(RoundHalfAway(400 / scale)) * 1000 : 0;
      return {scale, -double(prefs.gutter) / 65536, 3, int32_t(std::min(maximum, 2147483647.0))};
    }
    default: return {1, 0, 3, 400000};
  }
}

void AppendListItem(CountedString& out, uint16_t list, uint16_t item) { out.Append(ListString(list, item)); }

}  // namespace

int32_t RoundHalfAway(double value) {
  // The sign is taken off first, so -2.5 gives -3 just as 2.5 gives 3.
  const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return int32_t(r);
}

void NumberToString(CountedString& out, int64_t value, int16_t decimals, bool trim, bool plus) {
  // Unsigned negation also works for the lowest int64_t, which has no positive counterpart.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  uint64_t unit = 1;
  for (int i = 0; i < decimals && i < 18; ++i) unit *= 10;
  std::string text = std::to_string(magnitude / unit);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % unit);
    // Puts back the zeros that the remainder loses: 5 at two decimals is 0.05, not 0.5.
    fraction.insert(0, size_t(decimals) - std::min(fraction.size(), size_t(decimals)), '0');
    text += DecimalSeparator();
    text += fraction;
    // The loop stops at the separator, so zeros of the whole part stay: 10.000 becomes 10.
    if (trim) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == DecimalSeparator()) text.pop_back();
    }
  }
  if (value < 0)
    text.insert(0, 1, '-');
  else if (plus && value > 0)
    text.insert(0, 1, '+');
  out = CountedString(text);
}

void FormatLengthInUnit(CountedString& out, int32_t pixels, int16_t unit, Fixed resolution, LengthCap cap) {
  if (unit == kPixelsUnit) {
    IntToCountedString(pixels, out);
  } else {
    const UnitScale s = ScaleOfUnit(unit);
    const double inches = resolution != 0 ? double(pixels) / (double(resolution) / 65536) : 0;
    double value = (inches - s.offset) / s.scale * std::pow(10.0, s.decimals);
    // The smallest length shown is one step of the last decimal, 0.001 for inches.
    if (value < 1) value = 1;
    if (cap == LengthCap::kFieldLimit && value > s.maximum) value = s.maximum;
    NumberToString(out, RoundHalfAway(value), s.decimals, true, false);
  }
  AppendListItem(out, kUnitNameList, uint16_t(2 * unit + (out == "1" ? 1 : 2)));
}

void FormatFixedForDisplay(CountedString& out, Fixed resolution, int16_t mode, int16_t width) {
  const double perInch = double(resolution) / 65536;
  double value = mode == 1 ? std::min(perInch * 1000, 9999999.0) : std::min(perInch / 2.54 * 1000, 4000000.0);
  const int32_t rounded = RoundHalfAway(value);
  NumberToString(out, rounded, 3, true, false);
  if (width != 0) {
    CountedString untrimmed;
    NumberToString(untrimmed, rounded, 3, false, false);
    // Padding counts the untrimmed text, so whole parts line up: at width 4, 72 gets two spaces
    // and 300 gets one.
    const int pad = width - untrimmed.Length() + 4;
    if (pad > 0) out.Insert(std::string(size_t(pad), ' '), 1, 255);
  }
  AppendListItem(out, kResolutionNameList, uint16_t(rounded == 1000 ? 2 * mode - 1 : 2 * mode));
}
