#include "formats/TIFFBandPlan.h"

#include <algorithm>

namespace {
constexpr int32_t kLargestValue = 2147483647;
}  // namespace

std::optional<TIFFBandPlan> PlanTIFFBands(const TIFFStripLayout& layout) {
  if (layout.slots < 2 || layout.tileHeight < 1 || layout.chunkRowBytes < 1) return std::nullopt;
  const bool uncompressed = layout.uncompressed;
  // A band is about a row of tiles (a compressed strip may be taller); two
  // bands' data are held at once, well within the memory.
  const int32_t budgetRows =
      int32_t(std::clamp<int64_t>(layout.budget / 2 / layout.chunkRowBytes, 1, std::max(layout.height, 1)));
  const int32_t bandRows = std::max<int32_t>(std::min<int32_t>(budgetRows, layout.tileHeight),
                                             uncompressed ? 1 : int32_t(layout.chunkHeight));
  if (bandRows > budgetRows) return std::nullopt;
  // The bands: uncompressed strips in pieces of a band's rows, cut into parts
  // for the threads; whole compressed strips, as many as a band holds, one
  // part each.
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
      if (uncompressed) {
        const int32_t partRows = std::max(1, bandRows / (4 * layout.slots));
        for (int32_t pieceTop = top; pieceTop < top + rows; pieceTop += bandRows) {
          band.first = first;
          band.chunkTop = top;
          band.top = pieceTop;
          band.rows = std::min(bandRows, top + rows - pieceTop);
          for (int32_t r = 0; r < band.rows; r += partRows) {
            const int32_t n = std::min(partRows, band.rows - r);
            band.parts.push_back(
                {index, pieceTop + r, n, int64_t(r) * layout.chunkRowBytes, n * layout.chunkRowBytes});
          }
          band.bytes = int64_t(band.rows) * layout.chunkRowBytes;
          close();
        }
        continue;
      }
      const int64_t count = haveCounts ? int64_t(layout.counts[index])
                                       : layout.fileLength - (int64_t(layout.offsets[index]) + layout.base);
      if (!band.parts.empty() && (band.rows + rows > bandRows || band.bytes + count > mostData)) close();
      if (band.parts.empty()) {
        band.first = first;
        band.chunkTop = band.top = top;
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
