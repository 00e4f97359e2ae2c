/*
 * Runs whole pictures through the writer into memory and through the reader back out, and turns a
 * raised failure into a value the test can inspect. Both directions follow a fixed order of calls:
 * header or request first, then the rows, then Finish. Whatever was produced before a failure is
 * still returned, so tests can look at partial results. The picture generator and the PSNR measure
 * serve comparisons where lossy coding rules out equal bytes.
 */
#pragma once
// Helpers of the codec tests: whole-image encode and decode through the
// reader and writer, a small JPEG assembler for hand-made streams, and
// picture comparison.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"
#include "tests/support/FailureTesting.h"

struct DecodedImage {
  CaughtFailure failure;
  JPEGHeaderInfo info;
  std::vector<uint8_t> pixels;
  // Rows that came back whole. A failure in the row with y = 5 leaves 5 here, since the count
  // moves only after ReadRow returns.
  int rowsRead = 0;
  int32_t resolution = 0;
  std::optional<std::vector<uint8_t>> resources;
  std::string text;  // the codec's failure text
};

inline DecodedImage DecodeJPEG(const std::vector<uint8_t>& bytes, bool ascii85 = false) {
  DecodedImage out;
  MemoryByteSource source(bytes.data(), bytes.size());
  TJPEGReader reader(source);
  out.failure = CatchAnyFailure([&] {
    int32_t rowBytes = reader.ReadHeader(out.info, ascii85);
    // Zero-filled, so rows not reached before a failure read as 0.
    out.pixels.assign(size_t(rowBytes) * out.info.height, 0);
    for (int y = 0; y < out.info.height; ++y, ++out.rowsRead)
      reader.ReadRow(out.pixels.data() + size_t(y) * size_t(rowBytes));
    reader.Finish();
  });
  // Asked for outside the guarded block, so both are filled in even when decoding failed.
  out.resolution = reader.Resolution();
  out.resources = reader.ImageResources();
  if (out.failure.raised) out.text = CodecFailureText();
  return out;
}

inline std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& pixels, int width, int height,
                                       int colours, int index, const std::vector<uint8_t>& resources = {},
                                       CaughtFailure* failure = nullptr, bool ascii85 = false) {
  MemoryByteSink sink;
  TJPEGWriter writer(sink);
  if (!resources.empty()) writer.SetImageResources(resources);
  JPEGWriteRequest r;
  r.qualityIndex = index;
  r.width = int16_t(width);
  r.height = int16_t(height);
  r.colours = int16_t(colours);
  // One colour maps to option 2, four to option 1, and three or any other count to 0.
  r.colourOption = colours == 1 ? 2 : colours == 4 ? 1 : 0;
  CaughtFailure f = CatchAnyFailure([&] {
    writer.WriteImage(r, ascii85);
    writer.WritePixels(pixels.data(), pixels.size());
    writer.Finish();
  });
  // Without a failure pointer the caller is not told of a failure and gets the bytes written so
  // far.
  if (failure) *failure = f;
  return sink.Data();
}

// FNV-1a of the bytes.
inline uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

inline double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* maxDiff = nullptr) {
  double sum = 0;
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int d = int(a[i]) - int(b[i]);
    sum += double(d) * d;
    most = std::max(most, std::abs(d));
  }
  if (maxDiff) *maxDiff = most;
  // No difference would divide by zero below, so equal or empty pictures score a fixed 99. For
  // scale, samples that are all off by one give about 48.1.
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// A photo-like test picture: smooth gradients, soft blobs, sharp edges and a
// little deterministic grain.
inline std::vector<uint8_t> PhotoLikeImage(int width, int height, int colours, uint32_t seed = 1) {
  std::vector<uint8_t> px(size_t(width) * size_t(height) * size_t(colours));
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so the grain runs from -4 to 3. The same seed repeats the
      // same picture.
      int grain = int(state >> 29) - 4;
      double fx = double(x) / std::max(1, width), fy = double(y) / std::max(1, height);
      double blob = 60 * std::sin(fx * 9.0 + fy * 4.0) * std::cos(fy * 7.0 - fx * 3.0);
      // Cells of 37 by 23 pixels, one in five along each row of cells, are inverted at half
      // contrast to make the hard edges.
      bool edge = ((x / 37) + (y / 23)) % 5 == 0;
      for (int c = 0; c < colours; ++c) {
        double v = 40 + 150 * (c == 0 ? fx : c == 1 ? fy : (1 - fx) * 0.5 + fy * 0.5) + blob * (c == 1 ? -1 : 1);
        if (edge) v = 255 - v * 0.5;
        px[(size_t(y) * size_t(width) + size_t(x)) * size_t(colours) + size_t(c)] =
            uint8_t(std::clamp(int(v) + grain, 0, 255));
      }
    }
  return px;
}
