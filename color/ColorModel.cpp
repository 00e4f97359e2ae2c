/*
 * Converts 8-bit monitor levels to X, Y, Z and back in integer arithmetic. Both directions read
 * the one set of tables that ColorModel() hands out: levels go through linearize, the rgbToXYZ
 * matrix and a factor found by Y, and the way back applies its own factor, xyzToRGB, ClipToGamut
 * and delinearize. A change to the shared tables therefore shows in the next conversion.
 */
#include "color/ColorModel.h"

#include <algorithm>
#include <iterator>

#include "color/DensityCurves.h"

namespace {

ColorModelTables MakePlainModel() {
  ColorModelTables t{};
  BuildLinearizeTable(100, t.linearize);
  BuildDelinearizeTable(100, t.delinearize);
  for (int i = 0; i < 3; ++i) {
    t.rgbToXYZ[i * 4] = 16384;
    t.xyzToRGB[i * 4] = 4096;
  }
  std::fill(std::begin(t.xyzToRGBFactor), std::end(t.xyzToRGBFactor), int16_t(16384));
  std::fill(std::begin(t.rgbToXYZFactor), std::end(t.rgbToXYZFactor), int16_t(16384));
  for (int i = 0; i < 3; ++i) t.white[i] = 65536;
  for (int i = 0; i < 3; ++i) t.primaries[i * 4] = 65536;
  t.gammaWord = 65536;
  return t;
}

// Factor tables are indexed by Y; a value from outside the model (a caller's
// tristimulus) is kept on the table.
size_t FactorIndex(int32_t y) { return size_t(std::clamp(y, 0, 4096)); }

int32_t Scale14(int32_t v, int32_t f) { return (v * f + 8192) >> 14; }

}  // namespace

ColorModelTables& ColorModel() {
  static ColorModelTables model = MakePlainModel();
  return model;
}

void BuildLinearizeTable(int32_t gamma100, int16_t out[256]) {
  // The floor of i keeps the dark levels apart where the curve would round them together: level 3
  // gives at least 3.
  for (int32_t i = 0; i < 256; ++i) out[i] = int16_t(std::max(i, LevelToLinear(i, gamma100)));
}

void BuildDelinearizeTable(int32_t gamma100, uint8_t out[4097]) {
  for (int32_t x = 0; x <= 4096; ++x) out[x] = uint8_t(std::min(x, LinearToLevel(x, gamma100)));
}

bool LinearizeTableIsSound(const int16_t table[256]) {
  return std::all_of(table, table + 256, [](int16_t v) { return v >= 0 && v <= 4096; });
}

Tristimulus ConvertPixelByMatrix(int32_t r, int32_t g, int32_t b) {
  const ColorModelTables& m = ColorModel();
  const int32_t l[3] = {m.linearize[r & 255], m.linearize[g & 255], m.linearize[b & 255]};
  int32_t out[3];
  for (int i = 0; i < 3; ++i) {
    const int16_t* row = m.rgbToXYZ + i * 3;
    out[i] = int16_t((row[0] * l[0] + row[1] * l[1] + row[2] * l[2] + 8192) >> 14);
  }
  // The factor is looked up by Y before Y itself is scaled; 16384 is 1.0 and skips the step.
  const int32_t f = m.rgbToXYZFactor[FactorIndex(out[1])];
  if (f != 16384) {
    for (int32_t& v : out) v = int16_t(Scale14(v, f));
    out[0] = std::min(out[0], 4096);
    out[2] = std::min(out[2], 4096);
  }
  return {int16_t(out[0]), int16_t(out[1]), int16_t(out[2])};
}

Levels8 ScaleAndTransformColor(int32_t x, int32_t y, int32_t z) {
  const ColorModelTables& m = ColorModel();
  int32_t in[3] = {x, y, z};
  const int32_t f = m.xyzToRGBFactor[FactorIndex(y)];
  if (f != 16384)
    for (int32_t& v : in) v = int16_t(Scale14(v, f));
  int16_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int16_t* row = m.xyzToRGB + i * 3;
    // Summed in 64 bits: entries near 8.0 (about 32700) times three 16-bit inputs can pass the
    // 32-bit range.
    int64_t sum = int64_t(row[0]) * in[0] + int64_t(row[1]) * in[1] + int64_t(row[2]) * in[2];
    rgb[i] = int16_t((sum + 2048) >> 12);
  }
  // Must come before the lookups, since a negative value or one above 4096 would index outside
  // delinearize.
  ClipToGamut(rgb);
  return {m.delinearize[rgb[0]], m.delinearize[rgb[1]], m.delinearize[rgb[2]]};
}

uint8_t ModelLuminance8(int32_t r, int32_t g, int32_t b) {
  const ColorModelTables& m = ColorModel();
  const int16_t* row = m.rgbToXYZ + 3;
  int32_t y = (row[0] * m.linearize[r & 255] + row[1] * m.linearize[g & 255] +
               row[2] * m.linearize[b & 255] + 8192) >> 14;
  return m.delinearize[FactorIndex(y)];
}

void ClipToGamut(int16_t v[3]) {
  const int32_t mx = std::max({v[0], v[1], v[2]});
  const int32_t mn = std::min({v[0], v[1], v[2]});
  if (mn >= 0 && mx <= 4096) return;
  for (int i = 0; i < 3; ++i) {
    int32_t c = v[i];
    // Equal values outside the range end in one of the first two cases, so mx - mn is not zero in
    // the divisions. With {5000, 1000, 3000} the minimum stays and the result is {4096, 1000,
    // 2548}; with {-1000, 1000, 3000} the maximum stays and the result is {0, 1500, 3000}.
    if (mx <= 0) c = 0;
    else if (mn >= 4096) c = 4096;
    else if (mn >= 0) c = (c - mn) * (4096 - mn) / (mx - mn) + mn;
    else if (mx > 4096) c = (c - mn) * 4096 / (mx - mn);
    else c = (c - mx) * mx / (mx - mn) + mx;
    v[i] = int16_t(c);
  }
}

// With matrix rows that sum to exactly 4096 a neutral input gives three equal channels, so green
// stands for them all.
uint8_t TransformNeutralLevel(int32_t y) { return ScaleAndTransformColor(y, y, y).g; }

int16_t LinearizeNeutralLevel(int32_t level) { return ConvertPixelByMatrix(level, level, level).y; }
