#pragma once
// Small utilities of the drawing layer: classic font names, the alert beep,
// random numbers, and decimal and hex texts in counted strings.
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Memory.h"

// "Geneva" 3, "Monaco" 4, "Helvetica" 21 (case counts), else 0; on a
// double-byte system an installed face gives its font number.
void FontNumberFromName(const CountedString& name, int16_t& fontNumber);
void AlertBeep();
int32_t NextRandomNumber();
// A 256-byte handle holding a copy of the string (null when none can be made).
MemoryHandle NewCountedStringHandle(const CountedString& text);
void IntToCountedString(int32_t value, CountedString& text);
// Leading white space, an optional sign, then decimal digits up to the first
// other character.
void CountedStringToInt(const CountedString& text, int32_t& value);
// 'A'-'Z' give the code minus 55, every other character the code minus 48.
int HexDigitValue(char c);
// One byte per pair of hex digits.
void DecodeHexCountedString(uint8_t* out, const CountedString& text);
bool EqualCountedStringsByFlags(const CountedString& a, const CountedString& b, bool caseSensitive);
void FillMemoryBytes(void* address, int32_t count, uint8_t value);
