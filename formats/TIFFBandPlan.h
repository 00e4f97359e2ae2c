// How the TIFF reader cuts compressed strips into bands of rows for its
// threads: which strips go into each band, where their bytes lie in the
// band's data, and whether banding can be used at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One piece of a band: a strip to decode.
struct TIFFBandPart {
  size_t chunk = 0;
  int32_t top = 0;  // first row
  int32_t rows = 0;
  int64_t at = 0;  // where its bytes start in the band's data
  int32_t count = 0;  // -1: a count the file cannot hold (refused when read)
};

struct TIFFBand {
  int16_t first = 0;  // the chunk's first channel
  int32_t top = 0;
  int32_t rows = 0;
  int64_t bytes = 0;  // of data read for the band
  std::vector<TIFFBandPart> parts;
};

// What the plan needs of the file's strips and of the reader's memory.
struct TIFFStripLayout {
  bool planes = false;  // one plane of strips per channel
  int16_t channels = 1;
  int16_t samplesPerChunk = 1;
  int32_t height = 0;
  int64_t chunkHeight = 0;
  int32_t chunkRowBytes = 0;
  int64_t down = 0;  // strips per plane
  int64_t perPlane = 0;
  std::span<const uint32_t> offsets;
  std::span<const uint32_t> counts;  // empty: every strip runs to the end of the file
  uint32_t largestCount = 0;
  int64_t base = 0;  // of the TIFF data in the file
  int64_t fileLength = 0;
  int64_t budget = 0;  // bytes the reader may hold
  int32_t tileHeight = 0;  // of the document's planes
  int slots = 1;  // worker threads
};

struct TIFFBandPlan {
  int32_t bandRows = 0;
  std::vector<TIFFBand> bands;
};

// The bands, or nothing when the strips are read one by one instead: a
// single thread, no plane tiles, or strips taller than two bands' memory.
std::optional<TIFFBandPlan> PlanTIFFBands(const TIFFStripLayout& layout);
