#pragma once
// A description of pixels to show: 8-bit samples over a rectangle, planar or
// interleaved, read in an image mode, optionally with masks that make parts
// of them transparent. The plug-in host draws such a map into the current
// port or converts it to 24-bit rows; the engine's own caches describe their
// renderings the same way and reach the host through these entries, which
// it registers at start-up.
#include <cstdint>
#include <functional>

#include "imagedata/ImageMode.h"
#include "toolbox/LongRect.h"

// One mask of a chain (also the matte): kind 0 to 4 in a chain, 1 to 3 for a
// matte.
struct PixelMaskDescription {
  const PixelMaskDescription* next = nullptr;
  const uint8_t* maskData = nullptr;
  int32_t colBytes = 1;
  int32_t rowBytes = 0;
  int32_t kind = 0;
};

struct DisplayPixelMap {
  int32_t version = 1;  // 0: no masks or matte; above 1: refused
  LongRect bounds;
  ImageMode mode = kModeGrayscale;
  int32_t colBytes = 1;    // between neighbouring samples of a row
  int32_t rowBytes = 0;    // between rows
  int32_t planeBytes = 0;  // between the planes of a colour map
  const uint8_t* baseAddr = nullptr;  // the sample at the bounds' top-left
  const PixelMaskDescription* matte = nullptr;
  const PixelMaskDescription* masks = nullptr;
  int32_t maskPhaseCol = 0;  // offset of the transparency grid
  int32_t maskPhaseRow = 0;
};

struct DisplayPixelsEntries {
  // Draws the source rectangle of the map with its top-left at (row,
  // column) of the current port; false when refused.
  std::function<bool(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column)> withoutView;
  // Converts the source rectangle into 24-bit rows (blue, green, red) of a
  // buffer, starting at (row, column) of it.
  std::function<bool(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column, uint8_t* rows,
                     int32_t rowBytes)>
      tiled;
};
DisplayPixelsEntries& GetDisplayPixelsEntries();
