/*
 * Turns rows of Y, Cb and Cr samples into interleaved RGB bytes, with chrominance at full or half
 * the luminance's width. The public functions dispatch to the version built for the running
 * processor's instruction set, whose vector loop works out the colour terms by multiplication.
 * Pixels left over at a row's end go through the scalar table code, so both ways must give
 * identical bytes.
 */
#include "jpeg/JPEGColorRows.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each target, so code outside the per-target
// namespace needs the ONCE guard to be defined a single time.
#define HWY_TARGET_INCLUDE "jpeg/JPEGColorRows.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_JPEG_COLOUR_ROWS_ONCE
#define LUMI_JPEG_COLOUR_ROWS_ONCE

namespace {

// Works from pixel `from` to the row's end; the pointers are to the row's start. `from` must be
// even, or the two pixels of a step would belong to different chrominance samples. With 5 columns,
// pixels 0-3 go in pairs and pixel 4 takes cb[2] and cr[2] alone.
void OneRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
            uint8_t* out, size_t from, size_t columns) {
  size_t x = from;
  for (; x + 1 < columns; x += 2) {
    uint32_t wb = t.cb[cb[x >> 1]], wr = t.cr[cr[x >> 1]];
    YCbCrToRGB(wb, wr, y[x], out + 3 * x);
    YCbCrToRGB(wb, wr, y[x + 1], out + 3 * x + 3);
  }
  if (x < columns) YCbCrToRGB(t, y[x], cb[x >> 1], cr[x >> 1], out + 3 * x);
}

}  // namespace

void FullChromaRowToRGBReference(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb,
                                 const uint8_t* cr, uint8_t* out, size_t columns) {
  for (size_t x = 0; x < columns; ++x) YCbCrToRGB(t, y[x], cb[x], cr[x], out + 3 * x);
}

void HalfChromaRowsToRGBReference(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                                  const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                                  size_t columns) {
  OneRow(t, y0, cb, cr, out0, 0, columns);
  if (y1 != nullptr) OneRow(t, y1, cb, cr, out1, 0, columns);
}

#endif  // LUMI_JPEG_COLOUR_ROWS_ONCE

HWY_BEFORE_NAMESPACE();
namespace lumi_jpeg_colour {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// This target's vectors have one lane, so a 32-bit lane cannot be split into two pixels.
void Rows(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
          const uint8_t* cr, uint8_t* out0, uint8_t* out1, size_t columns) {
  HalfChromaRowsToRGBReference(t, y0, y1, cb, cr, out0, out1, columns);
}
void FullRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
             size_t columns) {
  FullChromaRowToRGBReference(t, y, cb, cr, out, columns);
}
#else
using D32 = hn::ScalableTag<uint32_t>;        // one chrominance sample a lane
using D16 = hn::Repartition<int16_t, D32>;    // one pixel a lane
using D8 = hn::Rebind<uint8_t, D16>;          // pixels as bytes
using D8Chroma = hn::Rebind<uint8_t, D32>;    // chrominance samples as bytes

// The pixel pair of each chrominance lane: its low 16 bits twice.
HWY_INLINE hn::Vec<D16> Pairs(hn::Vec<D32> x) {
  // The mask drops the sign extension, which would otherwise fill the upper pixel: -2 gives
  // 0xFFFE0000 | 0x0000FFFE, -2 in both lanes.
  return hn::BitCast(D16(), hn::Or(hn::ShiftLeft<16>(x), hn::And(x, hn::Set(D32(), 0xFFFFu))));
}

// The packed words of the tables for each chrominance lane, and the terms
// they give: blue and red the low halves, green the sum's top.
HWY_INLINE void ChromaTerms(hn::Vec<D32> b, hn::Vec<D32> r, hn::Vec<D32>& red, hn::Vec<D32>& green,
                            hn::Vec<D32>& blue) {
  const D32 d32;
  const hn::RebindToSigned<D32> di;
  const auto mask = hn::Set(d32, 0xFFFF0000u);
  // Same arithmetic as CbWord. The shift is unsigned, so a negative blue term stays within the low
  // half and leaves green alone: Cb 0 gives 0xFF1D, which is -227.
  const auto wb = hn::Add(
      hn::And(hn::Add(hn::Mul(b, hn::Set(d32, kCbGreenFactor)), hn::Set(d32, kCbGreenOffset)), mask),
      hn::ShiftRight<16>(hn::Add(hn::Mul(b, hn::Set(d32, kCbBlueFactor)), hn::Set(d32, kCbBlueOffset))));
  const auto wr = hn::Add(
      hn::And(hn::Add(hn::Mul(r, hn::Set(d32, kCrGreenFactor)), hn::Set(d32, kCrGreenOffset)), mask),
      hn::ShiftRight<16>(hn::Add(hn::Mul(r, hn::Set(d32, kCrRedFactor)), hn::Set(d32, kCrRedOffset))));
  blue = hn::BitCast(d32, hn::ShiftRight<16>(hn::BitCast(di, hn::ShiftLeft<16>(wb))));
  red = hn::BitCast(d32, hn::ShiftRight<16>(hn::BitCast(di, hn::ShiftLeft<16>(wr))));
  // Whole words are added because a carry out of the low halves reaches green in the table code
  // too. Cb and Cr of 128 sum to 0x80000, the rounding half, and give 0.
  green = hn::BitCast(d32, hn::ShiftRight<20>(hn::BitCast(di, hn::Add(wb, wr))));
}

// `t` is read only for the last columns; the loop uses the constants of transform 1, so `t` must
// hold that transform's tables or the row's end would differ in colour.
void FullRow(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
             size_t columns) {
  const D32 d32;
  const D8Chroma d8c;
  const hn::RebindToSigned<D32> di;
  const size_t n = hn::Lanes(d32);
  size_t x = 0;
  for (; x + n <= columns; x += n) {
    hn::Vec<D32> red, green, blue;
    ChromaTerms(hn::PromoteTo(d32, hn::LoadU(d8c, cb + x)), hn::PromoteTo(d32, hn::LoadU(d8c, cr + x)), red, green,
                blue);
    const auto luma = hn::PromoteTo(d32, hn::LoadU(d8c, y + x));
    // Each sum clamped to a sample.
    hn::StoreInterleaved3(hn::DemoteTo(d8c, hn::BitCast(di, hn::Add(luma, red))),
                          hn::DemoteTo(d8c, hn::BitCast(di, hn::Sub(luma, green))),
                          hn::DemoteTo(d8c, hn::BitCast(di, hn::Add(luma, blue))), d8c, out + 3 * x);
  }
  FullChromaRowToRGBReference(t, y + x, cb + x, cr + x, out + 3 * x, columns - x);
}

HWY_INLINE void StoreRow(const uint8_t* y, uint8_t* out, hn::Vec<D16> red, hn::Vec<D16> green,
                         hn::Vec<D16> blue) {
  const D16 d16;
  const D8 d8;
  // 16 bits are enough: blue, the widest term, runs from -227 to 225, so sums stay within -227 to
  // 480 before demotion clamps them to 0-255.
  const auto luma = hn::PromoteTo(d16, hn::LoadU(d8, y));
  hn::StoreInterleaved3(hn::DemoteTo(d8, hn::Add(luma, red)), hn::DemoteTo(d8, hn::Sub(luma, green)),
                        hn::DemoteTo(d8, hn::Add(luma, blue)), d8, out);
}

void Rows(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
          const uint8_t* cr, uint8_t* out0, uint8_t* out1, size_t columns) {
  const D32 d32;
  const D8Chroma d8c;
  const size_t n = hn::Lanes(d32);
  size_t i = 0;  // chrominance sample
  // A step needs 2n whole pixels. With n = 8 and 37 columns it runs at i = 0 and 8, leaving x =
  // 32, even as OneRow needs, and 5 pixels.
  for (; 2 * (i + n) <= columns; i += n) {
    hn::Vec<D32> red, green, blue;
    ChromaTerms(hn::PromoteTo(d32, hn::LoadU(d8c, cb + i)), hn::PromoteTo(d32, hn::LoadU(d8c, cr + i)), red, green,
                blue);
    const auto red2 = Pairs(red), green2 = Pairs(green), blue2 = Pairs(blue);
    StoreRow(y0 + 2 * i, out0 + 6 * i, red2, green2, blue2);
    if (y1 != nullptr) StoreRow(y1 + 2 * i, out1 + 6 * i, red2, green2, blue2);
  }
  // The rest as the reference does it.
  const size_t x = 2 * i;
  OneRow(t, y0, cb, cr, out0, x, columns);
  if (y1 != nullptr) OneRow(t, y1, cb, cr, out1, x, columns);
}

#endif


}  // namespace HWY_NAMESPACE
}  // namespace lumi_jpeg_colour
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_jpeg_colour {
// Each target's namespace must define both names, hence the scalar forwarders above.
HWY_EXPORT(Rows);
HWY_EXPORT(FullRow);
}  // namespace lumi_jpeg_colour

void FullChromaRowToRGB(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                        uint8_t* out, size_t columns) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::FullRow)(t, y, cb, cr, out, columns);
}

void HalfChromaRowsToRGB(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                         size_t columns) {
  HWY_DYNAMIC_DISPATCH(lumi_jpeg_colour::Rows)(t, y0, y1, cb, cr, out0, out1, columns);
}
#endif
