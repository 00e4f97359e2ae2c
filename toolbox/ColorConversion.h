#pragma once
// Colour-space conversions between RGB and HSV and between RGB and HLS
// (three 16-bit components each; hue covers the whole circle), the
// system colour dialog and reading a pixel of the current port.
#include <cstdint>
#include <functional>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"

struct HsvColor {
  uint16_t hue = 0;
  uint16_t saturation = 0;
  uint16_t value = 0;
};
struct HlsColor {
  uint16_t hue = 0;
  uint16_t lightness = 0;
  uint16_t saturation = 0;
};

void ConvertHSVToRGB(const HsvColor& hsv, Rgb48Color& rgb);
void ConvertRGBToHSV(const Rgb48Color& rgb, HsvColor& hsv);
// A grey leaves the hue as it was.
void ConvertHLSToRGB(const HlsColor& hls, Rgb48Color& rgb);
void ConvertRGBToHLS(const Rgb48Color& rgb, HlsColor& hls);

// What the colour dialog asks of the window layers: its owner (the modal
// dialog when one is enabled, else the active window) and disabling the
// floating windows around it. Empty: no owner, nothing to disable.
struct ColorDialogServices {
  std::function<HWND()> owner;
  std::function<void(bool disable)> disableFloatingWindows;
};
ColorDialogServices& TheColorDialogServices();
// Accepted: out := the chosen colour (each byte x 256).
bool RunSystemColorDialog(const char* prompt, const Rgb48Color& in, Rgb48Color& out);
void GetPortPixelRGB(int16_t h, int16_t v, Rgb48Color& out);
