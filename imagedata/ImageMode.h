#pragma once
// Image modes: how a document's colour channels are read.
#include <cstdint>

using ImageMode = int16_t;

enum : ImageMode {
  kModeBitmap = 0,
  kModeGrayscale = 1,
  kModeIndexed = 2,
  kModeRGB = 3,
  kModeCMYK = 4,
  kModeHSL = 5,  // converted to RGB before saving or handing to plug-ins
  kModeHSB = 6,
  kModeMultichannel = 7,
  kModeDuotone = 8,
  kModeLab = 9,
};
