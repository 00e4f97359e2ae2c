#pragma once
// The pixels an effect works on, interleaved 8-bit samples, one to four
// channels a pixel (grey, RGB, either with transparency as the last
// channel), rows of rowBytes bytes. An effect reads the whole area it works
// on (the filter rectangle) and writes all of it or any part: a result
// raster names where its top-left pixel lies in the area.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace effects {

struct ConstRaster {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0, channels = 0;
  ptrdiff_t rowBytes = 0;
  bool alpha = false;  // the last channel is transparency

  const uint8_t* Row(int y) const { return pixels + ptrdiff_t(y) * rowBytes; }
};

struct Raster {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, channels = 0;
  ptrdiff_t rowBytes = 0;
  bool alpha = false;
  int left = 0, top = 0;  // of its top-left pixel in the whole area

  uint8_t* Row(int y) const { return pixels + ptrdiff_t(y) * rowBytes; }
  operator ConstRaster() const { return {pixels, width, height, channels, rowBytes, alpha}; }
};

// Told how much of the work is done (done of total); answers false to stop
// it. An empty callback lets the work run to its end.
using ProgressCallback = std::function<bool(int64_t done, int64_t total)>;

inline bool ReportProgress(const ProgressCallback& progress, int64_t done, int64_t total) {
  return !progress || progress(done, total);
}

// Rows between two reports of a row loop.
constexpr int kRowsPerReport = 16;

}  // namespace effects
