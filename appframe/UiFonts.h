#pragma once
// The program's nine user-interface fonts, made together on first use from
// the font file beside the program (else Arial), or from the edition's face
// on double-byte editions; the script font; text measuring and cutting. The
// large fonts are 12 pixels high, the small ones 10 (12 on double-byte
// editions); the platform draws Arial with its narrow sans-serif face.
// The toolbox's GetUIFont reaches these once RegisterUIFonts has run.
#include <cstdint>
#include <string>

#include "platform/gdi/GdiTypes.h"

// Kinds: 8 large; 2 (and above 8) large bold; 0 and 7 small; 4 small bold;
// 1 italic; 3 underlined; 5 bold underlined; 6 bold. A negative kind deletes
// every font, removes the font file again and forgets the set (the script
// font stays); the answer is then null.
HFONT GetProgramUIFont(int kind);
inline HFONT GetDefaultUIFont() { return GetProgramUIFont(0); }
// An already made font of a kind 0-8, or null; never makes one.
HFONT UIFontKind(int kind);
bool IsProgramUIFont(HGDIOBJ font);
// Height -12, the system script's character set, no face name; made once.
HFONT UIFontForScript();

// tmHeight << 16 | tmAveCharWidth, and height << 16 | width of a text, both
// measured on the screen.
int32_t GetFontMetricsPacked(HFONT font);
int32_t GetTextExtentPacked(HFONT font, const std::string& text);
// The program's path with its extension replaced by ".fon".
std::string GetFontFilePath();
// Cuts the text to fit the width with the truncation mark after it; true
// when it was cut.
bool TruncateTextToWidth(HDC dc, std::string& text, int width);

// The font file beside the program is added through this call; without it
// (the platform has no font files) nothing is added and Arial is used.
using FontFileAdder = int (*)(const std::string& path, bool add);
void SetFontFileAdder(FontFileAdder adder);

// Fills the toolbox's font services (UI fonts, the program's code page).
void RegisterUIFonts();
