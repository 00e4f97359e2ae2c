// The conversion suite's palette routines: the inverse colour table, mapping
// and error diffusion through it, the colour histogram and the median-cut
// palette.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixels/ConversionSuite.h"
#include "pixels/ConversionTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/ColorConversion.h"

namespace {

// Five bits for each channel: red steps by 1,024 cells, green by 32 and blue by 1.
constexpr int kCells = 32768;

// Seeds the cell of each palette entry with distance 0, then spreads the entries along one axis
// after another. Each stage starts from the results of the one before, so distances count cell
// steps summed over the axes: a seed at (2, 3, 4) reaches (3, 5, 4) with 3, unless another is
// nearer. The palette is three planes of 256 bytes.
void BuildInverseColorTable(const uint8_t* palette, uint8_t* inverse, uint8_t* distance) {
  RoutineEntry();
  memo::FillBytes::Call(distance, kCells, 255);
  // Counting down lets the lowest index win when several entries fall in the same cell.
  for (int n = 255; n >= 0; --n) {
    const int cell = ColorCell(palette[n], palette[256 + n], palette[512 + n]);
    inverse[cell] = uint8_t(n);
    distance[cell] = 0;
  }
  // Each line of 32 cells is swept forwards and backwards, carrying the
  // nearest colour seen so far one cell further each step.
  auto sweep = [&](int first, int step) {
    auto pass = [&](int start, int delta) {
      uint8_t index = 0, carried = 255;
      for (int k = 0, cell = start; k < 32; ++k, cell += delta) {
        // 255 means that no colour has been met yet, so it must not be counted up.
        if (carried != 255) ++carried;
        // Only a strictly nearer colour replaces the one in the cell; on a tie the cell keeps its
        // own and that one is carried on.
        if (carried < distance[cell]) {
          distance[cell] = carried;
          inverse[cell] = index;
        } else {
          carried = distance[cell];
          index = inverse[cell];
        }
      }
    };
    // One pass reaches only the cells behind a seed in its direction, so the line is run both
    // ways.
    pass(first, step);
    pass(first + 31 * step, -step);
  };
  // Lines along G, then along R, then along B.
  for (int r = 0; r < 32; ++r)
    for (int b = 0; b < 32; ++b) sweep(r * 1024 + b, 32);
  for (int g = 0; g < 32; ++g)
    for (int b = 0; b < 32; ++b) sweep(g * 32 + b, 1024);
  for (int r = 0; r < 32; ++r)
    for (int g = 0; g < 32; ++g) sweep(r * 1024 + g * 32, 1);
}

void MapByInverseTable(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int16_t rows,
                       int16_t cols, int32_t sourceStride, int32_t destinationStride, const uint8_t* inverse) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, red += sourceStride, green += sourceStride, blue += sourceStride,
           out += destinationStride)
    for (int c = 0; c < cols; ++c) out[c] = inverse[ColorCell(red[c], green[c], blue[c])];
}

// Error diffusion over two alternating error rows, chosen by the parity of firstRow + r, so strips
// must share the buffer and continue the row number. Each row has a spare pixel of three entries
// at both ends for shares that leave the area. The current row is read as it arrives and only the
// next one is cleared.
void DiffuseToPalette(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int16_t rows,
                      int16_t cols, int16_t firstRow, int32_t sourceStride, int32_t destinationStride,
                      const uint8_t* palette, const uint8_t* inverse, int16_t* errors) {
  RoutineEntry();
  if (cols <= 0) return;
  const int rowEntries = (cols + 2) * 3;
  const uint8_t* planes[3] = {red, green, blue};
  for (int r = 0; r < rows; ++r) {
    const int n = firstRow + r;
    int16_t* current = errors + ((n & 1) ? rowEntries : 0);
    int16_t* next = errors + ((n & 1) ? 0 : rowEntries);
    std::memset(next, 0, size_t(rowEntries) * sizeof(int16_t));
    const int step = (n & 2) ? -1 : 1;
    const int start = step > 0 ? 0 : cols - 1;
    const size_t rowOffset = size_t(r) * size_t(sourceStride);
    for (int k = 0, x = start; k < cols; ++k, x += step) {
      int16_t* here = current + (x + 1) * 3;
      uint8_t value[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int e = here[ch];
        // Only about three quarters of the collected error is applied: 40 adds 30. Clamping comes
        // before the new error is measured, so what is cut off is not passed on.
        value[ch] = uint8_t(std::clamp(planes[ch][rowOffset + size_t(x)] + e - (e >> 2), 0, 255));
      }
      const uint8_t index = inverse[ColorCell(value[0], value[1], value[2])];
      out[size_t(r) * size_t(destinationStride) + size_t(x)] = index;
      for (int ch = 0; ch < 3; ++ch) {
        // Measured against the real palette colour, so the coarseness of the cell lookup is also
        // diffused. An error of 80 splits into 20 for the diagonal behind and 30 each for the
        // pixel below and the one ahead.
        const int err = value[ch] - palette[ch * 256 + index];
        const int quarter = err >> 2;
        const int half = (err - quarter) >> 1;
        next[(x + 1 - step) * 3 + ch] = int16_t(next[(x + 1 - step) * 3 + ch] + quarter);
        next[(x + 1) * 3 + ch] = int16_t(next[(x + 1) * 3 + ch] + half);
        current[(x + 1 + step) * 3 + ch] = int16_t(current[(x + 1 + step) * 3 + ch] + half);
      }
    }
  }
}

// Adds to whatever the histogram holds, so counts can build up over several calls and the caller
// must clear it first. With a mask, only pixels of 128 or more count, each in full.
void AccumulateColorHistogram(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* mask,
                              int16_t rows, int16_t cols, int32_t sourceStride, int32_t maskStride,
                              uint32_t* histogram, uint32_t increment) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, red += sourceStride, green += sourceStride, blue += sourceStride) {
    if (mask != nullptr) {
      for (int c = 0; c < cols; ++c)
        if (mask[c] >= 128) histogram[ColorCell(red[c], green[c], blue[c])] += increment;
      mask += maskStride;
    } else {
      for (int c = 0; c < cols; ++c) histogram[ColorCell(red[c], green[c], blue[c])] += increment;
    }
  }
}

// Bounds are inclusive. All 32 entries of each output are written, with 0 outside the box.
void SumHistogramBox(int16_t r0, int16_t r1, int16_t g0, int16_t g1, int16_t b0, int16_t b1, int32_t* byRed,
                     int32_t* byGreen, int32_t* byBlue, const uint32_t* histogram) {
  RoutineEntry();
  uint32_t sums[3][32] = {};
  for (int r = r0; r <= r1; ++r)
    for (int g = g0; g <= g1; ++g) {
      const uint32_t* cells = histogram + r * 1024 + g * 32;
      uint32_t line = 0;
      for (int b = b0; b <= b1; ++b) {
        line += cells[b];
        sums[2][b] += cells[b];
      }
      sums[0][r] += line;
      sums[1][g] += line;
    }
  for (int i = 0; i < 32; ++i) {
    // The unsigned sums travel as int32_t, and ShrinkBox casts them back before adding them up.
    byRed[i] = int32_t(sums[0][i]);
    byGreen[i] = int32_t(sums[1][i]);
    byBlue[i] = int32_t(sums[2][i]);
  }
}

// One box of the median cut: its bounds, median and extent on each axis.
struct Box {
  // Cell coordinates 0..31 in the order red, green, blue, with both bounds inclusive. An extent of
  // 0 means a single plane, which cannot be split.
  int low[3], high[3], median[3], extent[3];
};

// Shrinks the box to its counts; false when it holds none.
bool ShrinkBox(Box& box, uint32_t* histogram) {
  core::PollLongOperation::Call();
  int32_t sums[3][32];
  conv::SumHistogramBox::Call(int16_t(box.low[0]), int16_t(box.high[0]), int16_t(box.low[1]), int16_t(box.high[1]),
                              int16_t(box.low[2]), int16_t(box.high[2]), sums[0], sums[1], sums[2], histogram);
  for (int axis = 0; axis < 3; ++axis) {
    const int32_t* s = sums[axis];
    int& low = box.low[axis];
    int& high = box.high[axis];
    // An empty box runs out of planes here and returns false. Past this loop s[low] is not 0, so
    // the loop on high stops there at the latest.
    while (s[low] == 0)
      if (++low > high) return false;
    while (s[high] == 0) --high;
    int64_t total = 0;
    for (int j = low; j <= high; ++j) total += uint32_t(s[j]);
    // The median is the first plane at which the running count reaches half the total, rounded up.
    // Counts 3, 1, 4 have a half of 4, reached at the second plane.
    const int64_t half = (total + 1) >> 1;
    int64_t running = 0;
    int median = low;
    for (int j = low; j <= high; ++j) {
      running += uint32_t(s[j]);
      if (running >= half) {
        median = j;
        break;
      }
    }
    box.median[axis] = median;
    box.extent[axis] = high - low;
  }
  return true;
}

// Entry 0 is white and entries from 1 on come from the boxes, at most colorCount - 2 of them; the
// rest stay black. Below 3 colours nothing more is done.
void MedianCutPalette(uint8_t* palette, int16_t colorCount, uint32_t* histogram) {
  RoutineEntry();
  memo::FillBytes::Call(palette, 768, 0);
  palette[0] = palette[256] = palette[512] = 255;
  if (colorCount < 3) return;
  // The blackest and whitest cells are emptied in the caller's histogram, so they take no box:
  // both colours already have their entries.
  memo::FillBytes::Call(reinterpret_cast<uint8_t*>(histogram), 4, 0);
  memo::FillBytes::Call(reinterpret_cast<uint8_t*>(histogram + kCells - 1), 4, 0);
  std::vector<Box> boxes;
  boxes.reserve(size_t(std::max(1, colorCount - 2)));
  Box first{{0, 0, 0}, {31, 31, 31}, {}, {}};
  if (!ShrinkBox(first, histogram)) return;
  boxes.push_back(first);
  // The box with the longest extent is split each time, the first found winning a tie. Once all
  // boxes are single cells, best stays -1 and the palette ends up shorter.
  while (int(boxes.size()) < colorCount - 2) {
    int best = -1, bestAxis = 0, bestExtent = 0;
    for (int b = 0; b < int(boxes.size()); ++b)
      for (int axis = 0; axis < 3; ++axis)
        if (boxes[size_t(b)].extent[axis] > bestExtent) {
          best = b;
          bestAxis = axis;
          bestExtent = boxes[size_t(b)].extent[axis];
        }
    if (best < 0) break;
    Box& old = boxes[size_t(best)];
    Box added = old;
    const int m = old.median[bestAxis];
    // The median plane goes to the side that leaves neither half without planes: bounds 0..31 with
    // median 20 split into 0..19 and 20..31. Each half keeps an end plane that holds counts, so
    // neither ShrinkBox below can find an empty box.
    if (((old.low[bestAxis] + old.high[bestAxis]) >> 1) < m) {
      added.low[bestAxis] = m;
      old.high[bestAxis] = m - 1;
    } else {
      old.high[bestAxis] = m;
      added.low[bestAxis] = m + 1;
    }
    ShrinkBox(old, histogram);
    ShrinkBox(added, histogram);
    boxes.push_back(added);
  }
  const int count = int(boxes.size());
  for (int k = 0; k < count; ++k)
    for (int axis = 0; axis < 3; ++axis) {
      const int median = boxes[size_t(k)].median[axis];
      // Widens 5 bits to 8 so that the range is filled: 31 becomes 248 + 7 = 255 and 16 becomes
      // 132.
      palette[axis * 256 + k + 1] = uint8_t(median * 8 + (median >> 2));
    }
  if (count <= 1) return;
  // In hue order: hue, saturation and value (high bytes), then the entry.
  std::vector<std::array<uint8_t, 4>> keys(static_cast<size_t>(count));
  std::vector<std::array<uint8_t, 3>> colors(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int entry = k + 1;
    colors[size_t(k)] = {palette[entry], palette[256 + entry], palette[512 + entry]};
    HsvColor hsv;
    ConvertRGBToHSV({uint16_t(palette[entry] * 257), uint16_t(palette[256 + entry] * 257),
                     uint16_t(palette[512 + entry] * 257)},
                    hsv);
    // Arrays compare byte by byte from the front, and the box number at the end settles equal
    // colours, so the order is fixed.
    keys[size_t(k)] = {uint8_t(hsv.hue >> 8), uint8_t(hsv.saturation >> 8), uint8_t(hsv.value >> 8), uint8_t(k)};
  }
  std::vector<int> order(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) order[size_t(k)] = k;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
  // Reads from the copy in colors, because the palette entries are overwritten while they are
  // reordered.
  for (int k = 0; k < count; ++k)
    for (int axis = 0; axis < 3; ++axis) palette[axis * 256 + k + 1] = colors[size_t(order[size_t(k)])][size_t(axis)];
}

}  // namespace

void InstallConversionPaletteRoutines() {
  conv::BuildInverseColorTable::Install(&BuildInverseColorTable);
  conv::MapByInverseTable::Install(&MapByInverseTable);
  conv::DiffuseToPalette::Install(&DiffuseToPalette);
  conv::AccumulateColorHistogram::Install(&AccumulateColorHistogram);
  conv::SumHistogramBox::Install(&SumHistogramBox);
  conv::MedianCutPalette::Install(&MedianCutPalette);
}
