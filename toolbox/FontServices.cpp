#include "toolbox/FontServices.h"

#include <array>
#include <cstring>

#include "platform/gdi/Font.h"
#include "toolbox/PortServices.h"

namespace {

// The stand-in UI fonts: the default face at 8 points.
std::array<HFONT, 9>& StandInFonts() {
  static std::array<HFONT, 9> fonts{};
  return fonts;
}

}  // namespace

FontServices& TheFontServices() {
  static FontServices services;
  return services;
}

HFONT GetUIFont(int kind) {
  // The installed set answers every kind itself: above 8 the standard font,
  // a negative kind deletes the set.
  if (TheFontServices().uiFont) return TheFontServices().uiFont(kind);
  if (kind < 0) return nullptr;
  if (kind > 8) kind = 2;
  HFONT& font = StandInFonts()[size_t(kind)];
  if (font == nullptr) {
    LOGFONT logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = (kind == 2 || kind == 4 || kind == 5 || kind == 6) ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = kind == 1;
    logFont.lfUnderline = kind == 3 || kind == 5;
    logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(logFont.lfFaceName, "MS Sans Serif");
    font = CreateFontIndirect(&logFont);
    // Ports must not delete the shared fonts.
    auto& ports = DrawingPortServices();
    if (!ports.isSharedUIFont) ports.isSharedUIFont = [](HFONT f) { return IsStockUIFont(f); };
  }
  return font;
}

bool IsStockUIFont(HGDIOBJ font) {
  if (font == nullptr) return false;
  if (TheFontServices().isUIFont) return TheFontServices().isUIFont(static_cast<HFONT>(font));
  for (HFONT f : StandInFonts())
    if (f == font) return true;
  return false;
}
