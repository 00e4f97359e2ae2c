#pragma once
// Every copy of pixels between memory buffers, offscreen ports, windows and
// printer pages: a source and a destination (a drawing port, a pixel record
// or a one-bit bitmap), their rectangles, a transfer mode and an optional
// mask region. Buffer pixels are uploaded into GDI bitmaps first; direct
// colour is dithered for palette destinations in mode 64; printers take
// their own path.
//
// Transfer modes: 0 copy, 1 or, 2 xor, 3 destination AND NOT source, 7 and,
// 27 whiteness, 64 dithered copy; any other copies.
#include <cstdint>
#include <functional>
#include <variant>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PortRegion;

// A one-bit bitmap in memory: rows of rowBytes bytes, bit 7 leftmost.
struct OneBitBitmap {
  void* baseAddress = nullptr;
  uint16_t rowBytes = 0;
  ShortRect bounds;
};

// Rectangles are in the port's local coordinates, or relative to the
// bounds' top-left for pixel records and one-bit bitmaps.
using PixelDescriptor = std::variant<DrawingPort*, PortPixelRecord*, OneBitBitmap*>;

constexpr int16_t kTransferCopy = 0;
constexpr int16_t kTransferOr = 1;
constexpr int16_t kTransferXor = 2;
constexpr int16_t kTransferBic = 3;
constexpr int16_t kTransferAnd = 7;
constexpr int16_t kTransferWhiteness = 27;
constexpr int16_t kTransferDitherCopy = 64;

DWORD RasterOpForTransferMode(int16_t mode);

int16_t TransferPortPixelsRect(const PixelDescriptor& source, const PixelDescriptor& destination,
                               const ShortRect& sourceRect, const ShortRect& destinationRect, int16_t mode,
                               const PortRegion* mask);
int16_t TransferMaskedPortPixelsRect(const PixelDescriptor& source, const PixelDescriptor& mask,
                                     const PixelDescriptor& destination, const ShortRect& sourceRect,
                                     const ShortRect& maskRect, const ShortRect& destinationRect);
// Puts the source buffer's pixels into the source's bitmap; answers whether
// the transfer is already done (the one-bit "bic" into 8 bits).
bool UploadPortPixels(PortPixelRecord* source, PortPixelRecord* destination, POINT sourceOffset,
                      POINT destinationOffset, int width, int height, DWORD rop, int16_t mode);

void PackXrgbRowToBgr(const uint8_t* source, uint8_t* destination, int32_t pixels);
// Rows of x, red, green, blue pixels into bottom-up blue, green, red rows
// padded with zeros to paddedRowBytes.
void ConvertXrgbBandToBgrDib(const uint8_t* source, int32_t sourceRowBytes, int32_t rows, int32_t pixels,
                             uint8_t* destination, int32_t paddedRowBytes);
void FlipRowsInPlace(uint8_t* buffer, int32_t rowBytes, int32_t rows);

// The printing path (the destination's printer flag set). The caller's
// buffer is left as it was: conversions work on a copy.
void PrintOneBitPixels(PortPixelRecord* source, PortPixelRecord* destination, const ShortRect& sourceRect,
                       const ShortRect& destinationRect);
void PrintDeepPixels(PortPixelRecord* source, PortPixelRecord* destination, const ShortRect& sourceRect,
                     const ShortRect& destinationRect);

void ResetTransferPixelRecord();
void ReleaseTransferPixelRecord();

// What the transfer asks of the pixel routines and of printing: the ordered
// dither of direct-colour rows into 4-bit and 8-bit rows (source, destination,
// rows, width, source row bytes, destination row bytes, dither phase h and
// v), redrawing the software tool cursor afterwards, and whether the print
// has been cancelled. A dither that is not installed raises 0x8001.
struct PixelTransferServices {
  using Dither = std::function<void(const uint8_t* source, uint8_t* destination, int rows, int width,
                                    int sourceRowBytes, int destinationRowBytes, int phaseH, int phaseV)>;
  Dither ditherTo4;
  Dither ditherTo8;
  std::function<void()> drawToolCursor;
  std::function<bool()> printAborted;
};
PixelTransferServices& ThePixelTransferServices();
