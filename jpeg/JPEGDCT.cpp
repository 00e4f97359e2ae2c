#include "jpeg/JPEGDCT.h"

#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/JPEGDCT.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "jpeg/JPEGQuantise-inl.h"

#ifndef LUMI_JPEG_DCT_ONCE
#define LUMI_JPEG_DCT_ONCE

namespace {

inline uint32_t Sar(uint32_t x, int k) { return uint32_t(int32_t(x) >> k); }

// One 8-point pass; the order of the wrapping sums does not change them.
inline void IdctPass(uint32_t F0, uint32_t F1, uint32_t F2, uint32_t F3, uint32_t F4, uint32_t F5,
                     uint32_t F6, uint32_t F7, uint32_t* out) {
  uint32_t m = Sar(F1 + F7 - F3 - F5, 8) * 181u;
  uint32_t o = Sar(F2 - F6, 8) * 181u;
  uint32_t h1 = Sar(F1 + F5 - F7 - F3, 13) * 3135u;
  uint32_t t = Sar(F1 - F7, 13) * 10703u - h1;
  uint32_t h2 = h1 - Sar(F3 - F5, 13) * 4433u;
  uint32_t dd = F0 - F4, s = F0 + F4, e = F2 + F6 + o;
  uint32_t odd = F1 + F3 + F5 + F7;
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
  f[0] += kInverseDCTBias;
  uint32_t ws[64];
  // Columns; one whose terms past the first are all zero passes its first on.
  for (int c = 0; c < 8; ++c) {
    const uint32_t* g = f + c;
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

uint64_t ForwardDCTReference(const uint8_t* src, size_t stride, const uint32_t* threshold, int32_t* out) {
  int32_t ws[64];
  for (int r = 0; r < 8; ++r) {
    const uint8_t* d = src + size_t(r) * stride;
    int32_t tmp0 = d[0] + d[7], tmp7 = d[0] - d[7];
    int32_t tmp1 = d[1] + d[6], tmp6 = d[1] - d[6];
    int32_t tmp2 = d[2] + d[5], tmp5 = d[2] - d[5];
    int32_t tmp3 = d[3] + d[4], tmp4 = d[3] - d[4];
    int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    int32_t* o = ws + r * 8;
    o[0] = (tmp10 + tmp11) * 65536;
    o[4] = (tmp10 - tmp11) * 65536;
    int32_t z1 = (tmp12 + tmp13) * 46336;
    o[2] = tmp13 * 65536 + z1;
    o[6] = tmp13 * 65536 - z1;
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    int32_t z5 = (tmp12 - tmp10) * 25080;
    int32_t z2 = tmp10 * 35464 - z5;
    int32_t z4 = tmp12 * 85632 - z5;
    int32_t z3 = tmp11 * 46336;
    int32_t z11 = tmp7 * 65536 + z3, z13 = tmp7 * 65536 - z3;
    o[5] = z13 + z2;
    o[3] = z13 - z2;
    o[1] = z11 + z4;
    o[7] = z11 - z4;
  }
  for (int c = 0; c < 8; ++c) {
    const int32_t* d = ws + c;
    int32_t tmp0 = d[0] + d[56], tmp7 = d[0] - d[56];
    int32_t tmp1 = d[8] + d[48], tmp6 = d[8] - d[48];
    int32_t tmp2 = d[16] + d[40], tmp5 = d[16] - d[40];
    int32_t tmp3 = d[24] + d[32], tmp4 = d[24] - d[32];
    int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    int32_t* o = out + c;
    o[0] = tmp10 + tmp11;
    o[32] = tmp10 - tmp11;
    int32_t t = tmp12 + tmp13;
    int32_t z1 = (t + (t >> 2) + ((t + (t >> 2) + (t >> 4)) >> 3)) >> 1;
    o[16] = tmp13 + z1;
    o[48] = tmp13 - z1;
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    int32_t z = tmp12 - tmp10;
    int32_t z5 = ((z - (z >> 6)) >> 7) + ((z - (z >> 2)) >> 1);
    int32_t x = tmp10;
    int32_t z2 = ((x + (x >> 4) + ((x + ((x + (x >> 4)) >> 2)) >> 6)) >> 1) - z5;
    int32_t h = tmp12;
    int32_t z4 = h + (h >> 4) + (h >> 2) - ((h - (h >> 2)) >> 7) - z5;
    int32_t s = tmp11;
    int32_t u = s + (s >> 2);
    int32_t z3 = (u + ((u + (s >> 4)) >> 3)) >> 1;
    int32_t z11 = tmp7 + z3, z13 = tmp7 - z3;
    o[40] = z13 + z2;
    o[24] = z13 - z2;
    o[8] = z11 + z4;
    o[56] = z11 - z4;
  }
  out[0] -= 1 << 29;
  uint64_t reached = 0;
  for (int n = 0; n < 64; ++n) reached |= uint64_t(uint32_t(out[n]) + threshold[n] >= 2 * threshold[n]) << n;
  return reached;
}

void SetInverseBlockTables(InverseBlockTables& t, const uint32_t* dequant) {
  for (int n = 0; n < 64; ++n) {
    t.natural[n] = dequant[n];
    t.dequant[n / 8][n % 8] = t.dequant[n / 8][8 + n % 8] = dequant[n];
  }
}

void FillWithDC(uint32_t* coef, const InverseBlockTables& t, uint8_t* out, size_t stride) {
  const uint8_t v = InverseDCTSample(coef[0] * t.natural[0] + kInverseDCTBias);
  for (int r = 0; r < 8; ++r) std::memset(out + size_t(r) * stride, v, 8);
  coef[0] = 0;
}

void InverseBlocksReference(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t,
                            uint8_t* out, size_t stride) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t* c = coef + 64 * i;
    if (withAC[i]) {
      InverseDCTReference(c, t.natural, out + 8 * i, stride);
      std::memset(c, 0, 64 * sizeof(uint32_t));
    } else {
      FillWithDC(c, t, out + 8 * i, stride);
    }
  }
}

void SetForwardBlockTables(ForwardBlockTables& t, const uint32_t* threshold, const NaturalQuantiser& q) {
  for (int n = 0; n < 64; ++n) {
    t.thresholdNatural[n] = threshold[n];
    for (int b = 0; b < 2; ++b) {
      const int r = n / 8, lane = 8 * b + n % 8;
      t.threshold[r][lane] = threshold[n];
      t.twiceThreshold[r][lane] = 2 * threshold[n];
      t.q[r][lane] = q.q[n];
      t.reciprocal[r][lane] = q.reciprocal[n];
      t.oddReciprocal[r][lane] = q.reciprocal[n % 2 == 0 ? n + 1 : n];
      t.shift[r][lane] = q.shift[n];
    }
  }
  t.natural = q;
}

void ForwardBlocksReference(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t,
                            CodedBlock* out) {
  for (size_t i = 0; i < count; ++i) {
    int32_t coef[64];
    const uint64_t reached = ForwardDCTReference(src + 8 * i, stride, t.thresholdNatural, coef);
    out[i].reached = reached;
    QuantiseBlockReference(coef, t.natural, out[i].coded);
    for (int n = 1; n < 64; ++n)
      if ((reached >> n & 1) == 0) out[i].coded[n] = 0;
  }
}

#endif  // LUMI_JPEG_DCT_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_dct {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void InverseBlocksImpl(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t,
                       uint8_t* out, size_t stride) {
  InverseBlocksReference(coef, withAC, count, t, out, stride);
}
void CodeBlocks(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t, CodedBlock* out) {
  ForwardBlocksReference(src, stride, count, t, out);
}
#else
template <int k, class V>
HWY_INLINE V Sar(V x) {
  const hn::DFromV<V> d;
  const hn::RebindToSigned<decltype(d)> di;
  return hn::BitCast(d, hn::ShiftRight<k>(hn::BitCast(di, x)));
}

// Eight 8-point passes at once (of each block), one in each lane; v[i] holds term i.
template <class V>
HWY_INLINE void Pass(V* v) {
  const hn::DFromV<V> d;
  const V F0 = v[0], F1 = v[1], F2 = v[2], F3 = v[3], F4 = v[4], F5 = v[5], F6 = v[6], F7 = v[7];
  const V m = hn::Mul(Sar<8>(hn::Sub(hn::Add(F1, F7), hn::Add(F3, F5))), hn::Set(d, 181u));
  const V o = hn::Mul(Sar<8>(hn::Sub(F2, F6)), hn::Set(d, 181u));
  const V h1 = hn::Mul(Sar<13>(hn::Sub(hn::Add(F1, F5), hn::Add(F7, F3))), hn::Set(d, 3135u));
  const V t = hn::Sub(hn::Mul(Sar<13>(hn::Sub(F1, F7)), hn::Set(d, 10703u)), h1);
  const V h2 = hn::Sub(h1, hn::Mul(Sar<13>(hn::Sub(F3, F5)), hn::Set(d, 4433u)));
  const V dd = hn::Sub(F0, F4), s = hn::Add(F0, F4), e = hn::Add(hn::Add(F2, F6), o);
  const V odd = hn::Add(hn::Add(F1, F3), hn::Add(F5, F7));
  const V es = hn::Add(e, s), ddo = hn::Add(dd, o), ddmo = hn::Sub(dd, o);
  v[0] = hn::Add(hn::Add(odd, t), es);
  v[1] = hn::Add(hn::Add(t, m), ddo);
  v[2] = hn::Add(hn::Add(m, h2), ddmo);
  v[3] = hn::Sub(hn::Add(s, h2), e);
  v[4] = hn::Sub(hn::Sub(s, e), h2);
  v[5] = hn::Sub(ddmo, hn::Add(m, h2));
  v[6] = hn::Sub(ddo, hn::Add(t, m));
  v[7] = hn::Sub(es, hn::Add(odd, t));
}

// x m 2^k for lanes x below 2^15 in magnitude and m below 2^15: on x86 one
// product of word pairs (x's high word, its sign, meets 0) and a shift, where
// a 32-bit product takes two operations and twice the time.
template <int m, int k, class V>
HWY_INLINE V MulSmall(V x) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  V p;
  if constexpr (sizeof(x.raw) == 64) {
    p = V{_mm512_madd_epi16(x.raw, _mm512_set1_epi32(m))};
  } else {
    static_assert(sizeof(x.raw) == 32);
    p = V{_mm256_madd_epi16(x.raw, _mm256_set1_epi32(m))};
  }
  if constexpr (k == 0) return p;
  else return hn::ShiftLeft<k>(p);
#else
  return hn::Mul(x, hn::Set(hn::DFromV<V>(), m << k));
#endif
}

// Eight forward row passes, one in each lane (of each block); v[j] holds sample j.
template <class V>
HWY_INLINE void ForwardRows(V* v) {
  const V tmp0 = hn::Add(v[0], v[7]), tmp7 = hn::Sub(v[0], v[7]);
  const V tmp1 = hn::Add(v[1], v[6]), tmp6 = hn::Sub(v[1], v[6]);
  const V tmp2 = hn::Add(v[2], v[5]), tmp5 = hn::Sub(v[2], v[5]);
  const V tmp3 = hn::Add(v[3], v[4]), tmp4 = hn::Sub(v[3], v[4]);
  const V tmp10 = hn::Add(tmp0, tmp3), tmp13 = hn::Sub(tmp0, tmp3);
  const V tmp11 = hn::Add(tmp1, tmp2), tmp12 = hn::Sub(tmp1, tmp2);
  v[0] = hn::ShiftLeft<16>(hn::Add(tmp10, tmp11));
  v[4] = hn::ShiftLeft<16>(hn::Sub(tmp10, tmp11));
  const V z1 = MulSmall<23168, 1>(hn::Add(tmp12, tmp13));  // x 46336
  const V t13 = hn::ShiftLeft<16>(tmp13);
  v[2] = hn::Add(t13, z1);
  v[6] = hn::Sub(t13, z1);
  const V u10 = hn::Add(tmp4, tmp5), u11 = hn::Add(tmp5, tmp6), u12 = hn::Add(tmp6, tmp7);
  const V z5 = MulSmall<25080, 0>(hn::Sub(u12, u10));
  const V z2 = hn::Sub(MulSmall<17732, 1>(u10), z5);  // x 35464
  const V z4 = hn::Sub(MulSmall<21408, 2>(u12), z5);  // x 85632
  const V z3 = MulSmall<23168, 1>(u11);               // x 46336
  const V t7 = hn::ShiftLeft<16>(tmp7);
  const V z11 = hn::Add(t7, z3), z13 = hn::Sub(t7, z3);
  v[5] = hn::Add(z13, z2);
  v[3] = hn::Sub(z13, z2);
  v[1] = hn::Add(z11, z4);
  v[7] = hn::Sub(z11, z4);
}

// Eight forward column passes, one in each lane (of each block); v[r] holds row r.
template <class V>
HWY_INLINE void ForwardColumns(V* v) {
  using hn::ShiftRight;
  const V tmp0 = hn::Add(v[0], v[7]), tmp7 = hn::Sub(v[0], v[7]);
  const V tmp1 = hn::Add(v[1], v[6]), tmp6 = hn::Sub(v[1], v[6]);
  const V tmp2 = hn::Add(v[2], v[5]), tmp5 = hn::Sub(v[2], v[5]);
  const V tmp3 = hn::Add(v[3], v[4]), tmp4 = hn::Sub(v[3], v[4]);
  const V tmp10 = hn::Add(tmp0, tmp3), tmp13 = hn::Sub(tmp0, tmp3);
  const V tmp11 = hn::Add(tmp1, tmp2), tmp12 = hn::Sub(tmp1, tmp2);
  v[0] = hn::Add(tmp10, tmp11);
  v[4] = hn::Sub(tmp10, tmp11);
  const V t = hn::Add(tmp12, tmp13);
  const V t4 = hn::Add(t, ShiftRight<2>(t));
  const V z1 = ShiftRight<1>(hn::Add(t4, ShiftRight<3>(hn::Add(t4, ShiftRight<4>(t)))));
  v[2] = hn::Add(tmp13, z1);
  v[6] = hn::Sub(tmp13, z1);
  const V x = hn::Add(tmp4, tmp5), s = hn::Add(tmp5, tmp6), h = hn::Add(tmp6, tmp7);
  const V z = hn::Sub(h, x);
  const V z5 = hn::Add(ShiftRight<7>(hn::Sub(z, ShiftRight<6>(z))), ShiftRight<1>(hn::Sub(z, ShiftRight<2>(z))));
  const V x4 = hn::Add(x, ShiftRight<4>(x));
  const V z2 = hn::Sub(ShiftRight<1>(hn::Add(x4, ShiftRight<6>(hn::Add(x, ShiftRight<2>(x4))))), z5);
  const V z4 = hn::Sub(hn::Sub(hn::Add(hn::Add(h, ShiftRight<4>(h)), ShiftRight<2>(h)),
                               ShiftRight<7>(hn::Sub(h, ShiftRight<2>(h)))), z5);
  const V u = hn::Add(s, ShiftRight<2>(s));
  const V z3 = ShiftRight<1>(hn::Add(u, ShiftRight<3>(hn::Add(u, ShiftRight<4>(s)))));
  const V z11 = hn::Add(tmp7, z3), z13 = hn::Sub(tmp7, z3);
  v[5] = hn::Add(z13, z2);
  v[3] = hn::Sub(z13, z2);
  v[1] = hn::Add(z11, z4);
  v[7] = hn::Sub(z11, z4);
}

// 8 x 8 transposes of 32-bit lanes, one in each 256-bit half: lane j of r[i]
// goes to lane i of r[j].
// The first two steps of those transposes, which stay within 128-bit blocks;
// their results as 64-bit lanes.
template <class V, class V64>
HWY_INLINE void TransposeWithinBlocks(const V* r, V64* u) {
  const hn::DFromV<V> d;
  const hn::DFromV<V64> d64;
  V t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = hn::InterleaveLower(d, r[i], r[i + 1]);
    t[i + 1] = hn::InterleaveUpper(d, r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    for (int j = 0; j < 2; ++j) {
      const auto a = hn::BitCast(d64, t[i + j]), b = hn::BitCast(d64, t[i + j + 2]);
      u[i + 2 * j] = hn::InterleaveLower(d64, a, b);
      u[i + 2 * j + 1] = hn::InterleaveUpper(d64, a, b);
    }
  }
}

template <class V>
HWY_INLINE void TransposeHalves(V* r) {
  const hn::DFromV<V> d;
  hn::Vec<hn::Repartition<uint64_t, decltype(d)>> u64[8];
  TransposeWithinBlocks(r, u64);
  V u[8];
  for (int i = 0; i < 8; ++i) u[i] = hn::BitCast(d, u64[i]);
  for (int i = 0; i < 4; ++i) {
    r[i] = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(u[i + 4]), u[i]);
    r[i + 4] = hn::OddEvenBlocks(u[i + 4], hn::SwapAdjacentBlocks(u[i]));
  }
}

// TransposeHalves for the forward transform: on 16 lanes of AVX3 the last
// step (128-bit blocks from two vectors) is one two-table permute of 64-bit
// lanes instead of a block swap and a blend.
template <class V>
HWY_INLINE void TransposeForward(V* r) {
#if HWY_ARCH_X86_64 && HWY_TARGET <= HWY_AVX3
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == 16) {
    hn::Vec<hn::Repartition<uint64_t, hn::DFromV<V>>> u[8];
    TransposeWithinBlocks(r, u);
    // Blocks 0 and 2 of u[i] and of u[i + 4] in turn, then blocks 1 and 3.
    const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    for (int i = 0; i < 4; ++i) {
      r[i] = V{_mm512_permutex2var_epi64(u[i].raw, even, u[i + 4].raw)};
      r[i + 4] = V{_mm512_permutex2var_epi64(u[i].raw, odd, u[i + 4].raw)};
    }
    return;
  }
#endif
  TransposeHalves(r);
}

// One block (8 lanes) or two side by side (16 lanes) through the inverse
// DCT; their coefficients are set back to zero.
template <class D>
HWY_INLINE void InverseAt(D d, uint32_t* coef, const InverseBlockTables& t, uint8_t* out, size_t stride) {
  constexpr size_t kBlocks = hn::MaxLanes(D()) / 8;
  hn::Vec<D> v[8];
  // Columns: lane c of row vector r is term r of column c (of each block).
  for (int r = 0; r < 8; ++r) {
    hn::Vec<D> c;
    if constexpr (kBlocks == 2) {
      const hn::Half<D> dh;
      c = hn::Combine(d, hn::LoadU(dh, coef + 64 + 8 * r), hn::LoadU(dh, coef + 8 * r));
    } else {
      c = hn::LoadU(d, coef + 8 * r);
    }
    v[r] = hn::Mul(c, hn::Load(d, t.dequant[r]));
  }
  alignas(64) static constexpr uint32_t kBias[16] = {kInverseDCTBias, 0, 0, 0, 0, 0, 0, 0,
                                                     kInverseDCTBias, 0, 0, 0, 0, 0, 0, 0};
  v[0] = hn::Add(v[0], hn::Load(d, kBias));
  Pass(v);
  // Rows: lane r of vector c is term c of row r.
  TransposeHalves(v);
  Pass(v);
  TransposeHalves(v);
  const hn::RebindToSigned<D> di;
  const hn::Rebind<uint8_t, D> d8;
  const auto lo = hn::Zero(di), hi = hn::Set(di, (1 << 26) - 1);
  for (int r = 0; r < 8; ++r) {
    const auto x = hn::ShiftRight<18>(hn::Min(hn::Max(hn::BitCast(di, v[r]), lo), hi));
    hn::StoreU(hn::DemoteTo(d8, x), d8, out + size_t(r) * stride);
  }
  for (size_t i = 0; i < 64 * kBlocks; i += hn::Lanes(d)) hn::StoreU(hn::Zero(d), d, coef + i);
}

void InverseBlocksImpl(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t,
                       uint8_t* out, size_t stride) {
  using DOne = hn::CappedTag<uint32_t, 8>;
  if constexpr (hn::MaxLanes(DOne()) != 8) {
    InverseBlocksReference(coef, withAC, count, t, out, stride);
  } else {
    using DTwo = hn::CappedTag<uint32_t, 16>;
    constexpr bool kPairs = hn::MaxLanes(DTwo()) == 16;
    size_t i = 0;
    while (i < count) {
      uint32_t* c = coef + 64 * i;
      uint8_t* o = out + 8 * i;
      if (!withAC[i]) {
        FillWithDC(c, t, o, stride);
        ++i;
      } else if (kPairs && i + 1 < count) {
        InverseAt(DTwo(), c, t, o, stride);
        i += 2;
      } else {
        InverseAt(DOne(), c, t, o, stride);
        ++i;
      }
    }
  }
}

using D8x16 = hn::Full128<uint8_t>;
using V8x16 = hn::Vec<D8x16>;

// Rows 2i and 2i + 1 of a block, interleaved byte by byte (pair[i]), to the
// samples of the block by column: columns[i] holds sample 2i of rows 0-7,
// then sample 2i + 1.
HWY_INLINE void ByteColumns(const V8x16* pair, V8x16* columns) {
  const D8x16 d8;
  const hn::Repartition<uint16_t, D8x16> d16;
  const hn::Repartition<uint32_t, D8x16> d32;
  hn::Vec<decltype(d16)> p[4];
  for (int i = 0; i < 4; ++i) p[i] = hn::BitCast(d16, pair[i]);
  const auto low0 = hn::BitCast(d32, hn::InterleaveLower(d16, p[0], p[1]));   // samples 0-3, rows 0-3
  const auto high0 = hn::BitCast(d32, hn::InterleaveUpper(d16, p[0], p[1]));  // samples 4-7, rows 0-3
  const auto low1 = hn::BitCast(d32, hn::InterleaveLower(d16, p[2], p[3]));   // samples 0-3, rows 4-7
  const auto high1 = hn::BitCast(d32, hn::InterleaveUpper(d16, p[2], p[3]));  // samples 4-7, rows 4-7
  columns[0] = hn::BitCast(d8, hn::InterleaveLower(d32, low0, low1));
  columns[1] = hn::BitCast(d8, hn::InterleaveUpper(d32, low0, low1));
  columns[2] = hn::BitCast(d8, hn::InterleaveLower(d32, high0, high1));
  columns[3] = hn::BitCast(d8, hn::InterleaveUpper(d32, high0, high1));
}

// The samples of one block (8 lanes: transposed as bytes, then widened) or
// of two side by side (16 lanes: widened, then transposed): lane 8b + r of
// v[j] holds sample j of row r of block b.
template <class D>
HWY_INLINE void LoadTransposed(D d, const uint8_t* src, size_t stride, hn::Vec<D>* v) {
  const D8x16 d8;
  if constexpr (hn::MaxLanes(D()) == 16) {
    // Widened first, then transposed in 32-bit lanes.
    for (int r = 0; r < 8; ++r) v[r] = hn::PromoteTo(d, hn::LoadU(d8, src + size_t(r) * stride));
    TransposeForward(v);
  } else {
    const hn::Full64<uint8_t> half;
    V8x16 row[8], pair[4], columns[4];
    for (int r = 0; r < 8; ++r) row[r] = hn::ZeroExtendVector(d8, hn::LoadU(half, src + size_t(r) * stride));
    for (int i = 0; i < 4; ++i) pair[i] = hn::InterleaveLower(d8, row[2 * i], row[2 * i + 1]);
    ByteColumns(pair, columns);
    for (int i = 0; i < 4; ++i) {
      v[2 * i] = hn::PromoteTo(d, hn::LowerHalf(half, columns[i]));
      v[2 * i + 1] = hn::PromoteTo(d, hn::UpperHalf(half, columns[i]));
    }
  }
}

// Stores the quantised row r of one block (8 lanes) or two (16 lanes).
template <int r, class DU>
HWY_INLINE void StoreRow(DU du, hn::Vec<DU> coded, CodedBlock* out) {
  if constexpr (hn::MaxLanes(DU()) == 16) {
    const hn::Half<DU> dh;
    hn::StoreU(hn::LowerHalf(dh, coded), dh, out[0].coded + 8 * r);
#if HWY_TARGET <= HWY_AVX3
    // The upper half straight from the whole vector, stored 8 lanes lower
    // (the blocks lie 264 bytes apart: the lanes below fall inside the first).
    uint32_t* const at = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(out[1].coded + 8 * r) - 32);
    hn::BlendedStore(coded, hn::Not(hn::FirstN(du, 8)), du, at);
#else
    hn::StoreU(hn::UpperHalf(dh, coded), dh, out[1].coded + 8 * r);
#endif
  } else {
    hn::StoreU(coded, du, out[0].coded + 8 * r);
  }
}

// Row r of the coefficients (of each block) through its quantisers, into
// the blocks.
template <int r, class D>
HWY_INLINE void QuantiseRow(hn::Vec<D> coef, const ForwardBlockTables& t, CodedBlock* out) {
  const hn::RebindToUnsigned<D> du;
  StoreRow<r>(du, lumi_jpeg_quantise_lanes::HWY_NAMESPACE::QuantiseLanes(
                      du, coef, hn::Load(du, t.q[r]), hn::Load(du, t.reciprocal[r]),
                      hn::Load(du, t.oddReciprocal[r]), hn::Load(du, t.shift[r])),
              out);
}

// Sets the blocks' reached bits from their coefficients (v[r]: row r, of
// each block); answers the last row where some coefficient reaches its
// threshold (0 for none).
template <class D>
HWY_INLINE int Reached(D d, const hn::Vec<D>* v, const ForwardBlockTables& t, CodedBlock* out) {
  constexpr size_t kBlocks = hn::MaxLanes(D()) / 8;
  const hn::RebindToUnsigned<D> du;
  auto reachedIn = [&](int r) {
    const auto sum = hn::Add(hn::BitCast(du, v[r]), hn::Load(du, t.threshold[r]));
    const auto twice = hn::Load(du, t.twiceThreshold[r]);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    if constexpr (kBlocks == 2) return hn::Mask512<uint32_t>{_mm512_cmpge_epu32_mask(sum.raw, twice.raw)};
#endif
    return hn::Not(hn::Lt(sum, twice));
  };
  (void)d;
#if HWY_ARCH_X86_64 && HWY_TARGET <= HWY_AVX3
  if constexpr (kBlocks == 2) {
    // Each row's bits of the first block in the low byte of its 16-bit word,
    // of the second in the high byte: both blocks' masks taken out at once.
    uint64_t rows03 = 0, rows47 = 0;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) (r < 4 ? rows03 : rows47) |= uint64_t(reachedIn(r).raw) << (16 * (r % 4));
    constexpr uint64_t kFirst = 0x00FF00FF00FF00FFull;
    out[0].reached = _pext_u64(rows03, kFirst) | _pext_u64(rows47, kFirst) << 32;
    out[1].reached = _pext_u64(rows03, ~kFirst) | _pext_u64(rows47, ~kFirst) << 32;
    return rows47 != 0 ? 7 - int(unsigned(std::countl_zero(rows47)) / 16) : 3 - int(unsigned(std::countl_zero(rows03 | 1)) / 16);
  }
#endif
  uint8_t bits[2 * 8];
  uint32_t any = 1;  // bit r: some coefficient of row r reaches
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const auto reached = reachedIn(r);
    hn::StoreMaskBits(du, reached, bits + kBlocks * size_t(r));
    any |= uint32_t(!hn::AllFalse(du, reached)) << r;
  }
  for (size_t b = 0; b < kBlocks; ++b) {
    uint64_t reached = 0;
    for (int r = 0; r < 8; ++r) reached |= uint64_t(bits[kBlocks * size_t(r) + b]) << (8 * r);
    out[b].reached = reached;
  }
  return 31 - std::countl_zero(any);
}

// The block coder reads the DC coefficient and those that reach: the rows up
// to the last that has one go through the quantisers, the rest not.
#define LUMI_JPEG_QUANTISE_ROWS(QUANTISE, last)                    \
  do {                                                              \
    QUANTISE(0);                                                    \
    switch (last) {                                                 \
      case 7: QUANTISE(7); [[fallthrough]];                         \
      case 6: QUANTISE(6); [[fallthrough]];                         \
      case 5: QUANTISE(5); [[fallthrough]];                         \
      case 4: QUANTISE(4); [[fallthrough]];                         \
      case 3: QUANTISE(3); [[fallthrough]];                         \
      case 2: QUANTISE(2); [[fallthrough]];                         \
      case 1: QUANTISE(1); [[fallthrough]];                         \
      default: break;                                               \
    }                                                               \
  } while (false)

// One block (8 lanes) or two side by side (16 lanes) through the forward
// DCT, the thresholds and the quantisers.
template <class D>
HWY_INLINE void CodeBlocksAt(D d, const uint8_t* src, size_t stride, const ForwardBlockTables& t, CodedBlock* out) {
  hn::Vec<D> v[8];
  LoadTransposed(d, src, stride, v);  // lane r of vector j: sample j of row r
  ForwardRows(v);
  TransposeForward(v);  // lane c of vector r: row r's term c
  ForwardColumns(v);
  alignas(64) static constexpr int32_t kLevelShift[16] = {1 << 29, 0, 0, 0, 0, 0, 0, 0, 1 << 29, 0, 0, 0, 0, 0, 0, 0};
  v[0] = hn::Sub(v[0], hn::Load(d, kLevelShift));
  const int last = Reached(d, v, t, out);
#define LUMI_JPEG_QUANTISE_ROW(r) QuantiseRow<r, D>(v[r], t, out)
  LUMI_JPEG_QUANTISE_ROWS(LUMI_JPEG_QUANTISE_ROW, last);
#undef LUMI_JPEG_QUANTISE_ROW
}

#if HWY_ARCH_X86_64 && HWY_TARGET == HWY_AVX3
// A form for the processors of this target that also permute bytes and
// multiply word pairs into accumulators (the AVX3_DL group; run only where
// TakeAVX3DLForm() answers yes).

// The byte indexes of two samples of every row of two blocks side by side,
// as two-table byte permutes read them from rows 0-3 (first table) and 4-7
// (second), 16 bytes a row: dword lane 8b + r takes sample j of row r of
// block b in its low byte and sample k in its third byte.
struct SamplePairIndexes {
  alignas(64) uint8_t index[4][64];
};
constexpr SamplePairIndexes MakeSamplePairIndexes() {
  constexpr int kPairs[4][2] = {{0, 1}, {7, 6}, {3, 2}, {4, 5}};
  SamplePairIndexes t{};
  for (int p = 0; p < 4; ++p) {
    for (int lane = 0; lane < 16; ++lane) {
      const int b = lane / 8, r = lane % 8;
      t.index[p][4 * lane] = uint8_t(16 * r + 8 * b + kPairs[p][0]);
      t.index[p][4 * lane + 2] = uint8_t(16 * r + 8 * b + kPairs[p][1]);
    }
  }
  return t;
}
alignas(64) inline constexpr SamplePairIndexes kSamplePairs = MakeSamplePairIndexes();

// Two word-pair coefficients as one dword: lo multiplies a pair's low word.
constexpr int32_t WordPair(int lo, int hi) { return int32_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16); }

// Rows r to r + 3 of two blocks side by side, 16 bytes each.
HWY_INLINE __m512i FourRows(const uint8_t* p, size_t stride) {
  auto row = [&](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t(r) * stride)); };
  const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(row(0)), row(1), 1);
  const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(row(2)), row(3), 1);
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Sample pairs p of kSamplePairs, zero-extended to words, from rows 0-3
// (first) and 4-7 (second).
LUMI_JPEG_VBMI HWY_INLINE __m512i SamplePairs(__m512i first, __m512i second, int p) {
  constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
  return _mm512_maskz_permutex2var_epi8(kLowBytes, first, _mm512_load_si512(kSamplePairs.index[p]), second);
}

// The sums of the products of the word pairs of a with (lo, hi), of b with
// (lo2, hi2).
HWY_INLINE __m512i WordProducts(__m512i a, int lo, int hi) {
  return _mm512_madd_epi16(a, _mm512_set1_epi32(WordPair(lo, hi)));
}
LUMI_JPEG_VBMI HWY_INLINE __m512i WordProducts(__m512i a, int lo, int hi, __m512i b, int lo2, int hi2) {
  return _mm512_dpwssd_epi32(WordProducts(a, lo, hi), b, _mm512_set1_epi32(WordPair(lo2, hi2)));
}

// The row pass of two blocks side by side, straight from their samples:
// lane 8b + r of v[c] becomes row r's term c of block b, as ForwardRows
// makes it. The samples come in pairs, zero-extended to words, two to a
// dword lane, taken out of the rows by byte permutes; the butterflies then
// work on both words of a lane at once, and each term is a sum of products
// of word pairs (the row pass is linear and exact, so the products may be
// grouped anyhow: its constants with the factors of 65536 folded in, scaled
// down by a power of two to fit 16 bits where they would not).
LUMI_JPEG_VBMI HWY_INLINE void RowsFromSamples(const uint8_t* src, size_t stride, hn::Vec512<int32_t>* v) {
  const __m512i first = FourRows(src, stride), second = FourRows(src + 4 * stride, stride);
  const __m512i q01 = SamplePairs(first, second, 0), q76 = SamplePairs(first, second, 1);
  const __m512i q32 = SamplePairs(first, second, 2), q45 = SamplePairs(first, second, 3);
  const __m512i p01 = _mm512_add_epi16(q01, q76);   // tmp0, tmp1
  const __m512i m76 = _mm512_sub_epi16(q01, q76);   // tmp7, tmp6
  const __m512i p32 = _mm512_add_epi16(q32, q45);   // tmp3, tmp2
  const __m512i m45 = _mm512_sub_epi16(q32, q45);   // tmp4, tmp5
  const __m512i sum = _mm512_add_epi16(p01, p32);   // tmp10, tmp11
  const __m512i diff = _mm512_sub_epi16(p01, p32);  // tmp13, tmp12
  v[0] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(sum, 16384, 16384), 2)};
  v[4] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(sum, 16384, -16384), 2)};
  v[2] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(diff, 27968, 11584), 2)};
  v[6] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(diff, 4800, -11584), 2)};
  v[1] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(m45, 3135, 8927, m76, 15761, 13361), 3)};
  v[3] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(m45, -7568, -13360, m76, 11327, -2657), 3)};
  v[5] = hn::Vec512<int32_t>{_mm512_slli_epi32(WordProducts(m45, 7568, 1776, m76, 5057, -8927), 3)};
  v[7] = hn::Vec512<int32_t>{WordProducts(m45, -25080, 21256, m76, 4984, -14216)};
}

// Pairs of blocks side by side as CodeBlocksAt makes them, the row pass
// from RowsFromSamples and the quantisers of QuantiseLanes16.
LUMI_JPEG_VBMI void CodeBlocksVBMI(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t,
                                   CodedBlock* out) {
  const hn::Full512<int32_t> d;
  const hn::Full512<uint32_t> du;
  size_t i = 0;
  for (; i + 2 <= count; i += 2, src += 16, out += 2) {
    hn::Vec512<int32_t> v[8];
    RowsFromSamples(src, stride, v);
    TransposeForward(v);
    ForwardColumns(v);
    alignas(64) static constexpr int32_t kLevelShift[16] = {1 << 29, 0, 0, 0, 0, 0, 0, 0,
                                                            1 << 29, 0, 0, 0, 0, 0, 0, 0};
    v[0] = hn::Sub(v[0], hn::Load(d, kLevelShift));
    const int last = Reached(d, v, t, out);
#define LUMI_JPEG_QUANTISE_ROW(r)                                                                          \
  StoreRow<r>(du,                                                                                           \
              lumi_jpeg_quantise_lanes::HWY_NAMESPACE::QuantiseLanes16(                                     \
                  v[r], hn::Load(du, t.q[r]), hn::Load(du, t.reciprocal[r]), hn::Load(du, t.oddReciprocal[r]), \
                  hn::Load(du, t.shift[r])),                                                                \
              out)
    LUMI_JPEG_QUANTISE_ROWS(LUMI_JPEG_QUANTISE_ROW, last);
#undef LUMI_JPEG_QUANTISE_ROW
  }
  if (i < count) CodeBlocksAt(hn::CappedTag<int32_t, 8>(), src, stride, t, out);
}
#endif

void CodeBlocks(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t, CodedBlock* out) {
  using DOne = hn::CappedTag<int32_t, 8>;
  if constexpr (hn::MaxLanes(DOne()) != 8 || HWY_MAX_BYTES < 32) {
    ForwardBlocksReference(src, stride, count, t, out);
  } else {
    using DTwo = hn::CappedTag<int32_t, 16>;
    constexpr size_t kStep = hn::MaxLanes(DTwo()) / 8;
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) CodeBlocksAt(DTwo(), src + 8 * i, stride, t, out + i);
    for (; i < count; ++i) CodeBlocksAt(DOne(), src + 8 * i, stride, t, out + i);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_dct
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_dct {
HWY_EXPORT(InverseBlocksImpl);
HWY_EXPORT(CodeBlocks);
}  // namespace lumi_jpeg_dct

void ForwardBlocks(const uint8_t* src, size_t stride, size_t count, const ForwardBlockTables& t, CodedBlock* out) {
#if HWY_ARCH_X86_64 && (HWY_TARGETS & HWY_AVX3)
  if (TakeAVX3DLForm()) return lumi_jpeg_dct::N_AVX3::CodeBlocksVBMI(src, stride, count, t, out);
#endif
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_dct::CodeBlocks)(src, stride, count, t, out);
}

void InverseBlocks(uint32_t* coef, const uint8_t* withAC, size_t count, const InverseBlockTables& t, uint8_t* out,
                   size_t stride) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_dct::InverseBlocksImpl)(coef, withAC, count, t, out, stride);
}
#endif
