#pragma once
// What the font layer asks of higher layers: the shared user-interface
// fonts (the application frame's UI fonts), appending a name to a menu (the menu
// manager), and the code page of the program's version resource. They are
// installed at start-up; until then a plain stand-in holds: UI fonts made
// here from the default face (kept for the run and never deleted by a
// port), no menu, and code page 1252.
#include <cstdint>
#include <functional>

#include "platform/gdi/GdiTypes.h"

struct FontServices {
  // UI font of a kind 0-8 (0 normal, 1 italic, 2 bold, 3 underlined, 4 bold,
  // 5 bold and underlined, 6 bold, 7 and 8 normal); a kind above 8 is 2, and a
  // negative kind deletes the set (the answer is then null).
  std::function<HFONT(int kind)> uiFont;
  std::function<bool(HFONT font)> isUIFont;
  std::function<void(void* menu, const char* name)> appendMenuItem;
  std::function<uint16_t()> programCodePage;
};

FontServices& TheFontServices();
HFONT GetUIFont(int kind);
// The font is a shared UI font that ports never delete.
bool IsStockUIFont(HGDIOBJ font);
