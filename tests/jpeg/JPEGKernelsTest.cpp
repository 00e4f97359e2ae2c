// The SIMD kernels of the codec against their scalar references, on random
// and edge data: the arithmetic is exact, so the bytes must be identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "jpeg/JPEGColorRows.h"
#include "jpeg/JPEGDCT.h"
#include "jpeg/JPEGEncoderState.h"
#include "jpeg/JPEGQuantise.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/MemoryCodecStreams.h"
#include "tests/pixels/EveryTarget.h"

namespace {

// OnEveryTarget, then AVX3_DL where this processor has it: the forward
// transform and the quantiser are also built for that target.
template <class Check>
void OnEveryTargetAndAVX3DL(Check check) {
  OnEveryTarget(check);
  if (::testing::Test::HasFatalFailure() || (hwy::SupportedTargets() & HWY_AVX3_DL) == 0) return;
  SCOPED_TRACE("AVX3_DL");
  hwy::SetSupportedTargetsForTest(HWY_AVX3_DL);
  check();
  hwy::SetSupportedTargetsForTest(0);
}

TEST(JPEGKernels, InverseBlocksMatchTheReference) {
  OnEveryTarget([] {
    std::mt19937 rng(7);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    constexpr size_t kStride = 8 * 5 + 5;  // rows of the output not a block row apart
    for (int trial = 0; trial < 2000; ++trial) {
      const size_t count = 1 + size_t(trial) % 5;  // pairs and blocks alone
      std::vector<uint32_t> coef(64 * count, 0);
      uint8_t withAC[5] = {};
      uint32_t dequant[64];
      const int kind = trial % 5;
      // Ordinary tables, the largest 16-bit steps with the DCT scale, and anything.
      for (auto& q : dequant) q = kind == 4 ? uint32_t(rng()) : (1 + pick(kind == 3 ? 65535 : 60)) * (20000 + pick(40000));
      for (size_t b = 0; b < count; ++b) {
        uint32_t* c = coef.data() + 64 * b;
        withAC[b] = pick(3) != 0;
        for (int i = 0; i < 64; ++i) {
          const bool present = i == 0 || (withAC[b] && (kind == 0 ? i < 3 : kind == 1 ? pick(4) == 0 : true));
          if (present) c[i] = uint32_t(int32_t(pick(2047)) - 1023);
        }
        if (kind == 2) c[0] = uint32_t(pick(2) ? 0x7FFFFFFF : 0x80000000);  // a wrapped predictor
      }
      InverseBlockTables tables;
      SetInverseBlockTables(tables, dequant);
      std::vector<uint32_t> copy = coef;
      uint8_t fast[8 * kStride] = {}, slow[8 * kStride] = {};
      InverseBlocks(coef.data(), withAC, count, tables, fast, kStride);
      for (size_t b = 0; b < count; ++b) InverseDCTReference(copy.data() + 64 * b, dequant, slow + 8 * b, kStride);
      for (size_t r = 0; r < 8; ++r)
        for (size_t c = 0; c < 8 * count; ++c)
          ASSERT_EQ(fast[r * kStride + c], slow[r * kStride + c]) << "trial " << trial << " at " << r << "," << c;
      for (uint32_t v : coef) ASSERT_EQ(v, 0u) << "trial " << trial << ": coefficients left behind";
    }
  });
}

TEST(JPEGKernels, ForwardBlocksMatchTheReference) {
  OnEveryTargetAndAVX3DL([] {
    std::mt19937 rng(9);
    constexpr size_t kStride = 8 * 5 + 3;
    for (int trial = 0; trial < 1500; ++trial) {
      uint8_t src[8 * kStride];
      const int kind = trial % 4;  // flat extremes, a checkerboard of them, gentle, anything
      for (size_t i = 0; i < sizeof src; ++i) {
        const size_t r = i / kStride, c = i % kStride;
        src[i] = kind == 0 ? uint8_t((trial + c / 8) & 1 ? 255 : 0)
                 : kind == 1 ? uint8_t((r + c + size_t(trial)) & 1 ? 255 : 0)
                 : kind == 2 ? uint8_t(120 + int(rng() % 16))
                             : uint8_t(rng());
      }
      // Small thresholds, ones that sit on the coefficients' sizes, and ones
      // exactly at the coefficients of the first block (-t stays, t goes).
      uint32_t threshold[64];
      for (auto& t : threshold) t = trial % 3 == 0 ? 1 + rng() % 16 : uint32_t(1) << (10 + rng() % 20);
      if (trial % 3 == 1) {
        int32_t coef[64];
        ForwardDCTReference(src, kStride, threshold, coef);
        for (int i = 0; i < 64; ++i) threshold[i] = uint32_t(std::abs(coef[i])) + uint32_t(rng() % 2);
      }
      // Quantisers of the encoder's range: its smallest step to past its largest.
      NaturalQuantiser quantiser{};
      for (int n = 0; n < 64; ++n) SetQuantiser(quantiser, n, (1 + rng() % 300) * (20000 + rng() % 300000));
      ForwardBlockTables tables;
      SetForwardBlockTables(tables, threshold, quantiser);
      const size_t count = 1 + size_t(trial) % 5;  // pairs and a block alone
      // The rows left out must not be taken from the last trial.
      CodedBlock fast[5], slow[5];
      std::memset(fast, 0xA5, sizeof fast);
      ForwardBlocks(src, kStride, count, tables, fast);
      ForwardBlocksReference(src, kStride, count, tables, slow);
      for (size_t b = 0; b < count; ++b) {
        int32_t coef[64];
        ASSERT_EQ(fast[b].reached, ForwardDCTReference(src + 8 * b, kStride, threshold, coef))
            << "trial " << trial << ", block " << b;
        // What the block coder reads: the DC and the coefficients that reach
        // their thresholds.
        uint32_t coded[64];
        QuantiseBlockReference(coef, quantiser, coded);
        for (int i = 0; i < 64; ++i) {
          if (i != 0 && (fast[b].reached >> i & 1) == 0) continue;
          ASSERT_EQ(fast[b].coded[i], coded[i]) << "trial " << trial << ", block " << b << " at " << i;
          ASSERT_EQ(slow[b].coded[i], coded[i]) << "trial " << trial << ", block " << b << " at " << i;
        }
        ASSERT_EQ(slow[b].reached, fast[b].reached);
      }
    }
  });
}

TEST(JPEGKernels, QuantisedBlocksMatchTheReferenceAndTheDivision) {
  std::mt19937 rng(5);
  NaturalQuantiser table{};
  for (int trial = 0; trial < 2000; ++trial) {
    // Quantisers from the smallest that keeps magnitudes below 2^24 to the
    // largest, powers of two (whose reciprocal is exactly 2^31) among them.
    for (int n = 0; n < 64; ++n) {
      const uint32_t q = trial % 4 == 0 ? uint32_t(1) << (6 + rng() % 21) : 64 + rng() % (1u << (6 + trial % 21));
      SetQuantiser(table, n, q);
    }
    int32_t coef[64];
    for (int n = 0; n < 64; ++n) {
      const int32_t q = int32_t(table.q[n]);
      const int32_t span = int32_t(1) << (rng() % 30);
      switch (trial % 3) {
        case 0: coef[n] = int32_t(rng() % uint32_t(span)) - span / 2; break;
        case 1: coef[n] = (int32_t(rng() % 5) - 2) * q + int32_t(rng() % 3) - 1; break;  // on the steps
        default: coef[n] = int32_t(rng() % (1u << 31)) - (int32_t(1) << 30); break;
      }
    }
    uint32_t fast[64], slow[64];
    QuantiseBlock(coef, table, fast);
    QuantiseBlockReference(coef, table, slow);
    for (int n = 0; n < 64; ++n) {
      ASSERT_EQ(fast[n], slow[n]) << "trial " << trial << " at " << n << ", coefficient " << coef[n];
      const int64_t c = coef[n], q = table.q[n];
      const int64_t value = (c < 0 ? -1 : 1) * ((std::abs(c) + q) / (2 * q));
      const uint32_t size = slow[n] & 0xFF, extra = slow[n] >> 8;
      const int64_t magnitude = std::abs(value);
      ASSERT_EQ(size, uint32_t(std::bit_width(uint64_t(magnitude)))) << coef[n] << " / " << q;
      ASSERT_EQ(extra, uint32_t(value < 0 ? ~magnitude : magnitude) & ((1u << size) - 1)) << coef[n] << " / " << q;
    }
  }
}

// Every quantiser the encoder can make (a written table entry of 1 to 255
// times the DCT scale of its position) divides by the product with its
// reciprocal exactly what the division gives, for every |c| + q below 2^31:
// both are non-decreasing in |c|, so agreeing on the two sides of each step
// of the division, they agree everywhere in between.
TEST(JPEGKernels, QuantisationByReciprocalIsTheDivisionForEveryQuantiser) {
  constexpr int64_t kLimit = int64_t(1) << 31;
  std::set<uint32_t> quantisers;
  JPEGEncoderState e;
  e.quantCount = 1;
  for (int written = 1; written <= 255; ++written) {
    for (int j = 0; j < 64; ++j) {
      e.quantWritten[0][size_t(j)] = uint8_t(written);
      e.threshold[0][size_t(j)] = written;
    }
    FoldDCTScale(e);
    quantisers.insert(std::begin(e.natural[0].q), std::end(e.natural[0].q));
  }
  NaturalQuantiser t{};
  for (const uint32_t q : quantisers) {
    for (int n = 0; n < 64; ++n) SetQuantiser(t, n, q);
    // Steps k to k + 63 at once: |c| + q at k d (value k) and at k d - 1
    // (value k - 1), the sign taking turns; lanes past 2^31 rest at 0.
    const int64_t d = 2 * int64_t(q);
    for (int64_t first = 1; first * d - 1 < kLimit; first += 64) {
      for (int side = 0; side < 2; ++side) {
        int32_t coef[64];
        int64_t expected[64];
        for (int n = 0; n < 64; ++n) {
          const int64_t k = first + n, x = k * d - side;
          const bool inside = x < kLimit;
          coef[n] = !inside ? 0 : int32_t(k % 2 == 0 ? x - q : q - x);
          expected[n] = !inside ? 0 : k - side;  // x / d
        }
        uint32_t fast[64], slow[64];
        QuantiseBlock(coef, t, fast);
        QuantiseBlockReference(coef, t, slow);
        for (int n = 0; n < 64; ++n) {
          const uint32_t m = QuantisedMagnitude(coef[n], q, t.reciprocal[n], t.shift[n]);
          // Plain comparisons first: a few million of them.
          if (int64_t(m) != expected[n] || fast[n] != slow[n] || (slow[n] & 0xFF) != uint32_t(std::bit_width(m))) {
            ASSERT_EQ(int64_t(m), expected[n]) << "quantiser " << q << ", coefficient " << coef[n];
            ASSERT_EQ(fast[n], slow[n]) << "quantiser " << q << ", coefficient " << coef[n];
            ASSERT_EQ(slow[n] & 0xFF, uint32_t(std::bit_width(m))) << "coefficient " << coef[n];
          }
        }
      }
    }
  }
}

TEST(JPEGKernels, HalfChromaRowsMatchTheReference) {
  DecoderColourTables tables;
  BuildDecoderColourTables(tables, kTransformYCbCr);
  std::mt19937 rng(11);
  // Every chrominance pair meets luminance 0, 255 and random values; widths
  // cover the vector tail and odd columns.
  for (size_t columns : {size_t(1), size_t(2), size_t(31), size_t(64), size_t(97), size_t(513)}) {
    const size_t half = (columns + 1) / 2;
    for (int pass = 0; pass < 64; ++pass) {
      std::vector<uint8_t> y0(columns), y1(columns), cb(half), cr(half);
      for (size_t i = 0; i < columns; ++i) {
        y0[i] = pass == 0 ? 0 : pass == 1 ? 255 : uint8_t(rng());
        y1[i] = uint8_t(rng());
      }
      for (size_t i = 0; i < half; ++i) {
        const uint32_t k = uint32_t(pass * 1024 + i);
        cb[i] = uint8_t(k);
        cr[i] = uint8_t(k >> 8 ^ rng());
      }
      for (bool pair : {false, true}) {
        std::vector<uint8_t> a0(3 * columns), a1(3 * columns), b0(3 * columns), b1(3 * columns);
        HalfChromaRowsToRGB(tables, y0.data(), pair ? y1.data() : nullptr, cb.data(), cr.data(), a0.data(),
                            pair ? a1.data() : nullptr, columns);
        HalfChromaRowsToRGBReference(tables, y0.data(), pair ? y1.data() : nullptr, cb.data(), cr.data(),
                                     b0.data(), pair ? b1.data() : nullptr, columns);
        ASSERT_EQ(a0, b0) << columns << " columns, pass " << pass;
        ASSERT_EQ(a1, b1) << columns << " columns, pass " << pass;
      }
    }
  }
}

TEST(JPEGKernels, FullChromaRowsMatchTheReference) {
  DecoderColourTables tables;
  BuildDecoderColourTables(tables, kTransformYCbCr);
  OnEveryTarget([&] {
    std::mt19937 rng(12);
    // Every chrominance pair with luminance 0, 255 and random values.
    for (size_t columns : {size_t(1), size_t(15), size_t(16), size_t(97), size_t(65536 + 7)}) {
      std::vector<uint8_t> y(columns), cb(columns), cr(columns);
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < columns; ++i) {
          y[i] = pass == 0 ? 0 : pass == 1 ? 255 : uint8_t(rng());
          cb[i] = uint8_t(i);
          cr[i] = uint8_t(i >> 8 ^ rng());
        }
        std::vector<uint8_t> a(3 * columns), b(3 * columns);
        FullChromaRowToRGB(tables, y.data(), cb.data(), cr.data(), a.data(), columns);
        FullChromaRowToRGBReference(tables, y.data(), cb.data(), cr.data(), b.data(), columns);
        ASSERT_EQ(a, b) << columns << " columns, pass " << pass;
      }
    }
  });
}

TEST(JPEGKernels, EncoderColourRowsMatchTheReference) {
  const auto check = [] {
    std::mt19937 rng(13);
    // Short rows, and rows of whole and part 64-pixel steps.
    for (size_t columns : {size_t(1), size_t(3), size_t(32), size_t(77), size_t(127), size_t(256), size_t(331)}) {
      for (int pass = 0; pass < 40; ++pass) {
        // Black, white, pure primaries and random pixels; after the row, bytes
        // that must not be read (the rows give the same with any there).
        std::vector<uint8_t> rgb(3 * (columns + 3));
        for (size_t i = 0; i < 3 * columns; ++i) {
          const uint8_t primary = i % 3 == (i / 3) % 3 ? 255 : 0;
          rgb[i] = pass == 0 ? 0 : pass == 1 ? 255 : pass == 2 ? primary : uint8_t(rng());
        }
        for (size_t i = 3 * columns; i < rgb.size(); ++i) rgb[i] = uint8_t(rng() | 0x80);
        for (int mode = 0; mode < 3; ++mode) {
          const bool pairs = mode > 0, blend = mode == 2;
          std::vector<uint8_t> a(3 * columns, 1), b(3 * columns, 1);
          RGBRowToYCbCr(rgb.data(), columns, pairs, blend, a.data(), a.data() + columns, a.data() + 2 * columns);
          RGBRowToYCbCrReference(rgb.data(), columns, pairs, blend, b.data(), b.data() + columns,
                                 b.data() + 2 * columns);
          ASSERT_EQ(a, b) << columns << " columns, pass " << pass << ", mode " << mode;
          if (pairs && columns % 2 != 0) {
            // The lone last pixel counts as a pair of itself: as in the row
            // one pixel longer whose last two are the same.
            std::vector<uint8_t> longer(rgb.begin(), rgb.begin() + long(3 * columns));
            longer.insert(longer.end(), longer.end() - 3, longer.end());
            const size_t chroma = (columns + 1) / 2;
            std::vector<uint8_t> y(columns + 1), cb(chroma), cr(chroma);
            RGBRowToYCbCrReference(longer.data(), columns + 1, pairs, blend, y.data(), cb.data(), cr.data());
            ASSERT_TRUE(std::equal(cb.begin(), cb.end(), a.begin() + long(columns)) &&
                        std::equal(cr.begin(), cr.end(), a.begin() + long(2 * columns)))
                << columns << " columns, pass " << pass << ", mode " << mode;
          }
        }
      }
    }
  };
  // On AVX-512 with byte permutes (as where the tests run) blended pairs take
  // a path of their own.
  OnEveryTarget(check);
  // The two rows of a chrominance pair averaged, rounding up.
  OnEveryTarget([] {
    std::mt19937 rng(17);
    for (size_t n : {size_t(1), size_t(63), size_t(64), size_t(130), size_t(1000)}) {
      std::vector<uint8_t> first(n), second(n);
      for (size_t i = 0; i < n; ++i) {
        first[i] = i % 7 == 0 ? 255 : uint8_t(rng());
        second[i] = i % 5 == 0 ? 255 : uint8_t(rng());
      }
      std::vector<uint8_t> mean = first;
      AverageRowInto(mean.data(), second.data(), n);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(mean[i], (first[i] + second[i] + 1) / 2) << n << " samples, at " << i;
    }
  });
}

// The entropy decoder takes the source's bytes eight at a time where it can;
// any split of the source (and the stuffed zero after each 0xFF) must give
// the same picture.
TEST(JPEGKernels, DecodingDoesNotDependOnHowTheSourceIsSplit) {
  std::vector<uint8_t> noise(size_t(120) * 90 * 3);
  std::mt19937 rng(5);
  for (auto& b : noise) b = uint8_t(rng());
  for (int index : {2, 6}) {
    const std::vector<uint8_t> file = EncodeJPEG(noise, 120, 90, 3, index);
    size_t stuffed = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) stuffed += file[i] == 0xFF && file[i + 1] == 0;
    ASSERT_GT(stuffed, 20u);
    const DecodedImage whole = DecodeJPEG(file);
    ASSERT_FALSE(whole.failure.raised) << whole.text;
    for (size_t chunk : {1, 7, 8, 9, 64}) {
      MemorySourceStream source(file, chunk);
      uint16_t width = 0, height = 0;
      int16_t code = 0;
      CodecByteStream* s = JPEGDecodeOpen(&source.stream, &width, &height, &code);
      ASSERT_NE(s, nullptr);
      std::vector<uint8_t> pixels;
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(s->get(s), 0);
        pixels.insert(pixels.end(), s->start, s->start + size_t(width) * 3);
      }
      JPEGDecodeClose(s);
      EXPECT_EQ(pixels, whole.pixels) << "chunks of " << chunk << ", index " << index;
    }
  }
}

}  // namespace
