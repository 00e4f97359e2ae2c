#pragma once
// The shared 8-bit arithmetic tables, indexed by two bytes (a x 256 + b), and
// the two lookup-table banks. Built once by InitPixelTables, never freed.
#include <cstdint>

struct ArithmeticTables {
  uint8_t* mul1 = nullptr;   // round(a x b / 255)
  uint16_t* mul2 = nullptr;  // a x b
  uint8_t* div1 = nullptr;   // 255 a / b rounded, saturated at 255; 0 for a = 0
  uint8_t* displayBank = nullptr;  // 25 tables of 256 bytes, the display suite's
  uint8_t* blendBank = nullptr;    // 52 tables of 256 bytes, the blend suite's
};
inline constexpr int kBlendBankTables = 52;
inline constexpr int kDisplayBankTables = 25;

ArithmeticTables& PixelTables();

// Stores the mode-switching enable byte and clears the mode flag, then
// allocates and fills the tables and the banks. False when an allocation
// fails (what was obtained stays); calling it again keeps what exists.
bool InitPixelTables(uint8_t modeSwitching, int32_t unused);
