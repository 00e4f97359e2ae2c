#pragma once
// The 'disp' suite: document samples to screen pixels, and the drawing of
// pixel records and masks onto ports and the screen; the 'curs' suite and
// the software tool cursor.
//
// Screen forms: packed 32-bit pixels (byte 0 mask or opacity, bytes 1-3
// red, green, blue); 16-bit 5-5-5 pixels in the machine's order; 8-bit
// indices of the 6 x 6 x 6 colour cube, 10 + 36 r + 6 g + b; four 1-bit
// planes per output row (red, green, blue, intensity, each a quarter of
// the destination stride); one byte of sixteen grey levels; 1-bit rows, the
// leftmost pixel in the high-order bit, a set bit white.
//
// The sample routines take (source, destination, rows, columns, source
// stride, column step[, destination stride]); the column step lets a reduced
// view take every n-th sample. Routines without a destination stride, and
// the packed pixels and grey samples read by the screen conversions, have
// their rows one after another. A zoom z turns each source pixel into z
// output pixels and each source row into z output rows; the dither row and
// column advance per output row and pixel. Counts of 0 or less do nothing.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PortRegion;

namespace disp {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kDisplay, Index, Signature>;

using P = const uint8_t*;
// (source, destination, rows, columns, source stride, column step,
// destination stride)
using PlaneRoutine = void(P, uint8_t*, int16_t, int16_t, int32_t, int16_t, int16_t);
// (source, destination, rows, columns, source stride, column step)
using PixelRowsRoutine = void(P, uint8_t*, int16_t, int16_t, int32_t, int16_t);
// (source, destination, rows, columns, dither row, dither column,
// destination stride, zoom)
using ScreenRoutine = void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);

// The pixel area the painting engine sizes its screen-update steps by.
using DisplayChunkArea = Slot<0, int32_t()>;
// (source record, destination record, source rectangle, destination
// rectangle, transfer mode, mask region or null)
using TransferPixels = Slot<1, int16_t(PortPixelRecord*, PortPixelRecord*, const ShortRect*,
                                       const ShortRect*, int16_t, const PortRegion*)>;
// (source, mask, destination records; source, mask and destination rectangles)
using TransferMaskedPixels = Slot<2, int16_t(PortPixelRecord*, PortPixelRecord*, PortPixelRecord*,
                                             const ShortRect*, const ShortRect*, const ShortRect*)>;
// (1-bit bitmap record, source rectangle, destination rectangle, mask region
// or null): XORs the bitmap onto the current port, sparing the screen under
// the cursor where the bits there are all clear.
using XorMaskToScreen =
    Slot<3, void(PortPixelRecord*, const ShortRect*, const ShortRect*, const PortRegion*)>;
// (source words, destination, rows, row bytes, pattern row, pattern shift,
// 8-byte pattern): rows one after another.
using AndRowsWithPattern = Slot<4, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, P)>;
// (1-bit mask record, band bitmap record, pattern A, pattern B, selector):
// the mask's pixels on the current port, in bands of at most 16 rows,
// ANDed with pattern A (selector 0, after clearing the mask's pixels) or B.
using DrawPatternedMask = Slot<5, void(PortPixelRecord*, PortPixelRecord*, P, P, uint8_t)>;
using CopySamples = Slot<6, PlaneRoutine>;
// Through red map[display grey map[v]], kept in two caches of their own.
using GrayThroughCachedMap = Slot<7, PlaneRoutine>;
using GrayThroughCachedMap2 = Slot<8, PlaneRoutine>;
using GrayThroughRedMap = Slot<9, PlaneRoutine>;
// (256-byte map): copied.
using SetPrivateGrayMap = Slot<10, void(P)>;
using GrayThroughPrivateMap = Slot<11, PlaneRoutine>;
// Each sample into one byte of successive 32-bit pixels (the caller offsets
// the destination to choose the byte).
using SamplesToPixelByte = Slot<12, PixelRowsRoutine>;
// (0, g, g, g) with g = display grey map[v]; and g alone into one byte.
using GrayToPixels = Slot<13, PixelRowsRoutine>;
using GrayToPixelByte = Slot<14, PixelRowsRoutine>;
// (768-byte palette): copied.
using SetPaletteMaps = Slot<15, void(P)>;
// (0, red[v], green[v], blue[v]) from the palette maps.
using IndexToPixels = Slot<16, PixelRowsRoutine>;
// (P1, P2, P3, destination, rows, columns, source stride, column step):
// (0, P1, P2, P3).
using PlanesToPixels = Slot<17, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int16_t)>;
// (P1, P2, P3, P4, ...): (P1, P2, P3, P4).
using FourPlanesToPixels = Slot<18, void(P, P, P, P, uint8_t*, int16_t, int16_t, int32_t, int16_t)>;
// (source bits, destination bits, first source bit, rows, columns, source
// row bytes, bit step, destination row bytes)
using SubsampleBits = Slot<19, void(P, uint8_t*, int32_t, int16_t, int16_t, int32_t, int16_t, int16_t)>;
// (bank index 0..24, 256-byte map): copied into the overlay bank.
using SetOverlayMap = Slot<20, void(int16_t, P)>;
// (packed pixels in place, count, bank index, red, green, blue)
using OverlayColorByMap = Slot<21, void(uint8_t*, int32_t, int16_t, uint8_t, uint8_t, uint8_t)>;
using PixelsTo555Dither = Slot<22, ScreenRoutine>;
using PixelsToCubeDither = Slot<23, ScreenRoutine>;
// Error diffusion: the dither row is the first row number, whose parity sets
// each row's direction; the dither column is not read.
using PixelsToCubeDiffuse = Slot<24, ScreenRoutine>;
// The source may be the destination.
using PixelsToVGAPlanes = Slot<25, ScreenRoutine>;
// (packed pixels, destination, rows, columns, destination stride)
using PixelsToGray = Slot<26, void(P, uint8_t*, int16_t, int16_t, int16_t)>;
using GrayToVGAPlanes = Slot<27, ScreenRoutine>;
using GrayToSixteenLevels = Slot<28, ScreenRoutine>;
// Raises 0x8001: a conversion this system does not provide (2-bit screens).
using UnsupportedConversion = Slot<29, void()>;
using GrayToBitmapDither = Slot<30, ScreenRoutine>;
// (packed pixels in place, count, colour as its four bytes in memory order):
// each pixel over the colour by its byte 0; byte 0 becomes 0.
using CompositeOverColor = Slot<31, void(uint8_t*, int32_t, uint32_t)>;
// (pixels, rows, columns, row phase, column phase, square size (a power of
// two), colour A, colour B): over a checkerboard, and the checkerboard alone.
using CompositeOverChecker = Slot<32, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, uint32_t, uint32_t)>;
using FillChecker = Slot<33, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, uint32_t, uint32_t)>;
// (source bits, destination bits, rows, columns, source row bytes,
// destination row bytes, zoom)
using ZoomBits = Slot<34, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (source, destination, rows, columns, source stride, destination stride, zoom)
using ZoomBytes = Slot<35, void(P, uint8_t*, int16_t, int16_t, int32_t, int16_t, int16_t)>;
// (source, destination, rows, columns, zoom): one byte of each 32-bit pixel
// (the caller offsets both pointers), and whole pixels.
using ZoomPixelByte = Slot<36, void(P, uint8_t*, int16_t, int16_t, int16_t)>;
using ZoomPixels = Slot<37, void(P, uint8_t*, int16_t, int16_t, int16_t)>;
using Reserved38 = Slot<38, bool()>;
using Reserved40 = Slot<40, bool()>;
using Reserved42 = Slot<42, bool()>;

}  // namespace disp

namespace curs {
// (1-bit bitmap record, its bounds relative to the hot spot; a second
// argument not read): installs the cursor image for the focused view, or
// redraws the installed one; answers the focused view.
using SetSoftwareCursor = RoutineSlot<Suite::kCursor, 0, void*(PortPixelRecord*, void*)>;
// The largest image side the brush-outline cursor may have: 256.
using MaxSoftwareCursorSize = RoutineSlot<Suite::kCursor, 1, int16_t()>;
}  // namespace curs

// The software tool cursor: a 1-bit image XORed over the focused view while
// the system cursor is hidden. Each erase undoes the matching draw.
void EraseSoftwareCursor();
void DrawSoftwareCursor();
void TrackSoftwareCursor();
// The cursor was set for the pointer: an outline still drawn while another
// cursor shows is taken off its view, focused or not.
void SettleSoftwareCursor();
// The view goes away: the outline no longer belongs to it.
void ForgetSoftwareCursorView(const void* view);
void DisposeSoftwareCursor();

void InstallDisplayRoutines();
