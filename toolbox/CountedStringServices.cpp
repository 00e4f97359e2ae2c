/*
 * Answers questions about strings and text metrics through functions that higher layers install in
 * one shared table. The table is read afresh on every call, so a function installed later takes
 * effect at once, and an empty entry gives the plain built-in answer.
 */
#include "toolbox/CountedStringServices.h"

#include "toolbox/StringList.h"

namespace {
constexpr int kPlainCharacterWidth = 6;
}  // namespace

CountedStringServices& StringServices() {
  static CountedStringServices services;
  return services;
}

CountedString ListString(uint16_t list, uint16_t item) {
  auto& lookup = StringServices().listString;
  return lookup ? lookup(list, item) : CountedString(IndexedString(list, item));
}

char DecimalSeparator() {
  auto& separator = StringServices().decimalSeparator;
  return separator ? separator() : '.';
}

bool IsDoubleByteSystem() {
  auto& query = StringServices().isDoubleByteSystem;
  return query ? query() : false;
}

bool IsLeadByteAt(const CountedString& text, int position) {
  auto& query = StringServices().isLeadByteAt;
  return query ? query(text, position) : false;
}

int16_t MeasureStringWidth(const CountedString& text) {
  auto& measure = StringServices().measureString;
  // Counts bytes: a string of length 5 gives 30 pixels.
  return measure ? measure(text) : int16_t(text.Length() * kPlainCharacterWidth);
}

Fixed MeasureCharacterWidth(uint16_t code) {
  auto& measure = StringServices().measureCharacter;
  // In 16.16, so 6 pixels come back as 0x00060000.
  return measure ? measure(code) : IntToFixed(kPlainCharacterWidth);
}
