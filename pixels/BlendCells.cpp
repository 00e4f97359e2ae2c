/*
 * Forwards the blend code's hook, copy and fill requests to their routine cells, and finds the
 * shared lookup bank and noise grid anew on each call, so that no pointer is kept here.
 */
#include "pixels/BlendCells.h"

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/NoiseBuffer.h"

namespace blend {

void CallEntryHook() { RoutineEntry(); }

void CallCopyBytes(const uint8_t* source, uint8_t* destination, int32_t count) {
  memo::CopyBytes::Call(source, destination, count);
}

void CallCopyStrided(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                     int32_t sourceRowBytes, int32_t destinationRowBytes, int32_t sourceStep,
                     int32_t destinationStep) {
  memo::CopyStrided::Call(source, destination, rows, cols, sourceRowBytes, destinationRowBytes,
                          sourceStep, destinationStep);
}

void CallFillStrided(uint8_t* destination, int16_t rows, int16_t cols, int32_t rowBytes,
                     int32_t step, uint8_t value) {
  memo::FillStrided::Call(destination, rows, cols, rowBytes, step, value);
}

// Rows lie 256 bytes apart, one entry per byte value, so row 3 starts at byte 768. The index is
// not checked and must be 0 to 51.
uint8_t* BlendLutBankRow(int index) { return PixelTables().blendBank + index * 256; }

const uint8_t* NoiseGrid() { return CurrentNoiseBuffer().base; }

}  // namespace blend
