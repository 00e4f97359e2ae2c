#pragma once
// What an image view decides before it draws one image rectangle through
// the shared row buffer: where the output and the work area lie, whether the
// rectangle must be drawn in halves, and for colour and layer drawing which
// steps make the pixels (the base colours, the opacity, the backdrop, when
// the pixels are enlarged, the overlays).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imagedata/ChannelMasks.h"
#include "toolbox/LongRect.h"

// Display states that draw one channel straight into screen pixels.
bool SingleChannelState(int32_t state);
// States whose first step writes the output itself when nothing is enlarged.
bool UsesWholeRowBuffer(int32_t state);
int16_t PixelSizeForState(int32_t state);
// Row bytes of a rendered record: whole 32-bit words, and for 4-bit pixels
// (four 1-bit planes a row) a multiple of 8.
int32_t RecordRowBytes(int32_t width, int16_t pixelSize);

// The ordered-dither phase of a rendering: its view corner modulo 16, so
// that neighbouring pieces join without seams.
struct ScreenDither {
  int16_t row = 0, column = 0;
};

enum class DisplayAreaAction : uint8_t {
  kDraw,
  kHalves,    // too large for the buffer: `first`, then `second`
  kTooLarge,  // too large, and a single pixel already
};

struct DisplayAreaPlan {
  DisplayAreaAction action = DisplayAreaAction::kDraw;
  LongRect first, second;
  int32_t step = 1;     // every step-th sample is read (reductions)
  int32_t magnify = 1;  // each sample becomes magnify x magnify pixels
  // The samples the work area holds: image coordinates divided by the step.
  LongRect samples;
  int32_t width = 0, height = 0;  // of `samples`
  size_t outputBytes = 0;         // of the view rectangle at 32 bits a pixel
  // The output goes to the buffer's start; the work area lies here (the
  // buffer's middle, or its start when the first step writes the output).
  size_t workOffset = 0;
  int16_t pixelSize = 32;
  int32_t outputRowBytes = 0;
  ScreenDither dither;
};

// The image rectangle, the view rectangle it covers at the zoom (negative:
// a reduction), the display state and the row buffer's size.
DisplayAreaPlan PlanDisplayArea(int32_t state, int16_t zoom, const LongRect& imageRect, const LongRect& viewRect,
                                size_t bufferSize);

// Where the colours of a composite or colour drawing come from.
enum class DisplayBase : uint8_t {
  kNone,          // nothing shows: the backdrop only
  kWhite,         // no colour channel shown, or the primary has no plane
  kInterleaved,   // the three RGB planes together
  kRGBChannels,   // the shown RGB channels, each into its byte
  kCMYK,          // the shown channels into white, then to RGB
  kLab,           // the shown channels into neutral, then to RGB
  kThroughTable,  // the primary channel through the colour table
  kGrey,          // the primary channel as grey
};

enum class DisplayBackdrop : uint8_t { kNone, kColour, kChecker };

struct DisplayCompositeInputs {
  int16_t primary = 0;  // a channel, a composite channel or kNoAlphaChannel
  ChannelMaskBits shown = 0;
  bool primaryHeld = false;  // the primary channel has a plane
  bool colorTableDisplay = false;
  // The layer's transparency and mask planes (when a layer is shown), each
  // with its value when it holds one value over the rectangle.
  bool transparency = false;
  std::optional<uint8_t> uniformTransparency;
  bool mask = false;
  std::optional<uint8_t> uniformMask;
  bool maskInverted = false;
  bool checker = false;
  int32_t magnify = 1;
  bool overlaysOrAlpha = false;
};

struct DisplayCompositePlan {
  DisplayBase base = DisplayBase::kWhite;
  // The opacity every pixel shares (uniform planes fold into it), and the
  // planes read per pixel.
  int32_t opacity = 255;
  bool transparencyPlane = false;
  bool maskPlane = false;
  DisplayBackdrop backdrop = DisplayBackdrop::kNone;
  // The pixels are enlarged to view resolution before the backdrop, so
  // that the checkerboard (or the plain backdrop of nothing) is drawn at
  // screen size; overlays then are not drawn.
  bool enlargeFirst = false;
  bool overlays = false;
  // The enlargement left for the last conversion of screens of 8 bits or fewer.
  int16_t finalFactor = 1;
};

DisplayCompositePlan PlanDisplayComposite(const DisplayCompositeInputs& in);

// a x b / 255, rounded.
uint8_t Multiply255(uint32_t a, uint32_t b);
