/*
 * Resamples byte and bit planes: by index tables, by box averages, through a kernel of weights in
 * 32 phases, along straight or perspective rows, and by linear interpolation at given positions.
 * The kernel routines share one piece of state, the current filter, which must be set before they
 * are called and stay valid while they run. They take their sums either from its product table or
 * straight from its weights, and both ways give the same bytes. The averaging, index and
 * interpolation routines do not use that state. InstallResampleRoutines connects all of them to
 * their slots.
 */
#include "pixels/ResampleSuite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/ResampleKernelRow.h"
#include "pixels/WideArithmetic.h"

namespace {

// The installed filter table (slot 5).
struct FilterTable {
  int16_t taps = 0;
  const int32_t* entries = nullptr;
  const int16_t* weights = nullptr;
};
// Holds the caller's pointers, not copies, so the table and the weights must outlive every filter
// call made with them.
FilterTable gFilter;

uint8_t FilterResult(int64_t sum) {
  // Testing the range before narrowing keeps negative sums and sums of 256 or more from wrapping
  // in the byte. The result equals the shift and clamp of the vector kernels.
  if (sum <= 65535) return 0;
  if (sum >= 16711680) return 255;
  return uint8_t(sum >> 16);
}

// The filter sum of the taps around `p` (p and p + 1 for two taps, p - 1 to
// p + 2 for four, and so on), samples `step` bytes apart.
template <int kTaps>
uint8_t FilterAtTaps(const uint8_t* p, int step, int phase) {
  // Steps first to the phase's 256 entries within tap 0; adding kResampleTapSize then reaches the
  // same phase of the next tap. With eight taps the samples start three steps before p.
  const int32_t* table = gFilter.entries + phase * 256;
  p -= (kTaps / 2 - 1) * step;
  int64_t sum = 0;
  for (int t = 0; t < kTaps; ++t, p += step, table += kResampleTapSize) sum += table[*p];
  return FilterResult(sum);
}

// The same sum with the tap count read at run time, for counts WithTaps has no fixed form of and
// for the perspective rows.
uint8_t FilterAt(const uint8_t* p, int step, int phase) {
  const int taps = gFilter.taps;
  const int32_t* table = gFilter.entries + phase * 256;
  p -= (taps / 2 - 1) * step;
  int64_t sum = 0;
  for (int t = 0; t < taps; ++t, p += step, table += kResampleTapSize) sum += table[*p];
  return FilterResult(sum);
}

// Calls body with a filter of the current kernel's tap count fixed at
// compile time where it is one of the kernels' counts.
template <class Body>
void WithTaps(Body&& body) {
  // The body is compiled separately for each filter type, so its pixel loop can inline a fixed
  // number of taps. The choice is made once per call of WithTaps, outside that loop.
  switch (gFilter.taps) {
    case 2: return body([](const uint8_t* p, int step, int phase) { return FilterAtTaps<2>(p, step, phase); });
    case 4: return body([](const uint8_t* p, int step, int phase) { return FilterAtTaps<4>(p, step, phase); });
    case 6: return body([](const uint8_t* p, int step, int phase) { return FilterAtTaps<6>(p, step, phase); });
    case 8: return body([](const uint8_t* p, int step, int phase) { return FilterAtTaps<8>(p, step, phase); });
    default: return body(&FilterAt);
  }
}

void ResampleByIndex(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t originV,
                     int16_t originH, const int16_t* rowIndex, const int16_t* colIndex,
                     int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int i = 0; i < rows; ++i, dst += dstStride) {
    // The tables hold coordinates in which src is the sample (originV, originH). With originV 10,
    // a row index of 12 reads the third source row; taking originH off here lets colIndex be used
    // directly.
    const uint8_t* row = src + (rowIndex[i] - originV) * srcStride - originH;
    for (int j = 0; j < cols; ++j) dst[j] = row[colIndex[j]];
  }
}

void ResampleBitsByIndex(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                         int16_t originV, int16_t columnBias, int16_t srcBitBase,
                         int16_t dstBitOffset, const int16_t* rowIndex, const int16_t* colIndex,
                         int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int i = 0; i < rows; ++i, dst += dstStride) {
    const uint8_t* row = src + (rowIndex[i] - originV) * srcStride;
    for (int j = 0; j < cols; ++j) {
      // Bit 0 is the top bit of a byte: source bit 10 lies in byte 1 and is shifted down by 5.
      const int from = srcBitBase + colIndex[j] - columnBias;
      const int to = dstBitOffset + j;
      const bool set = (row[from >> 3] >> (7 - (from & 7))) & 1;
      const uint8_t bit = uint8_t(0x80 >> (to & 7));
      // Destination bits are changed one at a time, so bits before the offset and after the last
      // column keep their values.
      if (set)
        dst[to >> 3] |= bit;
      else
        dst[to >> 3] &= uint8_t(~bit);
    }
  }
}

// (sum + count / 2) / count by a multiply: the boxes of one reduction have
// one or two widths, so the reciprocal is kept for the last width. Exact
// for sums of up to 2^23 and widths below 2^15, which boxes of bytes stay
// within.
class TBoxDivider {
 public:
  uint8_t Mean(uint32_t sum, int count) {
    if (count != count_) {
      count_ = count;
      // Rounded up, because a reciprocal rounded down would fall short on exact quotients. For sum
      // 2 and count 3 the dividend is 2 + 1 = 3: the rounded-up value gives 2^40 + 2 and so 1,
      // while the rounded-down one would give 2^40 - 1 and so 0.
      reciprocal_ = ((uint64_t(1) << 40) + uint64_t(count) - 1) / uint64_t(count);
    }
    return uint8_t(((uint64_t(sum) + uint32_t(count) / 2) * reciprocal_) >> 40);
  }

 private:
  int count_ = 0;
  uint64_t reciprocal_ = 0;
};

void AverageColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t outCols,
                    const int16_t* counts, int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || outCols <= 0) return;
  TBoxDivider divider;
  for (int i = 0; i < rows; ++i, src += srcStride, dst += dstStride) {
    const uint8_t* s = src;
    for (int k = 0; k < outCols; ++k) {
      // The boxes are taken from the row one after another, so the counts together must not exceed
      // the source columns. A count of 0 or less uses no samples and leaves its output byte as it
      // was.
      const int count = counts[k];
      // Reductions below a half average boxes of one or two samples.
      if (count == 1) {
        dst[k] = *s++;
      } else if (count == 2) {
        // Rounds halves up, just as TBoxDivider would for a count of 2.
        dst[k] = uint8_t((s[0] + s[1] + 1) >> 1);
        s += 2;
      } else if (count > 0) {
        uint32_t sum = 0;
        for (int c = 0; c < count; ++c) sum += *s++;
        dst[k] = divider.Mean(sum, count);
      }
    }
  }
}

void AverageRows(const uint8_t* src, uint8_t* dst, int16_t outRows, int16_t cols,
                 const int16_t* counts, int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (outRows <= 0 || cols <= 0) return;
  // Wide rows are summed in strips of 2048 columns, which bounds the stack buffer while still
  // running along the source rows instead of down single columns.
  constexpr int kChunk = 2048;
  uint32_t sums[kChunk];
  TBoxDivider divider;
  for (int k = 0; k < outRows; ++k, dst += dstStride) {
    const int count = counts[k];
    // The output row is skipped but still counted, since the loop header moves dst; src stays
    // where it is for the next box.
    if (count <= 0) continue;
    if (count <= 2) {
      const uint8_t* a = src;
      // For a count of 1, b is the same row as a, and (a + a + 1) >> 1 gives a back, so one loop
      // serves both counts.
      const uint8_t* b = src + (count - 1) * srcStride;
      for (int x = 0; x < cols; ++x) dst[x] = uint8_t((a[x] + b[x] + 1) >> 1);
      src += count * srcStride;
      continue;
    }
    for (int first = 0; first < cols; first += kChunk) {
      const int width = std::min(kChunk, cols - first);
      std::fill_n(sums, width, 0u);
      for (int r = 0; r < count; ++r) {
        const uint8_t* s = src + r * srcStride + first;
        for (int x = 0; x < width; ++x) sums[x] += s[x];
      }
      for (int x = 0; x < width; ++x) dst[first + x] = divider.Mean(sums[x], count);
    }
    // src moves on by the height of the box just averaged, so the next count starts at the row
    // after it.
    src += count * srcStride;
  }
}

void BuildFilterTable(int16_t taps, const int16_t* weights, int32_t* table) {
  RoutineEntry();
  for (int t = 0; t < taps; ++t)
    for (int k = 0; k < kResamplePhases; ++k) {
      // The weights are ordered by phase and then tap, the table by tap and then phase. Rounding
      // goes into tap 0 alone, so a filter sum gets its half exactly once: weight 16384 and value
      // 200 in tap 0 store 13139968, whose integer part is 200.
      const int32_t weight = weights[k * taps + t];
      int32_t* entry = table + t * kResampleTapSize + k * 256;
      for (int v = 0; v < 256; ++v) entry[v] = v * weight * 4 + (t == 0 ? 32768 : 0);
    }
}

// The weights must be the ones the table was built from, since an eight-tap FilterColumns may use
// either for the same row. Null weights make FilterColumns and FilterRows work from the table
// alone.
void SetFilterTable(int16_t taps, const int32_t* table, const int16_t* weights) {
  gFilter = {taps, table, weights};
}

void FilterColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t outCols,
                   const int16_t* colIndex, const uint8_t* phase, int32_t srcStride,
                   int32_t dstStride, const ResampleWeightRecord*) {
  RoutineEntry();
  if (rows <= 0 || outCols <= 0) return;
  if (gFilter.taps == 8 && gFilter.weights != nullptr) {
    // The table holds weight x value x 4 (+ 32768 in tap 0): the same sums
    // straight from the weights, eight samples at a time.
    // A reduction to half: one phase, each output two samples on.
    bool halving = true;
    // Column indices such as 5, 7, 9 with equal phases qualify, and so does a single output
    // column. The columns are the same for every row, so one test covers the whole call.
    for (int k = 1; k < outCols && halving; ++k)
      halving = colIndex[k] == colIndex[0] + 2 * k && (phase[k] & 31) == (phase[0] & 31);
    for (int i = 0; i < rows; ++i, src += srcStride, dst += dstStride) {
      const size_t done =
          halving ? ResampleKernelHalving8(src + colIndex[0] - 3, gFilter.weights + (phase[0] & 31) * 8, dst, size_t(outCols))
                  : ResampleKernelDots8(src, colIndex, phase, gFilter.weights, dst, size_t(outCols));
      // Finishes through the table what the vector form declined, for instance rows shorter than
      // one vector. This is why entries must be set even when weights are.
      for (int k = int(done); k < outCols; ++k) dst[k] = FilterAtTaps<8>(src + colIndex[k], 1, phase[k] & 31);
    }
    return;
  }
  WithTaps([&](auto filter) {
    for (int i = 0; i < rows; ++i, src += srcStride, dst += dstStride)
      for (int k = 0; k < outCols; ++k) dst[k] = filter(src + colIndex[k], 1, phase[k] & 31);
  });
}

void FilterRows(const uint8_t* src, uint8_t* dst, int16_t outRows, int16_t cols,
                const int16_t* rowIndex, const uint8_t* phase, int32_t srcStride,
                int32_t dstStride, const ResampleWeightRecord*) {
  RoutineEntry();
  if (outRows <= 0 || cols <= 0) return;
  const int taps = gFilter.taps;
  // Unlike the columns, rows take this path for any tap count; ResampleKernelRow itself falls back
  // to its plain loop above eight taps.
  if (gFilter.weights != nullptr) {
    // The table holds weight x value x 4 (+ 32768 in tap 0): the same sums
    // straight from the weights.
    for (int k = 0; k < outRows; ++k, dst += dstStride)
      ResampleKernelRow(src + (rowIndex[k] - (taps / 2 - 1)) * srcStride, srcStride, taps,
                        gFilter.weights + (phase[k] & 31) * taps, dst, size_t(cols));
    return;
  }
  constexpr int kChunk = 2048;
  int64_t sums[kChunk];
  for (int k = 0; k < outRows; ++k, dst += dstStride) {
    const int32_t* table = gFilter.entries + (phase[k] & 31) * 256;
    // The kernel starts taps / 2 - 1 rows above the indexed one: four taps at row index 10 read
    // rows 9 to 12.
    const uint8_t* first = src + (rowIndex[k] - (taps / 2 - 1)) * srcStride;
    for (int x0 = 0; x0 < cols; x0 += kChunk) {
      const int width = std::min(kChunk, cols - x0);
      // The sums can start at 0 because the rounding half is already in the entries of tap 0.
      std::fill_n(sums, width, int64_t(0));
      const uint8_t* s = first + x0;
      const int32_t* tap = table;
      for (int t = 0; t < taps; ++t, s += srcStride, tap += kResampleTapSize)
        for (int x = 0; x < width; ++x) sums[x] += tap[s[x]];
      for (int x = 0; x < width; ++x) dst[x0 + x] = FilterResult(sums[x]);
    }
  }
}

// A 64-bit position as the high and low words it is kept in.
int64_t WideOf(const PerspectiveWide& w) { return int64_t((uint64_t(uint32_t(w.high)) << 32) | w.low); }

// Brings a 128-bit value to the nearest one that 64 bits can hold, so a far-off start stays far
// off on the same side instead of wrapping into the row.
int64_t Saturate64(__int128 v) {
  constexpr __int128 kMax = INT64_MAX, kMin = INT64_MIN;
  return int64_t(std::clamp(v, kMin, kMax));
}

void ResampleRowsLinear(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                        int16_t srcLength, const int32_t* starts, const int32_t* steps,
                        int32_t srcStride, int32_t dstStride, uint8_t nearest) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const int64_t length = std::max<int16_t>(srcLength, 0);
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = src + int64_t(row) * srcStride;
    uint8_t* d = dst + int64_t(row) * dstStride;
    const int64_t start = starts[row], step = steps[row];
    // A zero step would divide by zero below, so the whole output row takes the leading edge byte.
    if (step == 0) {
      std::fill_n(d, cols, s[-3]);
      continue;
    }
    // The increment per pixel in 32.32, exact to the last bit, and the first
    // position -start x increment / 256, rounded.
    int64_t increment = int64_t((uint64_t(length * 256) << 32) / uint64_t(std::abs(step)));
    // The step is the span of the source row in output pixels. A length of 100 and a step of 200.0
    // (51200) give an increment of half a sample; a start of 2.0 (512) then puts pixel 0 at -1.0
    // and pixel 2 on sample 0. The product can exceed 64 bits, hence the 128-bit arithmetic.
    int64_t position = Saturate64(((-__int128(start) * increment) + 128) >> 8);
    // The division works on the magnitude of the step; a negative step gets its sign back here and
    // walks the source backwards.
    if (step < 0) {
      increment = -increment;
      position = -position;
    }
    // Half a sample is added once, so that taking the high word rounds to the nearest sample.
    if (nearest) position += int64_t(1) << 31;
    if (nearest) {
      for (int x = 0; x < cols; ++x) {
        const int64_t p = position >> 32;
        d[x] = position < 0 ? s[-3] : p >= length + 2 ? s[length + 2] : s[p];
        // Added as unsigned numbers, because signed overflow would be undefined.
        position = int64_t(uint64_t(position) + uint64_t(increment));
      }
      continue;
    }
    WithTaps([&](auto filter) {
      for (int x = 0; x < cols; ++x) {
        // The high word is the sample and the top five bits of the low word are the phase: a
        // fraction of one half, 0x80000000, gives phase 16.
        const int64_t p = position >> 32;
        if (position < 0)
          d[x] = s[-3];
        else if (p >= length + 2)
          d[x] = s[length + 2];
        else
          d[x] = filter(s + p, 1, int(uint32_t(position) >> 27));
        position = int64_t(uint64_t(position) + uint64_t(increment));
      }
    });
  }
}

void ResampleRowsPerspective(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t srcLength,
                             int16_t cols, const PerspectiveRow* records, int16_t srcStride,
                             int16_t dstStride, uint8_t nearest) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  // Positions count in 1/32 sample, so for 100 samples the limit is 3232 and positions from there
  // on take s[101]. Rows therefore need two edge bytes on either side even for a two-tap kernel.
  const int32_t limit = (std::max<int16_t>(srcLength, 0) + 1) * 32;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = src + row * srcStride;
    uint8_t* d = dst + row * dstStride;
    const PerspectiveRow& record = records[row];
    const int64_t numeratorStep = WideOf(record.numeratorStep);
    const int64_t denominatorStep = WideOf(record.denominatorStep);
    int64_t numerator = WideOf(record.numerator), denominator = WideOf(record.denominator);
    for (int x = 0; x < cols; ++x) {
      // The quotient is worked out afresh for each pixel, so its rounding does not build up along
      // the row.
      const int32_t divisor = int32_t(uint64_t(denominator) >> 16);
      int32_t q = 0;
      // A true answer from WideDivide takes the leading edge byte, as a position below -63 does.
      // Otherwise q of 83 means sample 2 with phase 19, or sample 3 when rounded to the nearest.
      if (WideDivide(numerator, divisor, &q) || q < -63)
        d[x] = s[-2];
      else if (q >= limit)
        d[x] = s[limit / 32];
      else if (nearest)
        d[x] = s[(q + 16) >> 5];
      else
        d[x] = FilterAt(s + (q >> 5), 1, q & 31);
      numerator = int64_t(uint64_t(numerator) + uint64_t(numeratorStep));
      denominator = int64_t(uint64_t(denominator) + uint64_t(denominatorStep));
    }
  }
}

// One axis of an interpolation: where a 16.16 position falls among the
// samples low .. high - 1.
struct AxisPlace {
  bool inside;
  int64_t index;     // samples from the low bound
  uint8_t fraction;  // toward the next sample, in 1/256
};
// The bounds must hold at least one sample, which both callers check first; std::clamp needs last
// to be at least 0.
AxisPlace PlaceOnAxis(int32_t position, int32_t low, int32_t high, bool interpolate) {
  // Worked in 64 bits because a bound times 65536 can exceed 32. With low 0, position 2.5 (163840)
  // becomes 163712 when interpolating, so index 2 and fraction 127; otherwise it becomes 131072,
  // so index 2 and fraction 0.
  int64_t f = int64_t(position) - int64_t(low) * 65536 - (interpolate ? 128 : 32768);
  const int64_t last = (int64_t(high) - low - 1) * 65536;
  const bool inside = f >= 0 && f <= last;
  // At the last sample the fraction comes out 0, so callers that skip the neighbour on a zero
  // fraction never read the sample at the high bound.
  f = std::clamp<int64_t>(f, 0, last);
  return {inside, f >> 16, uint8_t(interpolate ? (f >> 8) & 0xFF : 0)};
}

// From a toward b by the fraction, through the product table.
uint8_t Toward(uint8_t a, uint8_t b, uint8_t fraction) {
  if (fraction == 0) return a;
  const uint8_t* mul1 = PixelTables().mul1;
  // The table is indexed by a difference of 0 to 255, so a falling step looks up a - b and
  // subtracts.
  return b >= a ? uint8_t(a + mul1[fraction * 256 + (b - a)]) : uint8_t(a - mul1[fraction * 256 + (a - b)]);
}

template <bool kInsideOnly>
void Interpolate1DWith(const int32_t* positions, const uint8_t* src, uint8_t* dst, int16_t rows,
                       int16_t cols, int32_t rowStep, int32_t sampleStep, int32_t dstStride,
                       int32_t dstStep, int32_t low, int32_t high, uint8_t interpolate) {
  RoutineEntry();
  // Bounds that hold no sample leave nothing to take.
  if (rows <= 0 || cols <= 0 || high <= low) return;
  for (int j = 0; j < cols; ++j) {
    // One position serves a whole column, so it is placed once and used for every row; an outside
    // column is skipped whole when kInsideOnly is set.
    const AxisPlace place = PlaceOnAxis(positions[j], low, high, interpolate != 0);
    if (kInsideOnly && !place.inside) continue;
    for (int i = 0; i < rows; ++i) {
      // src already stands at the low bound, and place.index counts from there, so the bound is
      // not added again.
      const uint8_t* base = src + int64_t(i) * rowStep + place.index * sampleStep;
      const uint8_t value = place.fraction ? Toward(base[0], base[sampleStep], place.fraction) : base[0];
      dst[int64_t(i) * dstStride + int64_t(j) * dstStep] = value;
    }
  }
}

template <bool kInsideOnly>
void Interpolate2DWith(const int32_t* positions, const uint8_t* src, uint8_t* dst, int16_t rows,
                       int16_t cols, int32_t stepH, int32_t stepV, int32_t dstStride,
                       int32_t dstStep, int32_t lowH, int32_t highH, int32_t lowV, int32_t highV,
                       uint8_t interpolate) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || highH <= lowH || highV <= lowV) return;
  const bool blend = interpolate != 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      // The pairs are packed cols to a row, whatever the destination stride and step are.
      const int32_t* pair = positions + 2 * (int64_t(i) * cols + j);
      const AxisPlace h = PlaceOnAxis(pair[0], lowH, highH, blend);
      const AxisPlace v = PlaceOnAxis(pair[1], lowV, highV, blend);
      if (kInsideOnly && !(h.inside && v.inside)) continue;
      const uint8_t* base = src + h.index * stepH + v.index * stepV;
      // Down both columns first, then across.
      auto down = [&](const uint8_t* p) { return v.fraction ? Toward(p[0], p[stepV], v.fraction) : p[0]; };
      // Each step narrows to a byte before the next one, so blending across first could give
      // different results. The right column is read when h.fraction is not 0, which keeps the
      // reads within the bounds.
      const uint8_t left = down(base);
      dst[int64_t(i) * dstStride + int64_t(j) * dstStep] =
          h.fraction ? Toward(left, down(base + stepH), h.fraction) : left;
    }
}

}  // namespace

void InstallResampleRoutines() {
  rsmp::ResampleByIndex::Install(&ResampleByIndex);
  rsmp::ResampleBitsByIndex::Install(&ResampleBitsByIndex);
  rsmp::AverageColumns::Install(&AverageColumns);
  rsmp::AverageRows::Install(&AverageRows);
  rsmp::BuildFilterTable::Install(&BuildFilterTable);
  rsmp::SetFilterTable::Install(&SetFilterTable);
  rsmp::FilterColumns::Install(&FilterColumns);
  rsmp::FilterRows::Install(&FilterRows);
  rsmp::ResampleRowsLinear::Install(&ResampleRowsLinear);
  rsmp::ResampleRowsPerspective::Install(&ResampleRowsPerspective);
  // The plain and the inside slots share one body; the template flag decides whether outside
  // positions clamp to the edge or are skipped.
  rsmp::Interpolate1D::Install(&Interpolate1DWith<false>);
  rsmp::Interpolate2D::Install(&Interpolate2DWith<false>);
  rsmp::Interpolate1DInside::Install(&Interpolate1DWith<true>);
  rsmp::Interpolate2DInside::Install(&Interpolate2DWith<true>);
}
