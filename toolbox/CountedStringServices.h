#pragma once
// What counted strings, size texts and unique names ask of higher layers:
// string lists through the application, the international decimal
// separator, and double-byte text metrics in the current port's font. Those
// layers install their answers here at start-up; until they do, the plain
// answers below hold: list items straight from the resource layer,
// single-byte text, a point as decimal separator and every character 6
// pixels wide.
#include <cstdint>
#include <functional>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"

struct CountedStringServices {
  // Item of a string list (through the application's string-list lookup,
  // which makes the application's resource module current).
  std::function<CountedString(uint16_t list, uint16_t item)> listString;
  // The international number format's decimal separator.
  std::function<char()> decimalSeparator;
  // The system script is Japanese, Chinese or Korean.
  std::function<bool()> isDoubleByteSystem;
  // The byte at a 1-based position starts a two-byte character of the system
  // script.
  std::function<bool(const CountedString& text, int position)> isLeadByteAt;
  // Widths in the current port's font: a whole string in pixels; one
  // character in 16.16 (a double-byte character has its lead byte in the low
  // byte of the code).
  std::function<int16_t(const CountedString& text)> measureString;
  std::function<Fixed(uint16_t code)> measureCharacter;
};

// The installed services; members left empty fall back to the plain answers.
CountedStringServices& StringServices();

// The application's general string list and the items of it used here.
constexpr uint16_t kAppStringList = 1002;
constexpr uint16_t kKilobyteUnitItem = 1;
constexpr uint16_t kMegabyteUnitItem = 2;
constexpr uint16_t kTruncationMarkItem = 3;
constexpr uint16_t kDoubleByteTruncationMarkItem = 4;
constexpr uint16_t kCopyWordItem = 115;
// The document list: item 8 is the template of untitled documents' names.
constexpr uint16_t kDocumentStringList = 250;
constexpr uint16_t kUntitledTemplateItem = 8;

// These go through the services, or their plain answers.
CountedString ListString(uint16_t list, uint16_t item);
char DecimalSeparator();
bool IsDoubleByteSystem();
bool IsLeadByteAt(const CountedString& text, int position);
int16_t MeasureStringWidth(const CountedString& text);
Fixed MeasureCharacterWidth(uint16_t code);
