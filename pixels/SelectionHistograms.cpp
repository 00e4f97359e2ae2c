// The counting and similarity kernels of the 'sele' suite: colour,
// indexed, edge and luminance histograms and similarity masks.
#include <algorithm>
#include <array>

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/PrintSuite.h"
#include "pixels/SelectionSuite.h"
#include "pixels/SelectionSuiteParts.h"

namespace {

// Bounds both indexed arrays below; ValidIndex checks against it before either is touched.
constexpr int kIndexedCount = 26;

// Caller-owned counters, kept by pointer, so they must outlive the counting. The blocks at 0, 256
// and 512 count channel values. With three channels the blocks at 768, 1024 and 1280 count the
// differences first - second, second - third and third - first; with two channels 768 holds the
// difference and 1024 the mean.
uint32_t* gColorHistogram = nullptr;                        // 6 x 256
std::array<uint32_t*, kIndexedCount> gIndexedHistograms{};  // 256 each
// Has the same block layout as the colour histogram, so a pixel looks up its similarity at the
// very indices where it would be counted.
const uint8_t* gSimilarity = nullptr;                       // 6 x 256
std::array<const uint8_t*, kIndexedCount> gIndexedSimilarity{};
uint32_t* gEdgeHistogram = nullptr;
uint32_t* gLuminanceHistogram = nullptr;

// The luminance of a colour by the luminance tables.
inline uint8_t TableLuminance(uint8_t red, uint8_t green, uint8_t blue) {
  // Three 256-entry tables lie one after the other, one per channel. The sum is cut to a byte, so
  // the three entries picked must not add up to more than 255 or the luminance wraps.
  const uint8_t* t = LuminanceTables();
  return uint8_t(t[red] + t[256 + green] + t[512 + blue]);
}

// Scales v by t / 255, rounded to nearest: 128 and 128 give (16384 + 127) / 255 = 64. With t = 255
// the value is unchanged, with t = 0 it becomes 0.
inline int Premultiplied(int v, int t) { return (v * t + 127) / 255; }
// Folds a difference of -255 to 255 into one block of 256 bins, two differences to a bin. The
// shift rounds down, so -255 lands in bin 0, -1 in 127, 0 and 1 in 128, and 255 in 255.
inline int DifferenceBin(int x, int y) { return ((x - y) >> 1) + 128; }
inline int MeanBin(int x, int y) { return (x + y) >> 1; }

void Clear(uint32_t* counters, int count) {
  // Null is a legal argument of the setters: it switches that histogram off, and there is nothing
  // to clear.
  if (counters == nullptr) return;
  for (int i = 0; i < count; ++i) counters[i] = 0;
}

// The negative test has to come before the callers' cast to size_t, which would turn -1 into a
// huge index.
bool ValidIndex(int16_t index) { return index >= 0 && index < kIndexedCount; }

// Visits (row offset in the sources, column) of every pixel the optional
// mask lets count.
template <class Visit>
void EachCounted(const uint8_t* mask, int16_t rows, int16_t columns, int16_t sourceStride, int16_t maskStride,
                 int16_t threshold, Visit&& visit) {
  // A null mask counts every pixel. Otherwise the mask value must be strictly above the threshold:
  // 0 admits all nonzero mask bytes, 127 admits 128 and up, 255 admits none. Rows or columns of
  // zero or less visit nothing.
  RoutineEntry();
  // One offset serves all the source planes of a call, so they must share the same stride; only
  // the mask has its own. It is 32 bits wide because rows times stride soon passes the 16-bit
  // range.
  int32_t offset = 0;
  for (int16_t y = 0; y < rows; ++y, offset += sourceStride) {
    const uint8_t* m = mask != nullptr ? mask + int32_t(y) * maskStride : nullptr;
    for (int16_t x = 0; x < columns; ++x)
      if (m == nullptr || m[x] > threshold) visit(offset + x);
  }
}

// Adds one to six counters per pixel. For (200, 100, 50) these are 200, 256 + 100 = 356, 512 + 50
// = 562, 768 + 178 = 946, 1024 + 153 = 1177 and 1280 + 53 = 1333. The pointer is not tested here;
// the kernels return early when it is null.
void CountThree(int a, int b, int c) {
  uint32_t* h = gColorHistogram;
  ++h[a];
  ++h[256 + b];
  ++h[512 + c];
  ++h[768 + DifferenceBin(a, b)];
  ++h[1024 + DifferenceBin(b, c)];
  ++h[1280 + DifferenceBin(c, a)];
}

// Leaves the blocks at 512 and 1280 untouched, and puts means where CountThree puts its second
// difference. Two- and three-channel counts therefore must not be mixed in one set of counters.
void CountTwo(int a, int b) {
  uint32_t* h = gColorHistogram;
  ++h[a];
  ++h[256 + b];
  ++h[768 + DifferenceBin(a, b)];
  ++h[1024 + MeanBin(a, b)];
}

// ---------------------------------------------------------------------------
// Histograms

void SetColorHistogram(uint32_t* counters) {
  // Setting also clears all six blocks, so passing the same counters again restarts the count. The
  // histogram kernels never clear, so several calls, say one per tile, add up until the next set.
  gColorHistogram = counters;
  Clear(counters, 1536);
}

// Sits in the reserved slots of the suite, so a call through them returns quietly where an
// unfilled cell would raise a failure.
void DoNothing() {}

// Scales the channels by t before binning, so the difference blocks count differences of the
// scaled values, not scaled differences.
void HistogramRGBPremultiplied(const uint8_t* c1, const uint8_t* c2, const uint8_t* c3, const uint8_t* t,
                               const uint8_t* mask, int16_t rows, int16_t columns, int16_t stride,
                               int16_t maskStride, int16_t threshold) {
  // Tested once here because the visitor increments through the pointer without looking.
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) {
    CountThree(Premultiplied(c1[i], t[i]), Premultiplied(c2[i], t[i]), Premultiplied(c3[i], t[i]));
  });
}

void HistogramRGB(const uint8_t* c1, const uint8_t* c2, const uint8_t* c3, const uint8_t* mask, int16_t rows,
                  int16_t columns, int16_t stride, int16_t maskStride, int16_t threshold) {
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold,
              [&](int32_t i) { CountThree(c1[i], c2[i], c3[i]); });
}

void HistogramTwoChannelsPremultiplied(const uint8_t* c1, const uint8_t* c2, const uint8_t* t,
                                       const uint8_t* mask, int16_t rows, int16_t columns, int16_t stride,
                                       int16_t maskStride, int16_t threshold) {
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) {
    CountTwo(Premultiplied(c1[i], t[i]), Premultiplied(c2[i], t[i]));
  });
}

void HistogramTwoChannels(const uint8_t* c1, const uint8_t* c2, const uint8_t* mask, int16_t rows,
                          int16_t columns, int16_t stride, int16_t maskStride, int16_t threshold) {
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) { CountTwo(c1[i], c2[i]); });
}

// Fills only the first 256 counters; the other five blocks stay as they were.
void HistogramPremultiplied(const uint8_t* c, const uint8_t* t, const uint8_t* mask, int16_t rows,
                            int16_t columns, int16_t stride, int16_t maskStride, int16_t threshold) {
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold,
              [&](int32_t i) { ++gColorHistogram[Premultiplied(c[i], t[i])]; });
}

void HistogramOneChannel(const uint8_t* c, const uint8_t* mask, int16_t rows, int16_t columns, int16_t stride,
                         int16_t maskStride, int16_t threshold) {
  if (gColorHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) { ++gColorHistogram[c[i]]; });
}

// An index outside 0 to 25 is ignored. Each index has its own 256 counters, so up to 26 separate
// histograms can be kept at once; null switches one off.
void SetIndexedHistogram(int16_t index, uint32_t* counters) {
  if (!ValidIndex(index)) return;
  gIndexedHistograms[size_t(index)] = counters;
  Clear(counters, 256);
}

void HistogramIndexed(const uint8_t* c, const uint8_t* mask, int16_t index, int16_t rows, int16_t columns,
                      int16_t stride, int16_t maskStride, int16_t threshold) {
  if (!ValidIndex(index) || gIndexedHistograms[size_t(index)] == nullptr) return;
  uint32_t* h = gIndexedHistograms[size_t(index)];
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) { ++h[c[i]]; });
}

// Counts without a mask and picks every sampleStep-th byte: with a step of 3, the columns 0, 1 and
// 2 read bytes 0, 3 and 6 of the line. The counts go to the same counters as those of
// HistogramIndexed.
void HistogramIndexedStrided(const uint8_t* plane, int16_t index, int16_t rows, int16_t columns,
                             int16_t sampleStep, int16_t lineStride) {
  RoutineEntry();
  if (!ValidIndex(index) || gIndexedHistograms[size_t(index)] == nullptr) return;
  uint32_t* h = gIndexedHistograms[size_t(index)];
  for (int16_t y = 0; y < rows; ++y, plane += lineStride)
    for (int16_t x = 0; x < columns; ++x) ++h[plane[int32_t(x) * sampleStep]];
}

// ---------------------------------------------------------------------------
// Similarity

void SetSimilarityTables(const uint8_t* tables) { gSimilarity = tables; }

// Without similarity tables the destination is left as it was, not zeroed. Otherwise all pixels of
// the area are overwritten, with no mask; the sources share one stride and the destination has its
// own.
template <class Pixel>
void EachSimilar(uint8_t* destination, int16_t rows, int16_t columns, int16_t stride, int16_t destinationStride,
                 Pixel&& pixel) {
  RoutineEntry();
  if (gSimilarity == nullptr) return;
  int32_t offset = 0;
  for (int16_t y = 0; y < rows; ++y, offset += stride, destination += destinationStride)
    for (int16_t x = 0; x < columns; ++x) destination[x] = pixel(offset + x);
}

// The lowest of the six table entries wins, so one poor match is enough to pull a pixel down, and
// a 0 in any table gives 0. The indices must stay in step with CountThree, or tables made from a
// histogram would be read at the wrong bins.
uint8_t MinThree(int a, int b, int c) {
  const uint8_t* s = gSimilarity;
  uint8_t m = s[a];
  m = std::min(m, s[256 + b]);
  m = std::min(m, s[512 + c]);
  m = std::min(m, s[768 + DifferenceBin(a, b)]);
  m = std::min(m, s[1024 + DifferenceBin(b, c)]);
  return std::min(m, s[1280 + DifferenceBin(c, a)]);
}

// Pairs with CountTwo in the same way: the entry at 1024 is looked up by the mean, not by a
// difference.
uint8_t MinTwo(int a, int b) {
  const uint8_t* s = gSimilarity;
  return std::min(std::min(s[a], s[256 + b]), std::min(s[768 + DifferenceBin(a, b)], s[1024 + MeanBin(a, b)]));
}

// Uses the same rounding as the premultiplied histogram, so a pixel reads the bins it was counted
// in.
void SimilarityRGBPremultiplied(const uint8_t* c1, const uint8_t* c2, const uint8_t* c3, const uint8_t* t,
                                uint8_t* destination, int16_t rows, int16_t columns, int16_t stride,
                                int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride, [&](int32_t i) {
    return MinThree(Premultiplied(c1[i], t[i]), Premultiplied(c2[i], t[i]), Premultiplied(c3[i], t[i]));
  });
}

void SimilarityRGB(const uint8_t* c1, const uint8_t* c2, const uint8_t* c3, uint8_t* destination, int16_t rows,
                   int16_t columns, int16_t stride, int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride,
              [&](int32_t i) { return MinThree(c1[i], c2[i], c3[i]); });
}

void SimilarityTwoChannelsPremultiplied(const uint8_t* c1, const uint8_t* c2, const uint8_t* t,
                                        uint8_t* destination, int16_t rows, int16_t columns, int16_t stride,
                                        int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride, [&](int32_t i) {
    return MinTwo(Premultiplied(c1[i], t[i]), Premultiplied(c2[i], t[i]));
  });
}

void SimilarityTwoChannels(const uint8_t* c1, const uint8_t* c2, uint8_t* destination, int16_t rows,
                           int16_t columns, int16_t stride, int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride, [&](int32_t i) { return MinTwo(c1[i], c2[i]); });
}

// Reads just the first 256 entries, the block HistogramPremultiplied counts into.
void SimilarityPremultiplied(const uint8_t* c, const uint8_t* t, uint8_t* destination, int16_t rows,
                             int16_t columns, int16_t stride, int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride,
              [&](int32_t i) { return gSimilarity[Premultiplied(c[i], t[i])]; });
}

void SimilarityOneChannel(const uint8_t* c, uint8_t* destination, int16_t rows, int16_t columns, int16_t stride,
                          int16_t destinationStride) {
  EachSimilar(destination, rows, columns, stride, destinationStride, [&](int32_t i) { return gSimilarity[c[i]]; });
}

// Keeps the pointer without copying, so the table must stay alive while it is set. Null removes
// it.
void SetIndexedSimilarity(int16_t index, const uint8_t* table) {
  if (ValidIndex(index)) gIndexedSimilarity[size_t(index)] = table;
}

// Can only lower the destination, which must therefore already hold values, for instance from one
// of the similarity kernels above. Calls for several indices combine into the minimum of all. An
// index without a table changes nothing, just as a table full of 255 would.
void MinWithIndexedSimilarity(const uint8_t* c, uint8_t* destination, int16_t index, int16_t rows,
                              int16_t columns, int16_t stride, int16_t destinationStride) {
  RoutineEntry();
  if (!ValidIndex(index) || gIndexedSimilarity[size_t(index)] == nullptr) return;
  const uint8_t* table = gIndexedSimilarity[size_t(index)];
  for (int16_t y = 0; y < rows; ++y, c += stride, destination += destinationStride)
    for (int16_t x = 0; x < columns; ++x) destination[x] = std::min(destination[x], table[c[x]]);
}

// ---------------------------------------------------------------------------
// Edge and luminance histograms

void SetEdgeHistogram(uint32_t* counters) {
  gEdgeHistogram = counters;
  Clear(counters, 256);
}

// Counts a pair only if it straddles 128, and then under the value of the lower side: 200 and 90
// add to bin 90, while 200 and 130 add nothing. Only bins 0 to 127 are ever hit.
inline void CountEdge(uint8_t a, uint8_t b) {
  const bool selectedA = a >= 128, selectedB = b >= 128;
  if (selectedA != selectedB) ++gEdgeHistogram[selectedA ? b : a];
}

// Compares each row with the one below it; the last row has no partner, so a single row counts
// nothing. The horizontal kernel adds to the same counters, so running both collects the edges of
// both directions, and one pixel can count up to four times.
void HistogramEdgesVertical(const uint8_t* mask, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (gEdgeHistogram == nullptr) return;
  for (int16_t y = 0; y + 1 < rows; ++y, mask += stride)
    for (int16_t x = 0; x < columns; ++x) CountEdge(mask[x], mask[x + stride]);
}

void HistogramEdgesHorizontal(const uint8_t* mask, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  if (gEdgeHistogram == nullptr) return;
  // Stops one column early, since x + 1 would otherwise read past the end of the row.
  for (int16_t y = 0; y < rows; ++y, mask += stride)
    for (int16_t x = 0; x + 1 < columns; ++x) CountEdge(mask[x], mask[x + 1]);
}

void SetLuminanceHistogram(uint32_t* counters) {
  gLuminanceHistogram = counters;
  Clear(counters, 256);
}

// All three planes are read at the same offset, and the bin is the byte from TableLuminance, so
// the 256 counters cannot be overrun.
void HistogramLuminance(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* mask, int16_t rows,
                        int16_t columns, int16_t stride, int16_t maskStride, int16_t threshold) {
  if (gLuminanceHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold,
              [&](int32_t i) { ++gLuminanceHistogram[TableLuminance(r[i], g[i], b[i])]; });
}

void HistogramLuminanceWeighted(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* w,
                                const uint8_t* mask, int16_t rows, int16_t columns, int16_t stride,
                                int16_t maskStride, int16_t threshold) {
  const uint8_t* mul1 = PixelTables().mul1;
  if (gLuminanceHistogram == nullptr) return;
  EachCounted(mask, rows, columns, stride, maskStride, threshold, [&](int32_t i) {
    // The mul1 table is indexed by luminance times 256 plus the weight, and the entry found there
    // is the bin. Each pixel still adds exactly 1; the weight moves it to another bin rather than
    // scaling its count.
    ++gLuminanceHistogram[mul1[TableLuminance(r[i], g[i], b[i]) * 256 + w[i]]];
  });
}

// Turns counts per colour index into luminance counts without revisiting pixels. The colours are
// three planes of 256 bytes, not triples. Indices of equal luminance add into one bin, and the
// output is not cleared here, so the caller must do so or mean to accumulate.
void RGBHistogramToLuminance(const uint32_t* counts, const uint8_t* colors, uint32_t* luminance) {
  RoutineEntry();
  for (int i = 0; i < 256; ++i) luminance[TableLuminance(colors[i], colors[256 + i], colors[512 + i])] += counts[i];
}

}  // namespace

// Setters and kernels share the pointers above. Replacing only a setter through its cell leaves
// the default kernels working with whatever pointer was set before, so the two should be replaced
// together.
void InstallSelectionHistogramRoutines() {
  sele::SetColorHistogram::Install(&SetColorHistogram);
  sele::Reserved1::Install(&DoNothing);
  sele::HistogramRGBPremultiplied::Install(&HistogramRGBPremultiplied);
  sele::HistogramRGB::Install(&HistogramRGB);
  sele::HistogramTwoChannelsPremultiplied::Install(&HistogramTwoChannelsPremultiplied);
  sele::HistogramTwoChannels::Install(&HistogramTwoChannels);
  sele::HistogramPremultiplied::Install(&HistogramPremultiplied);
  sele::HistogramOneChannel::Install(&HistogramOneChannel);
  sele::SetIndexedHistogram::Install(&SetIndexedHistogram);
  sele::Reserved9::Install(&DoNothing);
  sele::HistogramIndexed::Install(&HistogramIndexed);
  sele::SetSimilarityTables::Install(&SetSimilarityTables);
  sele::Reserved12::Install(&DoNothing);
  sele::SimilarityRGBPremultiplied::Install(&SimilarityRGBPremultiplied);
  sele::SimilarityRGB::Install(&SimilarityRGB);
  sele::SimilarityTwoChannelsPremultiplied::Install(&SimilarityTwoChannelsPremultiplied);
  sele::SimilarityTwoChannels::Install(&SimilarityTwoChannels);
  sele::SimilarityPremultiplied::Install(&SimilarityPremultiplied);
  sele::SimilarityOneChannel::Install(&SimilarityOneChannel);
  sele::SetIndexedSimilarity::Install(&SetIndexedSimilarity);
  sele::Reserved20::Install(&DoNothing);
  sele::MinWithIndexedSimilarity::Install(&MinWithIndexedSimilarity);
  sele::SetEdgeHistogram::Install(&SetEdgeHistogram);
  sele::Reserved23::Install(&DoNothing);
  sele::HistogramEdgesVertical::Install(&HistogramEdgesVertical);
  sele::HistogramEdgesHorizontal::Install(&HistogramEdgesHorizontal);
  sele::SetLuminanceHistogram::Install(&SetLuminanceHistogram);
  sele::Reserved37::Install(&DoNothing);
  sele::HistogramLuminance::Install(&HistogramLuminance);
  sele::HistogramLuminanceWeighted::Install(&HistogramLuminanceWeighted);
  sele::RGBHistogramToLuminance::Install(&RGBHistogramToLuminance);
  sele::HistogramIndexedStrided::Install(&HistogramIndexedStrided);
}
