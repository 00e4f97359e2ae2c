#include "pixels/DisplayPixelRows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/DisplayPixelRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_DISPLAY_PIXEL_ROWS_ONCE
#define LUMI_DISPLAY_PIXEL_ROWS_ONCE

void InterleavePixelRowReference(const uint8_t* byte0, const uint8_t* byte1, const uint8_t* byte2,
                                 const uint8_t* byte3, uint8_t* out, int32_t columns, int32_t step) {
  const uint8_t* rows[4] = {byte0, byte1, byte2, byte3};
  for (int k = 0; k < 4; ++k) {
    const uint8_t* s = rows[k];
    if (s == nullptr) {
      for (int32_t c = 0; c < columns; ++c) out[4 * c + k] = 0;
    } else {
      for (int32_t c = 0; c < columns; ++c, s += step) out[4 * c + k] = *s;
    }
  }
}

#endif  // LUMI_DISPLAY_PIXEL_ROWS_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_display_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes c .. c + n of a sample row taken every `step` samples (1 to 4).
template <int step, class D>
HWY_INLINE hn::Vec<D> Samples(D d, const uint8_t* row, size_t c) {
  if (row == nullptr) return hn::Zero(d);
  if constexpr (step == 1) {
    return hn::LoadU(d, row + c);
  } else if constexpr (step == 2) {
    hn::Vec<D> even, odd;
    hn::LoadInterleaved2(d, row + 2 * c, even, odd);
    return even;
  } else if constexpr (step == 3) {
    hn::Vec<D> v0, v1, v2;
    hn::LoadInterleaved3(d, row + 3 * c, v0, v1, v2);
    return v0;
  } else {
    hn::Vec<D> v0, v1, v2, v3;
    hn::LoadInterleaved4(d, row + 4 * c, v0, v1, v2, v3);
    return v0;
  }
}

// Whole vectors of the tag's width from column c on. The last vector of a
// strided row reads step - 1 samples past the last one taken, so a vector
// ends at least one column before the row does.
template <int step, class D>
HWY_INLINE void Vectors(D d, const uint8_t* b0, const uint8_t* b1, const uint8_t* b2, const uint8_t* b3,
                        uint8_t* out, size_t columns, size_t& c) {
  const size_t n = hn::Lanes(d);
  for (; c + n + (step > 1 ? 1 : 0) <= columns; c += n)
    hn::StoreInterleaved4(Samples<step>(d, b0, c), Samples<step>(d, b1, c), Samples<step>(d, b2, c),
                          Samples<step>(d, b3, c), d, out + 4 * c);
}

template <int step>
void Interleave(const uint8_t* b0, const uint8_t* b1, const uint8_t* b2, const uint8_t* b3, uint8_t* out,
                int32_t columns) {
  size_t c = 0;
  // The full width, then 16 lanes, so that the narrow pieces of tiled
  // planes (a reduction of a tile is often under 100 columns) leave fewer
  // than 16 columns.
  const hn::CappedTag<uint8_t, 16> d16;
  Vectors<step>(hn::ScalableTag<uint8_t>(), b0, b1, b2, b3, out, size_t(columns), c);
  if constexpr (HWY_MAX_BYTES > 16) Vectors<step>(d16, b0, b1, b2, b3, out, size_t(columns), c);
  // Those go in one more vector that ends where the last one may end,
  // writing some columns again with the same bytes; the reference takes the
  // last column of a strided row.
  const size_t end = size_t(columns) - (step > 1 ? 1 : 0);
  if (c < end && end >= hn::Lanes(d16)) {
    c = end - hn::Lanes(d16);
    Vectors<step>(d16, b0, b1, b2, b3, out, size_t(columns), c);
  }
  auto at = [&](const uint8_t* row) { return row != nullptr ? row + c * step : nullptr; };
  InterleavePixelRowReference(at(b0), at(b1), at(b2), at(b3), out + 4 * c, int32_t(columns - c), step);
}

void Row(const uint8_t* b0, const uint8_t* b1, const uint8_t* b2, const uint8_t* b3, uint8_t* out, int32_t columns,
         int32_t step) {
  switch (step) {
    case 1: Interleave<1>(b0, b1, b2, b3, out, columns); break;
    case 2: Interleave<2>(b0, b1, b2, b3, out, columns); break;
    case 3: Interleave<3>(b0, b1, b2, b3, out, columns); break;
    case 4: Interleave<4>(b0, b1, b2, b3, out, columns); break;
    default: InterleavePixelRowReference(b0, b1, b2, b3, out, columns, step); break;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace lumi_display_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_display_rows {
HWY_EXPORT(Row);
}  // namespace lumi_display_rows

void InterleavePixelRow(const uint8_t* byte0, const uint8_t* byte1, const uint8_t* byte2, const uint8_t* byte3,
                        uint8_t* out, int32_t columns, int32_t step) {
  HWY_DYNAMIC_DISPATCH(lumi_display_rows::Row)(byte0, byte1, byte2, byte3, out, columns, step);
}
#endif
