// The display suite's screen conversions: packed pixels and grey samples to
// 5-5-5 pixels, colour-cube indices (ordered dither and error diffusion),
// 4-bit planes, sixteen grey levels and 1-bit rows, with zoom by replication.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "pixels/ConversionTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {

using Matrix = std::array<std::array<uint8_t, 8>, 8>;

// Offsets run from 0 to 7, just under one 5-bit step, and repeat every four cells. A larger entry
// would index past the end of kLevel5.
constexpr Matrix kDither555 = {{{0, 4, 1, 5, 0, 4, 1, 5},
                                {6, 2, 7, 3, 6, 2, 7, 3},
                                {1, 5, 0, 4, 1, 5, 0, 4},
                                {7, 3, 6, 2, 7, 3, 6, 2},
                                {0, 4, 1, 5, 0, 4, 1, 5},
                                {6, 2, 7, 3, 6, 2, 7, 3},
                                {1, 5, 0, 4, 1, 5, 0, 4},
                                {7, 3, 6, 2, 7, 3, 6, 2}}};

// Offsets run from 0 to 50, below the cube step of 51, so 0 stays at level 0 and 255 + 50 still
// divides to 5.
constexpr Matrix kDitherCube = {{{0, 25, 7, 32, 2, 27, 8, 33},
                                 {38, 13, 44, 19, 40, 14, 46, 21},
                                 {10, 35, 3, 29, 11, 36, 5, 30},
                                 {47, 22, 41, 16, 49, 24, 43, 18},
                                 {3, 28, 9, 34, 1, 26, 7, 32},
                                 {40, 15, 47, 21, 39, 14, 45, 20},
                                 {12, 37, 6, 31, 10, 36, 4, 29},
                                 {50, 25, 43, 18, 48, 23, 42, 17}}};

// Dark colours on 4-bit planar screens.
constexpr Matrix kDitherDark = {{{171, 212, 182, 223, 174, 215, 184, 226},
                                 {234, 192, 245, 203, 237, 195, 247, 206},
                                 {187, 229, 176, 218, 190, 231, 179, 221},
                                 {250, 208, 239, 198, 253, 211, 242, 200},
                                 {175, 217, 186, 227, 172, 214, 183, 225},
                                 {238, 196, 249, 207, 235, 197, 246, 204},
                                 {191, 233, 180, 222, 188, 230, 178, 219},
                                 {254, 212, 243, 202, 251, 210, 241, 199}}};

// Offsets run from 1 to 83, below the step of 85, so black stays at level 0 and white stays at
// level 3.
constexpr Matrix kDitherGray4 = {{{1, 43, 11, 53, 3, 45, 14, 56},
                                  {64, 22, 74, 32, 66, 24, 77, 35},
                                  {17, 58, 6, 48, 19, 61, 9, 51},
                                  {79, 37, 69, 27, 82, 40, 71, 30},
                                  {5, 47, 15, 57, 2, 44, 13, 54},
                                  {68, 26, 78, 36, 65, 23, 75, 34},
                                  {20, 62, 10, 52, 18, 60, 7, 49},
                                  {83, 41, 73, 31, 81, 39, 70, 28}}};

// Offsets run from 0 to 16, below the step of 17. The highest sum, 271, still divides to 15 and
// fits four bits.
constexpr Matrix kDitherGray16 = {{{0, 8, 2, 10, 0, 9, 2, 11},
                                   {12, 4, 14, 6, 13, 4, 15, 7},
                                   {3, 11, 1, 9, 3, 12, 1, 10},
                                   {15, 7, 13, 5, 16, 8, 14, 6},
                                   {1, 9, 3, 11, 0, 8, 2, 10},
                                   {13, 5, 15, 7, 13, 4, 15, 6},
                                   {4, 12, 2, 10, 3, 12, 1, 9},
                                   {16, 8, 14, 6, 16, 7, 14, 5}}};

// The 5-bit level of v + d (0..262): how many of the 31 boundaries lie at
// or below it.
constexpr std::array<uint8_t, 263> MakeLevel5() {
  // The boundaries are uneven because 255 / 31 is not whole. The last one is 255, so full white
  // reaches 31 even with offset 0, while 7 or less gives 0.
  constexpr int kBounds[31] = {8,   16,  24,  32,  41,  49,  57,  65,  74,  82,  90,  98,  107, 115, 123, 131,
                               140, 148, 156, 164, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
  std::array<uint8_t, 263> level{};
  for (int v = 0; v < 263; ++v)
    for (int b : kBounds) level[size_t(v)] = uint8_t(level[size_t(v)] + (b <= v));
  return level;
}
constexpr std::array<uint8_t, 263> kLevel5 = MakeLevel5();

// Walks the zoomed output: for each output row y and output column x,
// fn(y, x, the source pixel's address). Source rows follow each other,
// `bytes` bytes a pixel.
template <class Fn>
void EachOutput(const uint8_t* source, int bytes, int16_t rows, int16_t cols, int16_t zoom, Fn fn) {
  // Empty sizes end here, which also keeps zoom from being a zero divisor below.
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  const int height = rows * zoom, width = cols * zoom;
  for (int y = 0; y < height; ++y) {
    // Integer division repeats each source row zoom times: at zoom 2, output rows 0 and 1 both
    // read source row 0.
    const uint8_t* row = source + size_t(y / zoom) * size_t(cols) * size_t(bytes);
    for (int x = 0; x < width; ++x) fn(y, x, row + size_t(x / zoom) * size_t(bytes));
  }
}

void PixelsTo555Dither(const uint8_t* pixels, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                       int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  EachOutput(pixels, 4, rows, cols, zoom, [&](int y, int x, const uint8_t* p) {
    // Masking with 7 also brings negative dither origins into the matrix.
    const int d = kDither555[size_t((ditherRow + y) & 7)][size_t((ditherColumn + x) & 7)];
    // The sample at offset 1 takes the top five bits and the one at offset 3 the lowest. A sample
    // of 100 has level 12 with offset 5 and level 13 with offset 7.
    const uint16_t value = uint16_t(kLevel5[size_t(p[1] + d)] << 10 | kLevel5[size_t(p[2] + d)] << 5 |
                                    kLevel5[size_t(p[3] + d)]);
    // Copying the two bytes puts no alignment demand on the destination or its stride.
    std::memcpy(destination + size_t(y) * size_t(destinationStride) + size_t(x) * 2, &value, 2);
  });
}

void PixelsToCubeDither(const uint8_t* pixels, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                        int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  EachOutput(pixels, 4, rows, cols, zoom, [&](int y, int x, const uint8_t* p) {
    const int d = kDitherCube[size_t((ditherRow + y) & 7)][size_t((ditherColumn + x) & 7)];
    // Indices run from 10 to 10 + 180 + 30 + 5 = 225. A sample of 200 reaches level 4 where the
    // offset is 4 or more, and level 3 elsewhere.
    destination[size_t(y) * size_t(destinationStride) + size_t(x)] =
        uint8_t(10 + 36 * ((p[1] + d) / 51) + 6 * ((p[2] + d) / 51) + (p[3] + d) / 51);
  });
}

void PixelsToCubeDiffuse(const uint8_t* pixels, uint8_t* destination, int16_t rows, int16_t cols, int16_t firstRow,
                         int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  const int height = rows * zoom, width = cols * zoom;
  // The three channel passes add their parts to what the destination already holds, so it has to
  // start at the cube's first index, 10.
  memo::FillArea::Call(destination, int16_t(height), int16_t(width), destinationStride, 10);
  std::unique_ptr<int16_t[]> errors(new (std::nothrow) int16_t[size_t(width) + 2]);
  if (errors == nullptr) {
    // Without memory for the error row the picture is still drawn, by ordered dither through the
    // installed routine, and no failure is raised.
    disp::PixelsToCubeDither::Call(pixels, destination, rows, cols, firstRow, ditherColumn, destinationStride, zoom);
    return;
  }
  constexpr int kWeight[3] = {36, 6, 1};
  // Each channel crosses the whole picture before the next begins, so a single error row serves
  // all three once it is cleared.
  for (int channel = 0; channel < 3; ++channel) {
    int16_t* e = errors.get() + 1;  // e[-1] and e[width] are the guards
    std::fill(errors.get(), errors.get() + width + 2, int16_t(0));
    for (int y = 0; y < height; ++y) {
      const int n = firstRow + y;
      // Odd rows run right to left. The parity includes firstRow, so the direction depends on the
      // row's place counted from there and not on its place in this call.
      const int step = (n & 1) ? -1 : 1;
      const uint8_t* row = pixels + size_t(y / zoom) * size_t(cols) * 4 + 1 + channel;
      uint8_t* out = destination + size_t(y) * size_t(destinationStride);
      int carry = 0;
      int stored = e[step > 0 ? 0 : width - 1];
      for (int k = 0, x = step > 0 ? 0 : width - 1; k < width; ++k, x += step) {
        const int v = row[size_t(x / zoom) * 4] + carry + stored;
        int value, err;
        // A value out of range is clamped to level 0 or 5, and the error passed on is the amount
        // by which it overshot.
        if (v > 255) {
          value = 255, err = v - 255;
        } else if (v < 0) {
          value = 0, err = v;
        } else {
          // The nearest multiple of 51 is taken: v = 120 gives level 2, which is 102, and leaves
          // an error of 18.
          value = v, err = v - 51 * ((v + 25) / 51);
        }
        out[x] = uint8_t(out[x] + kWeight[channel] * ((value + 25) / 51));
        // Floyd-Steinberg shares: 7/16 goes to the next pixel, 5/16 below, 1/16 below and ahead,
        // and the rest below and behind. An error of 18 splits into 7, 5, 1 and 5.
        carry = (7 * err) >> 4;
        e[x] = int16_t(e[x] + ((5 * err) >> 4));
        // The next column's error from the row above must be picked up before that cell is
        // overwritten for the row below.
        stored = e[x + step];
        e[x + step] = int16_t(err >> 4);
        // Taking the remainder here instead of a rounded 3/16 makes the four shares add up to err
        // exactly. At the row ends this index and the one above land in the guards.
        e[x - step] = int16_t(e[x - step] + err - (err >> 4) - ((5 * err) >> 4) - ((7 * err) >> 4));
      }
    }
  }
}

// Sets bit x of the row's byte, clearing the byte at its first bit.
inline void PutBit(uint8_t* row, int x, bool set) {
  // The leftmost pixel is the high bit. Callers must go through x upward from 0, because only the
  // first bit of a byte clears its old contents; unused bits at the end of the last byte are left
  // 0.
  const uint8_t mask = uint8_t(0x80 >> (x & 7));
  if (mask == 0x80) row[x >> 3] = 0;
  if (set) row[x >> 3] |= mask;
}

void VGAPlanesRow(const uint8_t* pixels, uint8_t* out, int y, int cols, int zoom, int planeBytes, int ditherRow,
                  int ditherColumn) {
  // The four planes of an output row lie one after another inside that row, planeBytes apart.
  uint8_t* planes[4] = {out, out + planeBytes, out + 2 * planeBytes, out + 3 * planeBytes};
  const size_t dy = size_t((ditherRow + y) & 7);
  for (int x = 0; x < cols * zoom; ++x) {
    const uint8_t* p = pixels + size_t(x / zoom) * 4;
    const size_t dx = size_t((ditherColumn + x) & 7);
    // Dark pixels use offsets from 171 to 254. A sample of 84 then lights every cell but the one
    // holding 171, while samples of 0 and 1 light none.
    const bool dark = p[1] < 85 && p[2] < 85 && p[3] < 85;
    const int d = dark ? kDitherDark[dy][dx] : Bayer8(int(dy), int(dx));
    bool any = false;
    for (int ch = 0; ch < 3; ++ch) {
      const bool set = p[1 + ch] + d > 255;
      any = any || set;
      PutBit(planes[ch], x, set);
    }
    // The fourth plane is set only for a pixel that is not dark and has at least one colour bit at
    // this position.
    PutBit(planes[3], x, !dark && any);
  }
}

void PixelsToVGAPlanes(const uint8_t* pixels, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                       int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || zoom <= 0) return;
  // One stride holds all four planes, so each gets a quarter of it.
  const int planeBytes = destinationStride / 4;
  // In place the first output row covers the first source row: that one is
  // read from a copy.
  std::unique_ptr<uint8_t[]> firstRow;
  // The copy is made only when both pointers are equal, and it must be taken before the first
  // output row is written.
  if (pixels == destination) {
    firstRow.reset(FailIfNull(new (std::nothrow) uint8_t[size_t(cols) * 4]));
    std::memcpy(firstRow.get(), pixels, size_t(cols) * 4);
  }
  for (int y = 0; y < rows * zoom; ++y) {
    const int sourceRow = y / zoom;
    const uint8_t* row = sourceRow == 0 && firstRow != nullptr ? firstRow.get()
                                                                : pixels + size_t(sourceRow) * size_t(cols) * 4;
    VGAPlanesRow(row, destination + size_t(y) * size_t(destinationStride), y, cols, zoom, planeBytes, ditherRow,
                 ditherColumn);
    // This is the last output row drawn from source row 0, so the copy is no longer needed.
    if (sourceRow == 0 && y + 1 == zoom) firstRow.reset();
  }
}

void PixelsToGray(const uint8_t* pixels, uint8_t* destination, int16_t rows, int16_t cols, int16_t destinationStride) {
  RoutineEntry();
  // The destination advances by its stride while the source runs on without gaps. Zero or negative
  // sizes simply skip the loops.
  for (int r = 0; r < rows; ++r, destination += destinationStride)
    for (int c = 0; c < cols; ++c, pixels += 4) destination[c] = LumaGray(pixels[1], pixels[2], pixels[3]);
}

void GrayToVGAPlanes(const uint8_t* grey, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                     int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  const int planeBytes = destinationStride / 4;
  EachOutput(grey, 1, rows, cols, zoom, [&](int y, int x, const uint8_t* v) {
    // Gives a level from 0 to 3: a sample of 100 has level 1 with offset 43 and level 2 with
    // offset 79.
    const int level = (*v + kDitherGray4[size_t((ditherRow + y) & 7)][size_t((ditherColumn + x) & 7)]) / 85;
    uint8_t* row = destination + size_t(y) * size_t(destinationStride);
    // Level 1 sets the three colour planes, level 2 only the fourth, and level 3 all four, so the
    // result stays neutral.
    const bool colour = level == 3 || level == 1, intensity = level >= 2;
    for (int plane = 0; plane < 3; ++plane) PutBit(row + plane * planeBytes, x, colour);
    PutBit(row + 3 * planeBytes, x, intensity);
  });
}

void GrayToSixteenLevels(const uint8_t* grey, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                         int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  EachOutput(grey, 1, rows, cols, zoom, [&](int y, int x, const uint8_t* v) {
    // Stores one level from 0 to 15 in each byte: a sample of 100 gives 5 with offset 0 and 6 with
    // offset 8.
    destination[size_t(y) * size_t(destinationStride) + size_t(x)] =
        uint8_t((*v + kDitherGray16[size_t((ditherRow + y) & 7)][size_t((ditherColumn + x) & 7)]) / 17);
  });
}

void GrayToBitmapDither(const uint8_t* grey, uint8_t* destination, int16_t rows, int16_t cols, int16_t ditherRow,
                        int16_t ditherColumn, int16_t destinationStride, int16_t zoom) {
  RoutineEntry();
  EachOutput(grey, 1, rows, cols, zoom, [&](int y, int x, const uint8_t* v) {
    // PutBit depends on EachOutput visiting the columns of a row from 0 upward. A bit is set where
    // sample plus threshold exceeds 255.
    PutBit(destination + size_t(y) * size_t(destinationStride), x, *v + Bayer8(ditherRow + y, ditherColumn + x) > 255);
  });
}

}  // namespace

// Fills the display slots with these routines. PixelsToCubeDiffuse reaches its fallback through
// the PixelsToCubeDither slot, so that one must be installed before the diffusion is used.
void InstallDisplayDitherRoutines() {
  disp::PixelsTo555Dither::Install(&PixelsTo555Dither);
  disp::PixelsToCubeDither::Install(&PixelsToCubeDither);
  disp::PixelsToCubeDiffuse::Install(&PixelsToCubeDiffuse);
  disp::PixelsToVGAPlanes::Install(&PixelsToVGAPlanes);
  disp::PixelsToGray::Install(&PixelsToGray);
  disp::GrayToVGAPlanes::Install(&GrayToVGAPlanes);
  disp::GrayToSixteenLevels::Install(&GrayToSixteenLevels);
  disp::GrayToBitmapDither::Install(&GrayToBitmapDither);
}
