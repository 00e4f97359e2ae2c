#include "toolbox/DisplayConversion.h"

#include <cstring>

#include "toolbox/ColorTable.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/StandardColorTables.h"

namespace {

void Run(const DisplayRowConverter& routine, const uint8_t* source, uint8_t* destination, int rows, int width,
         int sourceRowBytes, int destinationRowBytes) {
  if (!routine) RaiseFailure(kUnimplemented);
  routine(source, destination, rows, width, sourceRowBytes, destinationRowBytes, 0, 0);
}

// Raised flag of the display routines for the length of a conversion.
struct DisplayRoutineFlag {
  DisplayRoutineFlag() {
    if (TheDisplayRoutines().displayRoutineFlag) TheDisplayRoutines().displayRoutineFlag(true);
  }
  ~DisplayRoutineFlag() {
    if (TheDisplayRoutines().displayRoutineFlag) TheDisplayRoutines().displayRoutineFlag(false);
  }
};

}  // namespace

DisplayRoutines& TheDisplayRoutines() {
  static DisplayRoutines routines;
  return routines;
}

void ConvertPixelsForDisplay(DisplayConversionRequest& request) {
  auto invalid = [&] {
    if (request.failureCode != 0) RaiseFailure(request.failureCode);
  };
  PortPixelRecord* record = request.record;
  int16_t mode = request.mode;
  if (mode != 1 && mode != 3 && mode != 4 && mode != 5 && mode != 6 && mode != 9) {
    invalid();
    mode = 3;
  }
  int16_t depth = request.depth == 24 ? 32 : request.depth;
  if (depth != 32 && depth != 16 && depth != 8 && depth != 4 && depth != 2 && depth != 1) {
    invalid();
    depth = 8;
  }
  auto* source = static_cast<uint8_t*>(record->baseAddress);
  auto* destination = static_cast<uint8_t*>(request.destination);
  const bool inPlace = destination == source;
  if (inPlace && (record->rowBytes & kRowBytesMask) != 0) invalid();
  ClampDrawingDepth(mode, false, depth, request.grey);
  const int width = record->bounds.right - record->bounds.left;
  const int rows = record->bounds.bottom - record->bounds.top;
  const int rowBytes = (record->rowBytes & kRowBytesMask) != 0 && !inPlace ? (record->rowBytes & 0x7FFF)
                                                                           : RowBytesForDepth(width, depth);
  if ((inPlace && ((mode == 1 && width < rowBytes) || 4 * width < rowBytes)) ||
      int64_t(rowBytes) * 8 < int64_t(width) * depth || rowBytes > kRowBytesMask)
    invalid();
  const int sourceRowBytes = mode == 1 ? width : width * 4;
  DisplayRoutines& routines = TheDisplayRoutines();
  if ((mode == 4 || mode == 5) && routines.hslToRgb)
    for (int y = 0; y < rows; ++y)
      routines.hslToRgb(source + size_t(y) * size_t(sourceRowBytes), width, mode, request.hslArgument1,
                        request.hslArgument2);
  const bool adjust = routines.displayAdjustmentOn && routines.displayAdjustmentOn();
  {
    DisplayRoutineFlag flag;
    auto perRow = [&](const std::function<void(uint8_t*, int32_t)>& pass) {
      if (!pass) return;
      for (int y = 0; y < rows; ++y) pass(source + size_t(y) * size_t(sourceRowBytes), width);
    };
    if (mode == 1) {
      if (depth < 8) {
        Run(routines.greyPreparation, source, source, rows, width, sourceRowBytes, sourceRowBytes);
        Run(depth == 1 ? routines.greyTo1 : depth == 2 ? routines.greyTo2 : routines.greyTo4, source, destination,
            rows, width, sourceRowBytes, rowBytes);
      } else if (!inPlace || sourceRowBytes != rowBytes || adjust) {
        for (int y = 0; y < rows; ++y)
          std::memmove(destination + size_t(y) * size_t(rowBytes), source + size_t(y) * size_t(sourceRowBytes),
                       size_t(width));
      }
    } else if (request.grey) {
      if (adjust) perRow(routines.displayAdjustment);
      if (depth < 8) {
        perRow(routines.rgbToGrey);
        Run(depth == 1 ? routines.greyTo1 : depth == 2 ? routines.greyTo2 : routines.greyTo4, source, destination,
            rows, width, sourceRowBytes, rowBytes);
      } else {
        Run(routines.rgbToGrey8, source, destination, rows, width, sourceRowBytes, rowBytes);
        depth = 8;
      }
    } else {
      if (adjust) perRow(routines.displayAdjustment);
      if (depth == 4) {
        Run(routines.ditherTo4, source, destination, rows, width, sourceRowBytes, rowBytes);
      } else if (depth == 8) {
        Run(request.alternative8 && adjust ? routines.alternative8 : routines.ditherTo8, source, destination, rows,
            width, sourceRowBytes, rowBytes);
      } else if (depth == 16) {
        Run(routines.pack16, source, destination, rows, width, sourceRowBytes, rowBytes);
      } else if (depth == 32) {
        // Backwards when converting in place.
        for (int y = rows - 1; y >= 0; --y)
          std::memmove(destination + size_t(y) * size_t(rowBytes), source + size_t(y) * size_t(sourceRowBytes),
                       size_t(width) * 4);
      }
    }
  }
  record->baseAddress = destination;
  if (ColorDrawingAvailable()) {
    record->rowBytes = uint16_t(rowBytes | kPixelRecordFlag);
    record->version = 4;
    record->packType = 0;
    record->packSize = 0;
    record->pixelSize = depth;
    record->horizontalResolution = record->verticalResolution = 0x00480000;
    GetStandardPixelFormat(depth, request.grey, record->colorTable, record->pixelType, record->componentCount,
                           record->componentSize, true);
    record->planeBytes = 0;
    record->reserved = 0;
  } else {
    record->rowBytes = uint16_t(rowBytes);
  }
  request.depth = depth;
}
