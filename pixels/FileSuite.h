#pragma once
// The 'file' suite: byte-level packing for the file formats and the plane
// stream. PackBits of 8-bit rows and of 16-bit units, packed-size estimates,
// 1-, 2- and 4-bit samples, 5-5-5 words, horizontal differencing, sign
// flipping and tests on packed pixels. The TIFF strip codecs (slots 16 and
// 18-20) are installed by the TIFF code.
//
// PackBits: each packet is a signed header h and its data: h 0..127, h + 1
// literal items; h -1..-127, one item repeated 1 - h times; h -128, nothing.
// Items are bytes, or 16-bit units in slots 9 and 10. Each row is coded on
// its own. The decoders never read past the packed data they are given: they
// answer false instead, and the caller reports a damaged packed row.
#include <cstdint>

#include "pixels/RoutineTable.h"

namespace file {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kFile, Index, Signature>;

// (requested, available): the size of a file buffer, 1,024 to 65,536.
using ClampBufferSize = Slot<0, int32_t(int32_t, int32_t)>;
// (rows, sizes (added to, one per row), rows, columns, stride): the exact
// packed size of each row.
using AddPackedRowSizes = Slot<1, void(const uint8_t*, int16_t*, int16_t, int16_t, int32_t)>;
// (rows, output pointers (one per row, each left past its row's packets),
// rows, columns, stride)
using PackBitsRows = Slot<2, void(const uint8_t*, uint8_t**, int16_t, int16_t, int32_t)>;
// (row starts, destination, rows, columns, destination stride, source
// bytes): unpacks each row until it has its columns; the rows lie within the
// source bytes from the first row's start. False when a packet overruns its
// row or the packed data ends.
using UnpackBitsRows = Slot<3, bool(const uint8_t* const*, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// Packed 32-bit pixels (extra byte first), rows, columns, stride in pixels.
using AllPixelsGray = Slot<4, bool(const uint8_t*, int16_t, int16_t, int16_t)>;
using AllPixelsBilevel = Slot<5, bool(const uint8_t*, int16_t, int16_t, int16_t)>;
using AnyExtraByteSet = Slot<6, bool(const uint8_t*, int16_t, int16_t, int16_t)>;
// (source, destination, count, first sample index): one byte per sample.
using UnpackNibbles = Slot<7, void(const uint8_t*, uint8_t*, int16_t, int16_t)>;
using UnpackTwoBitSamples = Slot<8, void(const uint8_t*, uint8_t*, int16_t, int16_t)>;
// (source pointer, destination pointer, unit count): one row of 16-bit
// units; the pointers advance past what was read and written.
using PackBits16 = Slot<9, void(const uint8_t**, uint8_t**, int16_t)>;
// (source pointer, destination pointer, unit count, source bytes): false
// when the packed data ends before the units are produced.
using UnpackBits16 = Slot<10, bool(const uint8_t**, uint8_t**, int16_t, int32_t)>;
// (words, red, green, blue, count)
using Unpack555 = Slot<11, void(const uint8_t*, uint8_t*, uint8_t*, uint8_t*, int16_t)>;
// (red, green, blue, words, count)
using Pack555 = Slot<12, void(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int16_t)>;
// (sample bytes, destination, count)
using PackNibbles = Slot<13, void(const uint8_t*, uint8_t*, int16_t)>;
using PackTwoBitSamples = Slot<14, void(const uint8_t*, uint8_t*, int16_t)>;
using QueryExtraCodec = Slot<15, int16_t()>;
// (source, destination, source bytes, output bytes)
using UnpackBitsChecked = Slot<17, bool(const uint8_t*, uint8_t*, int32_t, int32_t)>;
// (buffer, rows, columns, samples per pixel)
using DifferenceRows = Slot<21, void(uint8_t*, int16_t, int16_t, int16_t)>;
using UndifferenceRows = Slot<22, void(uint8_t*, int16_t, int16_t, int16_t)>;
// (source, destination, rows, columns, first sample index, sample step,
// source stride, destination stride, scale)
using ExpandNibbleSamples =
    Slot<23, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int32_t, int32_t, uint8_t)>;
using ExpandTwoBitSamples =
    Slot<24, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int32_t, int32_t, uint8_t)>;
using ExpandBitSamples =
    Slot<25, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t, int32_t, int32_t, uint8_t)>;
// (source, destination, rows, columns, stride): destination = source + 2 x
// destination.
using AccumulateBitPlane = Slot<26, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t)>;
// (buffer, step, count)
using FlipSignBits = Slot<27, void(uint8_t*, int16_t, int32_t)>;
// (sizes, rows, columns): the packed size of a row of one repeated byte.
using AddConstantRowSizes = Slot<28, void(int16_t*, int16_t, int16_t)>;
// (value, output pointers, rows, columns)
using PackConstantRows = Slot<29, void(uint8_t, uint8_t**, int16_t, int16_t)>;
// (packed pixels, red, green, blue, alpha out, rows, columns, packed stride
// in pixels, plane stride, three flag bytes)
using ExtractMatte = Slot<30, void(const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int16_t, int16_t,
                                   int16_t, int16_t, uint8_t*, uint8_t*, uint8_t*)>;

// The most bytes PackBits gives a row of n items of s bytes: n x s plus one
// header for every 128 items.
constexpr int32_t PackBitsWorstCase(int32_t items, int32_t itemBytes = 1) {
  return items * itemBytes + (items + 127) / 128;
}

}  // namespace file

void InstallFileRoutines();
