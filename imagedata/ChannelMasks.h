#pragma once
// Channel masks: a choice of channels as a 32-bit value whose bit i stands
// for channel i (bits 0 to 25). Channel indices are 16-bit; three negative
// indices stand for the composites of RGB (-1), CMYK (-2) and Lab (-3).
#include <cstdint>

#include "imagedata/ImageMode.h"

using ChannelMaskBits = uint32_t;

inline constexpr int16_t kChannelSlotCount = 26;
inline constexpr int16_t kTransparencySlot = 25;
// What channel searches answer when no channel is found.
inline constexpr int16_t kNoChannelIndex = 26;
inline constexpr int16_t kNoNthChannel = -4;

enum : int16_t {
  kRGBCompositeChannel = -1,
  kCMYKCompositeChannel = -2,
  kLabCompositeChannel = -3,
};

// The channels of an index: a composite's channels, 1 << (index mod 32) for
// an index 0 and up, none for any other negative index.
ChannelMaskBits ChannelMask(int16_t index);
// Channels 0..n-1.
ChannelMaskBits FirstChannelsMask(int16_t n);
// Every channel of the index is in the mask (so true for an index of none).
bool ChannelInMask(int16_t index, ChannelMaskBits mask);
int16_t CountBits(ChannelMaskBits mask);
// The first channel 0..25 inside the mask; 26 when none.
int16_t FirstChannelInMask(ChannelMaskBits mask);
// The n-th channel (counting from 1) inside the mask; -4 when it has fewer.
int16_t NthChannelInMask(int16_t n, ChannelMaskBits mask);

// Per image mode: the composite channel index, its mask and the number of
// colour channels.
int16_t ModeCompositeChannel(ImageMode mode);
ChannelMaskBits ModeCompositeMask(ImageMode mode);
int16_t ModeColorChannels(ImageMode mode);

// A mask after the channel at the index was taken out: bits below stay, the
// index's bit goes, bits above move down one.
ChannelMaskBits RemapMaskForRemoval(int16_t index, ChannelMaskBits mask);
// A mask after a channel was put in at the index: bits below stay, the
// index's bit is set when asked, bits index..24 move up one (bit 25 drops).
ChannelMaskBits RemapMaskForInsertion(int16_t index, bool setNew, ChannelMaskBits mask);
