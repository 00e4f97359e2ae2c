#pragma once
// Glyphs of the UI bitmap table drawn on the current drawing port: the
// glyph buttons and centred glyphs the engine's palettes, tools and
// clusters share.
#include <cstdint>

#include "toolbox/ShortRect.h"

// Glyph 1125 only (others raise 0x8001).
void DrawUIGlyphAt(int16_t glyph, ShortPoint point);
// A 3-D button with glyph index + 2 centred in it. State 2 pressed (the
// glyph moves a pixel and the inside is inverted), 1 with a focus frame.
void DrawGlyphButton(int16_t index, const ShortRect& rect, int16_t state);
// Glyph index + 36 centred; state 3 index + 41 and state 4 index + 46
// inverted over what is there; state 1 dimmed.
void DrawCenteredGlyph(int16_t index, const ShortRect& rect, int16_t state);
