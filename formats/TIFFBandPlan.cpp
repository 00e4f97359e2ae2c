#include "formats/TIFFBandPlan.h"

#include <algorithm>

namespace {
constexpr int32_t kLargestValue = 2147483647;
}  // namespace

std::optional<TIFFBandPlan> PlanTIFFBands(const TIFFStripLayout& layout) {
  if (layout.slots < 2 || layout.tileHeight < 1 || layout.chunkRowBytes < 1) return std::nullopt;
  // A band is about a row of tiles (a strip may be taller); two bands' data
  // are held at once, well within the memory.
  const int32_t budgetRows =
      int32_t(std::clamp<int64_t>(layout.budget / 2 / layout.chunkRowBytes, 1, std::max(layout.height, 1)));
  const int32_t bandRows =
      std::max<int32_t>(std::min<int32_t>(budgetRows, layout.tileHeight), int32_t(layout.chunkHeight));
  if (bandRows > budgetRows) return std::nullopt;
  // The bands: whole strips, as many as a band holds, one part each.
  const bool haveCounts = !layout.counts.empty();
  const int64_t mostData =
      std::max<int64_t>(layout.budget / 2, haveCounts ? std::min<int64_t>(layout.largestCount, layout.fileLength)
                                                      : layout.fileLength);
  TIFFBandPlan plan;
  plan.bandRows = bandRows;
  for (int16_t first = 0; first < layout.channels; first = int16_t(first + layout.samplesPerChunk)) {
    TIFFBand band;
    auto close = [&] {
      if (!band.parts.empty()) plan.bands.push_back(std::move(band));
      band = TIFFBand{};
    };
    for (int64_t k = 0; k < layout.down; ++k) {
      const size_t index = size_t((layout.planes ? first * layout.perPlane : 0) + k);
      const int32_t top = int32_t(k * layout.chunkHeight);
      const int32_t rows = int32_t(std::min<int64_t>(layout.chunkHeight, layout.height - top));
      const int64_t count = haveCounts ? int64_t(layout.counts[index])
                                       : layout.fileLength - (int64_t(layout.offsets[index]) + layout.base);
      if (!band.parts.empty() && (band.rows + rows > bandRows || band.bytes + count > mostData)) close();
      if (band.parts.empty()) {
        band.first = first;
        band.top = top;
      }
      // A count beyond the file is refused when the band is read.
      band.parts.push_back({index, top, rows, band.bytes, int32_t(std::clamp<int64_t>(count, -1, kLargestValue))});
      band.rows += rows;
      band.bytes += std::clamp<int64_t>(count, 0, layout.fileLength);
    }
    close();
  }
  return plan;
}
