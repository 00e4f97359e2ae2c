#pragma once
// Filling with a colour on any device: an 8x8 ordered-dither pattern on one-
// and two-bit devices, a 2x2 tile of four palette colours otherwise; and
// dimmed drawing.
#include <cstdint>

#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PortRegion;
class TView;

// M[row AND 7][column AND 7] >> (6 - bits) of the 8x8 ordered-dither matrix.
int16_t DitherThresholdAt(int row, int column, int bits);
// (M + 1) x 255 / 65.
uint8_t DitherThreshold(int row, int column);
// Bit (7 - j) of byte i is set where luminance + threshold < 255.
void MakeDitherPattern(const Rgb48Color& color, PortPattern& pattern);
void ComputeTileColors(const Rgb48Color& color, ColorTable* table, int16_t depth);
// depth from the device (1 without one).
void FillRectWithColor(const PortRegion* region, const Rgb48Color& color, const ScreenDevice* device);
void* MakeColorPatternRegion(const ShortRect& rect, const Rgb48Color& color, const ScreenDevice* device);
// Fills the rectangle of the current port with the pattern that shows the
// colour on the screen device under the view (the main device without one).
void MakeColorPatternForView(const ShortRect& rect, const Rgb48Color& color, const TView* view);
// The colour tile: a 64 x 64 four-bit pixel record of the four tile colours.
PortPixelRecord* ColorTileRecord();
void ReleaseColorTile();
bool BeginDimmedDrawing(const ShortRect& rect);
void EndDimmedDrawing(const ShortRect& rect, bool began);
