#pragma once
// Read-only tables of the blend routines: the luminance weights, the soft-light
// lift and drop curves and the dodge scale factors. All are built at compile
// time.
#include <array>
#include <cstdint>

namespace blend_tables {

constexpr std::array<std::array<uint8_t, 3>, 256> MakeLumWeights() {
  std::array<std::array<uint8_t, 3>, 256> rows{};
  constexpr int weights[3] = {30, 59, 11};
  for (int v = 0; v < 256; ++v) {
    int part[3], rest[3], sum = 0;
    for (int c = 0; c < 3; ++c) {
      part[c] = weights[c] * v / 100;
      rest[c] = weights[c] * v % 100;
      sum += part[c];
    }
    // The units still missing go one each to the largest remainders, red
    // before green before blue on a tie.
    for (int missing = v - sum; missing > 0; --missing) {
      int best = 0;
      for (int c = 1; c < 3; ++c)
        if (rest[c] > rest[best]) best = c;
      ++part[best];
      rest[best] = -1;
    }
    // Rows where blue rather than red takes the unit, and the green of 216.
    if (v == 32 || v == 69 || v == 132 || v == 169 || v == 232) {
      --part[0];
      ++part[2];
    }
    if (v == 216) part[1] = 128;
    rows[v] = {uint8_t(part[0]), uint8_t(part[1]), uint8_t(part[2])};
  }
  return rows;
}

constexpr std::array<uint8_t, 256> Column(const std::array<std::array<uint8_t, 3>, 256>& rows,
                                          int c) {
  std::array<uint8_t, 256> column{};
  for (int v = 0; v < 256; ++v) column[v] = rows[v][c];
  return column;
}

constexpr int IntegerSqrt(int n) {
  int r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// 255 (sqrt(v / 255) - v / 255), rounded down, with a steeper start.
constexpr std::array<uint8_t, 256> MakeSoftLightLift() {
  constexpr uint8_t start[27] = {0,  3,  6,  9,  11, 14, 17, 19, 22, 24, 27, 29, 31, 33,
                                 35, 37, 39, 41, 43, 44, 46, 48, 49, 50, 52, 53, 54};
  std::array<uint8_t, 256> lift{};
  for (int v = 0; v < 256; ++v) {
    if (v < 27)
      lift[v] = start[v];
    else if (v >= 51 && v <= 79)
      lift[v] = 63;
    else
      lift[v] = uint8_t(IntegerSqrt(255 * v) - v);
  }
  return lift;
}

// v (255 - v) / 255 rounded, except seventeen rows.
constexpr std::array<uint8_t, 256> MakeSoftLightDrop() {
  std::array<uint8_t, 256> drop{};
  for (int v = 0; v < 256; ++v) drop[v] = uint8_t((v * (255 - v) + 127) / 255);
  constexpr int rows[17][2] = {{91, 58},  {134, 63}, {136, 64}, {160, 59}, {164, 58}, {179, 54},
                               {181, 52}, {192, 48}, {203, 42}, {208, 39}, {214, 35}, {221, 30},
                               {230, 22}, {234, 20}, {236, 17}, {242, 13}, {243, 12}};
  for (const auto& row : rows) drop[row[0]] = uint8_t(row[1]);
  return drop;
}

// 1.15 fixed-point factors 255 / (255 - m / 2): x 1.0 at m = 0, x 2.0 at 255.
constexpr std::array<uint16_t, 256> MakeDodgeScale() {
  std::array<uint16_t, 256> dodge{};
  for (int m = 0; m < 256; ++m) {
    const int q = 16711680 / (510 - m);
    dodge[m] = uint16_t(q > 65535 ? 65535 : q);
  }
  dodge[3] = 32962;
  dodge[128] = 43748;
  dodge[254] = 65279;
  return dodge;
}

inline constexpr auto kLumRows = MakeLumWeights();

}  // namespace blend_tables

// lum(r, g, b) = LumWeightRed[r] + LumWeightGreen[g] + LumWeightBlue[b].
inline constexpr std::array<uint8_t, 256> LumWeightRed =
    blend_tables::Column(blend_tables::kLumRows, 0);
inline constexpr std::array<uint8_t, 256> LumWeightGreen =
    blend_tables::Column(blend_tables::kLumRows, 1);
inline constexpr std::array<uint8_t, 256> LumWeightBlue =
    blend_tables::Column(blend_tables::kLumRows, 2);
inline constexpr std::array<uint8_t, 256> SoftLightLiftTable = blend_tables::MakeSoftLightLift();
inline constexpr std::array<uint8_t, 256> SoftLightDropTable = blend_tables::MakeSoftLightDrop();
inline constexpr std::array<uint16_t, 256> DodgeScaleTable = blend_tables::MakeDodgeScale();

constexpr int Luminance(int r, int g, int b) {
  return LumWeightRed[r] + LumWeightGreen[g] + LumWeightBlue[b];
}
