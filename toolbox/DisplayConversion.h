#pragma once
// Converting a band of document pixels into the display form of a pixel
// record: the depth clamped to what the display shows, the row bytes
// checked, and the rows converted through the display routines of the pixel
// routine table, which that layer installs here.
#include <cstdint>
#include <functional>

#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/LongRect.h"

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

// ---- Drawing a channel plane into a pixel record ----
// A plane of the image data model; the drawing layer reaches its tiles only
// through the services below.
class TTiledPlane;

struct PlaneDrawingServices {
  // Calls the visitor for every tile piece of the plane inside the rectangle
  // (plane coordinates), with the address of the piece's top-left sample and
  // the row stride, the tile read-locked meanwhile (the image data model).
  using PieceVisitor = std::function<void(const LongRect& piece, const uint8_t* samples, int rowStride)>;
  std::function<void(const TTiledPlane* plane, const LongRect& rect, const PieceVisitor& visit)> forEachTilePiece;
  // The shared row buffer: taken with its size, then given back (a buffer of
  // the drawing layer's own when none is registered).
  std::function<uint8_t*(int32_t& size)> takeRowBuffer;
  std::function<void()> releaseRowBuffer;
  // The pixel routines. Magnifying sampler (1:1 and magnifications): output
  // sample (r, c) is source sample ((phaseV + r) / m, (phaseH + c) / m).
  std::function<void(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int rows,
                     int columns, int magnitude, int phaseV, int phaseH)>
      magnifySamples;
  // Reducing sampler: output sample (r, c) is source sample (r x f, c x f).
  std::function<void(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int rows,
                     int columns, int factor)>
      reduceSamples;
  // Converts the strip buffer (a border of one sample all round: the view's
  // neighbouring samples) into rows of the record from recordRow on, by the
  // conversion mode.
  std::function<void(const uint8_t* strip, int stripStride, int rows, int width, PortPixelRecord* record,
                     int recordRow, int16_t mode)>
      convertStrip;
};
PlaneDrawingServices& ThePlaneDrawingServices();

// Draws the plane into the record's pixels, strip by strip of the record's
// rows: rect is the record's area in view coordinates, source limits the
// plane area drawn, zoom is a view zoom factor (2 and more reduce 1:n, -n
// magnifies n:1). Samples outside the source are 0.
void DrawPlaneIntoPortPixels(PortPixelRecord* record, const LongRect& rect, const TTiledPlane* plane, int16_t mode,
                             const LongRect& source, int16_t zoom);
