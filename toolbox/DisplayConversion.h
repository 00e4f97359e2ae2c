#pragma once
// Converting a band of document pixels into the display form of a pixel
// record: the depth clamped to what the display shows, the row bytes
// checked, and the rows converted through the display routines of the pixel
// routine table, which that layer installs here.
#include <cstdint>
#include <functional>

#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"

struct DisplayConversionRequest {
  PortPixelRecord* record = nullptr;
  void* destination = nullptr;
  int16_t mode = 3;  // image mode: 1 greyscale (one byte a pixel), others four bytes a pixel
  int16_t depth = 32;
  bool grey = false;  // in and out
  int32_t hslArgument1 = 0;
  int32_t hslArgument2 = 0;
  ErrorCode failureCode = 0;  // raised on invalid input when not 0
  bool alternative8 = false;
};

// Row converters: source, destination, rows, width, source row bytes,
// destination row bytes, dither phase h and v.
using DisplayRowConverter = std::function<void(const uint8_t* source, uint8_t* destination, int rows, int width,
                                               int sourceRowBytes, int destinationRowBytes, int phaseH, int phaseV)>;
struct DisplayRoutines {
  DisplayRowConverter greyTo1, greyTo2, greyTo4, greyPreparation;
  DisplayRowConverter ditherTo4, ditherTo8, alternative8, pack16, rgbToGrey8;
  // In place over a run of 32-bit pixels.
  std::function<void(uint8_t* pixels, int32_t count)> displayAdjustment, rgbToGrey;
  std::function<void(uint8_t* pixels, int32_t count, int16_t mode, int32_t a, int32_t b)> hslToRgb;
  std::function<bool()> displayAdjustmentOn;
  std::function<void(bool raised)> displayRoutineFlag;
};
DisplayRoutines& TheDisplayRoutines();

void ConvertPixelsForDisplay(DisplayConversionRequest& request);
