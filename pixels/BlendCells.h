#pragma once
// How the blend routines reach other routines: always through the cells of
// the routine table, so that a replaced cell serves the engine's own routines
// too. Also the shared state they read: the blend lookup-table bank and the
// noise grid.
#include <cstdint>
#include <type_traits>

#include "pixels/RoutineTable.h"

namespace blend {

// The 'core' entry hook, called at the entry of most routines.
void CallEntryHook();

// 'memo' routines.
void CallCopyBytes(const uint8_t* source, uint8_t* destination, int32_t count);
void CallCopyStrided(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                     int32_t sourceRowBytes, int32_t destinationRowBytes, int32_t sourceStep,
                     int32_t destinationStep);
void CallFillStrided(uint8_t* destination, int16_t rows, int16_t cols, int32_t rowBytes,
                     int32_t step, uint8_t value);

// Row `index` of the 52 tables of the blend bank.
uint8_t* BlendLutBankRow(int index);
// The noise buffer read as a 128 x 128 grid of bytes.
const uint8_t* NoiseGrid();

}  // namespace blend
