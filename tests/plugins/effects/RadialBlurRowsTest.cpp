// The radial blur's SIMD pass rows against their reference, on every
// instruction set this machine and the build have: same positions, same
// integer arithmetic, so the samples must be identical.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "plugins/bundled/effects/RadialBlurRows.h"
#include "tests/pixels/EveryTarget.h"

namespace {

using namespace effects;

TEST(RadialBlurRows, VectorsGiveTheReferenceSamples) {
  OnEveryTarget([] {
    std::mt19937 random(3);
    for (int trial = 0; trial < 300; ++trial) {
      const int count = 1 + trial % 4, width = 1 + int(random() % 70), height = 1 + int(random() % 9);
      const size_t stride = size_t(width) + 1;
      std::vector<uint16_t> samples(size_t(count) * stride * size_t(height));
      // Sample values up to 255 x 255, and the extreme ones often.
      for (uint16_t& s : samples) s = random() % 4 == 0 ? uint16_t(random() % 2 * 65025) : uint16_t(random() % 65026);
      std::vector<const uint16_t*> planes(static_cast<size_t>(count)), firsts(static_cast<size_t>(count));
      std::vector<uint16_t> firstRows(size_t(count) * size_t(width)), fast(firstRows.size()), slow(firstRows.size());
      for (uint16_t& s : firstRows) s = uint16_t(random() % 65026);
      std::vector<uint16_t*> fastRows(static_cast<size_t>(count)), slowRows(static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) {
        planes[size_t(k)] = samples.data() + size_t(k) * stride * size_t(height);
        firsts[size_t(k)] = firstRows.data() + size_t(k) * size_t(width);
        fastRows[size_t(k)] = fast.data() + size_t(k) * size_t(width);
        slowRows[size_t(k)] = slow.data() + size_t(k) * size_t(width);
      }
      // The planes cover all of the area or a box inside it.
      const int left = trial % 4 == 0 ? 0 : int(random() % 20), top = trial % 4 == 0 ? 0 : int(random() % 20);
      const int areaWidth = left + width + (trial % 4 == 0 ? 0 : int(random() % 20));
      const int areaHeight = top + height + (trial % 4 == 0 ? 0 : int(random() % 20));
      const PlaneRows in{planes.data(), count, left, top, width, height, stride, areaWidth, areaHeight};
      // Lines across the area, along it, steep, and far outside.
      auto spread = [&](float range) { return (float(random() % 20001) / 10000.0f - 1.0f) * range; };
      const RowLine line{spread(float(areaWidth) * 1.5f), spread(2.0f), spread(float(areaHeight) * 1.5f),
                         spread(1.5f)};
      const bool nearest = trial % 3 == 0;
      const bool average = trial % 2 == 0;
      const int from = left + int(random() % uint32_t(width));
      const int to = from + int(random() % uint32_t(left + width - from + 1));
      std::fill(fast.begin(), fast.end(), uint16_t(7));
      std::fill(slow.begin(), slow.end(), uint16_t(7));
      SampleAverageRow(in, line, nearest, average ? firsts.data() : nullptr, fastRows.data(), from, to);
      SampleAverageRowReference(in, line, nearest, average ? firsts.data() : nullptr, slowRows.data(), from, to);
      ASSERT_EQ(fast, slow) << "trial " << trial;
    }
  });
}

}  // namespace
