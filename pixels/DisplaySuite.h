#pragma once
// The 'disp' suite: drawing of pixel records and masks onto ports and the
// screen, sample-to-screen conversion and the software cursor.
#include <cstdint>

#include "pixels/RoutineTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PortRegion;

namespace disp {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kDisplay, Index, Signature>;

// (source record, destination record, source rectangle, destination
// rectangle, transfer mode, mask region or null)
using TransferPixels = Slot<1, int16_t(PortPixelRecord*, PortPixelRecord*, const ShortRect*,
                                       const ShortRect*, int16_t, const PortRegion*)>;
// (1-bit bitmap record, source rectangle, destination rectangle, mask region
// or null): XORs the bitmap onto the current port, sparing the screen under
// the cursor where the bits there are all clear.
using XorMaskToScreen =
    Slot<3, void(PortPixelRecord*, const ShortRect*, const ShortRect*, const PortRegion*)>;

}  // namespace disp
