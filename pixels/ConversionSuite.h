#pragma once
// The 'conv' suite: colour-conversion and indexed-colour kernels. Packed and
// planar RGB to grey, HSB and HSL pixels to RGB, the channel and grey maps
// that the display routines read, the exact-colour list of an image of 256
// colours or fewer, the 32 x 32 x 32 inverse colour table, median-cut
// palettes, dithering to palettes and to bitmaps, hue/saturation and
// colorize kernels, a gamut mask and a selective-colour kernel.
//
// Planes are one byte a sample; a packed pixel is four bytes, byte 0 no
// colour, bytes 1-3 the three channels. A palette is 768 bytes (256 reds,
// 256 greens, 256 blues). Colour cells of the inverse table and the
// histogram are (R >> 3) x 1024 + (G >> 3) x 32 + (B >> 3). Bitmaps are 1 bit
// a pixel, the leftmost pixel in the high-order bit. Counts of 0 or less do
// nothing. The set slots keep the caller's pointer unless they say they copy.
#include <cstdint>

#include "pixels/RoutineTable.h"

namespace conv {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kConversion, Index, Signature>;

using P = const uint8_t*;

// (linearising table of 256, delinearising table of 4097): kept for slot 4.
using SetGrayGammaTables = Slot<0, void(const int16_t*, const uint8_t*)>;
// (packed pixels, grey out, count): may work in place.
using PackedRGBToGray = Slot<3, void(P, uint8_t*, int32_t)>;
// (P1, P2, P3, out, rows, columns, source stride, destination stride):
// the weighted linear luminance through the gamma tables and the final
// grey map.
using PlanarRGBToGrayGamma = Slot<4, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (packed pixels in place, count): bytes 1-3 hue, saturation, brightness
// (HSB) or lightness (HSL) become red, green, blue; byte 0 becomes 0.
using HSBPixelsToRGB = Slot<5, void(uint8_t*, int32_t)>;
using HSLPixelsToRGB = Slot<6, void(uint8_t*, int32_t)>;
// (weights: the RGB-to-XYZ matrix, whose second row is the luminance
// weights in units of 1/16384; then the XYZ-to-RGB matrix and the two factor
// tables, kept and not read).
using SetGrayWeights = Slot<7, void(const int16_t*, const int16_t*, const int16_t*, const int16_t*)>;
// (256-byte map): copied.
using SetPixelByteMap = Slot<21, void(P)>;
// (packed pixels in place, count): all four bytes through the pixel byte map.
using MapPixelBytes = Slot<22, void(uint8_t*, int32_t)>;
// (768 bytes: red map, green map, blue map)
using SetChannelMaps = Slot<23, void(P)>;
// (packed pixels in place, count): bytes 1-3 through the channel maps.
using MapPixelChannels = Slot<24, void(uint8_t*, int32_t)>;
// (final gray map, display gray map; 256 bytes each)
using SetGrayMaps = Slot<25, void(P, P)>;
// The exact-colour list: white and black, count 2.
using ResetExactColors = Slot<26, void()>;
// (R, G, B, rows, columns, stride): the new count, or -1 past 256 colours.
using CollectExactColors = Slot<27, int16_t(P, P, P, int16_t, int16_t, int32_t)>;
// (palette out): the list in its order, 0 from the count on.
using GetExactColorTable = Slot<28, void(uint8_t*)>;
// (R, G, B, out, rows, columns, source stride, destination stride)
using MapToExactColorIndex = Slot<29, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (R, G, B, out, scratch of rows x columns packed pixels, rows, columns,
// dither row, dither column, source stride, destination stride): ordered
// dither into the 216-colour cube.
using DitherRGBToCubeIndex = Slot<30, void(P, P, P, uint8_t*, uint8_t*, int16_t, int16_t, int16_t, int16_t,
                                           int32_t, int32_t)>;
// (palette, inverse table out of 32,768 bytes, distance scratch of 32,768)
using BuildInverseColorTable = Slot<31, void(P, uint8_t*, uint8_t*)>;
// (R, G, B, out, rows, columns, source stride, destination stride, inverse)
using MapByInverseTable = Slot<32, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int32_t, P)>;
// (R, G, B, out, rows, columns, first row number, source stride,
// destination stride, palette, inverse table, error buffer): the buffer
// holds 2 x (columns + 2) x 3 errors and carries them from one band to the
// next; zero it before the first band.
using DiffuseToPalette = Slot<33, void(P, P, P, uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t, P, P,
                                       int16_t*)>;
// (R, G, B, mask or null, rows, columns, source stride, mask stride,
// histogram of 32,768 counts, increment)
using AccumulateColorHistogram = Slot<34, void(P, P, P, P, int16_t, int16_t, int32_t, int32_t, uint32_t*, uint32_t)>;
// (r0, r1, g0, g1, b0, b1, sums by R, by G, by B (32 each), histogram)
using SumHistogramBox = Slot<35, void(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int32_t*, int32_t*,
                                      int32_t*, const uint32_t*)>;
// (palette out, colour count, histogram): white, the boxes' colours in hue
// order, then black. The histogram's black and white cells are cleared.
using MedianCutPalette = Slot<36, void(uint8_t*, int16_t, uint32_t*)>;
// (bits, out, rows, columns, first bit column, source row bytes,
// destination stride, factor): each output byte the grey of a factor x
// factor block of bits.
using BitmapToGrayReduce = Slot<37, void(P, uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t, int16_t)>;
// (grey, out, rows, columns, first row number, source stride, destination
// stride, error buffer of 2 x (columns + 2)): 0 or 255 by error diffusion
// with noise.
using DiffuseGrayToBilevel = Slot<38, void(P, uint8_t*, int16_t, int16_t, int16_t, int32_t, int32_t, int16_t*)>;
// (grey, bits out, rows, columns, dither row, dither column, source stride,
// destination stride)
using OrderedGrayToBitmap = Slot<39, void(P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int32_t, int32_t)>;
// (grey, threshold tile, bits out, rows, columns, tile row, tile column,
// tile height, tile width, first bit column, source stride, tile stride,
// destination stride)
using PatternGrayToBitmap = Slot<40, void(P, P, uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                          int16_t, int32_t, int32_t, int32_t)>;
// (R, G, B, out, rows, columns, source stride, destination stride)
using PlanarRGBToGray = Slot<41, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int32_t)>;
// (P1, P2, P3, out1, out2, out3, 768-byte table, rows, columns, source
// stride, destination stride)
using ColorizeByLightness = Slot<44, void(P, P, P, uint8_t*, uint8_t*, uint8_t*, P, int16_t, int16_t, int32_t,
                                          int32_t)>;
// (P1, P2, P3 in place, hue map, saturation table, input map, lightness
// table, rows, columns, stride): on a hue circle of 1,536 steps; the hue
// map, the saturation and the lightness tables have one entry a step.
using AdjustHueSaturation1536 = Slot<46, void(uint8_t*, uint8_t*, uint8_t*, const int16_t*, const int16_t*, P,
                                              const int16_t*, int16_t, int16_t, int32_t)>;
// (L, a, b in place, hue map of 1,024, radius index of 256, radius maps
// 4 x 256, lightness map 256, lightness maps 4 x 256, rows, columns, stride)
using AdjustLabHueSaturation = Slot<47, void(uint8_t*, uint8_t*, uint8_t*, const int16_t*, P, P, P, P, int16_t,
                                             int16_t, int32_t)>;
// (P1, P2, P3, out, rows, columns, source stride, destination stride, bit
// cube of 33 x 33 x 33 bits)
using GamutMaskFromCube = Slot<48, void(P, P, P, uint8_t*, int16_t, int16_t, int32_t, int32_t, P)>;
// (P1, P2, P3 in place, mask or null, hue map, saturation table, input map,
// lightness table or null, rows, columns, stride, mask stride): on a hue
// circle of 1,530 steps.
using AdjustHueSaturationMasked = Slot<49, void(uint8_t*, uint8_t*, uint8_t*, P, const int16_t*, const int16_t*,
                                                P, const int16_t*, int16_t, int16_t, int32_t, int32_t)>;
// (P1, P2, P3, P4 or null, out1, out2, out3, out4, class tables 36 x 256,
// rows, columns, source stride, destination stride)
using SelectiveColorSums = Slot<50, void(P, P, P, P, uint8_t*, uint8_t*, uint8_t*, uint8_t*, P, int16_t, int16_t,
                                         int32_t, int32_t)>;

}  // namespace conv

// True for the colour records whose 16-bit colour-space code (the first
// field) is 3, 4, 5, 6, 10 or 11.
bool TestColorRecordKind(const void* colorRecord);

void InstallConversionRoutines();
