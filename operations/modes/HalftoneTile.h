#pragma once
// Threshold tiles: a halftone screen at an output resolution as a square of
// 8-bit thresholds T (1..255, at most 256 x 256), repeated over the output,
// where a pixel of grey level g becomes black when g + T <= 255. The screen's
// angle is approximated by a rational cell vector (p, q); the grey levels are
// spread over a supercell of several cells with an ordered dither between
// cells, so a tile renders up to 256 levels even where one cell holds few
// pixels.
#include <cstdint>
#include <vector>

#include "color/HalftoneScreen.h"
#include "imagedata/TiledPlane.h"

// The tile of the screen at the resolution (16.16 dots per inch). A custom
// spot function has no raster form and is built as round. Polls for cancel
// only while background polling is on.
PlaneRef BuildHalftoneTile(const THalftoneScreen& screen, Fixed resolution);

// The steps, for tests and the printing code.
struct ScreenCell {
  int32_t p = 1, q = 0;  // the cell vector, p >= q >= 0
  int32_t a = 1, b = 0;  // the supercell vector
  int32_t size = 1;      // the tile's side: p a + q b
  int16_t levelBits = 0; // each pixel rank is split into 2^levelBits levels
  // The angle folding: mirrored columns, mirrored rows, swapped axes.
  bool flipH = false, flipV = false, swapAxes = false;
};
ScreenCell FindScreenCell(const THalftoneScreen& screen, Fixed resolution);
// Spot coordinates are 16-bit with 32768 for half a cell.
int32_t SpotValue(int32_t shape, int16_t u, int16_t w);
int16_t CellPseudoAngle(int16_t a, int16_t b);
// The thresholds of the folded tile, row by row (size x size bytes).
std::vector<uint8_t> FillThresholdTile(const ScreenCell& cell, int32_t shape);
