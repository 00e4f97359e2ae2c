#pragma once
// Numbers as the engine shows them: integers with implied decimal places,
// lengths in a measurement unit and resolutions, with their unit names from
// the string lists.
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"

// Unit names (item 2 x unit + 1 for exactly one, 2 x unit + 2 otherwise) and
// resolution names (2 x mode - 1 for exactly one, 2 x mode otherwise).
constexpr uint16_t kUnitNameList = 1007;
constexpr uint16_t kResolutionNameList = 1008;

// Measurement units of lengths.
enum : int16_t {
  kPixelsUnit = 0,
  kInchesUnit = 1,
  kCentimetresUnit = 2,
  kPointsUnit = 3,
  kPicasUnit = 4,
  kColumnsUnit = 5,
};

// value / 10^decimals in decimal, the international separator before the
// fraction; trim drops trailing fractional zeros (and a bare separator); plus
// puts "+" before a positive value.
void NumberToString(CountedString& out, int64_t value, int16_t decimals, bool trim, bool plus);
// A length in pixels at a resolution (16.16 pixels an inch) in a unit, with
// the unit's name. The unit's largest field value caps it, unless the length
// is one a document has (a current size), which is shown as it is.
enum class LengthCap { kFieldLimit, kNone };
void FormatLengthInUnit(CountedString& out, int32_t pixels, int16_t unit, Fixed resolution,
                        LengthCap cap = LengthCap::kFieldLimit);
// A resolution (16.16 per inch) per inch (mode 1) or per centimetre, with
// three decimals and its name; a width pads the text with spaces in front.
void FormatFixedForDisplay(CountedString& out, Fixed resolution, int16_t mode, int16_t width);

// Rounds half away from zero.
int32_t RoundHalfAway(double value);
