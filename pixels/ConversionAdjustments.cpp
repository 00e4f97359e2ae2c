// The conversion suite's colour adjustments: colorize by lightness, the
// hue/saturation kernels (RGB on 1,530 and 1,536 hue steps, and Lab), the
// gamut mask of a bit cube and the selective-colour sums.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pixels/BlendArithmetic.h"
#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"

namespace {

using blend::Div1;
using blend::Mul1;

// Lightness is the mean of the largest and smallest channel, rounded down, and indexes three
// 256-entry tables stored one after another, one for each output. For (200, 100, 50) it is 250 >>
// 1 = 125, so the outputs are table[125], table[381] and table[637].
void ColorizeByLightness(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out1, uint8_t* out2,
                         uint8_t* out3, const uint8_t* table, int16_t rows, int16_t cols, int32_t sourceStride,
                         int32_t destinationStride) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r) {
    const size_t s = size_t(r) * size_t(sourceStride), d = size_t(r) * size_t(destinationStride);
    for (int c = 0; c < cols; ++c) {
      const int a = p1[s + c], b = p2[s + c], e = p3[s + c];
      const int l = (std::max({a, b, e}) + std::min({a, b, e})) >> 1;
      out1[d + c] = table[l];
      out2[d + c] = table[256 + l];
      out3[d + c] = table[512 + l];
    }
  }
}

// A hue circle of six sectors of `sector` steps: red 0, yellow 1, green 2,
// cyan 3, blue 4, magenta 5 sectors round.
template <int sector, class Fraction>
int HueOf(int red, int green, int blue, Fraction fraction) {
  // The order of the channels picks the sector, and the fraction is the middle channel's height
  // above the smallest, over the chroma. With 256 steps, (200, 100, 50) has red on top and blue
  // lowest, so its hue is (50 * 256 + 75) / 150 = 85.
  if (green < blue) {
    if (red < green) return 4 * sector - fraction(green - red, blue - red);
    if (red < blue) return 4 * sector + fraction(red - green, blue - green);
    const int f = fraction(blue - green, red - green);
    // A fraction of 0 would give 6 * sector, one past the last hue, so it wraps to red at 0.
    return f == 0 ? 0 : 6 * sector - f;
  }
  if (red < blue) return 2 * sector + fraction(blue - red, green - red);
  if (red < green) return 2 * sector - fraction(red - blue, green - blue);
  // Greys end up here with both arguments 0, so the fraction passed in must cope with a zero
  // divisor.
  return fraction(green - blue, red - blue);
}

// Rebuilds red, green and blue from hue k, minimum u, chroma t; share(x)
// is the part of t at x steps into a sector.
template <int sector, class Share>
void RebuildFromHue(int k, int u, int t, int rgb[3], Share share) {
  // The largest channel gets u + t, the smallest u and the middle one u plus its share. The share
  // counts up in even sectors and down in odd ones, so colours meet at the sector borders. Hue 85
  // of 1,536 with u = 50 and t = 150 gives back (200, 100, 50).
  const int v = u + t;
  if (k < sector) {
    rgb[0] = v, rgb[1] = u + share(k), rgb[2] = u;
  } else if (k < 2 * sector) {
    rgb[1] = v, rgb[0] = u + share(2 * sector - k), rgb[2] = u;
  } else if (k < 3 * sector) {
    rgb[1] = v, rgb[2] = u + share(k - 2 * sector), rgb[0] = u;
  } else if (k < 4 * sector) {
    rgb[2] = v, rgb[1] = u + share(4 * sector - k), rgb[0] = u;
  } else if (k < 5 * sector) {
    rgb[2] = v, rgb[0] = u + share(k - 4 * sector), rgb[1] = u;
  } else {
    rgb[0] = v, rgb[2] = u + share(6 * sector - k), rgb[1] = u;
  }
}

// The chroma and minimum after the lightness and saturation steps.
struct NewChroma {
  int minimum, chroma;
};
// Here sum is the largest plus the smallest channel, so it runs 0..510. A chroma of 0 makes both
// steps yield 0, which leaves greys as they were whatever the tables hold.
NewChroma AdjustChroma(int chroma, int sum, int lightness, int saturation) {
  if (lightness != 0) {
    // Moving the sum by o while the chroma shrinks by |o| holds one end still: lightening raises
    // the minimum, darkening lowers the maximum. Chroma 100, sum 200 and lightness 4,096 give o =
    // 50, so the range 50..150 becomes 100..150.
    const int o = (lightness * chroma * 8 + 32768) >> 16;
    sum = std::clamp(sum + o, 0, 510);
    chroma = std::max(0, chroma - std::abs(o));
  }
  // A saturation of 256 keeps the chroma. The cap keeps the minimum at 0 or more and minimum +
  // chroma at 255 or less: sum 400, chroma 60 and saturation 512 ask for 120 but get 110, the
  // range 145..255.
  const int t = std::clamp(std::min((chroma * saturation + 127) >> 8, sum < 256 ? sum : 510 - sum), 0, 255);
  return {(sum - t) >> 1, t};
}

// Works in place. The maps are indexed by the hue of the pixel after inputMap. A null mask means
// full weight everywhere, and a null lightness skips the lightness step.
void AdjustHueSaturationMasked(uint8_t* p1, uint8_t* p2, uint8_t* p3, const uint8_t* mask, const int16_t* hueMap,
                               const int16_t* saturation, const uint8_t* inputMap, const int16_t* lightness,
                               int16_t rows, int16_t cols, int32_t stride, int32_t maskStride) {
  RoutineEntry();
  constexpr int kSector = 255;
  for (int r = 0; r < rows; ++r) {
    uint8_t* planes[3] = {p1 + size_t(r) * size_t(stride), p2 + size_t(r) * size_t(stride),
                          p3 + size_t(r) * size_t(stride)};
    const uint8_t* maskRow = mask != nullptr ? mask + size_t(r) * size_t(maskStride) : nullptr;
    for (int c = 0; c < cols; ++c) {
      const int w = maskRow != nullptr ? maskRow[c] : 255;
      // Weight 0 leaves the stored bytes alone, without even inputMap applied.
      if (w == 0) continue;
      const int in[3] = {inputMap[planes[0][c]], inputMap[planes[1][c]], inputMap[planes[2][c]]};
      const int hi = std::max({in[0], in[1], in[2]}), lo = std::min({in[0], in[1], in[2]});
      const int h = HueOf<kSector>(in[0], in[1], in[2], [](int a, int b) { return Div1(a, b); });
      const NewChroma n = AdjustChroma(hi - lo, hi + lo, lightness != nullptr ? lightness[h] : 0, saturation[h]);
      const int k = std::clamp<int>(hueMap[h], 0, 6 * kSector - 1);
      int out[3];
      RebuildFromHue<kSector>(k, n.minimum, n.chroma, out, [&](int x) { return Mul1(x, n.chroma); });
      for (int ch = 0; ch < 3; ++ch) {
        // Partial weights blend with the input-mapped pixel, not the stored one. The two products
        // are rounded separately, so their sum is capped before the cast to a byte.
        if (w < 255) out[ch] = std::min(255, Mul1(out[ch], w) + Mul1(in[ch], 255 - w));
        planes[ch][c] = uint8_t(out[ch]);
      }
    }
  }
}

// Unlike the masked form, this one reads lightness without a null check, so the table must be
// supplied.
void AdjustHueSaturation1536(uint8_t* p1, uint8_t* p2, uint8_t* p3, const int16_t* hueMap, const int16_t* saturation,
                             const uint8_t* inputMap, const int16_t* lightness, int16_t rows, int16_t cols,
                             int32_t stride) {
  RoutineEntry();
  constexpr int kSector = 256;
  for (int r = 0; r < rows; ++r) {
    uint8_t* planes[3] = {p1 + size_t(r) * size_t(stride), p2 + size_t(r) * size_t(stride),
                          p3 + size_t(r) * size_t(stride)};
    for (int c = 0; c < cols; ++c) {
      const int in[3] = {inputMap[planes[0][c]], inputMap[planes[1][c]], inputMap[planes[2][c]]};
      const int hi = std::max({in[0], in[1], in[2]}), lo = std::min({in[0], in[1], in[2]});
      const int h = HueOf<kSector>(in[0], in[1], in[2], [](int a, int b) { return b == 0 ? 0 : (a * 256 + b / 2) / b; });
      const int k = hueMap[h];
      int out[3] = {in[0], in[1], in[2]};
      // A mapped hue outside 0..1,535 skips the adjustment, and the pixel keeps its input-mapped
      // values. The masked form clamps such hues instead.
      if (k >= 0 && k < 6 * kSector) {
        const NewChroma n = AdjustChroma(hi - lo, hi + lo, lightness[h], saturation[h]);
        RebuildFromHue<kSector>(k, n.minimum, n.chroma, out, [&](int x) { return (x * n.chroma + 127) >> 8; });
      }
      for (int ch = 0; ch < 3; ++ch) planes[ch][c] = uint8_t(out[ch]);
    }
  }
}

// Hue runs over 1,024 steps around a square in the a/b plane, 256 for each side, and the radius is
// the larger of |a| and |b|. The side the source colour lies on, q, also picks which 256-entry
// part of radiusMaps and lightnessMaps applies.
void AdjustLabHueSaturation(uint8_t* lPlane, uint8_t* aPlane, uint8_t* bPlane, const int16_t* hueMap,
                            const uint8_t* radiusIndex, const uint8_t* radiusMaps, const uint8_t* lightnessMap,
                            const uint8_t* lightnessMaps, int16_t rows, int16_t cols, int32_t stride) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r) {
    const size_t row = size_t(r) * size_t(stride);
    for (int c = 0; c < cols; ++c) {
      const int a = aPlane[row + c] - 128, b = bPlane[row + c] - 128;
      const int lightness = lightnessMap[lPlane[row + c]];
      // A neutral colour has no hue and its radius of 0 could not be divided by, so it takes
      // lightnessMap alone and stays exactly neutral.
      if (a == 0 && b == 0) {
        lPlane[row + c] = uint8_t(lightness);
        aPlane[row + c] = bPlane[row + c] = 128;
        continue;
      }
      int q, radius, t;
      if (std::abs(b) >= std::abs(a)) {
        if (b > 0) q = 0, radius = b, t = a;
        else q = 512, radius = -b, t = -a;
      } else if (a <= 0) {
        q = 256, radius = -a, t = b;
      } else {
        q = 768, radius = a, t = -b;
      }
      lPlane[row + c] = lightnessMaps[q + lightness];
      // For a = 30 and b = 60, q is 0, the radius 60 and t 30, so the hue is 128 - (3840 + 30) /
      // 60 = 64.
      const int k = std::clamp<int>(hueMap[q + 128 - (t * 128 + radius / 2) / radius], 0, 1023);
      int chroma = radiusMaps[q + radiusIndex[radius]];
      // The sides at +b and +a reach only 127, since 128 + 128 does not fit a byte; the negative
      // sides may use 128. Capping before s is computed keeps both coordinates on the same square.
      if ((k < 256 || k >= 768) && chroma == 128) chroma = 127;
      // The second coordinate falls from +chroma at the start of a side towards -chroma at its
      // end. Hue 64 with chroma 60 gives s = 30, which is a = 30 and b = 60 again.
      const int s = ((128 - (k & 255)) * chroma + 64) / 128;
      int outA, outB;
      if (k < 256) outA = s, outB = chroma;
      else if (k < 512) outA = -chroma, outB = s;
      else if (k < 768) outA = -s, outB = -chroma;
      else outA = chroma, outB = -s;
      aPlane[row + c] = uint8_t(std::clamp(outA + 128, 0, 255));
      bPlane[row + c] = uint8_t(std::clamp(outB + 128, 0, 255));
    }
  }
}

// The share of the eight cube nodes around (p1, p2, p3) whose bit is set,
// 0..255.
int CubeFraction(const uint8_t* cube, int p1, int p2, int p3) {
  // The cube has 33 nodes on each axis, 8 levels apart, and the corner weights are the usual
  // trilinear products, adding up to total = 8 * 8 * 8.
  int node[3], weight[3][2], total = 512;
  const int p[3] = {p1, p2, p3};
  for (int axis = 0; axis < 3; ++axis) {
    const int fraction = p[axis] & 7;
    node[axis] = p[axis] >> 3;
    // The last cell spans only 248..255, so its weights add up to 7 and 255 lands fully on node
    // 32. The total shrinks to match: 512, 448, 392, then 343 with all three axes in that cell.
    weight[axis][0] = (p[axis] >= 248 ? 7 : 8) - fraction;
    weight[axis][1] = fraction;
    if (p[axis] >= 248) total -= total / 8;
  }
  int set = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const int i = node[0] + (corner >> 2), j = node[1] + ((corner >> 1) & 1), k = node[2] + (corner & 1);
    // Bits are packed with the first axis slowest and the high bit first: node (1, 0, 2) is bit
    // 1,091, in byte 136 under mask 0x10.
    const int n = (i * 33 + j) * 33 + k;
    if (cube[n >> 3] & (0x80 >> (n & 7)))
      set += weight[0][corner >> 2] * weight[1][(corner >> 1) & 1] * weight[2][corner & 1];
  }
  // Rounds to nearest. For (4, 0, 0) with only node (1, 0, 0) set, set is 256 and the result (256
  // + 65,280) / 512 = 128.
  return std::min(255, (total / 2 + set * 255) / total);
}

// The fraction is inverted: a colour surrounded by set nodes gives 0, one surrounded by clear
// nodes 255.
void GamutMaskFromCube(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out, int16_t rows,
                       int16_t cols, int32_t sourceStride, int32_t destinationStride, const uint8_t* cube) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, p1 += sourceStride, p2 += sourceStride, p3 += sourceStride, out += destinationStride) {
    for (int c = 0; c < cols; ++c) out[c] = uint8_t(255 - CubeFraction(cube, p1[c], p2[c], p3[c]));
    if ((r & 31) == 31) core::PollLongOperation::Call();
  }
}

// Each of nine colour classes owns four 256-entry tables, one for each channel, and an output is
// the sum of its class tables weighted by how far the pixel belongs to each class.
void SelectiveColorSums(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, uint8_t* out1,
                        uint8_t* out2, uint8_t* out3, uint8_t* out4, const uint8_t* tables, int16_t rows, int16_t cols,
                        int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  const int channels = p4 != nullptr ? 4 : 3;
  for (int r = 0; r < rows; ++r) {
    const size_t s = size_t(r) * size_t(sourceStride), d = size_t(r) * size_t(destinationStride);
    uint8_t* outs[4] = {out1 + d, out2 + d, out3 + d, p4 != nullptr ? out4 + d : nullptr};
    for (int c = 0; c < cols; ++c) {
      const int v[4] = {p1[s + c], p2[s + c], p3[s + c], p4 != nullptr ? p4[s + c] : 0};
      // A tie may pick either class, because the weight, hi - mid or mid - lo, is then 0.
      const int primary = v[0] >= v[1] && v[0] >= v[2] ? 0 : v[1] >= v[2] ? 8 : 16;
      const int secondary = v[2] <= v[0] && v[2] <= v[1] ? 4 : v[0] <= v[1] ? 12 : 20;
      int hi = std::max({v[0], v[1], v[2]}), lo = std::min({v[0], v[1], v[2]});
      int mid = v[0] + v[1] + v[2] - hi - lo;
      // The fourth channel scales the values that set the weights, while the tables are still
      // indexed by the unscaled samples.
      if (p4 != nullptr) hi = Mul1(hi, v[3]), mid = Mul1(mid, v[3]), lo = Mul1(lo, v[3]);
      // The neutral class takes what the others leave, so the five weights add up to 255. For
      // (200, 100, 50) they are 100, 50, 0, 105 and 0.
      const int neutral = (hi < 128 ? hi + lo : lo < 128 ? lo - hi - 1 : -lo - hi - 2) & 0xFF;
      const int classes[5][2] = {{primary, hi - mid},
                                 {secondary, mid - lo},
                                 {24, lo >= 128 ? 2 * lo - 255 : 0},
                                 {28, neutral},
                                 {32, std::max(0, 255 - 2 * hi)}};
      for (int j = 0; j < channels; ++j) {
        int sum = 0;
        for (const auto& [k, weight] : classes) sum += Mul1(tables[(k + j) * 256 + v[j]], weight);
        outs[j][c] = uint8_t(sum);
      }
    }
  }
}

}  // namespace

void InstallConversionAdjustmentRoutines() {
  conv::ColorizeByLightness::Install(&ColorizeByLightness);
  conv::AdjustHueSaturation1536::Install(&AdjustHueSaturation1536);
  conv::AdjustLabHueSaturation::Install(&AdjustLabHueSaturation);
  conv::GamutMaskFromCube::Install(&GamutMaskFromCube);
  conv::AdjustHueSaturationMasked::Install(&AdjustHueSaturationMasked);
  conv::SelectiveColorSums::Install(&SelectiveColorSums);
}
