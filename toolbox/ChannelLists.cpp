/*
 * Turns a channel mask and an image mode into the channels to work on and the mode to work in,
 * weighing the selected bits against the mode's component channels; 7 is the answer when the
 * selection is treated as separate channels.
 */
#include "toolbox/ChannelLists.h"

#include <bit>

namespace {
constexpr uint32_t kTransparencyBit = 1u << 25;

int16_t CompositeCode(int16_t mode) {
  switch (mode) {
    case 3: return -8;
    case 4: return -9;
    case 9: return -10;
    default: return kNoChannel;
  }
}
}  // namespace

int ComponentChannelCount(int16_t mode) {
  switch (mode) {
    case 3:
    case 9: return 3;
    case 4: return 4;
    default: return 1;
  }
}

int16_t GetChannelListForMode(int16_t mode, uint32_t mask, int16_t list[kChannelListLength]) {
  // Transparency must not count as a second selected channel in the test below.
  mask &= ~kTransparencyBit;
  int components = ComponentChannelCount(mode);
  uint32_t componentMask = (1u << components) - 1;
  // Mode 3 with mask 0b011 gives 0, 1, -8, then -4 throughout, and answers 3; mask 0b001 gives 0,
  // then -4, and answers 7.
  bool multi = (mask & componentMask) == componentMask || std::popcount(mask) > 1;
  int n = 0;
  for (int channel = 0; channel < kChannelListLength; ++channel) {
    bool selected = (mask >> channel) & 1;
    if (selected)
      list[n++] = int16_t(channel);
    else if (multi && channel < components)
      list[n++] = CompositeCode(mode);
  }
  while (n < kChannelListLength) list[n++] = kNoChannel;
  return multi ? mode : int16_t(7);
}

int16_t GetTargetChannelMode(int16_t mode, uint32_t mask, bool* allComponents) {
  bool channel0 = mask & 1;
  if (mode >= 0 && mode <= 2 && channel0) {
    *allComponents = true;
    return mode;
  }
  if (mode == 8 && channel0) {
    *allComponents = true;
    return 1;
  }
  if (mode == 3 || mode == 9) {
    // Channels above the components are ignored here.
    uint32_t c = mask & 7;
    if (std::popcount(c) > 1) {
      *allComponents = c == 7;
      return mode;
    }
  }
  if (mode == 4) {
    uint32_t c = mask & 15;
    if (std::popcount(c) > 1) {
      *allComponents = c == 15;
      return 4;
    }
  }
  *allComponents = false;
  return 7;
}
