#pragma once
// The INI flag word: start-up switches, one field each. Until the start-up
// code reads them from the INI file the word holds their defaults.
#include <cstdint>

constexpr int kIniFlagOneScanLine = 0;
constexpr int kIniFlagVMAsyncIO = 1;
constexpr int kIniFlagAsyncIO = 2;
constexpr int kIniFlagPrintMode = 4;  // 3 bits

// (word >> n) & mask, the mask being 3 bits for n = 4 and 1 bit otherwise.
uint32_t GetIniFlag(int n);
void SetIniFlag(int n, uint32_t value);
