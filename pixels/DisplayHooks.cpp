/*
 * Fills the drawing layer's hook tables with small adapters that forward to the routine slots. The
 * screen conversion adapters narrow the caller's sizes and phases to 16 bits, so these must fit,
 * and pass the vertical phase before the horizontal one, the reverse of the hook's order. Where a
 * slot has no source stride, a padded source is split into single-row calls. The 4- and 8-bit
 * dithers are set up once and shared by the display and transfer tables.
 */
#include "pixels/DisplayHooks.h"

#include <cstdint>

#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortServices.h"

namespace {

// A screen conversion over rows that may be padded: one call when the
// source rows follow each other (`bytes` a pixel), else one call a row.
template <class Slot>
DisplayRowConverter ScreenConverter(int bytes) {
  return [bytes](const uint8_t* source, uint8_t* destination, int rows, int width, int sourceRowBytes,
                 int destinationRowBytes, int phaseH, int phaseV) {
    // With 4 bytes a pixel and a width of 10, a row stride of 40 takes the single call; 48 means 8
    // bytes of padding, which the slot could not skip.
    if (sourceRowBytes == width * bytes) {
      Slot::Call(source, destination, int16_t(rows), int16_t(width), int16_t(phaseV), int16_t(phaseH),
                 int16_t(destinationRowBytes), 1);
      return;
    }
    // Each call starts its own dither row, so y is added to the phase: with phaseV 3, row 2 is
    // dithered as row 5, just as in a single call.
    for (int y = 0; y < rows; ++y)
      Slot::Call(source + size_t(y) * size_t(sourceRowBytes), destination + size_t(y) * size_t(destinationRowBytes),
                 1, int16_t(width), int16_t(phaseV + y), int16_t(phaseH), int16_t(destinationRowBytes), 1);
  };
}

void PixelsToGrayRows(const uint8_t* source, uint8_t* destination, int rows, int width, int sourceRowBytes,
                      int destinationRowBytes, int, int) {
  if (sourceRowBytes == width * 4) {
    disp::PixelsToGray::Call(source, destination, int16_t(rows), int16_t(width), int16_t(destinationRowBytes));
    return;
  }
  for (int y = 0; y < rows; ++y)
    disp::PixelsToGray::Call(source + size_t(y) * size_t(sourceRowBytes),
                             destination + size_t(y) * size_t(destinationRowBytes), 1, int16_t(width),
                             int16_t(destinationRowBytes));
}

void PrepareGrayRows(const uint8_t* source, uint8_t* destination, int rows, int width, int sourceRowBytes,
                     int destinationRowBytes, int, int) {
  // This slot takes a source stride, so padded rows need no splitting.
  disp::GrayThroughCachedMap2::Call(source, destination, int16_t(rows), int16_t(width), sourceRowBytes, 1,
                                    int16_t(destinationRowBytes));
}

void UnsupportedRows(const uint8_t*, uint8_t*, int, int, int, int, int, int) { disp::UnsupportedConversion::Call(); }

}  // namespace

void InstallDisplayHooks() {
  DisplayRoutines& display = TheDisplayRoutines();
  display.greyPreparation = PrepareGrayRows;
  display.greyTo1 = ScreenConverter<disp::GrayToBitmapDither>(1);
  display.greyTo2 = UnsupportedRows;
  display.greyTo4 = ScreenConverter<disp::GrayToVGAPlanes>(1);
  display.ditherTo4 = ScreenConverter<disp::PixelsToVGAPlanes>(4);
  display.ditherTo8 = ScreenConverter<disp::PixelsToCubeDither>(4);
  display.alternative8 = ScreenConverter<disp::PixelsToCubeDiffuse>(4);
  display.pack16 = ScreenConverter<disp::PixelsTo555Dither>(4);
  display.rgbToGrey8 = PixelsToGrayRows;
  display.displayAdjustment = [](uint8_t* pixels, int32_t count) { conv::MapPixelChannels::Call(pixels, count); };
  display.rgbToGrey = [](uint8_t* pixels, int32_t count) { conv::PackedRGBToGray::Call(pixels, pixels, count); };
  display.displayRoutineFlag = [](bool raised) { core::SetModeFlag::Call(raised ? 1 : 0); };

  PixelTransferServices& transfer = ThePixelTransferServices();
  // Copied from the display table, so these lines must follow the assignments above.
  transfer.ditherTo4 = display.ditherTo4;
  transfer.ditherTo8 = display.ditherTo8;
  transfer.drawToolCursor = DrawSoftwareCursor;
  DrawingPortServices().eraseToolCursor = EraseSoftwareCursor;

}
