#pragma once
// The display set-up shared by every image view (the view it was computed
// for, the display state, the primary channel and overlays), as the drawing
// and the idle pass of the views read it.
#include <cstdint>

#include "toolbox/DrawingPort.h"

class TRasterView;

// The display state of screens of more than 8 bits: 32-bit pixels.
inline constexpr int32_t kDisplayState32Bit = 12;
// What the surround and erased areas are painted with: 50 % grey.
inline constexpr Rgb48Color kSurroundGrey{0x8080, 0x8080, 0x8080};

// A view that goes away, or must be set up again, is no longer the prepared one.
void ForgetPreparedView(const TRasterView* view);
int32_t CurrentDisplayState();
int16_t CurrentPrimaryChannel();
bool ChannelIsOverlay(int16_t channel);
// The transfer record's GDI objects (at exit).
void ReleaseDisplayTransferRecord();
// Image rows per band when a view rectangle of the width given is drawn
// through the shared row buffer; 0 when even one row does not fit (the
// rectangle is then split in halves).
int32_t DisplayBandRows(int32_t viewWidth, bool oneBitDocument, int32_t state, int16_t zoom, int32_t bufferSize);
