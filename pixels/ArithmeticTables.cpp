/*
 * Precomputes products and quotients of two bytes, so that pixel code can read them at (a << 8) |
 * b. The one global set starts with null pointers, so InitPixelTables must succeed before a table
 * is read. The two banks are only allocated and zeroed here.
 */
#include "pixels/ArithmeticTables.h"

#include <new>

#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"

namespace {

ArithmeticTables gTables;

template <class T>
bool Obtain(T*& table, size_t count) {
  if (table == nullptr) table = new (std::nothrow) T[count]();
  return table != nullptr;
}

void FillMul1(uint8_t* mul1) {
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t w = a * b * 257;
      const uint32_t t = ((w + (w >> 16) + 128) >> 8) & 0xFFFF;
      mul1[(a << 8) | b] = uint8_t((t + 127) >> 8);
    }
}

void FillMul2(uint16_t* mul2) {
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) mul2[(a << 8) | b] = uint16_t(a * b);
}

void FillDiv1(uint8_t* div1) {
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) {
      uint8_t entry;
      // With b = 0 and a above zero the second case answers, so the division never sees a zero
      // divisor; a = 1, b = 2 gives (255 + 1) / 2 = 128.
      if (a == 0) entry = 0;
      else if (b <= a) entry = 255;
      else entry = uint8_t((255 * a + b / 2) / b);
      div1[(a << 8) | b] = entry;
    }
}

}  // namespace

ArithmeticTables& PixelTables() { return gTables; }

bool InitPixelTables(uint8_t modeSwitching, int32_t /*unused*/) {
  ResetModeFlag(modeSwitching != 0);
  if (!Obtain(gTables.mul1, 65536)) return false;
  FillMul1(gTables.mul1);
  if (!Obtain(gTables.mul2, 65536)) return false;
  FillMul2(gTables.mul2);
  if (!Obtain(gTables.div1, 65536)) return false;
  FillDiv1(gTables.div1);
  if (!Obtain(gTables.displayBank, kDisplayBankTables * 256)) return false;
  if (!Obtain(gTables.blendBank, kBlendBankTables * 256)) return false;
  return true;
}
