#pragma once
// The print suite ('prnt', version 1, 5 slots): the automatic process
// screens, PostScript hexadecimal image data in and out, and RGB and CMYK
// samples to gray for gray printing.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/Fixed.h"

namespace prnt {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kPrint, Index, Signature>;

// (resolution, frequency, then out: the cyan, magenta, yellow and black
// frequencies, the four angles in the same order, then the accurate,
// alternate and centimetre flags). The colour subsystem installs its
// automatic screens here at start-up; until then the cell is not implemented.
using ComputeScreens = Slot<0, int16_t(Fixed, Fixed, Fixed*, Fixed*, Fixed*, Fixed*, Fixed*, Fixed*,
                                       Fixed*, Fixed*, uint8_t, uint8_t, uint8_t)>;
// (text, destination, odd-nibble flag, characters in / consumed out,
// nibbles wanted in / produced out): answers the characters consumed.
// Non-digits are skipped; a last single digit stays as the pending high
// nibble of the destination byte.
using DecodeHex = Slot<1, int32_t(const uint8_t*, uint8_t*, int16_t, int32_t*, int32_t*)>;
// (source, destination, count, characters written out, comment flag,
// line-feed flag): lines of at most 32 bytes as upper-case digits, each
// after a "%" with the comment flag, ended by a carriage return and, with
// the flag, a line feed.
using EncodeHex = Slot<2, void(const uint8_t*, uint8_t*, int32_t, int32_t*, uint8_t, uint8_t)>;
// (red, green, blue, destination, rows, columns, source stride, destination stride)
using RGBToGray = Slot<3, void(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int16_t,
                               int16_t, int32_t, int32_t)>;
// (cyan, magenta, yellow, black, destination, rows, columns, source stride,
// destination stride)
using CMYKToGray = Slot<4, void(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                uint8_t*, int16_t, int16_t, int32_t, int32_t)>;

}  // namespace prnt

// The luminance tables for gray printing: 768 bytes, the red, green and blue
// tables of 256 entries one after the other (about 0.30, 0.59 and 0.11 of
// their index; the three entries of one index never add up to more than it).
// Plug-ins get their address as the property ('8RUZ', 'glut').
const uint8_t* LuminanceTables();

void InstallPrintRoutines();
