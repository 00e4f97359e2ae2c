#pragma once
// Power curves on the 0..4096 linear scale, evaluated through two tables of
// log densities: DensityTable256 (entry i = K ln(255 / i) on 8-bit levels)
// and DensityTable4097 (entry x = K' ln(4096 / x) on linear values). Both
// start at 65535 and fall strictly; a power of a value is then a multiple of
// its density, looked up back by the nearest entry.
#include <cstdint>

const uint16_t* DensityTable256();   // 256 entries
const uint16_t* DensityTable4097();  // 4097 entries

// About 4096 x (level / 255) ^ (gamma100 / 100); 0 for level 0.
int32_t LevelToLinear(int32_t level, int32_t gamma100);
// About 255 x (x / 4096) ^ (100 / gamma100); 0 for x or gamma100 of 0.
int32_t LinearToLevel(int32_t x, int32_t gamma100);
// About 4096 x (x / 4096) ^ (num / den); 0 for x or den of 0.
int32_t PowerCurve4097(int32_t x, int32_t num, int32_t den);
// The same curve on 8-bit levels: about 255 x (level / 255) ^ (num / den).
int32_t InverseCurveLookup8(int32_t level, int32_t num, int32_t den);
