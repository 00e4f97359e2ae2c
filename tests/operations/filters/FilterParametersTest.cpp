// The filter parameters travel with each run of the band engine: whatever
// the filter suite held before, the kernels see the run's own parameters,
// including kinds whose context rows depend on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "operations/filters/AreaFilters.h"
#include "pixels/FilterSuite.h"
#include "tests/operations/filters/FilterTestSupport.h"

namespace {

class FilterParametersTest : public FilterTest {};

// The median, or the largest, of the square of the radius around a sample.
uint8_t OfSquare(const Image& image, int32_t v, int32_t h, int radius, bool median) {
  std::vector<uint8_t> window;
  for (int dv = -radius; dv <= radius; ++dv)
    for (int dh = -radius; dh <= radius; ++dh) window.push_back(image.At(v + dv, h + dh));
  std::sort(window.begin(), window.end());
  return median ? window[window.size() / 2] : window.back();
}

// The mean of n samples along the row starting n / 2 to the left, as the
// box kernel rounds it.
uint8_t RowMean(const Image& image, int32_t v, int32_t h, int n) {
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += image.At(v, h - n / 2 + i);
  return uint8_t(((sum + n / 2) * (8388608 / n)) >> 23);
}

TEST_F(FilterParametersTest, EachRunsKernelSeesItsOwnParametersWhateverTheSuiteHeld) {
  const Image image = Image::Noise(90, 70, 11);
  const PlaneRef source = PlaneOf(image);
  struct Case {
    const char* what;
    int32_t kind;
    ShortRect neighbourhood;
    FilterParameters parameters;
    std::function<uint8_t(int32_t, int32_t)> expected;
  };
  const Case cases[] = {
      {"median of radius 2", kMedianKind, {-2, -2, 2, 2}, {2, 0, 0},
       [&](int32_t v, int32_t h) { return OfSquare(image, v, h, 2, true); }},
      // The radius (P3) also sets the context rows the kind asks for.
      {"maximum of radius 2", kMinMaxKind, {-2, -2, 2, 2}, {kMaximumMode, 0, 2},
       [&](int32_t v, int32_t h) { return OfSquare(image, v, h, 2, false); }},
      {"box of 5 along the rows", kBoxRowsKind, {0, -2, 0, 2}, {0, 4, 0},
       [&](int32_t v, int32_t h) { return RowMean(image, v, h, 5); }},
  };
  // What another filter may have left in the suite: larger parameters, none
  // at all (a kind that reads its context rows from them then asks for too
  // few), and others again.
  const FilterParameters leftBefore[] = {{1, 1, 7}, {0, 0, 0}, {3, 9, 1}};
  // Small bands: the parameters must last over many routine calls.
  SetBandFilterMemoryCap(64 * 1024);
  for (const Case& c : cases) {
    for (const FilterParameters& left : leftBefore) {
      SCOPED_TRACE(testing::Message() << c.what << ", the suite holding " << left.p1 << " " << left.p2 << " "
                                      << left.p3);
      filt::SetFilterParams::Call(0, left.p1, left.p2, left.p3);
      const PlaneRef destination = Plane({0, 0, 90, 70});
      ASSERT_FALSE(CatchAnyFailure([&] {
                     RunBandFilter(Source(source), Destination(destination), {0, 0, 90, 70}, c.kind, c.neighbourhood,
                                   PlaneRef(), c.parameters);
                   }).raised);
      EXPECT_EQ(Differences(ImageOf(destination), Image::Of(90, 70, c.expected)), 0);
    }
  }
}

}  // namespace
