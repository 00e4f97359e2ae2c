#pragma once
// The pixel passes of image-mode conversion between grey, indexed and RGB
// planes: whole planes of one mode become planes of another, tile by tile or
// band by band, with the per-pixel arithmetic in the routine table's 'conv'
// and 'memo' cells. Each pass reports progress, polls for cancel once per
// piece (a cancel leaves the destination partly written; it is the
// caller's) and releases its locks and buffers when a failure passes.
#include <array>
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// A colour table: 256 red levels, then 256 green, then 256 blue.
using ColorTable768 = std::array<uint8_t, 768>;

// Every destination pixel becomes table[source pixel], over the source's
// bounds.
void MapChannelThroughTable(const PlaneRef& source, const PlaneRef& destination, const uint8_t table[256]);
// The grey level of each entry of a colour table.
void GrayMapOfColorTable(const ColorTable768& table, uint8_t map[256]);
void ConvertIndexedChannelToGray(const PlaneRef& index, const PlaneRef& destination, const ColorTable768& table);
void ConvertIndexedChannelToRGB(const PlaneRef& index, const PlaneRef& red, const PlaneRef& green,
                                const PlaneRef& blue, const ColorTable768& table);
void ConvertGrayChannelToRGB(const PlaneRef& gray, const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue);
// The colour model's luminance of each pixel, through the RGB-to-grey table.
void ConvertRGBPlanesToGray(const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue,
                            const PlaneRef& destination);
// Each pixel becomes the index of a near entry of the table, the error
// diffused to its neighbours (and from band to band).
void ConvertRGBPlanesToIndexed(const PlaneRef& red, const PlaneRef& green, const PlaneRef& blue,
                               const PlaneRef& destination, const ColorTable768& table);
// Each empty slot among the first n gets a new 8-bit plane of the rectangle.
void FillMissingPlanes(ChannelPlanes& planes, const LongRect& rect, int16_t n);
