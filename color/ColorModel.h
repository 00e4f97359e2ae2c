#pragma once
// The fixed-point colour model: 8-bit monitor levels <-> a tristimulus space
// X, Y, Z on a 4096 scale (4096 is the monitor's white). The monitor set-up
// fills the tables at start-up; until then they hold a plain model (gamma
// 1.0, identity matrices, every factor 1.0).
#include <cstdint>

struct ColorModelTables {
  int16_t linearize[256];      // level -> linear 0..4096
  uint8_t delinearize[4097];   // linear 0..4096 -> level
  int16_t rgbToXYZ[9];         // row-major, 16384 = 1.0, rows sum to 16384
  int16_t xyzToRGB[9];         // row-major, 4096 = 1.0, rows sum to 4096
  int16_t xyzToRGBFactor[4097];  // by Y, applied before xyzToRGB (16384 = 1.0)
  int16_t rgbToXYZFactor[4097];  // by Y, applied after rgbToXYZ (16384 = 1.0)
  // 16.16: the white's X, Y, Z and each primary's X, Y, Z (red, green, blue).
  int32_t white[3];
  int32_t primaries[9];
  int32_t gammaWord;           // the monitor gamma, 16.16
};

ColorModelTables& ColorModel();

struct Tristimulus {
  int16_t x, y, z;
};
struct Levels8 {
  uint8_t r, g, b;
};

// The table recipes for a gamma in hundredths: entry = max(i, curve) for the
// linearising table, min(x, curve) for its inverse.
void BuildLinearizeTable(int32_t gamma100, int16_t out[256]);
void BuildDelinearizeTable(int32_t gamma100, uint8_t out[4097]);
// Every entry of a linearising table lies on 0..4096.
bool LinearizeTableIsSound(const int16_t table[256]);

Tristimulus ConvertPixelByMatrix(int32_t r, int32_t g, int32_t b);
Levels8 ScaleAndTransformColor(int32_t x, int32_t y, int32_t z);
// The luminance row of the model on three levels, back as a level.
uint8_t ModelLuminance8(int32_t r, int32_t g, int32_t b);
// Pulls three values into 0..4096 keeping the ratios of their differences.
void ClipToGamut(int16_t v[3]);
uint8_t TransformNeutralLevel(int32_t y);
int16_t LinearizeNeutralLevel(int32_t level);
