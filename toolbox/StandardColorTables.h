#pragma once
// The eight shared standard colour tables, colour tables built from ramps,
// cubes and 768-byte planar RGB tables, the standard pixel formats by
// depth, and pixel records over buffers.
#include <cstdint>

#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

enum class StandardTable {
  OneBit,         // white, black
  TintedOneBit,   // the same tinted by the default background colour
  TwoColour,      // black, 50% grey
  Greys256,
  Greys16,
  Greys4,
  EightBit,       // the standard 8-bit table
  EightColours,   // 2 x 2 x 2 cube
};

// Builds the tables, the colour tile and the threshold table (start-up),
// and frees them (exit).
void InitStandardColorTables();
void TerminateStandardColorTables();
ColorTable* GetStandardColorTable(StandardTable which);
bool IsStandardColorTable(const ColorTable* table);

// Colour drawing: the display shows more than one bit; deep colour: more than 8.
bool ColorDrawingAvailable();
bool DeepColorAvailable();

ColorTable* NewColorTableFromPlanes(const uint8_t planes[768], int n, int32_t seed);
ColorTable* NewUniformCubeColorTable(int n);
// Entries sorted from white to black; remap[k] is where input entry k went.
ColorTable* NewColorTableFromRGB(const uint8_t planes[768], uint8_t remap[256]);
void GetStandardPixelFormat(int16_t depth, bool grey, ColorTable*& table, int16_t& pixelType,
                            int16_t& componentCount, int16_t& componentSize, bool tinted);
// Frees a table unless it is one of the shared ones (null ignored).
void DisposeColorTable(ColorTable* table);
// Frees a table unless it is the engine's shared default table (which the
// engine registers).
void ReleaseColorTable(ColorTable* table);
void SetEngineDefaultColorTable(ColorTable* table);

void InitPortPixelRecord(PortPixelRecord& record, const ShortRect& rect, void* buffer);
int32_t RowBytesForDepth(int32_t width, int16_t depth);
// mode 1 is greyscale.
void ClampDrawingDepth(int16_t mode, bool deep, int16_t& depth, bool& grey);
