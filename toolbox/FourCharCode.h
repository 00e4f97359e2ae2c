#pragma once
#include <cstdint>
#include <string>

// A 32-bit value holding four characters, the first in the high byte.
// Four blanks mean "none".
using FourCharCode = uint32_t;

constexpr FourCharCode FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

constexpr FourCharCode kNoFourCC = FourCC("    ");

inline std::string FourCCText(FourCharCode code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char((code >> (24 - 8 * i)) & 0xFF);
  return s;
}
