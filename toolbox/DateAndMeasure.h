#pragma once
// Dates and times as texts, the system's measurement choice, and the
// comparisons and rectangle mapping the engine needs besides.
#include <cstdint>
#include <ctime>

#include "toolbox/CountedString.h"
#include "toolbox/ShortRect.h"

// "Mon Dec 14 2026": the day and month names, the day of the month and the year.
void FormatDateText(std::time_t time, CountedString& out);
// "22:56:48".
void FormatTimeText(std::time_t time, CountedString& out);
// WIN.INI [intl] iMeasure is 0.
bool IsMetricMeasure();
bool CountedStringsDifferNoCase(const CountedString& a, const CountedString& b);
// Maps the rectangle from one frame to another: each axis scaled by the
// frames' extents (1 for an empty source), offset by their corners, truncated.
ShortRect MapShortRectBetween(const ShortRect& rect, const ShortRect& from, const ShortRect& to);
