// The values a document's channels take: where nothing is painted, where a
// channel is empty, what a paint colour gives in a channel, and what erasing
// leaves.
#include <cmath>
#include <cstdlib>

#include "color/PaintColors.h"
#include "imagedata/BlendMode.h"
#include "imagedata/document/ImageDocument.h"

namespace {

constexpr int16_t kLabColorSpace = 7;
constexpr BlendMode kDarkenNeutralMode = 8;

// CIE L*a*b* (D65) of an sRGB colour, as 8-bit channel values: L* x 2.55,
// a* and b* offset by 128.
Levels8 LabChannelsOfRGB(Levels8 rgb) {
  auto linear = [](uint8_t v) {
    const double c = v / 255.0;
    // The standard sRGB decoding: a straight line near black, a power curve above it.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double r = linear(rgb.r), g = linear(rgb.g), b = linear(rgb.b);
  // Dividing by the D65 white point brings x and z to about 1 for white, so that a* and b* vanish
  // for neutral colours.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(x), fy = f(y), fz = f(z);
  auto clamp8 = [](double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  // White has fx, fy and fz near 1 and gives 255, 128, 128; black gives 0, 128, 128. Strong
  // colours can pass the 8-bit range, hence the clamp.
  return {clamp8((116.0 * fy - 16.0) * 2.55), clamp8(500.0 * (fx - fy) + 128.0), clamp8(200.0 * (fy - fz) + 128.0)};
}

}  // namespace

uint8_t TImageDocument::NearestTableColor(uint8_t r, uint8_t g, uint8_t b) const {
  // The largest possible distance is 3 x 255 = 765, so entry 0 always replaces this start value.
  // The strict comparison below keeps the lowest index among equals.
  int best = 768;
  uint8_t index = 0;
  for (int i = 0; i < 256; ++i) {
    // The table is stored by component: 256 reds, then 256 greens, then 256 blues.
    const int distance = std::abs(colourTable_[size_t(i)] - r) + std::abs(colourTable_[size_t(256 + i)] - g) +
                         std::abs(colourTable_[size_t(512 + i)] - b);
    if (distance < best) {
      best = distance;
      index = uint8_t(i);
    }
  }
  return index;
}

uint8_t TImageDocument::ChannelBackgroundValue(int32_t blendMode, int16_t i) const {
  // The order of these tests matters: transparency, absent channels and extra channels are settled
  // before the mode is consulted, so the switch sees colour channels only.
  if (i == kTransparencySlot) return 0;
  if (i >= channelCount_) return 255;
  if (IsExtraChannel(i)) return channels_[size_t(i)].kind == 1 ? 0 : 255;
  switch (mode_) {
    case kModeBitmap: return 0;
    case kModeIndexed: return NearestTableColor(255, 255, 255);
    case kModeCMYK:
      if (IsNeutralColorMode(blendMode)) return BlendModeNeutralClass(blendMode);
      // No ink is not assumed to be 255; the level comes from the document's grey range.
      return grayRange_.InkToLevel(0);
    case kModeLab:
      // In Lab only lightness moves between 0 and 255, while a and b rest at their neutral 128.
      // Modes 17 to 19 use 128 for lightness too.
      if (blendMode == kDarkenNeutralMode) return i == 0 ? 0 : 128;
      if (blendMode >= 17 && blendMode <= 19) return 128;
      return i == 0 ? 255 : 128;
    default:
      if (IsNeutralColorMode(blendMode)) return BlendModeNeutralClass(blendMode);
      return 255;
  }
}

uint8_t TImageDocument::ChannelEmptyValue(bool opaque, int16_t i) const {
  // Without an image, blend mode 0 stands in for the layer's.
  if (!opaque) return ChannelBackgroundValue(image_ ? image_->CurrentLayerBlendMode() : 0, i);
  if (i == kTransparencySlot) return 255;
  if (IsMaskSlot(i)) return 0;
  // The reverse of the unpainted value for extra channels: kind 1 gives 255 here but 0 in
  // ChannelBackgroundValue.
  return ChannelKind(i) != 0 ? 255 : 0;
}

uint8_t TImageDocument::ColorToChannelValue(bool foreground, ChannelMaskBits mask, int16_t i,
                                            bool fromColorStore) const {
  const TColorValue colour = fromColorStore ? GetPaintColorFromColorStore(foreground) : GetPaintColor(foreground);
  // Extra channels take the grey store's colour whichever store the caller chose for the colour
  // channels.
  const uint8_t grayFromStore = GetPaintColorFromGrayStore(foreground).GetGrayLevel();
  switch (mode_) {
    // Bitmap values run backwards: a grey of 128 or more paints 0, a darker one 255.
    case kModeBitmap: return colour.GetGrayLevel() >= 128 ? 0 : 255;
    case kModeGrayscale:
    case kModeDuotone: return i == 0 ? colour.GetGrayLevel() : grayFromStore;
    case kModeIndexed: {
      if (i != 0) return grayFromStore;
      const Levels8 rgb = colour.GetRGB8();
      return NearestTableColor(rgb.r, rgb.g, rgb.b);
    }
    case kModeRGB:
    case kModeLab: {
      if (i < 0 || i > 2) return grayFromStore;
      const int16_t targeted = CountBits(mask & FirstChannelsMask(3));
      const int16_t ownSpace = mode_ == kModeRGB ? int16_t(kRGBSpace) : kLabColorSpace;
      // One colour channel targeted with a colour from another space gets its luminance, so a Lab
      // colour painted into green alone keeps its brightness. With none of the three targeted the
      // grey level serves. A colour in the document's own space still gives its own component.
      if (targeted <= 1 && colour.space != ownSpace) {
        if (targeted == 1) {
          const Levels8 rgb = colour.GetRGB8();
          return LuminanceOfRGB(rgb.r, rgb.g, rgb.b);
        }
        return colour.GetGrayLevel();
      }
      if (mode_ == kModeLab) {
        if (colour.space == kLabColorSpace) {
          const uint16_t component = i == 0 ? colour.k1 : i == 1 ? colour.k2 : colour.k3;
          // Components are 16-bit and the high byte is the channel value: 0x8000 gives 128.
          return uint8_t(component >> 8);
        }
        const Levels8 lab = LabChannelsOfRGB(colour.GetRGB8());
        return i == 0 ? lab.r : i == 1 ? lab.g : lab.b;
      }
      const Levels8 rgb = colour.GetRGB8();
      return i == 0 ? rgb.r : i == 1 ? rgb.g : rgb.b;
    }
    default: return grayFromStore;
  }
}

uint8_t TImageDocument::ChannelDefaultValue(ChannelMaskBits mask, int16_t i) const {
  const ChannelMaskBits composite = ModeCompositeMask(mode_);
  // Erasing leaves the unpainted value only on a layer that can become transparent, with its
  // transparency unlocked, no float holding these channels and the whole composite targeted. With
  // red alone targeted in an RGB document, red takes the background paint colour's value instead.
  if (image_ && !image_->IsPlainLayer(image_->GetCurrentLayerIndex()) && !image_->CurrentLayerTransparencyLocked() &&
      !FloatHasChannels(mask) && (mask & composite) == composite && ChannelInMask(i, composite) && i >= 0)
    return ChannelEmptyValue(false, i);
  return ColorToChannelValue(false, mask, i, false);
}
