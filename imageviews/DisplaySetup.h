#pragma once
// The display set-up shared by every image view (the view it was computed
// for, the display state, the primary channel and overlays), as the drawing
// and the idle pass of the views read it.
#include <cstdint>

#include "toolbox/DrawingPort.h"

class TRasterView;

// How a view's pixels reach the screen: the display state, chosen from the
// screen's depth, the document and the preferences.
enum DisplayState : int32_t {
  kDisplayStateOneBit = 0,          // a one-bit document, bits straight to the screen
  kDisplayStateGrey1Bit = 1,        // grey, dithered to a 1-bit screen
  kDisplayStateGrey2Bit = 2,        // grey on a 2-bit screen
  kDisplayStateGrey4Bit = 3,        // grey, dithered to the planes of a 4-bit screen
  kDisplayStateGrey256 = 4,         // grey through the 256-grey palette
  kDisplayStateGrey16 = 5,          // grey in sixteen levels, the system palette kept
  kDisplayStateChannel16 = 6,       // one channel in its colour, sixteen levels
  kDisplayStateColour1Bit = 7,      // colour as grey on a 1-bit screen
  kDisplayStateColour2Bit = 8,      // colour as grey on a 2-bit screen
  kDisplayState32Bit = 12,          // screens of more than 8 bits: 32-bit pixels
  kDisplayStateColour4Bit = 13,     // colour dithered to the planes of a 4-bit screen
  kDisplayStateColourDithered = 14, // colour, ordered dither into the 8-bit colour cube
  kDisplayStateColourDiffused = 15, // colour, error diffusion into the 8-bit colour cube
  kDisplayStatePaletteMapped = 16,  // the shown channel mapped into the view's own palette
};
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
