#pragma once
// Error codes of the colour subsystem.
#include <cstdint>

#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kColorModelError = ErrorCode(uint16_t(40266));      // degenerate monitor set-up
constexpr ErrorCode kBadColorSpaceError = ErrorCode(uint16_t(40466));   // a stored colour of no known space
constexpr ErrorCode kBadStoredColorError = ErrorCode(uint16_t(40456));  // a stored colour that cannot be used
constexpr ErrorCode kSettingOutOfRangeError = ErrorCode(uint16_t(39916));
constexpr ErrorCode kNotAPaletteFileError = ErrorCode(uint16_t(39646));  // a palette file without its RIFF 'PAL ' header
