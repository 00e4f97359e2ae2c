/*
 * Keeps the current port's foreground and background colours and turns colours of 16 bits per
 * channel into values GDI can draw with. Setting a colour stores it in the port, derives a device
 * colour and, if the port has a device context, passes that on to GDI at once. One-bit ports get
 * black or white by luminance; the others go through RGBToDeviceColor, which decides by grey mode
 * and display depth. Colour numbers join the same path after a table lookup. Palette queries use
 * the current port's palette, or the application's when the port has none.
 */
#include "toolbox/PortColors.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PortServices.h"

namespace {

constexpr uint16_t kFull = 0xFFFF;

HPALETTE PaletteOfCurrentPort() {
  DrawingPort* port = GetCurrentPort();
  if (port != nullptr && port->pixels != nullptr && port->pixels->palette != nullptr)
    return port->pixels->palette;
  return AppPalette();
}

COLORREF DeviceColorFor(const DrawingPort* port, const Rgb48Color& color) {
  // White needs a luminance above 196: grey 0xC4C4 gives exactly 196 and turns black, 0xC5C5 turns
  // white.
  if (port->pixels->pixelSize == 1)
    return LuminanceOf(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8)) > 196
               ? 0xFFFFFFu
               : 0u;
  return RGBToDeviceColor(ColorValueOf(color));
}

}  // namespace

uint8_t LuminanceOf(uint8_t red, uint8_t green, uint8_t blue) {
  // The weights add up to 128, so the shift by 7 divides them out and 64 rounds to nearest; full
  // white stays 255, pure red gives 76.
  return uint8_t((38 * red + 76 * green + 14 * blue + 64) >> 7);
}

COLORREF RGBToDeviceColor(COLORREF color) {
  const BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // The luminance itself becomes the palette index here, without a search: pure red selects entry
  // 76.
  if (DisplayGreyMode() != 1) return PALETTEINDEX(LuminanceOf(r, g, b));
  const int16_t depth = DisplayDepth();
  if (depth >= 16) return color;
  if (depth == 8) {
    // An open print job keeps the plain colour even on an 8-bit display; a service left empty
    // counts as no open job.
    const auto& services = DrawingPortServices();
    if (services.isPrintJobOpen && services.isPrintJobOpen()) return color;
  }
  const UINT index = GetNearestPaletteIndex(AppPalette(), color);
  return index == CLR_INVALID ? color : PALETTEINDEX(WORD(index));
}

void ComputePortDeviceColors(DrawingPort* port) {
  // Unless the component size equals the display depth, the port keeps plain RGB values. The
  // device context is not touched here, unlike in the setters.
  if (DisplayDepth() == port->pixels->componentSize) {
    port->foreDeviceColor = RGBToDeviceColor(ColorValueOf(port->foreColor));
    port->backDeviceColor = RGBToDeviceColor(ColorValueOf(port->backColor));
  } else {
    port->foreDeviceColor = ColorValueOf(port->foreColor);
    port->backDeviceColor = ColorValueOf(port->backColor);
  }
}

void SetPortForeRGB(const Rgb48Color& color) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr) return;
  port->foreColor = color;
  port->foreDeviceColor = DeviceColorFor(port, color);
  if (port->pixels->dc != nullptr) SetTextColor(port->pixels->dc, port->foreDeviceColor);
}

void SetPortBackRGB(const Rgb48Color& color) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr) return;
  port->backColor = color;
  port->backDeviceColor = DeviceColorFor(port, color);
  if (port->pixels->dc != nullptr) SetBkColor(port->pixels->dc, port->backDeviceColor);
}

void GetPortForeRGB(Rgb48Color& color) { color = GetCurrentPort()->foreColor; }
void GetPortBackRGB(Rgb48Color& color) { color = GetCurrentPort()->backColor; }

void ColorNumberToRGB(int32_t colorNumber, Rgb48Color& color) {
  switch (colorNumber) {
    case kWhiteColorNumber: color = {kFull, kFull, kFull}; return;
    case kBlackColorNumber: color = {0, 0, 0}; return;
    case kYellowColorNumber: color = {kFull, kFull, 0}; return;
    case kMagentaColorNumber: color = {kFull, 0, kFull}; return;
    case kRedColorNumber: color = {kFull, 0, 0}; return;
    case kCyanColorNumber: color = {0, kFull, kFull}; return;
    case kGreenColorNumber: color = {0, kFull, 0}; return;
    case kBlueColorNumber: color = {0, 0, kFull}; return;
    default: RaiseFailure(kUnimplemented);
  }
}

void SetPortForeIndexed(int32_t colorNumber) {
  Rgb48Color color;
  ColorNumberToRGB(colorNumber, color);
  SetPortForeRGB(color);
}

void SetPortBackIndexed(int32_t colorNumber) {
  Rgb48Color color;
  ColorNumberToRGB(colorNumber, color);
  SetPortBackRGB(color);
}

bool AverageRGBColors(const Rgb48Color& a, Rgb48Color& b) {
  // The sum is formed in 32 bits so its carry survives, and halves round down: 0xFFFF and 0xFFFE
  // give 0xFFFE.
  b.red = uint16_t((uint32_t(a.red) + b.red) / 2);
  b.green = uint16_t((uint32_t(a.green) + b.green) / 2);
  b.blue = uint16_t((uint32_t(a.blue) + b.blue) / 2);
  return true;
}

bool Rgb48ColorsDiffer(const Rgb48Color& a, const Rgb48Color& b) { return !(a == b); }

void GetPaletteEntryRGB(int16_t index, Rgb48Color& color) {
  // Starting from zeros makes an index beyond the palette's end read as black.
  PALETTEENTRY entry{0, 0, 0, 0};
  GetPaletteEntries(PaletteOfCurrentPort(), UINT(uint16_t(index)), 1, &entry);
  // Only the high byte is filled, so a palette white comes back as 0xFF00 per channel, not as
  // kFull.
  color = {uint16_t(entry.peRed << 8), uint16_t(entry.peGreen << 8), uint16_t(entry.peBlue << 8)};
}

int16_t NearestPaletteIndexOf(const Rgb48Color& color) {
  // A failed search returns CLR_INVALID, which the cast turns into -1.
  return int16_t(GetNearestPaletteIndex(PaletteOfCurrentPort(), ColorValueOf(color)));
}

void GetButtonFaceRGB(Rgb48Color& color) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  color = {uint16_t(GetRValue(face) << 8), uint16_t(GetGValue(face) << 8),
           uint16_t(GetBValue(face) << 8)};
}
