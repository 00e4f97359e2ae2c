// 'blnd' colour blends: Hue, Saturation, Color and Luminosity on RGB planes,
// their Lab forms on the a and b planes, and the sponge routines.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "pixels/BlendArithmetic.h"
#include "pixels/BlendCells.h"
#include "pixels/BlendRoutines.h"
#include "pixels/BlendTables.h"

using namespace blend;

namespace {

using Rgb = std::array<int, 3>;

int Lum(const Rgb& c) { return Luminance(c[0], c[1], c[2]); }

// Brings channels outside 0..255 back in range around the luminosity L that
// the result must keep.
Rgb ClipAround(Rgb t, int L) {
  // The lowest channel lands on 0 and the others close in on L by the same ratio. With L = 100 and
  // a lowest channel of -100, a channel of 150 becomes 100 + 50 * 100 / 200 = 125. The divisor is
  // positive because n is below 0 and L is not.
  const int n = std::min({t[0], t[1], t[2]});
  if (n < 0)
    for (int& c : t) c = L + (c - L) * L / (L - n);
  // The highest channel is looked up again, since the step above may have moved it. It lands on
  // 255: with L = 200 and x = 310, a channel of 90 becomes 200 - 110 * 55 / 110 = 145. Channels
  // only move toward L here, so none drops below 0 again.
  const int x = std::max({t[0], t[1], t[2]});
  if (x >= 256)
    for (int& c : t) c = L + (c - L) * (255 - L) / (x - L);
  return t;
}

// The reference colour's hue at saturation S, shifted to luminosity L.
Rgb SetSaturation(const Rgb& ref, int S, int L) {
  // lo and hi are channel indices, and both stay 0 only when the three channels are equal.
  int lo = 0, hi = 0;
  for (int c = 1; c < 3; ++c) {
    if (ref[c] < ref[lo]) lo = c;
    if (ref[c] > ref[hi]) hi = c;
  }
  Rgb out{0, 0, 0};
  if (lo != hi && ref[hi] != ref[lo]) {
    // The indices 0, 1 and 2 add up to 3, which leaves the middle channel. For ref (200, 100, 50)
    // and S = 75 the result is (75, 25, 0): the middle one gets 50 * 75 / 150. A grey reference
    // skips this and ends as a grey.
    const int mid = 3 - lo - hi;
    out[hi] = S;
    out[mid] = (ref[mid] - ref[lo]) * S / (ref[hi] - ref[lo]);
  }
  // One shift for all three channels keeps their differences, and with them the hue and
  // saturation, until ClipAround has to compress them.
  const int shift = L - Lum(out);
  for (int& c : out) c += shift;
  return ClipAround(out, L);
}

int Saturation(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Keeps the source's channel differences, so both its hue and its saturation, and moves them to
// the destination's luminosity.
Rgb ColorTarget(const Rgb& s, const Rgb& d) {
  const int L = Lum(d), shift = L - Lum(s);
  return ClipAround({s[0] + shift, s[1] + shift, s[2] + shift}, L);
}

// The source gives only the hue; saturation and luminosity come from the destination.
Rgb HueTarget(const Rgb& s, const Rgb& d) { return SetSaturation(s, Saturation(d), Lum(d)); }

// Here the destination is the reference colour, so a grey destination stays grey however saturated
// the source is.
Rgb SaturationTarget(const Rgb& s, const Rgb& d) { return SetSaturation(d, Saturation(s), Lum(d)); }

// ColorTarget with the roles exchanged: the destination's colour is moved to the source's
// luminosity.
Rgb LuminosityTarget(const Rgb& s, const Rgb& d) {
  const int L = Lum(s), shift = L - Lum(d);
  return ClipAround({d[0] + shift, d[1] + shift, d[2] + shift}, L);
}

// Stores the target through the mask: 255 stores it, 0 leaves the pixel, a
// mask between moves the target back toward the old value.
void StoreThroughMask(uint8_t* dR, uint8_t* dG, uint8_t* dB, int j, const Rgb& t, int k) {
  uint8_t* d[3] = {dR, dG, dB};
  // The rounding falls on the way back from the target. For an old value of 100, a target of 200
  // and k = 51, the step back is Mul1(100, 204) = 80, which stores 120.
  for (int c = 0; c < 3; ++c) d[c][j] = uint8_t(k == 255 ? t[c] : MoveBack(d[c][j], t[c], k));
}

// Calls a target function directly (not through a pointer) for each pixel.
#define LUMI_DIRECT(fn) [](const auto& s, const auto& d) { return fn(s, d); }

// One RGB colour mode in its three forms. A null source plane pointer set
// means the constant colour; a null mask means 255.
template <class Target>
void RgbBlend(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, const Rgb* constant,
              uint8_t* dR, uint8_t* dG, uint8_t* dB, const uint8_t* mask, int rows, int cols,
              int srcRB, int dstRB, int maskRB, Target target) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < cols; ++j) {
      const int k = mask ? mask[j] : 255;
      // Skipping here saves the whole target computation for a pixel that would keep its value.
      if (k == 0) continue;
      const Rgb s = constant ? *constant : Rgb{sR[j], sG[j], sB[j]};
      // The three old channels are copied into an Rgb before the first store, so the target does
      // not see a half-updated pixel.
      StoreThroughMask(dR, dG, dB, j, target(s, Rgb{dR[j], dG[j], dB[j]}), k);
    }
    // Null planes must not be stepped, so the source and mask pointers advance only when they are
    // in use.
    if (!constant) sR += srcRB, sG += srcRB, sB += srcRB;
    dR += dstRB, dG += dstRB, dB += dstRB;
    if (mask) mask += maskRB;
  }
}

}  // namespace

// Defines three routines around one target function. The constant form passes null source planes
// with row bytes of 0, and the opaque form does the same with the mask, which RgbBlend reads as
// 255.
#define LUMI_RGB_MODE(masked, constantForm, opaque, target)                                      \
  void masked(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, uint8_t* dR, uint8_t* dG, \
              uint8_t* dB, const uint8_t* mask, BlendCount rows, BlendCount cols,                \
              BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes maskRB) {                  \
    RgbBlend(sR, sG, sB, nullptr, dR, dG, dB, mask, rows, cols, srcRB, dstRB, maskRB,            \
             LUMI_DIRECT(target));                                                               \
  }                                                                                              \
  void constantForm(uint8_t cR, uint8_t cG, uint8_t cB, uint8_t* dR, uint8_t* dG, uint8_t* dB,   \
                    const uint8_t* mask, BlendCount rows, BlendCount cols, BlendRowBytes dstRB,  \
                    BlendRowBytes maskRB) {                                                      \
    const Rgb c{cR, cG, cB};                                                                     \
    RgbBlend(nullptr, nullptr, nullptr, &c, dR, dG, dB, mask, rows, cols, 0, dstRB, maskRB,      \
             LUMI_DIRECT(target));                                                               \
  }                                                                                              \
  void opaque(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, uint8_t* dR, uint8_t* dG, \
              uint8_t* dB, BlendCount rows, BlendCount cols, BlendRowBytes srcRB,                \
              BlendRowBytes dstRB) {                                                             \
    RgbBlend(sR, sG, sB, nullptr, dR, dG, dB, nullptr, rows, cols, srcRB, dstRB, 0,              \
             LUMI_DIRECT(target));                                                               \
  }

LUMI_RGB_MODE(RGBMaskedColor, RGBColorConstant, RGBColor, ColorTarget)
LUMI_RGB_MODE(RGBMaskedHue, RGBHueConstant, RGBHue, HueTarget)
LUMI_RGB_MODE(RGBMaskedLuminosity, RGBLuminosityConstant, RGBLuminosity, LuminosityTarget)

void RGBMaskedSaturation(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, uint8_t* dR,
                         uint8_t* dG, uint8_t* dB, const uint8_t* mask, BlendCount rows,
                         BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                         BlendRowBytes maskRB) {
  RgbBlend(sR, sG, sB, nullptr, dR, dG, dB, mask, rows, cols, srcRB, dstRB, maskRB,
           LUMI_DIRECT(SaturationTarget));
}

// ---- Sponge ----

void RGBDesaturate(uint8_t* R, uint8_t* G, uint8_t* B, const uint8_t* mask, BlendCount rows,
                   BlendCount cols, BlendRowBytes rgbRB, BlendRowBytes maskRB) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r, R += rgbRB, G += rgbRB, B += rgbRB, mask += maskRB)
    for (int j = 0; j < cols; ++j) {
      const int k = mask[j];
      if (k == 0) continue;
      const int f = std::max({R[j], G[j], B[j]});
      // Each channel rises by up to half its gap to the highest one, so a full mask halves the
      // differences: (200, 100, 100) gains (0, 50, 50).
      const int gr = Mul1(f - R[j], k) / 2, gg = Mul1(f - G[j], k) / 2, gb = Mul1(f - B[j], k) / 2;
      // The luminosity of the gains is taken off all three channels, so that the pixel loses
      // colour without getting lighter.
      const int shift = Luminance(gr, gg, gb);
      R[j] = uint8_t(R[j] + gr - shift);
      G[j] = uint8_t(G[j] + gg - shift);
      B[j] = uint8_t(B[j] + gb - shift);
    }
}

void RGBSaturate(uint8_t* R, uint8_t* G, uint8_t* B, const uint8_t* mask, BlendCount rows,
                 BlendCount cols, BlendRowBytes rgbRB, BlendRowBytes maskRB) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r, R += rgbRB, G += rgbRB, B += rgbRB, mask += maskRB)
    for (int j = 0; j < cols; ++j) {
      const int k = mask[j];
      if (k == 0) continue;
      const Rgb c{R[j], G[j], B[j]};
      const int L0 = Lum(c), n = std::min({c[0], c[1], c[2]});
      // The opposite of RGBDesaturate: each channel gains its height above the lowest one, scaled
      // by the mask. A full mask doubles the differences, as (200, 100, 100) gains (100, 0, 0).
      const Rgb g{Mul1(c[0] - n, k), Mul1(c[1] - n, k), Mul1(c[2] - n, k)};
      const int shift = Lum(g);
      // The doubled differences can leave the byte range, so the result is compressed around the
      // luminosity the pixel had before.
      const Rgb t = ClipAround({c[0] + g[0] - shift, c[1] + g[1] - shift, c[2] + g[2] - shift}, L0);
      R[j] = uint8_t(t[0]);
      G[j] = uint8_t(t[1]);
      B[j] = uint8_t(t[2]);
    }
}

void LabSaturate(uint8_t* a, uint8_t* b, const uint8_t* mask, BlendCount rows, BlendCount cols,
                 BlendRowBytes abRB, BlendRowBytes maskRB) {
  CallEntryHook();
  // Pushes a component away from the neutral 128 by k / 255 of its distance: 178 with a full mask
  // becomes 228. The result may leave 0..255 and is brought back below.
  const auto push = [](int v, int k) {
    return v >= 128 ? v + Mul1(v - 128, k) : v - Mul1(128 - v, k);
  };
  for (int r = 0; r < rows; ++r, a += abRB, b += abRB, mask += maskRB)
    for (int j = 0; j < cols; ++j) {
      const int k = mask[j];
      if (k == 0) continue;
      int v[2] = {push(a[j], k), push(b[j], k)};
      // The component that overflows most lands on its bound; both scale
      // toward 128 by the same ratio l / m.
      int l = 0, m = 0;
      for (int c = 0; c < 2; ++c) {
        int lc = 0, mc = 0;
        if (v[c] > 255)
          lc = 127, mc = v[c] - 128;
        else if (v[c] < 0)
          lc = 128, mc = 128 - v[c];
        else
          continue;
        // Compares lc / mc with l / m by cross multiplication and keeps the smaller ratio, the one
        // that brings both components into range.
        if (m == 0 || lc * m < l * mc) l = lc, m = mc;
      }
      // Half of m is added away from zero, so both sides of 128 round alike. For v = (300, 200)
      // the ratio is 127 / 172, which gives 255 and 181.
      if (m != 0)
        for (int& x : v)
          x = (x > 128 ? (l * (x - 128) + m / 2) : (l * (x - 128) - m / 2)) / m + 128;
      a[j] = uint8_t(v[0]);
      b[j] = uint8_t(v[1]);
    }
}

// ---- Lab hue and saturation on the a and b planes ----

namespace {

// The larger of the two distances from neutral, not the Euclidean one: (178, 100) gives 50.
int Chroma(int a, int b) { return std::max(std::abs(a - 128), std::abs(b - 128)); }

struct Ab {
  int a, b;
};

Ab LabHueTarget(Ab s, Ab d) {
  const int F = Chroma(s.a, s.b);
  // A neutral source has no hue to give and would divide by zero, so the result is neutral.
  if (F == 0) return {128, 128};
  const int M = Chroma(d.a, d.b);
  // The source's offsets are scaled until the larger one equals the destination's chroma M. M can
  // be 128, which would give 256 on the upper side, hence the clamp.
  return {std::clamp(M * (s.a - 128) / F + 128, 0, 255),
          std::clamp(M * (s.b - 128) / F + 128, 0, 255)};
}

Ab LabSaturationTarget(Ab s, Ab d) {
  const int F = Chroma(d.a, d.b);
  if (F == 0) return {128, 128};
  const int V = Chroma(s.a, s.b);
  // Scales a destination offset by V / F, which keeps the hue. An offset is at most F in size, so
  // the result is at most V, or 128; only the upper side can pass the byte range.
  const auto component = [&](int x) {
    const int offset = (x - 128) * V / F;
    return offset >= 127 ? 255 : 128 + offset;
  };
  return {component(d.a), component(d.b)};
}

template <class Target>
void LabBlend(const uint8_t* sA, const uint8_t* sB, const Ab* constant, uint8_t* dA, uint8_t* dB,
              const uint8_t* mask, int rows, int cols, int srcRB, int dstRB, int maskRB,
              Target target) {
  CallEntryHook();
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < cols; ++j) {
      const int k = mask ? mask[j] : 255;
      if (k == 0) continue;
      // Both destination components are read before either is stored, because each target
      // component depends on both.
      const Ab t = target(constant ? *constant : Ab{sA[j], sB[j]}, Ab{dA[j], dB[j]});
      dA[j] = uint8_t(k == 255 ? t.a : MoveBack(dA[j], t.a, k));
      dB[j] = uint8_t(k == 255 ? t.b : MoveBack(dB[j], t.b, k));
    }
    if (!constant) sA += srcRB, sB += srcRB;
    dA += dstRB, dB += dstRB;
    if (mask) mask += maskRB;
  }
}

}  // namespace

void LabMaskedHue(const uint8_t* sA, const uint8_t* sB, uint8_t* dA, uint8_t* dB,
                  const uint8_t* mask, BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                  BlendRowBytes dstRB, BlendRowBytes maskRB) {
  LabBlend(sA, sB, nullptr, dA, dB, mask, rows, cols, srcRB, dstRB, maskRB,
           LUMI_DIRECT(LabHueTarget));
}

void LabMaskedHueConstant(uint8_t cA, uint8_t cB, uint8_t* dA, uint8_t* dB, const uint8_t* mask,
                          BlendCount rows, BlendCount cols, BlendRowBytes dstRB,
                          BlendRowBytes maskRB) {
  const Ab c{cA, cB};
  LabBlend(nullptr, nullptr, &c, dA, dB, mask, rows, cols, 0, dstRB, maskRB,
           LUMI_DIRECT(LabHueTarget));
}

void LabHue(const uint8_t* sA, const uint8_t* sB, uint8_t* dA, uint8_t* dB, BlendCount rows,
            BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB) {
  LabBlend(sA, sB, nullptr, dA, dB, nullptr, rows, cols, srcRB, dstRB, 0,
           LUMI_DIRECT(LabHueTarget));
}

void LabMaskedSaturation(const uint8_t* sA, const uint8_t* sB, uint8_t* dA, uint8_t* dB,
                         const uint8_t* mask, BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                         BlendRowBytes dstRB, BlendRowBytes maskRB) {
  LabBlend(sA, sB, nullptr, dA, dB, mask, rows, cols, srcRB, dstRB, maskRB,
           LUMI_DIRECT(LabSaturationTarget));
}
