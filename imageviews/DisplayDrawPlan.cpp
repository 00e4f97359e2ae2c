/*
 * Works out, without drawing anything, how an image rectangle passes through the row buffer and
 * how its colours are put together. PlanDisplayArea measures the output and the samples against
 * the buffer and either places them or splits the rectangle. PlanDisplayComposite folds uniform
 * transparency and mask values into one opacity, from which the base, the backdrop and the moment
 * of enlarging follow. Both depend on their arguments alone.
 */
#include "imageviews/DisplayDrawPlan.h"

#include "imageviews/DisplaySetup.h"
#include "imageviews/RasterView.h"

// Relies on the numeric order of the states: 0 to 6 pass the comparison, 7 to 15 do not, and 16
// has to be named.
bool SingleChannelState(int32_t state) {
  return state <= kDisplayStateChannel16 || state == kDisplayStatePaletteMapped;
}

bool UsesWholeRowBuffer(int32_t state) {
  return state == kDisplayStateOneBit || state == kDisplayStateGrey256 || state == kDisplayState32Bit ||
         state == kDisplayStatePaletteMapped;
}

int16_t PixelSizeForState(int32_t state) {
  switch (state) {
    case kDisplayStateOneBit: case kDisplayStateGrey1Bit: case kDisplayStateColour1Bit: return 1;
    case kDisplayStateGrey2Bit: case kDisplayStateColour2Bit: return 2;
    case kDisplayStateGrey4Bit: case kDisplayStateColour4Bit: return 4;
    case kDisplayState32Bit: return 32;
    default: return 8;
  }
}

int32_t RecordRowBytes(int32_t width, int16_t pixelSize) {
  // Rounds the bits up to 32-bit words: 33 pixels of 1 bit take 64 / 32 * 4 = 8 bytes. Five pixels
  // of 4 bits come to 4 bytes here, then to 8 for the planes.
  int32_t bytes = (width * pixelSize + 31) / 32 * 4;
  if (pixelSize == 4) bytes = (bytes + 7) & ~7;
  return bytes;
}

uint8_t Multiply255(uint32_t a, uint32_t b) {
  // Divides by 255 with shifts: 128 x 128 gives t = 16512 and the result 64, and 255 x 255 gives
  // exactly 255.
  const uint32_t t = a * b + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

DisplayAreaPlan PlanDisplayArea(int32_t state, int16_t zoom, const LongRect& imageRect, const LongRect& viewRect,
                                size_t bufferSize) {
  DisplayAreaPlan plan;
  plan.step = zoom < 0 ? -zoom : 1;
  plan.magnify = zoom > 1 ? zoom : 1;
  plan.samples = zoom < 0 ? viewRect : imageRect;
  plan.width = plan.samples.right - plan.samples.left;
  plan.height = plan.samples.bottom - plan.samples.top;
  plan.outputBytes = size_t(viewRect.right - viewRect.left) * size_t(viewRect.bottom - viewRect.top) * 4;
  const size_t workBytes = size_t(plan.width) * size_t(plan.height) * 4;
  // A second work area starts at the buffer's middle unless the first step
  // writes the output itself.
  const bool split = plan.magnify > 1 || !UsesWholeRowBuffer(state);
  const size_t capacity = split ? bufferSize / 2 : bufferSize;
  plan.workOffset = split ? bufferSize / 2 : 0;
  // Both areas must fit, since either can be the larger: 10 x 10 samples at zoom 4 need 400 bytes
  // of work area but 6400 of output.
  if (plan.outputBytes > capacity || workBytes > capacity) {
    // In two halves along the longer side.
    const int32_t rows = imageRect.bottom - imageRect.top, columns = imageRect.right - imageRect.left;
    // The halves share the cut line, and an odd count leaves the larger part in second: 5 rows
    // become 2 and 3.
    plan.first = plan.second = imageRect;
    if (rows >= columns && rows > 1) {
      plan.first.bottom = plan.second.top = imageRect.top + rows / 2;
    } else if (columns > 1) {
      plan.first.right = plan.second.left = imageRect.left + columns / 2;
    } else {
      plan.action = DisplayAreaAction::kTooLarge;
      return plan;
    }
    plan.action = DisplayAreaAction::kHalves;
    return plan;
  }
  plan.pixelSize = PixelSizeForState(state);
  plan.outputRowBytes = RecordRowBytes(viewRect.right - viewRect.left, plan.pixelSize);
  plan.dither = ScreenDither{int16_t(viewRect.top & 15), int16_t(viewRect.left & 15)};
  return plan;
}

namespace {

DisplayBase BaseFor(const DisplayCompositeInputs& in) {
  switch (in.primary) {
    case kNoAlphaChannel: return DisplayBase::kWhite;
    case kRGBCompositeChannel:
      return (in.shown & 7u) == 7u ? DisplayBase::kInterleaved : DisplayBase::kRGBChannels;
    case kCMYKCompositeChannel: return DisplayBase::kCMYK;
    case kLabCompositeChannel: return DisplayBase::kLab;
    default:
      if (!in.primaryHeld) return DisplayBase::kWhite;
      return in.colorTableDisplay ? DisplayBase::kThroughTable : DisplayBase::kGrey;
  }
}

}  // namespace

DisplayCompositePlan PlanDisplayComposite(const DisplayCompositeInputs& in) {
  DisplayCompositePlan plan;
  // Uniform planes become the constant opacity.
  plan.transparencyPlane = in.transparency && !in.uniformTransparency;
  plan.maskPlane = in.mask && !in.uniformMask;
  if (in.transparency && in.uniformTransparency) plan.opacity = *in.uniformTransparency;
  if (in.mask && in.uniformMask) {
    const uint8_t value = *in.uniformMask;
    // Transparency 128 with an inverted mask of 64 gives Multiply255(128, 191) = 96.
    plan.opacity = Multiply255(uint32_t(plan.opacity), in.maskInverted ? 255u - value : value);
  }
  // At opacity 0 no channel contributes, whatever the primary is.
  plan.base = plan.opacity == 0 ? DisplayBase::kNone : BaseFor(in);
  const bool transparent = plan.opacity < 255 || plan.transparencyPlane || plan.maskPlane;
  if (transparent) plan.backdrop = in.checker ? DisplayBackdrop::kChecker : DisplayBackdrop::kColour;
  // Nothing but the backdrop, or a checkerboard: drawn at view resolution.
  plan.enlargeFirst = in.magnify > 1 && transparent && (plan.opacity == 0 || in.checker);
  plan.overlays = in.overlaysOrAlpha && !plan.enlargeFirst;
  // Pixels enlarged early must not be magnified again at the end.
  plan.finalFactor = int16_t(plan.enlargeFirst ? 1 : in.magnify);
  return plan;
}
