#pragma once
// The 'memo' suite: buffer primitives over runs and areas of bytes and 1-bit
// areas, lookup-table mapping, sums and bounds, pattern replication and
// gradients.
//
// A run is (pointer, 32-bit count); a count of 0 or less does nothing. An area
// is (pointer, 16-bit rows, 16-bit columns, signed row stride); an empty area
// does nothing (predicates answer true, searches answer nothing found). A
// 1-bit area adds a bit offset: the first column of each row is bit
// (offset mod 8), counted from the high-order bit, of byte (offset div 8).
// A set bit is black (byte 0), a clear bit white (byte 255).
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/ShortRect.h"

namespace memo {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kMemory, Index, Signature>;

using PeekByte = Slot<0, int16_t(const uint8_t*)>;
// (source, destination, count): forward, byte by byte, so an overlapping
// destination just after the source repeats the source's first bytes.
using CopyBytes = Slot<1, void(const uint8_t*, uint8_t*, int32_t)>;
// (source, destination, rows, columns, source stride, destination stride)
using CopyArea = Slot<2, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (source, destination, rows, columns, source bit offset, destination bit
// offset, source stride, destination stride)
using CopyBitArea = Slot<3, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                 int32_t, int32_t)>;
using SwapBytes = Slot<4, void(uint8_t*, uint8_t*, int32_t)>;
using SwapArea = Slot<5, void(uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (destination, count, value)
using FillBytes = Slot<6, void(uint8_t*, int32_t, uint8_t)>;
// (destination, rows, columns, stride, value)
using FillArea = Slot<7, void(uint8_t*, int16_t, int16_t, int32_t, uint8_t)>;
// (destination, count of 32-bit words, bytes b0 b1 b2 b3 in memory order)
using FillLongs = Slot<8, void(uint8_t*, int32_t, uint8_t, uint8_t, uint8_t, uint8_t)>;
// (destination, rows, columns, bit offset, stride)
using ClearBitArea = Slot<9, void(uint8_t*, int16_t, int16_t, int16_t, int32_t)>;
using InvertBytes = Slot<10, void(uint8_t*, int32_t)>;
using InvertArea = Slot<11, void(uint8_t*, int16_t, int16_t, int32_t)>;
using InvertBitArea = Slot<12, void(uint8_t*, int16_t, int16_t, int16_t, int32_t)>;
// (destination, rows, columns, row stride, column step, value)
using FillStrided = Slot<13, void(uint8_t*, int16_t, int16_t, int32_t, int32_t, uint8_t)>;
// (source, destination, rows, columns, source row stride, destination row
// stride, source column step, destination column step)
using CopyStrided = Slot<14, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t,
                                  int32_t, int32_t)>;
// Destination row i, column j takes source row j, bit (source offset + i).
using TransposeBits = Slot<15, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                    int32_t, int32_t)>;
// (source bits, destination bytes, rows, columns, source bit offset, source
// stride, destination stride): set bit -> 0, clear bit -> 255.
using BitsToBytes =
    Slot<16, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t)>;
// (source bytes, destination bits, rows, columns, destination bit offset,
// source stride, destination stride): byte < 128 -> set bit.
using BytesToBits =
    Slot<17, void(const uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t)>;
// Installs the current lookup table (256 bytes; MapArea16 also reads entry 256).
using SetLookupTable = Slot<18, void(const uint8_t*)>;
using MapBytes = Slot<19, void(const uint8_t*, uint8_t*, int32_t)>;
using MapArea = Slot<20, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
using BytesAllEqual = Slot<21, bool(const uint8_t*, int32_t, uint8_t)>;
using AreaAllEqual = Slot<22, bool(const uint8_t*, int16_t, int16_t, int32_t, uint8_t)>;
// The common value, -1 when the bytes differ, 0 for an empty run or area.
using UniformByte = Slot<23, int16_t(const uint8_t*, int32_t)>;
using UniformArea = Slot<24, int16_t(const uint8_t*, int16_t, int16_t, int32_t)>;
using AreasEqual = Slot<25, bool(const uint8_t*, const uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (pointer, rows, columns, bit offset, stride)
using MirrorBitRows = Slot<26, void(uint8_t*, int16_t, int16_t, int16_t, int32_t)>;
using FlipBitArea = Slot<27, void(uint8_t*, int16_t, int16_t, int16_t, int32_t)>;
// (pointer, bit index): clears the bit, answers whether it was set.
using TestAndClearBit = Slot<28, bool(uint8_t*, int16_t)>;
// (pointer, bit offset, count): distance to the first set bit, or -1.
using FindSetBit = Slot<29, int16_t(const uint8_t*, int16_t, int16_t)>;
// (pointer, bit offset, count): length of the run of set bits at the offset;
// -1 when it covers all count bits or count <= 0.
using SetBitRunLength = Slot<30, int16_t(const uint8_t*, int16_t, int16_t)>;
// Installs the 8-bit gradient ramp (4,097 bytes).
using SetGradientRamp8 = Slot<31, void(const uint8_t*)>;
// (destination, vs, hs, ve, he, rows, columns, stride)
using LinearGradient8 = Slot<32, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t,
                                      int16_t, int32_t)>;
// (destination, vs, hs, squared radius, rows, columns, stride)
using RadialGradient8 =
    Slot<33, void(uint8_t*, int16_t, int16_t, int32_t, int16_t, int16_t, int32_t)>;
// (source, rows, columns, stride, background is 255, bounds out)
using FindAreaBounds =
    Slot<34, void(const uint8_t*, int16_t, int16_t, int16_t, bool, ShortRect*)>;
// (pointer, rows, columns, tile rows, tile columns, stride)
using ReplicateTile = Slot<35, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (pointer, bit offset, rows, columns, tile rows, tile columns, stride)
using ReplicateBitTile =
    Slot<36, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)>;
// (source, rows, columns, stride)
using SumArea = Slot<37, uint32_t(const uint8_t*, int16_t, int16_t, int16_t)>;
// (pointer, rows, columns, stride, bit offset): 255 for each clear bit.
using SumBitArea = Slot<38, uint32_t(const uint8_t*, int16_t, int16_t, int16_t, int16_t)>;
// (source, rows, columns, stride, table)
using SumMappedArea =
    Slot<39, uint32_t(const uint8_t*, int16_t, int16_t, int16_t, const uint8_t*)>;
// 16-bit samples (high byte first) through the current table, interpolated;
// (source, destination, rows, columns, source stride, destination stride).
using MapArea16 = Slot<40, void(const uint8_t*, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (source, rows, columns, column step, row stride)
using SumStrided = Slot<41, uint32_t(const uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (source, rows, columns, stride, value, bounds out)
using FindValueBounds =
    Slot<42, void(const uint8_t*, int16_t, int16_t, int16_t, int16_t, ShortRect*)>;
// Installs the 16-bit gradient ramp: 4,097 levels in 8.8 fixed point.
using SetGradientRamp16 = Slot<43, void(const uint16_t*)>;
using LinearGradient16 = Slot<44, void(uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t,
                                       int16_t, int32_t)>;
using RadialGradient16 =
    Slot<45, void(uint8_t*, int16_t, int16_t, int32_t, int16_t, int16_t, int32_t)>;

}  // namespace memo

// The tables installed through slots 18, 31 and 43 (null until installed).
const uint8_t* CurrentLookupTable();
const uint8_t* CurrentGradientRamp8();
const uint16_t* CurrentGradientRamp16();

void InstallMemoryRoutines();
