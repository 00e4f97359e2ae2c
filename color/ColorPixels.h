#pragma once
// Screen colours of CMYK and Lab pixels, four bytes each: the samples come
// in bytes 0-3 (C, M, Y, K with 255 for no ink) or 1-3 (L x 2.55, a + 128,
// b + 128), and red, green and blue go to bytes 1-3 with byte 0 cleared.
#include <cstdint>

void CmykPixelsToRgb(uint8_t* pixels, int32_t count);
// D65 white, to sRGB.
void LabPixelsToRgb(uint8_t* pixels, int32_t count);
