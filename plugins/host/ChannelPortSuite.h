#pragma once
// The channel-port cells of the engine suite 'hilv' that modules reach
// through the host property query ("8BXM", "hilv"): a port is the address
// of a plane reference; it is empty when the address or its plane is null.
// Only planes 8 bits deep are read or written through a port.
//
//   cell  operation
//    0    port is empty
//    1    port bounds (four 32-bit values; empty for an empty port)
//    2    read the area of a port into a buffer (an empty port fills the
//         buffer's area with the fill value, unless it is negative)
//    3    write a buffer into the area of a port (an empty port: nothing)
//    4    for each tile of the port within the area: the procedure gets the
//         piece, the address of its pixels, the tile's row bytes and the
//         user data; a non-zero answer ends the walk and is answered
//    5    progress (done, total)
//   13    port origin: the top-left of the plane's allocation rectangle and
//         its tile size
// Cells 6 to 12 (convolution, resampling, rotation, distortion) are the
// image operations'; 7 and 14 to 19 are empty.
//
// The options of a read or write are passed to the copy: `transposed` (the
// buffer's rows are the plane's columns) and `poll` (the copy polls for
// cancel, answered as -128).
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "pixels/RoutineTable.h"
#include "toolbox/LongRect.h"

// A port whose plane is not 8 bits deep.
constexpr int16_t kWrongDepthPort = -30300;

// What the tile walk calls for each piece: (piece, pixels, row bytes, user
// data) -> 0 to go on.
using PortTileProcedure = int16_t (*)(const LongRect* piece, uint8_t* pixels, int32_t rowBytes, void* userData);

namespace hilv {
using PortIsEmpty = RoutineSlot<Suite::kHighLevel, 0, uint8_t(const PlaneRef*)>;
using PortBounds = RoutineSlot<Suite::kHighLevel, 1, void(const PlaneRef*, LongRect*)>;
// (buffer, area, row bytes, column bytes, port, fill value, transposed, poll)
using ReadPort = RoutineSlot<Suite::kHighLevel, 2,
                             int16_t(uint8_t*, const LongRect*, int32_t, int32_t, const PlaneRef*, int16_t, uint8_t,
                                     uint8_t)>;
// (buffer, area, row bytes, column bytes, port, transposed, poll)
using WritePort = RoutineSlot<Suite::kHighLevel, 3,
                              int16_t(const uint8_t*, const LongRect*, int32_t, int32_t, const PlaneRef*, uint8_t,
                                      uint8_t)>;
// (port, area, procedure, user data, write flag)
using ForEachTile =
    RoutineSlot<Suite::kHighLevel, 4, int16_t(const PlaneRef*, const LongRect*, PortTileProcedure, void*, uint8_t)>;
using PortProgress = RoutineSlot<Suite::kHighLevel, 5, int16_t(int32_t, int32_t)>;
// (port, top-left out, tile width out, tile height out)
using PortOrigin = RoutineSlot<Suite::kHighLevel, 13, void(const PlaneRef*, LongPoint*, int32_t*, int32_t*)>;
}  // namespace hilv

void InstallChannelPortCells();
