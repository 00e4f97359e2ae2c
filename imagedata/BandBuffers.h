#pragma once
// Band buffers: pixel maps that hold one band (or one column band) of a
// plane, as large as the VM's free memory allows, and smaller when memory
// runs short: a failed allocation is retried with 90% of the rows (at least
// one fewer, never below one) until one row cannot be had. Cancel is not
// retried. The extra count says how many more buffers of the same size the
// caller will take, so each gets 1 / (extra + 1) of the free memory.
#include <cstdint>

#include "imagedata/PixelMap.h"

// Over the plane's bounds from its top, for as many rows as fit (at most a
// tile height). Row bytes 0 means the plane's width in bytes, rounded up to
// the memory alignment. Raises -108 when not one row fits.
void NewBandBuffer(PixelMapRef& out, const PlaneRef& plane, int32_t rowBytes, int16_t extra, int16_t& rows);
void NewBandBufferForPlane(PixelMapRef& out, const TTiledPlane& plane, int16_t& rows);
void NewBandBufferForRef(PixelMapRef& out, const PlaneRef& plane, int16_t& rows);

// Over the plane's full height from its left, for as many columns as fit
// (at most a tile width), one byte per column in a row.
void NewColumnBuffer(PixelMapRef& out, const TTiledPlane& plane, int16_t extra, int16_t& columns);
void NewColumnBufferForPlane(PixelMapRef& out, const TTiledPlane& plane, int16_t& columns);
void NewColumnBufferForRef(PixelMapRef& out, const PlaneRef& plane, int16_t& columns);

// Two buffers with the same number of rows, bounds (0, 0, rows, width):
// rows 0 means 32767, capped by free memory.
void AllocateBandPairDepth(int32_t sourceWidth, int32_t destinationWidth, int16_t depth, int16_t& rows,
                           PixelMapRef& source, PixelMapRef& destination);
// Two buffers with the same number of columns, bounds (0, 0, height,
// columns), row bytes the column count.
void AllocateColumnPair(int32_t sourceHeight, int32_t destinationHeight, int16_t depth, int16_t& columns,
                        PixelMapRef& source, PixelMapRef& destination);
