#pragma once
// HSL (image mode 5) and HSB (image mode 6) pixel runs to RGB, in place, on
// packed pixels (bytes 1-3 the channels). Other modes are left.
#include <cstdint>

// With the engine's converting state raised and cancel checks off for the
// call.
void ConvertHSxPixelsToRGB(uint8_t* pixels, int32_t count, int16_t mode);
// The plain conversion (display, printing and plug-in display).
void ConvertHSxPixelsToRGBPlain(uint8_t* pixels, int32_t count, int16_t mode);
