#pragma once
// Text on the current port: characters drawn at the pen (double-byte
// characters, vertical text and the outline style included), text boxes
// with word wrap, and widths in the port's font. A stale font is built first.
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"
#include "toolbox/ShortRect.h"

void DrawCountedStringAtPen(const CountedString& text);
void DrawCharAtPen(uint8_t character);
void DrawDoubleByteCharAtPen(const uint8_t* bytes);
// One character of the program's UTF-8 text, its `count` bytes drawn as one
// letter (upright in vertical text, as a one-byte letter is).
void DrawUtf8CharAtPen(const uint8_t* bytes, int32_t count);
// Answers the size in bytes of the last character drawn.
int16_t DrawTextBytesAtPen(const uint8_t* text, int32_t offset, int32_t count);
// Alignment: -1 right, 1 centred, anything else left.
void DrawTextInShortRect(const char* text, int32_t length, const ShortRect& rect, int16_t alignment);
// Text clipped to the rectangle, never with '&' prefixes: justification 0 or
// -2 left, 1 centred, others raise 0x8001; either wrap flag wraps words; fill
// paints the rectangle with the pen first.
void DrawTextInShortRectStyled(const char* text, int32_t length, const ShortRect& rect, int16_t justification,
                               bool wrap, bool wrap2, bool fill);
int16_t MeasureWrappedTextHeight(const char* text, int32_t length, int16_t width, int16_t alignment);
int16_t MeasureCountedString(const CountedString& text);
int16_t MeasureChar(uint8_t character);
int16_t MeasureTextRun(const uint8_t* text, int32_t offset, int32_t count);
// The width of a two-byte character (upright, or in the vertical form);
// `fallback` when the font's metrics cannot be read.
Fixed MeasureDoubleByteChar(const uint8_t* bytes, bool vertical, Fixed fallback);
