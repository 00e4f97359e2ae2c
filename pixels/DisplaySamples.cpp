// The display suite's sample routines: samples copied and mapped, planes
// packed into 32-bit pixels, bit rows subsampled, and zoom by replication.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pixels/ConversionState.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplayPixelRows.h"
#include "pixels/DisplaySuite.h"
#include "pixels/MemorySuite.h"
#include "hwy/cache_control.h"

namespace {

// Filled by GrayCache while the matching grayCacheValid flag in ConversionState is false. A change
// to the display grey map or the red map reaches these bytes only after that flag is cleared.
uint8_t gGrayCaches[2][256];
uint8_t gPrivateGrayMap[256];
// Three 256-byte tables in a row: red at 0, green at 256, blue at 512.
uint8_t gPaletteMaps[768];

// Each sample of the plane through a 256-byte map.
void MapSamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                int16_t step, int16_t destinationStride, const uint8_t* map) {
  // Strides and step count bytes. The destination is written without gaps within a row, whatever
  // the step: with step 3, samples 0, 3 and 6 land in bytes 0, 1 and 2.
  for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride) {
    const uint8_t* s = source;
    for (int c = 0; c < cols; ++c, s += step) destination[c] = map[*s];
  }
}

void CopySamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                 int16_t step, int16_t destinationStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  if (step == 1) {
    // Only when neither side has padding can the block move as one; otherwise each row moves alone
    // and the destination's padding keeps its bytes.
    if (sourceStride == cols && destinationStride == cols) {
      std::memmove(destination, source, size_t(rows) * size_t(cols));
      return;
    }
    for (int r = 0; r < rows; ++r, source += sourceStride, destination += destinationStride)
      std::memmove(destination, source, size_t(cols));
    return;
  }
  // The slot wants both strides first and then both column steps; the final 1 packs the samples
  // taken side by side.
  memo::CopyStrided::Call(source, destination, rows, cols, sourceStride, destinationStride, step, 1);
}

const uint8_t* GrayCache(int which) {
  ConversionState& state = TheConversionState();
  if (!state.grayCacheValid[which]) {
    // The grey map is applied first and the red map, the first 256 bytes of channelMaps, second:
    // if the grey map takes 10 to 20 and the red map takes 20 to 25, entry 10 becomes 25. One
    // lookup per sample then does the work of two.
    for (int i = 0; i < 256; ++i) gGrayCaches[which][i] = state.channelMaps[state.displayGrayMap[i]];
    state.grayCacheValid[which] = true;
  }
  return gGrayCaches[which];
}

void GrayThroughCachedMap(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                          int32_t sourceStride, int16_t step, int16_t destinationStride) {
  RoutineEntry();
  MapSamples(source, destination, rows, cols, sourceStride, step, destinationStride, GrayCache(0));
}

void GrayThroughCachedMap2(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                           int32_t sourceStride, int16_t step, int16_t destinationStride) {
  RoutineEntry();
  MapSamples(source, destination, rows, cols, sourceStride, step, destinationStride, GrayCache(1));
}

void GrayThroughRedMap(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                       int16_t step, int16_t destinationStride) {
  RoutineEntry();
  MapSamples(source, destination, rows, cols, sourceStride, step, destinationStride, TheConversionState().channelMaps);
}

void SetPrivateGrayMap(const uint8_t* map) {
  RoutineEntry();
  // Copied, so the caller may change or release its map afterwards without affecting
  // GrayThroughPrivateMap.
  std::memcpy(gPrivateGrayMap, map, 256);
}

void GrayThroughPrivateMap(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                           int32_t sourceStride, int16_t step, int16_t destinationStride) {
  RoutineEntry();
  MapSamples(source, destination, rows, cols, sourceStride, step, destinationStride, gPrivateGrayMap);
}

// Rows of 32-bit pixels one after another, one per source row.
template <class Pixel>
void EachPixel(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
               int16_t step, Pixel pixel) {
  // Only the source moves by a stride. The destination pointer runs on from row to row, so the
  // output has no padding and row r starts at r x cols x 4.
  for (int r = 0; r < rows; ++r, source += sourceStride) {
    const uint8_t* s = source;
    for (int c = 0; c < cols; ++c, s += step, destination += 4) pixel(*s, destination);
  }
}

void SamplesToPixelByte(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                        int32_t sourceStride, int16_t step) {
  RoutineEntry();
  // The other three bytes of each pixel are left alone, so calls with shifted destinations can
  // fill a pixel one channel at a time.
  EachPixel(source, destination, rows, cols, sourceStride, step, [](uint8_t v, uint8_t* d) { d[0] = v; });
}

void GrayToPixels(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                  int16_t step) {
  RoutineEntry();
  const uint8_t* map = TheConversionState().displayGrayMap;
  EachPixel(source, destination, rows, cols, sourceStride, step, [map](uint8_t v, uint8_t* d) {
    const uint8_t g = map[v];
    d[0] = 0, d[1] = g, d[2] = g, d[3] = g;
  });
}

void GrayToPixelByte(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                     int16_t step) {
  RoutineEntry();
  const uint8_t* map = TheConversionState().displayGrayMap;
  EachPixel(source, destination, rows, cols, sourceStride, step, [map](uint8_t v, uint8_t* d) { d[0] = map[v]; });
}

void SetPaletteMaps(const uint8_t* palette) {
  RoutineEntry();
  std::memcpy(gPaletteMaps, palette, 768);
}

void IndexToPixels(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                   int16_t step) {
  RoutineEntry();
  EachPixel(source, destination, rows, cols, sourceStride, step, [](uint8_t v, uint8_t* d) {
    // Index 5 reads entries 5, 261 and 517.
    d[0] = 0, d[1] = gPaletteMaps[v], d[2] = gPaletteMaps[256 + v], d[3] = gPaletteMaps[512 + v];
  });
}

// Asks for the cache lines of a row of samples ahead of its use: the rows a
// reduction reads lie far apart, where the processor does not guess them.
void PrefetchSamples(const uint8_t* row, int16_t cols, int16_t step) {
  // The span from the first to the last sample taken: 100 columns at step 2 cover 199 bytes. It
  // needs at least one column, since cols - 1 would otherwise wrap to a huge size; both callers
  // return early for that reason.
  const size_t bytes = size_t(cols - 1) * size_t(step) + 1;
  for (size_t at = 0; at < bytes; at += 64) hwy::Prefetch(row + at);
  // The row need not start on a cache line, so the 64-byte steps can miss its last one. A 70-byte
  // row starting 60 bytes into a line is asked for at 60 and 124, yet its last byte lies at 129,
  // in the third line.
  hwy::Prefetch(row + bytes - 1);
}

void PlanesToPixels(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* destination, int16_t rows,
                    int16_t cols, int32_t sourceStride, int16_t step) {
  RoutineEntry();
  if (cols <= 0) return;
  constexpr int kAhead = 3;
  // Requests rows 1 and 2, which the main loop never asks for because it starts at row 0 + 3.
  for (int k = 1; k < kAhead && k < rows; ++k)
    for (const uint8_t* next : {p1, p2, p3}) PrefetchSamples(next + k * sourceStride, cols, step);
  for (int r = 0; r < rows; ++r, p1 += sourceStride, p2 += sourceStride, p3 += sourceStride) {
    // Keeps the requests within the planes' rows: of 10 rows, the last request is for row 9, made
    // while row 6 is converted.
    if (r + kAhead < rows)
      for (const uint8_t* next : {p1, p2, p3}) PrefetchSamples(next + kAhead * sourceStride, cols, step);
    // The null first row makes byte 0 of each pixel zero.
    InterleavePixelRow(nullptr, p1, p2, p3, destination + size_t(r) * size_t(cols) * 4, cols, step);
  }
}

void FourPlanesToPixels(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                        uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride, int16_t step) {
  RoutineEntry();
  if (cols <= 0) return;
  for (int r = 0; r < rows; ++r, p1 += sourceStride, p2 += sourceStride, p3 += sourceStride, p4 += sourceStride) {
    // Here the request runs just one row ahead, for all four planes.
    if (r + 1 < rows)
      for (const uint8_t* next : {p1, p2, p3, p4}) PrefetchSamples(next + sourceStride, cols, step);
    InterleavePixelRow(p1, p2, p3, p4, destination + size_t(r) * size_t(cols) * 4, cols, step);
  }
}

void SubsampleBits(const uint8_t* source, uint8_t* destination, int32_t firstBit, int16_t rows, int16_t cols,
                   int32_t sourceRowBytes, int16_t step, int16_t destinationRowBytes) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, source += sourceRowBytes, destination += destinationRowBytes)
    for (int j = 0; j < cols; ++j) {
      // With firstBit 5 and step 3, column 4 reads bit 17, which is byte 2 under mask 0x40, and
      // writes byte 0 under mask 0x08.
      const int32_t bit = firstBit + int32_t(step) * j;
      const uint8_t mask = uint8_t(0x80 >> (j & 7));
      // Clear bits are written as well as set ones, so the destination needs no clearing first,
      // and bits past the last column in its final byte survive.
      if (source[bit >> 3] & (0x80 >> (bit & 7))) destination[j >> 3] |= mask;
      else destination[j >> 3] &= uint8_t(~mask);
    }
}

// Copies output row `row` (of `bytes`) to the next zoom - 1 rows.
void RepeatRow(uint8_t* row, int32_t stride, size_t bytes, int zoom) {
  // The stride must be at least `bytes`, since memcpy does not allow a row to overlap its copy.
  for (int k = 1; k < zoom; ++k) std::memcpy(row + size_t(k) * size_t(stride), row, bytes);
}

void ZoomBits(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int16_t sourceRowBytes,
              int16_t destinationRowBytes, int16_t zoom) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  // The loop below only sets bits, so all output rows, padding included, must start at zero.
  std::memset(destination, 0, size_t(rows) * size_t(zoom) * size_t(destinationRowBytes));
  for (int r = 0; r < rows; ++r, source += sourceRowBytes) {
    uint8_t* out = destination + size_t(r) * size_t(zoom) * size_t(destinationRowBytes);
    for (int c = 0; c < cols; ++c) {
      if (!(source[c >> 3] & (0x80 >> (c & 7)))) continue;
      for (int k = 0; k < zoom; ++k) {
        // At zoom 3, source bit 5 becomes bits 15, 16 and 17, crossing from byte 1 into byte 2;
        // hence the byte is worked out anew for each bit.
        const int32_t bit = int32_t(c) * zoom + k;
        out[bit >> 3] |= uint8_t(0x80 >> (bit & 7));
      }
    }
    RepeatRow(out, destinationRowBytes, size_t(destinationRowBytes), zoom);
  }
}

void ZoomBytes(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
               int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  for (int r = 0; r < rows; ++r, source += sourceStride) {
    uint8_t* out = destination + size_t(r) * size_t(zoom) * size_t(destinationStride);
    for (int c = 0; c < cols; ++c) std::memset(out + size_t(c) * size_t(zoom), source[c], size_t(zoom));
    // Copies the full stride, not just cols x zoom bytes, so whatever follows the pixels in the
    // first output row is repeated too, and each output row needs its whole stride within the
    // buffer.
    RepeatRow(out, destinationStride, size_t(destinationStride), zoom);
  }
}

// One row of whole pixels, each repeated `zoom` times (a constant for the
// common factors, so that the copies unroll).
template <int kZoom>
void RepeatPixels(const uint8_t* source, uint8_t* d, int cols, int zoom) {
  // A kZoom of 0 keeps the factor passed at run time.
  if constexpr (kZoom > 0) zoom = kZoom;
  for (int c = 0; c < cols; ++c) {
    uint32_t pixel;
    // Going through memcpy lets the pixels lie at any address, and the four bytes keep their
    // order.
    std::memcpy(&pixel, source + size_t(c) * 4, 4);
    for (int k = 0; k < zoom; ++k, d += 4) std::memcpy(d, &pixel, 4);
  }
}

// One byte of each pixel (width 1) or whole pixels (width 4) zoomed; rows
// follow each other in both buffers.
template <int width>
void ZoomPixelBytes(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int16_t zoom) {
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  // With 10 columns at zoom 3 an output row is 120 bytes, so source row 1, at byte 40, goes to
  // byte 360.
  const size_t rowBytes = size_t(cols) * size_t(zoom) * 4;
  for (int r = 0; r < rows; ++r, source += size_t(cols) * 4) {
    uint8_t* out = destination + size_t(r) * size_t(zoom) * rowBytes;
    if constexpr (width == 4) {
      switch (zoom) {
        case 2: RepeatPixels<2>(source, out, cols, zoom); break;
        case 3: RepeatPixels<3>(source, out, cols, zoom); break;
        case 4: RepeatPixels<4>(source, out, cols, zoom); break;
        default: RepeatPixels<0>(source, out, cols, zoom); break;
      }
    } else {
      uint8_t* d = out;
      for (int c = 0; c < cols; ++c)
        for (int k = 0; k < zoom; ++k, d += 4) std::memcpy(d, source + size_t(c) * 4, width);
    }
    if (width == 4) {
      RepeatRow(out, int32_t(rowBytes), rowBytes, zoom);
    } else {
      // RepeatRow would overwrite the other three bytes of each pixel and, as the caller may have
      // offset the pointer, run past the last pixel. Stepping by 4 touches only the chosen byte.
      for (int k = 1; k < zoom; ++k)
        for (size_t x = 0; x < rowBytes; x += 4) out[size_t(k) * rowBytes + x] = out[x];
    }
  }
}

void ZoomPixelByte(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int16_t zoom) {
  RoutineEntry();
  ZoomPixelBytes<1>(source, destination, rows, cols, zoom);
}

void ZoomPixels(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int16_t zoom) {
  RoutineEntry();
  ZoomPixelBytes<4>(source, destination, rows, cols, zoom);
}

}  // namespace

// The routines above are local to this file, so other files reach them only through these slots,
// which must be filled before their first call.
void InstallDisplaySampleRoutines() {
  disp::CopySamples::Install(&CopySamples);
  disp::GrayThroughCachedMap::Install(&GrayThroughCachedMap);
  disp::GrayThroughCachedMap2::Install(&GrayThroughCachedMap2);
  disp::GrayThroughRedMap::Install(&GrayThroughRedMap);
  disp::SetPrivateGrayMap::Install(&SetPrivateGrayMap);
  disp::GrayThroughPrivateMap::Install(&GrayThroughPrivateMap);
  disp::SamplesToPixelByte::Install(&SamplesToPixelByte);
  disp::GrayToPixels::Install(&GrayToPixels);
  disp::GrayToPixelByte::Install(&GrayToPixelByte);
  disp::SetPaletteMaps::Install(&SetPaletteMaps);
  disp::IndexToPixels::Install(&IndexToPixels);
  disp::PlanesToPixels::Install(&PlanesToPixels);
  disp::FourPlanesToPixels::Install(&FourPlanesToPixels);
  disp::SubsampleBits::Install(&SubsampleBits);
  disp::ZoomBits::Install(&ZoomBits);
  disp::ZoomBytes::Install(&ZoomBytes);
  disp::ZoomPixelByte::Install(&ZoomPixelByte);
  disp::ZoomPixels::Install(&ZoomPixels);
}
