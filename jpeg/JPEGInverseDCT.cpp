/*
 * Turns 64 coefficients into samples with two rounds of one 8-point transform, first down the
 * columns, then along the rows. InverseDCT picks the Highway build that suits the processor at run
 * time; that build does eight transforms at once where a vector has eight 32-bit lanes and
 * otherwise hands the block to the scalar reference. Both routes add the bias to the first term
 * before the column round and drop 18 bits at the end. Their inner shifts discard bits, so a
 * change to the arithmetic of one must be made in the other. No state is kept between calls.
 */
#include "jpeg/JPEGInverseDCT.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file.
#define HWY_TARGET_INCLUDE "jpeg/JPEGInverseDCT.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_JPEG_INVERSE_DCT_ONCE
#define LUMI_JPEG_INVERSE_DCT_ONCE

namespace {

// The cast to int32_t makes the shift copy the sign: 0xFFFFFF00 by 8 gives 0xFFFFFFFF.
inline uint32_t Sar(uint32_t x, int k) { return uint32_t(int32_t(x) >> k); }

// One 8-point pass; the order of the wrapping sums does not change them.
inline void IdctPass(uint32_t F0, uint32_t F1, uint32_t F2, uint32_t F3, uint32_t F4, uint32_t F5,
                     uint32_t F6, uint32_t F7, uint32_t* out) {
  // 181 / 256 is about 0.7071. Shifting before the product keeps it small but loses the low 8
  // bits, so moving the shift would change samples.
  uint32_t m = Sar(F1 + F7 - F3 - F5, 8) * 181u;
  uint32_t o = Sar(F2 - F6, 8) * 181u;
  // Over 8192 the three factors are about 0.3827, 1.3065 and 0.5411.
  uint32_t h1 = Sar(F1 + F5 - F7 - F3, 13) * 3135u;
  uint32_t t = Sar(F1 - F7, 13) * 10703u - h1;
  uint32_t h2 = h1 - Sar(F3 - F5, 13) * 4433u;
  uint32_t dd = F0 - F4, s = F0 + F4, e = F2 + F6 + o;
  uint32_t odd = F1 + F3 + F5 + F7;
  // Outputs k and 7 - k are the sum and the difference of one even part and one odd part.
  out[0] = odd + t + e + s;
  out[1] = t + m + dd + o;
  out[2] = m + h2 + dd - o;
  out[3] = s + h2 - e;
  out[4] = s - e - h2;
  out[5] = dd - o - m - h2;
  out[6] = dd + o - t - m;
  out[7] = e + s - odd - t;
}

}  // namespace

void InverseDCTReference(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride) {
  uint32_t f[64];
  for (int i = 0; i < 64; ++i) f[i] = coef[i] * dequant[i];
  // The first term reaches every output unscaled, so adding the bias once is enough: an all-zero
  // block gives 33685504 >> 18 = 128 in every sample.
  f[0] += kInverseDCTBias;
  uint32_t ws[64];
  // Columns; one whose terms past the first are all zero passes its first on.
  for (int c = 0; c < 8; ++c) {
    const uint32_t* g = f + c;
    // With the other terms zero, IdctPass would give the first term in all eight outputs, so this
    // shortcut saves time without changing samples.
    if ((g[8] | g[16] | g[24] | g[32] | g[40] | g[48] | g[56]) == 0) {
      for (int r = 0; r < 8; ++r) ws[r * 8 + c] = g[0];
      continue;
    }
    uint32_t o[8];
    IdctPass(g[0], g[8], g[16], g[24], g[32], g[40], g[48], g[56], o);
    for (int r = 0; r < 8; ++r) ws[r * 8 + c] = o[r];
  }
  // Rows.
  for (int r = 0; r < 8; ++r) {
    const uint32_t* g = ws + r * 8;
    uint8_t* dst = out + size_t(r) * stride;
    if ((g[1] | g[2] | g[3] | g[4] | g[5] | g[6] | g[7]) == 0) {
      std::memset(dst, InverseDCTSample(g[0]), 8);
      continue;
    }
    uint32_t o[8];
    IdctPass(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], o);
    for (int i = 0; i < 8; ++i) dst[i] = InverseDCTSample(o[i]);
  }
}

#endif  // LUMI_JPEG_INVERSE_DCT_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_idct {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void InverseDCTBlock(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride) {
  InverseDCTReference(coef, dequant, out, stride);
}
#else
using DU = hn::CappedTag<uint32_t, 8>;
using VU = hn::Vec<DU>;

template <int k>
HWY_INLINE VU Sar(VU x) {
  const hn::RebindToSigned<DU> di;
  return hn::BitCast(DU(), hn::ShiftRight<k>(hn::BitCast(di, x)));
}

// Eight 8-point passes at once, one in each lane; v[i] holds term i.
HWY_INLINE void Pass(VU* v) {
  const DU d;
  const VU F0 = v[0], F1 = v[1], F2 = v[2], F3 = v[3], F4 = v[4], F5 = v[5], F6 = v[6], F7 = v[7];
  const VU m = hn::Mul(Sar<8>(hn::Sub(hn::Add(F1, F7), hn::Add(F3, F5))), hn::Set(d, 181u));
  const VU o = hn::Mul(Sar<8>(hn::Sub(F2, F6)), hn::Set(d, 181u));
  const VU h1 = hn::Mul(Sar<13>(hn::Sub(hn::Add(F1, F5), hn::Add(F7, F3))), hn::Set(d, 3135u));
  const VU t = hn::Sub(hn::Mul(Sar<13>(hn::Sub(F1, F7)), hn::Set(d, 10703u)), h1);
  const VU h2 = hn::Sub(h1, hn::Mul(Sar<13>(hn::Sub(F3, F5)), hn::Set(d, 4433u)));
  const VU dd = hn::Sub(F0, F4), s = hn::Add(F0, F4), e = hn::Add(hn::Add(F2, F6), o);
  const VU odd = hn::Add(hn::Add(F1, F3), hn::Add(F5, F7));
  const VU es = hn::Add(e, s), ddo = hn::Add(dd, o), ddmo = hn::Sub(dd, o);
  v[0] = hn::Add(hn::Add(odd, t), es);
  v[1] = hn::Add(hn::Add(t, m), ddo);
  v[2] = hn::Add(hn::Add(m, h2), ddmo);
  v[3] = hn::Sub(hn::Add(s, h2), e);
  v[4] = hn::Sub(hn::Sub(s, e), h2);
  v[5] = hn::Sub(ddmo, hn::Add(m, h2));
  v[6] = hn::Sub(ddo, hn::Add(t, m));
  v[7] = hn::Sub(es, hn::Add(odd, t));
}

// 8 x 8 transpose of eight 8-lane vectors (lanes in 128-bit halves).
HWY_INLINE void Transpose(VU* r) {
  const DU d;
  const hn::Repartition<uint64_t, DU> d64;
  VU t[8];
  // Interleaving works within 128-bit halves, so after two stages u[0] holds column 0 of rows 0 to
  // 3 beside column 4 of the same rows. The last loop joins the matching halves.
  for (int i = 0; i < 8; i += 2) {
    t[i] = hn::InterleaveLower(d, r[i], r[i + 1]);
    t[i + 1] = hn::InterleaveUpper(d, r[i], r[i + 1]);
  }
  VU u[8];
  for (int i = 0; i < 8; i += 4) {
    for (int j = 0; j < 2; ++j) {
      const auto a = hn::BitCast(d64, t[i + j]), b = hn::BitCast(d64, t[i + j + 2]);
      u[i + 2 * j] = hn::BitCast(d, hn::InterleaveLower(d64, a, b));
      u[i + 2 * j + 1] = hn::BitCast(d, hn::InterleaveUpper(d64, a, b));
    }
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = hn::ConcatLowerLower(d, u[i + 4], u[i]);
    r[i + 4] = hn::ConcatUpperUpper(d, u[i + 4], u[i]);
  }
}

void InverseDCTBlock(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride) {
  const DU d;
  // Targets with 128-bit vectors have four lanes here, too few for Pass and Transpose to serve a
  // block.
  if constexpr (hn::MaxLanes(DU()) != 8) {
    InverseDCTReference(coef, dequant, out, stride);
  } else {
    VU v[8];
    // Columns: lane c of row vector r is term r of column c.
    for (int r = 0; r < 8; ++r) v[r] = hn::Mul(hn::LoadU(d, coef + r * 8), hn::LoadU(d, dequant + r * 8));
    // Lane 0 of row 0 is the block's first term, the one place where the reference adds the bias.
    v[0] = hn::Add(v[0], hn::IfThenElseZero(hn::FirstN(d, 1), hn::Set(d, kInverseDCTBias)));
    Pass(v);
    // Rows: lane r of vector c is term c of row r.
    Transpose(v);
    Pass(v);
    Transpose(v);
    const hn::RebindToSigned<DU> di;
    const hn::Rebind<uint8_t, DU> d8;
    // Clamping to 2^26 - 1 before the shift gives at most 255, which matches InverseDCTSample.
    const auto lo = hn::Zero(di), hi = hn::Set(di, (1 << 26) - 1);
    for (int r = 0; r < 8; ++r) {
      const auto x = hn::ShiftRight<18>(hn::Min(hn::Max(hn::BitCast(di, v[r]), lo), hi));
      hn::StoreU(hn::DemoteTo(d8, x), d8, out + size_t(r) * stride);
    }
  }
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_idct
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_idct {
HWY_EXPORT(InverseDCTBlock);
}  // namespace lumi_jpeg_idct

void InverseDCT(const uint32_t* coef, const uint32_t* dequant, uint8_t* out, size_t stride) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_idct::InverseDCTBlock)(coef, dequant, out, stride);
}
#endif
