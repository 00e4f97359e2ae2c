/*
 * Formats times as text, reads the measurement setting, compares strings and maps rectangles
 * between frames. Both formatters cut fixed columns out of one standard text, so they depend on
 * its exact layout.
 */
#include "toolbox/DateAndMeasure.h"

#include <string>

#include "platform/kernel/Profile.h"
#include "toolbox/TextCompare.h"

namespace {

// The run-time library's standard text: "Www Mmm dd hh:mm:ss yyyy".
std::string StandardText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32] = {};
  // %e pads the day to two places, which keeps the time at column 11 and the year at column 20.
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

int16_t MapCoordinate(int16_t value, int16_t fromStart, int16_t fromExtent, int16_t toStart, int16_t toExtent) {
  // An empty source extent keeps distances unscaled and avoids dividing by zero.
  const float scale = fromExtent != 0 ? float(toExtent) / float(fromExtent) : 1.0f;
  // The scaled distance is truncated toward zero before the offset: 15 from start 10, extent 20 to
  // start 100, extent 50 gives 12.5, then 112.
  return int16_t(int32_t(float(value - fromStart) * scale) + toStart);
}

}  // namespace

void FormatDateText(std::time_t time, CountedString& out) {
  const std::string text = StandardText(time);
  out = CountedString(text.substr(0, 11) + text.substr(20, 4));
}

void FormatTimeText(std::time_t time, CountedString& out) { out = CountedString(StandardText(time).substr(11, 8)); }

// A missing entry counts as 1, so the answer is then false.
bool IsMetricMeasure() { return GetProfileInt("intl", "iMeasure", 1) == 0; }

bool CountedStringsDifferNoCase(const CountedString& a, const CountedString& b) {
  return CompareCountedStrings(a, b, false) != 0;
}

ShortRect MapShortRectBetween(const ShortRect& rect, const ShortRect& from, const ShortRect& to) {
  const int16_t fw = int16_t(from.right - from.left), fh = int16_t(from.bottom - from.top);
  const int16_t tw = int16_t(to.right - to.left), th = int16_t(to.bottom - to.top);
  ShortRect out;
  out.left = MapCoordinate(rect.left, from.left, fw, to.left, tw);
  out.right = MapCoordinate(rect.right, from.left, fw, to.left, tw);
  out.top = MapCoordinate(rect.top, from.top, fh, to.top, th);
  out.bottom = MapCoordinate(rect.bottom, from.top, fh, to.top, th);
  return out;
}
