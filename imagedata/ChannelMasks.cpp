/*
 * Does the bit arithmetic behind channel masks, without any state. ChannelMask and
 * FirstChannelsMask are the base on which the searches and the two remaps are built. The mode
 * functions go from an image mode to its composite index and from there to a mask.
 */
#include "imagedata/ChannelMasks.h"

#include <bit>

ChannelMaskBits ChannelMask(int16_t index) {
  switch (index) {
    case kRGBCompositeChannel:
    case kLabCompositeChannel:
      return 7;
    case kCMYKCompositeChannel:
      return 15;
    default:
      // The index is reduced to 0 to 31 to keep the shift defined, so 33 gives bit 1.
      return index < 0 ? 0 : ChannelMaskBits(1) << (index & 31);
  }
}

ChannelMaskBits FirstChannelsMask(int16_t n) {
  if (n <= 0) return 0;
  // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own.
  if (n >= 32) return ~ChannelMaskBits(0);
  return (ChannelMaskBits(1) << n) - 1;
}

bool ChannelInMask(int16_t index, ChannelMaskBits mask) {
  const ChannelMaskBits channels = ChannelMask(index);
  return (channels & mask) == channels;
}

int16_t CountBits(ChannelMaskBits mask) { return int16_t(std::popcount(mask)); }

int16_t FirstChannelInMask(ChannelMaskBits mask) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if ((mask & ChannelMask(i)) != 0) return i;
  return kNoChannelIndex;
}

int16_t NthChannelInMask(int16_t n, ChannelMaskBits mask) {
  // The count drops only at channels inside the mask: for n = 2 and mask 10, channel 1 lowers it
  // to 1 and channel 3 is the answer.
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if ((mask & ChannelMask(i)) != 0 && --n == 0) return i;
  return kNoNthChannel;
}

int16_t ModeCompositeChannel(ImageMode mode) {
  switch (mode) {
    case kModeRGB:
      return kRGBCompositeChannel;
    case kModeCMYK:
      return kCMYKCompositeChannel;
    case kModeLab:
      return kLabCompositeChannel;
    default:
      // Index 0 is a plain channel, so ModeCompositeMask gives 1 for these modes.
      return 0;
  }
}

ChannelMaskBits ModeCompositeMask(ImageMode mode) { return ChannelMask(ModeCompositeChannel(mode)); }

int16_t ModeColorChannels(ImageMode mode) {
  switch (mode) {
    case kModeBitmap:
    case kModeGrayscale:
    case kModeIndexed:
    case kModeDuotone:
      return 1;
    case kModeRGB:
    case kModeLab:
      return 3;
    case kModeCMYK:
      return 4;
    default:
      return 0;
  }
}

ChannelMaskBits RemapMaskForRemoval(int16_t index, ChannelMaskBits mask) {
  if (index < 0 || index > 31) return mask;
  const ChannelMaskBits below = mask & FirstChannelsMask(index);
  // Taking channel 1 out of mask 13 leaves 1 below and (13 >> 2) << 1 = 6 above, so 7. Index 31 is
  // split off because it would shift by 32.
  const ChannelMaskBits above = index >= 31 ? 0 : (mask >> (index + 1)) << index;
  return below | above;
}

ChannelMaskBits RemapMaskForInsertion(int16_t index, bool setNew, ChannelMaskBits mask) {
  if (index < 0 || index >= kTransparencySlot) return mask;
  const ChannelMaskBits below = mask & FirstChannelsMask(index);
  // Bits index..24 move up; bit 25 (and anything above) is dropped.
  const ChannelMaskBits moving = mask & FirstChannelsMask(kTransparencySlot) & ~FirstChannelsMask(index);
  // Inserting at 1 into mask 7 keeps 1 and moves 6 up to 12, giving 13, or 15 when the new bit is
  // set.
  ChannelMaskBits result = below | (moving << 1);
  if (setNew) result |= ChannelMaskBits(1) << index;
  return result;
}
