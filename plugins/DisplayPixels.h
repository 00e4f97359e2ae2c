#pragma once
// Drawing pixel maps: plug-in modules hand the host their previews this way,
// and the engine's render caches draw and copy out their renderings through
// the same pipeline. Large requests go in bands of one shared buffer.
#include <cstdint>

#include "imagedata/DisplayPixelMap.h"
#include "platform/gdi/Gdi.h"

// Draws the source rectangle of the map with its top-left at (row, column):
// into the device context when one is given, else into the current port.
// False when the request is refused (an unknown version or mode, an indexed
// or duotone map while the active view shows no such document, a
// rectangle out of range) or no buffer can be had.
bool DisplayPixels(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column, HDC dc = nullptr);
bool DisplayPixelsWithoutView(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column);
// The same pipeline into a caller's 24-bit rows (blue, green, red).
bool DisplayPixelsTiled(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column,
                        uint8_t* rows, int32_t rowBytes);

// The largest buffer one band uses (the shared buffers' size).
int32_t DisplayPixelsBandBytes();
// The engine reaches the pipeline through its display entries.
void InstallDisplayPixels();
