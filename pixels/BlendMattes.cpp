// 'blnd' premultiplied sources over a matte, unmatting, and the blends in a
// linearised space.
#include <algorithm>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendRoutines.h"

using namespace blend;

namespace {

// Walks source, destination, alpha and mask; alpha and mask share row bytes.
// The step answers the new destination for a pixel whose alpha and mask are
// both non-zero; other pixels are left.
template <class Step>
void ForEachMatted(const uint8_t* src, uint8_t* dst, const uint8_t* alpha, const uint8_t* mask,
                   int rows, int cols, int srcRB, int dstRB, int alphaMaskRB, Step step) {
  // Skipping zero alpha is more than a shortcut: the unmatting steps divide by alpha and rely on
  // never seeing 0 here.
  for (int r = 0; r < rows;
       ++r, src += srcRB, dst += dstRB, alpha += alphaMaskRB, mask += alphaMaskRB)
    for (int j = 0; j < cols; ++j)
      if (alpha[j] != 0 && mask[j] != 0) dst[j] = uint8_t(step(src[j], dst[j], alpha[j], mask[j]));
}

// Recovers a colour premultiplied over black: s = 50 at alpha 102 gives 125. The clamp covers
// samples brighter than their alpha allows.
int UnmattedBlack(int s, int alpha) { return alpha < 255 ? std::min(255, 255 * s / alpha) : s; }
int UnmattedWhite(int s, int alpha) {
  // The same division on the distance from white: s = 205 at alpha 102 gives 255 - 125 = 130.
  return alpha < 255 ? 255 - std::min(255, 255 * (255 - s) / alpha) : s;
}
int UnmattedGrey(int s, int alpha) {
  // Signed distance from 128, so it can be negative; the next line clamps it to -128..127 before
  // re-centring.
  const int f = 255 * (s - 128) / alpha;
  return f < -128 ? 0 : f < 127 ? f + 128 : 255;
}

// Both tables must be installed before LinearStep meets a weight between 1 and 254; weights 0 and
// 255 return without reading them.
const int16_t* gLinear = nullptr;
const uint8_t* gInverse = nullptr;

// d = Inv[Lin[d] + k (Lin[s] - Lin[d]) / 255] in signed 16-bit arithmetic.
int LinearStep(int s, int d, int k) {
  if (k == 255) return s;
  if (k == 0) return d;
  const int ld = gLinear[d];
  // The result lies between the two linear values, so the narrowing loses nothing: from 1000
  // towards 2000 at k = 51 gives 1200.
  const int16_t v = int16_t(ld + k * (gLinear[s] - ld) / 255);
  // Negative linear values wrap to the upper half of the inverse table, -1 reading entry 65535.
  return gInverse[uint16_t(v)];
}

}  // namespace

void SetBlendLinearTables(const int16_t* linear, const uint8_t* inverse) {
  // Only the pointers are kept, so the caller's tables must outlive their use.
  gLinear = linear;
  gInverse = inverse;
}

// The step is a macro argument, so a comma in its lambda must sit inside parentheses or the
// preprocessor splits it.
#define LUMI_MATTE(name, hook, step)                                                     \
  void name(const uint8_t* src, uint8_t* dst, const uint8_t* alpha, const uint8_t* mask, \
            BlendCount rows, BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,  \
            BlendRowBytes alphaMaskRB) {                                                 \
    if (hook) CallEntryHook();                                                           \
    ForEachMatted(src, dst, alpha, mask, rows, cols, srcRB, dstRB, alphaMaskRB, step);   \
  }

LUMI_MATTE(MatteBlackOver, true, [](int s, int d, int alpha, int k) {
  // The source is already scaled by alpha, so only the destination is: s = 50, alpha = 102, d =
  // 100 gives 50 + 60 = 110, and the mask then sets how far d moves there.
  return MoveToward(d, std::min(255, s + Mul1(255 - alpha, d)), k);
})
LUMI_MATTE(MatteWhiteOver, true, [](int s, int d, int alpha, int k) {
  return MoveToward(d, std::max(0, s - Mul1(255 - alpha, 255 - d)), k);
})
LUMI_MATTE(MatteGreyOver, true, [](int s, int d, int alpha, int k) {
  // The side of 128 on which d lies picks the direction and the one clamp that can be needed.
  const int t = d >= 128 ? std::min(255, s + Mul1(255 - alpha, d - 128))
                         : std::max(0, s - Mul1(255 - alpha, 128 - d));
  return MoveToward(d, t, k);
})

namespace {

int UnmatteStore(int d, int t, int k) { return k == 255 ? t : MoveTowardExact(d, t, k); }

}  // namespace

LUMI_MATTE(UnmatteBlack, false, [](int s, int d, int alpha, int k) {
  // Alpha only recovers the colour here; the mask alone sets the mix.
  return UnmatteStore(d, UnmattedBlack(s, alpha), k);
})
LUMI_MATTE(UnmatteWhite, false, [](int s, int d, int alpha, int k) {
  return UnmatteStore(d, UnmattedWhite(s, alpha), k);
})
LUMI_MATTE(UnmatteGrey, false, [](int s, int d, int alpha, int k) {
  return UnmatteStore(d, UnmattedGrey(s, alpha), k);
})
LUMI_MATTE(LinearUnmatteBlack, true, [](int s, int d, int alpha, int k) {
  // Here alpha also weights the mix, multiplied by the mask.
  return LinearStep(UnmattedBlack(s, alpha), d, Mul1(alpha, k));
})
LUMI_MATTE(LinearUnmatteWhite, true, [](int s, int d, int alpha, int k) {
  return LinearStep(UnmattedWhite(s, alpha), d, Mul1(alpha, k));
})

void LinearMaskedNormal(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                        BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                        BlendRowBytes maskRB) {
  CallEntryHook();
  ForEach3(src, dst, mask, rows, cols, srcRB, dstRB, maskRB,
           [](int s, int d, int k) { return LinearStep(s, d, k); });
}

void LinearMaskedNormalConstant(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                                BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB) {
  CallEntryHook();
  const int c = colour;
  // The mask takes the source position, so the lambda receives the weight first.
  ForEach2(mask, dst, rows, cols, maskRB, dstRB, [c](int k, int d) { return LinearStep(c, d, k); });
}
