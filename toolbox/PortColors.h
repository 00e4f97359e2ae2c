#pragma once
// Foreground and background colours of the current port and how colours
// become device colour values.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"

// The eight classic colour numbers.
constexpr int32_t kWhiteColorNumber = 30;
constexpr int32_t kBlackColorNumber = 33;
constexpr int32_t kYellowColorNumber = 69;
constexpr int32_t kMagentaColorNumber = 137;
constexpr int32_t kRedColorNumber = 205;
constexpr int32_t kCyanColorNumber = 273;
constexpr int32_t kGreenColorNumber = 341;
constexpr int32_t kBlueColorNumber = 409;

void SetPortForeRGB(const Rgb48Color& color);
void SetPortBackRGB(const Rgb48Color& color);
void GetPortForeRGB(Rgb48Color& color);
void GetPortBackRGB(Rgb48Color& color);
void SetPortForeIndexed(int32_t colorNumber);
void SetPortBackIndexed(int32_t colorNumber);
// Raises 0x8001 for a number not in the table.
void ColorNumberToRGB(int32_t colorNumber, Rgb48Color& color);
// b := the average of a and b; answers true.
bool AverageRGBColors(const Rgb48Color& a, Rgb48Color& b);
bool Rgb48ColorsDiffer(const Rgb48Color& a, const Rgb48Color& b);
void GetPaletteEntryRGB(int16_t index, Rgb48Color& color);
int16_t NearestPaletteIndexOf(const Rgb48Color& color);
// colour = red | green << 8 | blue << 16.
COLORREF RGBToDeviceColor(COLORREF color);
uint8_t LuminanceOf(uint8_t red, uint8_t green, uint8_t blue);
void GetButtonFaceRGB(Rgb48Color& color);
Rgb48Color SwapDefaultBackColor(const Rgb48Color& color);
void SetDefaultBackColor(const Rgb48Color& color);
// The colour value of the high bytes of a colour.
inline COLORREF ColorValueOf(const Rgb48Color& c) {
  return RGB(BYTE(c.red >> 8), BYTE(c.green >> 8), BYTE(c.blue >> 8));
}
// The two device colours of a port from its colours, as binding computes them.
void ComputePortDeviceColors(DrawingPort* port);
